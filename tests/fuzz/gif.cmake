# GIF readers: header and frame extensions.
qz_fuzz(fuzz_gif_extensions SOURCES ${CMAKE_CURRENT_LIST_DIR}/gif_extensions_fuzz.cpp DEPS gif)
# GIF reader: whole files, decoded frames written and read back.
qz_fuzz(fuzz_gif_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/gif_reader_fuzz.cpp DEPS gif)
# The LZW decoder that brings packed frames back.
qz_fuzz(fuzz_gif_lzw_decoder SOURCES ${CMAKE_CURRENT_LIST_DIR}/gif_lzw_decoder_fuzz.cpp DEPS gif)
