#!/usr/bin/env bash
# Installs what is missing, configures and builds. Extra arguments go to CMake.
# MQ_BUILD_DIR chooses the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
dir=${MQ_BUILD_DIR:-build}
gen=()
[ -f "$dir/CMakeCache.txt" ] || gen=(-G Ninja)
# A compiler cache makes rebuilds of a second checkout cheap.
if command -v ccache >/dev/null 2>&1; then
  gen+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" "${gen[@]}" -DCMAKE_BUILD_TYPE=${MQ_BUILD_TYPE:-Release} "$@"
cmake --build "$dir" -j "$(nproc)"
