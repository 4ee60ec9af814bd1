qz_fuzz(fuzz_ini SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ini_fuzz.cpp DEPS platform)
