qz_fuzz(fuzz_tiff_append SOURCES tiff_append_fuzz.cpp DEPS pagewriters)
