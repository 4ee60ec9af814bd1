# Movie readers: header, sound tag walk, decompression.
qz_fuzz(fuzz_swf SOURCES ${CMAKE_CURRENT_LIST_DIR}/swf_fuzz.cpp DEPS swf)
