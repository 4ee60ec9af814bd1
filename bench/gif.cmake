# GIF encoder: LZW compression of typical and worst-case frames.
qz_bench(bench_gif_lzw SOURCES ${CMAKE_CURRENT_LIST_DIR}/gif_lzw_bench.cpp DEPS gif)
# GIF reader: one frame decoded; the run-length-style encoder on the same frames.
qz_bench(bench_gif_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/gif_reader_bench.cpp DEPS gif)
# The converter's GIF road on movie frames through the animation builder, and its stages.
qz_bench(bench_gif_builder SOURCES ${CMAKE_CURRENT_LIST_DIR}/gif_builder_bench.cpp DEPS gif flash)
add_executable(gif_encode_frames ${CMAKE_CURRENT_LIST_DIR}/gif_encode_frames.cpp)
target_link_libraries(gif_encode_frames PRIVATE gif)
qz_warnings(gif_encode_frames)
# GIF display: rendering a frame, drawing it stretched through its mask.
qz_bench(bench_gif_display SOURCES ${CMAKE_CURRENT_LIST_DIR}/gif_display_bench.cpp DEPS gif)
