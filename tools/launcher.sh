#!/bin/sh
# Starts the authoring program from its application folder.
here=$(dirname "$(readlink -f "$0")")
exec "$here/../lib/movra-quindle/Movra_Quindle" "$@"
