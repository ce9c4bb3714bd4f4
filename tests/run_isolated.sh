#!/bin/sh
# Runs one test program inside a fresh temporary home, so no test touches the
# user's real settings or leaves files behind.
base=$(mktemp -d "${TMPDIR:-/tmp}/mqtest.XXXXXX") || exit 1
# A sanitizer build reports leaks inside system libraries at exit: the one list
# of those holds for the test and for every program it starts.
case ":${LSAN_OPTIONS:-}:" in
  *:suppressions=*) ;;
  # Quoted: the path may hold blanks, which would end the value.
  *) LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions='$(cd "$(dirname "$0")" && pwd)/lsan.supp':print_suppressions=0"
     export LSAN_OPTIONS ;;
esac
mkdir -p "$base/config" "$base/data" "$base/tmp" "$base/cache"
XDG_CONFIG_HOME="$base/config" XDG_DATA_HOME="$base/data" TMPDIR="$base/tmp" XDG_CACHE_HOME="$base/cache" \
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$base/tmp" \
  "$@"
rc=$?
rm -rf "$base"
exit $rc
