# PNG chunk readers and the writer behind them.
qz_fuzz(fuzz_png_chunks SOURCES png_chunks_fuzz.cpp DEPS png)
