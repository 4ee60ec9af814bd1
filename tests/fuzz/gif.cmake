# GIF readers: header and frame extensions.
qz_fuzz(fuzz_gif_extensions SOURCES ${CMAKE_CURRENT_LIST_DIR}/gif_extensions_fuzz.cpp DEPS gif)
