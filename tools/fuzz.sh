#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (ASan + UBSan) and runs each for N seconds.
# Usage: tools/fuzz.sh [seconds]   (0 skips)
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
[ "$secs" = 0 ] && exit 0
if ! command -v clang++ >/dev/null; then
  echo "clang++ not found; fuzzing skipped"; exit 0
fi
cmake -S . -B build/fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_SANITIZE=ON -DQZ_FUZZ=ON \
  -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCH=OFF >/dev/null
cmake --build build/fuzz -j"$(nproc)" --target fuzz_all
shopt -s nullglob
for f in build/fuzz/tests/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "tests/fuzz/seeds/$name" ] && seeds+=("tests/fuzz/seeds/$name")
  echo "fuzzing $name for ${secs}s"
  export LSAN_OPTIONS="suppressions=$PWD/tools/lsan_suppressions.txt"
  "$f" -max_total_time="$secs" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=0 "$corpus" "${seeds[@]}" >"build/fuzz/$name.log" 2>&1 \
    || { tail -50 "build/fuzz/$name.log"; echo "$name found a crash"; exit 1; }
done
