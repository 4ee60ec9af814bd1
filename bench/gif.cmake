# GIF encoder: LZW compression of typical and worst-case frames.
qz_bench(bench_gif_lzw SOURCES ${CMAKE_CURRENT_LIST_DIR}/gif_lzw_bench.cpp DEPS gif)
