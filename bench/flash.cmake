qz_bench(flash_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/flash_bench.cpp DEPS flash platform swf_test_writer test_support)
qz_bench(avm2_support_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/avm2_support_bench.cpp DEPS flash_avm2_support)
qz_bench(script_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_bench.cpp DEPS flash flash_movie platform swf_test_writer test_support)
qz_bench(avm2_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/avm2_bench.cpp DEPS flash platform abc_test_assembler test_support)
qz_bench(filter_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/filter_bench.cpp DEPS flash_render)
# The video benchmark encodes its stream with the tests' encoder.
if(TARGET video_test_encoder)
  qz_bench(video_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/video_bench.cpp DEPS flash_video video_test_encoder)
endif()
