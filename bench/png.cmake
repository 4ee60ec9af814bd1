# PNG encoding of real frames, ours against libpng at the same filter and level.
find_package(PNG REQUIRED)
qz_bench(bench_png SOURCES png_encode_bench.cpp DEPS png PNG::PNG ZLIB::ZLIB)
