#!/usr/bin/env bash
# Installs what is missing, builds and runs every test through CTest.
# "tools/test.sh --sanitize" does the same in an ASan + UBSan build (build-asan).
# Then the fuzz smoke: every fuzz target for a short fixed time in its own
# clang build (build-fuzz, tools/fuzz.sh --smoke); MQ_SKIP_FUZZ=1 leaves it out.
set -euo pipefail
cd "$(dirname "$0")/.."
extra=()
if [ "${1:-}" = "--sanitize" ]; then
  export MQ_BUILD_DIR=${MQ_BUILD_DIR:-build-asan}
  extra=(-DMQ_SANITIZE=ON -DMQ_BUILD_BENCH=OFF)
  # Leaks inside system libraries are not ours: one list for every test and
  # every program the tests start (tests/run_isolated.sh and mqsys.py add it
  # too when a test runs on its own).
  case ":${LSAN_OPTIONS:-}:" in
    *:suppressions=*) ;;
    # Quoted: the path may hold blanks, which would end the value.
    *) export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions='$PWD/tests/lsan.supp':print_suppressions=0" ;;
  esac
fi
bash tools/build.sh "${extra[@]}"
ctest --test-dir "${MQ_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
if [ "${MQ_SKIP_FUZZ:-0}" != "1" ] && [ "${1:-}" != "--sanitize" ]; then
  MQ_FUZZ_JOBS=${MQ_FUZZ_JOBS:-$(nproc)} bash tools/fuzz.sh --smoke
fi
