#!/bin/sh
# Starts the program of the same name from the application folder.
# The launcher is installed once per program; links to it are followed first,
# so a link under another name still starts the right program.
self=$(readlink -f "$0")
exec "$(dirname "$self")/../lib/movra-quindle/$(basename "$self")" "$@"
