#!/usr/bin/env bash
# Installs what is missing, builds the programs (not the tests, benchmarks
# or fuzz replays: tools/test.sh builds those) and starts the authoring
# program. MQ_BUILD_DIR chooses the build folder (default: build), MQ_JOBS
# the number of jobs the build runs at once.
set -euo pipefail
cd "$(dirname "$0")/.."
MQ_BUILD_TARGET=mq_programs bash tools/build.sh
exec "${MQ_BUILD_DIR:-build}/bin/Movra_Quindle" "$@"
