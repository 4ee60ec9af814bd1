# GIF encoder: LZW compression of typical and worst-case frames.
qz_bench(bench_gif_lzw SOURCES ${CMAKE_CURRENT_LIST_DIR}/gif_lzw_bench.cpp DEPS gif)
# GIF reader: one frame decoded; the run-length-style encoder on the same frames.
qz_bench(bench_gif_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/gif_reader_bench.cpp DEPS gif)
