#!/usr/bin/env bash
# Installs what is missing, builds the programs (not the tests, benchmarks
# or fuzz replays: tools/test.sh builds those) and starts the authoring
# program. MQ_BUILD_DIR chooses the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
dir=${MQ_BUILD_DIR:-build}
if [ ! -f "$dir/CMakeCache.txt" ]; then
  gen=(-G Ninja)
  if command -v ccache >/dev/null 2>&1; then
    gen+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$dir" "${gen[@]}" -DCMAKE_BUILD_TYPE=${MQ_BUILD_TYPE:-Release}
fi
cmake --build "$dir" --target mq_programs -j "$(nproc)"
exec "$dir/bin/Movra_Quindle" "$@"
