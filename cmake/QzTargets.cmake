# Warnings as errors on our own code only; third-party headers come in as SYSTEM.
function(qz_warnings target)
  # GCC 12 warns on designated initializers that leave members to their defaults.
  # It also reports impossible overlaps inside std::string at -O2 (a known GCC 12 false positive).
  # Clang (fuzz builds) knows no -Wrestrict and would reject the option.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers
                         $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
endfunction()

# qz_library(name SOURCES ... DEPS ...): one static library per area.
function(qz_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  qz_warnings(${name})
endfunction()

# qz_test(name SOURCES ... DEPS ...): a GoogleTest executable registered with CTest.
function(qz_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${name} PRIVATE
    QZ_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QZ_CORPUS_DIR="${PROJECT_SOURCE_DIR}/../shared/corpus")
  qz_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}")
endfunction()
