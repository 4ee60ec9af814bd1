# PNG encoding of real frames, ours against libpng at the same filter and level; decoding
# of corpus pictures and of our own frame files, ours against libpng.
find_package(PNG REQUIRED)
qz_bench(bench_png SOURCES png_encode_bench.cpp png_bench_frames.cpp DEPS png PNG::PNG ZLIB::ZLIB)
qz_bench(bench_png_decode SOURCES png_decode_bench.cpp png_bench_frames.cpp DEPS png PNG::PNG ZLIB::ZLIB)
