# Whole conversions through the main window, one worker against all (not a timed test).
if(TARGET app)
  add_executable(conversion_bench conversion_bench.cpp)
  target_link_libraries(conversion_bench PRIVATE app)
  target_include_directories(conversion_bench PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(conversion_bench PRIVATE QZ_CORPUS_DIR="${PROJECT_SOURCE_DIR}/../shared/corpus")
  qz_warnings(conversion_bench)
endif()
