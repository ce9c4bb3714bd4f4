#!/bin/sh
# Installs the build into a scratch prefix and runs the help-page test against
# the installed authoring program. Arguments: build folder, test program.
set -e
prefix=$(mktemp -d "${TMPDIR:-/tmp}/mqinstall.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
MQ_PROGRAM_UNDER_TEST="$prefix/lib/movra-quindle/Movra_Quindle" "$(dirname "$0")/../run_isolated.sh" "$2"
