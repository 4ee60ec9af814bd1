qz_fuzz(fuzz_picture_decoder SOURCES picture_decoder_fuzz.cpp DEPS imaging)
