# PNG chunk readers and the writer behind them; the whole reader with drawing and pixel access.
qz_fuzz(fuzz_png_chunks SOURCES png_chunks_fuzz.cpp DEPS png)
qz_fuzz(fuzz_png_reader SOURCES png_reader_fuzz.cpp DEPS png)
