#!/usr/bin/env bash
# Installs what is missing, configures and builds. Extra arguments go to CMake.
# MQ_BUILD_DIR chooses the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
dir=${MQ_BUILD_DIR:-build}
gen=()
[ -f "$dir/CMakeCache.txt" ] || gen=(-G Ninja)
cmake -S . -B "$dir" "${gen[@]}" -DCMAKE_BUILD_TYPE=${MQ_BUILD_TYPE:-Release} "$@"
cmake --build "$dir" -j "$(nproc)"
