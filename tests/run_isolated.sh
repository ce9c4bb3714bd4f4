#!/bin/sh
# Runs one test program inside a fresh temporary home, so no test touches the
# user's real settings or leaves files behind.
base=$(mktemp -d "${TMPDIR:-/tmp}/mqtest.XXXXXX") || exit 1
mkdir -p "$base/config" "$base/data" "$base/tmp"
XDG_CONFIG_HOME="$base/config" XDG_DATA_HOME="$base/data" TMPDIR="$base/tmp" \
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$base/tmp" \
  "$@"
rc=$?
rm -rf "$base"
exit $rc
