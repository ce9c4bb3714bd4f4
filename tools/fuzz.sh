#!/usr/bin/env bash
# Builds the fuzz targets (clang, ASan + UBSan, -DMQ_FUZZ=ON, in build-fuzz)
# and runs every target from its seeds and regression files.
#   tools/fuzz.sh MINUTES [target...]   a developer's run of MINUTES per target
#   tools/fuzz.sh --smoke [target...]   the short run of the tests (MQ_FUZZ_SECONDS,
#                                       default 15 seconds per target, seed
#                                       MQ_FUZZ_SEED, default 1)
# MQ_FUZZ_JOBS targets run at a time (default: half the cores, at least 1),
# under nice. New inputs go to OUT/corpus/<target>, findings (crash, leak,
# timeout, out-of-memory) to OUT/findings/<target>, logs to OUT/logs (OUT is
# MQ_FUZZ_OUT, default build-fuzz); any finding
# fails the run. Keep a finding by copying it to tests/fuzz/regress/<target>/
# once it is mended: the normal tests replay that folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [ $# -lt 1 ]; then
  echo "usage: tools/fuzz.sh MINUTES|--smoke [target...]" >&2
  exit 2
fi
seed=0
if [ "$1" = "--smoke" ]; then
  seconds=${MQ_FUZZ_SECONDS:-15}
  # The smoke walks the same inputs on every run (a fixed seed over the same
  # seeds), so a slower machine tries a part of what a faster one tried and
  # a test run never fails on a chance input; developer runs take a new seed.
  seed=${MQ_FUZZ_SEED:-1}
else
  [[ "$1" =~ ^[0-9]+$ ]] || { echo "MINUTES must be a whole number" >&2; exit 2; }
  seconds=$(( $1 * 60 ))
fi
shift
dir=${MQ_FUZZ_BUILD_DIR:-build-fuzz}
cores=$(nproc)
jobs=${MQ_FUZZ_JOBS:-$(( cores / 2 > 0 ? cores / 2 : 1 ))}

cfg=()
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cfg=(-G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
       -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -gline-tables-only"
       "-DCMAKE_C_FLAGS_RELEASE=-O2 -gline-tables-only"
       -DMQ_FUZZ=ON -DMQ_BUILD_TESTS=OFF -DMQ_BUILD_BENCH=OFF)
  if command -v ccache >/dev/null 2>&1; then
    cfg+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
fi
cmake -S . -B "$dir" "${cfg[@]}" >/dev/null
cmake --build "$dir" -j "${MQ_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$cores}}" --target mq_fuzz

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in tests/fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

run_one() {
  local t=$1 seconds=$2 dir=$3 root=$4 out=$5 seed=$6
  local work="$out/corpus/$t" found="$out/findings/$t" log="$out/logs/$t.log"
  rm -rf "$found"
  mkdir -p "$work" "$found" "$out/logs"
  local seeds=("$root/tests/fuzz/corpus/$t")
  [ -d "$root/tests/fuzz/regress/$t" ] && seeds+=("$root/tests/fuzz/regress/$t")
  # tests/fuzz/<target>.options: more libFuzzer flags for one target, one a line.
  local extra=()
  [ -f "$root/tests/fuzz/$t.options" ] && mapfile -t extra < <(grep -v '^#' "$root/tests/fuzz/$t.options")
  if [ "$seed" != 0 ]; then
    extra+=("-seed=$seed")
    work=$(mktemp -d "$out/corpus/$t.smoke.XXXXXX")  # starts empty every time
  fi
  local rc=0
  # Each target in its own scratch home, as the tests run.
  local home
  # Scratch files on a memory file system where there is one: the readers
  # that take paths run many times faster there.
  local tmp=${MQ_FUZZ_TMP:-${TMPDIR:-/tmp}}
  if [ -z "${MQ_FUZZ_TMP:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then tmp=/dev/shm; fi
  home=$(mktemp -d "$tmp/mqfuzz.XXXXXX")
  mkdir -p "$home/config" "$home/data" "$home/tmp"
  ( cd "$home/tmp" && XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" TMPDIR="$home/tmp" \
      QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$home/tmp" \
      ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 LSAN_OPTIONS="suppressions='$root/tests/lsan.supp':print_suppressions=0" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      nice -n 10 "$root/$dir/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -malloc_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$found/" "${extra[@]}" \
        "$work" "${seeds[@]}" ) >"$log" 2>&1 || rc=$?
  rm -rf "$home"
  [ "$seed" != 0 ] && rm -rf "$work"
  local last execs rate cov ft
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  execs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || echo "?")
  rate=$(grep -oE 'stat::average_exec_per_sec: *[0-9]+' "$log" | grep -oE '[0-9]+$' || echo "?")
  cov=$(echo "$last" | grep -oE 'cov: [0-9]+' | grep -oE '[0-9]+' || echo "?")
  ft=$(echo "$last" | grep -oE 'ft: [0-9]+' | grep -oE '[0-9]+' || echo "?")
  local verdict="no finding"
  if [ $rc -ne 0 ] || [ -n "$(ls -A "$found" 2>/dev/null)" ]; then
    verdict="FINDING (exit $rc), see $log and $found"
  fi
  printf '%-22s %4ss  execs %-10s exec/s %-7s cov %-6s ft %-6s %s\n' "$t" "$seconds" "$execs" "$rate" "$cov" "$ft" "$verdict"
  [ "$verdict" = "no finding" ]
}
export -f run_one

echo "fuzzing ${#targets[@]} targets, ${seconds}s each, $jobs at a time"
status=0
out=${MQ_FUZZ_OUT:-$dir}
mkdir -p "$out"
out=$(cd "$out" && pwd)
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$dir" "$root" "$out" "$seed" || status=1
if [ $status -ne 0 ]; then
  echo "fuzzing found faults" >&2
  for t in "${targets[@]}"; do
    if [ -n "$(ls -A "$out/findings/$t" 2>/dev/null)" ]; then
      echo "--- $t" >&2
      # The target's own words on the fault come just before the sanitizer's.
      grep -B 4 -m 1 -E '==[0-9]+==' "$out/logs/$t.log" | grep -vE '^#[0-9]+ +(NEW|REDUCE|pulse|INITED)' >&2 || true
      grep -E 'ERROR|SUMMARY|==[0-9]+==|#[0-9]+ *0x' "$out/logs/$t.log" | head -n 30 >&2 || true
    fi
  done
fi
exit $status
