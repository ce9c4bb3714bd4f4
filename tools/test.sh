#!/usr/bin/env bash
# Installs what is missing, builds and runs every test through CTest.
# "tools/test.sh --sanitize" does the same in an ASan + UBSan build (build-asan).
set -euo pipefail
cd "$(dirname "$0")/.."
extra=()
if [ "${1:-}" = "--sanitize" ]; then
  export MQ_BUILD_DIR=${MQ_BUILD_DIR:-build-asan}
  extra=(-DMQ_SANITIZE=ON -DMQ_BUILD_BENCH=OFF)
fi
bash tools/build.sh "${extra[@]}"
ctest --test-dir "${MQ_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
