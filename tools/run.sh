#!/usr/bin/env bash
# Installs what is missing, builds and starts the authoring program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
exec "${MQ_BUILD_DIR:-build}/bin/Movra_Quindle" "$@"
