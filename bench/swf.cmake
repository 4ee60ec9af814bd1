# Movie-file benchmarks; the movies come from the test writer.
if(TARGET swf_test_writer)
  qz_bench(swf_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/swf_bench.cpp DEPS swf swf_test_writer)
endif()
