qz_bench(flash_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/flash_bench.cpp DEPS flash platform swf_test_writer test_support)
