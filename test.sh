#!/usr/bin/env bash
# Installs what is missing, builds a release tree and a sanitizer tree, and runs every test in both;
# then the conversion pipeline's tests under ThreadSanitizer.
# FUZZ_SECONDS (default 10) is how long each fuzz target runs; 0 skips fuzzing.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)
tools/install_deps.sh test

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_TESTS=ON -DQZ_BUILD_BENCH=ON >/dev/null
cmake --build build/release -j"$jobs"
(cd build/release && ctest --no-tests=error --output-on-failure -j"$jobs" --timeout 600)

cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_SANITIZE=ON -DQZ_BUILD_TESTS=ON -DQZ_BUILD_BENCH=OFF >/dev/null
cmake --build build/asan -j"$jobs"
(cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   LSAN_OPTIONS="suppressions=$PWD/../../tools/lsan_suppressions.txt" \
   ctest --no-tests=error --output-on-failure -j"$jobs" --timeout 1200)

# The conversion pipeline's threads under ThreadSanitizer: only what its tests need.
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_TSAN=ON -DQZ_BUILD_TESTS=ON -DQZ_BUILD_BENCH=OFF >/dev/null
cmake --build build/tsan -j"$jobs" --target platform_tests pipeline_tests
(cd build/tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/../../tools/tsan_suppressions.txt" QT_QPA_PLATFORM=offscreen \
   ctest --no-tests=error --output-on-failure -j"$jobs" --timeout 1200 -R '^(OrderedPipeline|PipelineTest)\.')

tools/fuzz.sh "${FUZZ_SECONDS:-10}"
echo "All tests passed."
