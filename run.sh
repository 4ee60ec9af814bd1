#!/usr/bin/env bash
# Installs what is missing, builds a release tree and starts the converter.
set -euo pipefail
cd "$(dirname "$0")"
tools/install_deps.sh build
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
if [ -x build/release/src/app/QzSwfConverter ]; then
  exec build/release/src/app/QzSwfConverter "$@"
fi
echo "The converter's window is not built yet; nothing to start."
exit 0
