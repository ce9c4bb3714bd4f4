#!/usr/bin/env bash
# Installs what is missing, configures and builds. Extra arguments go to CMake.
# MQ_BUILD_DIR chooses the build folder (default: build); MQ_JOBS, or else
# CMAKE_BUILD_PARALLEL_LEVEL, the number of jobs the build runs at once
# (default: one a processor); MQ_BUILD_TARGET, one target to build instead of
# everything (tools/run.sh builds only the programs).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${MQ_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
case $jobs in
  ''|*[!0-9]*|0) echo "build.sh: MQ_JOBS or CMAKE_BUILD_PARALLEL_LEVEL must be a number of jobs (1 or more), not '$jobs'" >&2
                 exit 2 ;;
esac
bash tools/setup.sh
dir=${MQ_BUILD_DIR:-build}
gen=()
[ -f "$dir/CMakeCache.txt" ] || gen=(-G Ninja)
# A compiler cache makes rebuilds of a second checkout cheap: with the
# checkout as its base folder, ccache keeps the paths below it relative, so a
# clone in another place finds what this one compiled.
if command -v ccache >/dev/null 2>&1; then
  gen+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
fi
cmake -S . -B "$dir" "${gen[@]}" -DCMAKE_BUILD_TYPE=${MQ_BUILD_TYPE:-Release} "$@"
target=()
[ -z "${MQ_BUILD_TARGET:-}" ] || target=(--target "$MQ_BUILD_TARGET")
cmake --build "$dir" "${target[@]}" -j "$jobs"
