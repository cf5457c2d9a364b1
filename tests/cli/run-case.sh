#!/usr/bin/env bash
# Runs one golden case file (cram) in a private world (scripts/private-world.sh):
# own /run and /etc, own pid namespace, so cases run in parallel, never touch
# the machine's real /etc, and every process they start ends with them.
#
# usage: run-case.sh CASE.t BUILD_DIR
set -euo pipefail
case_file=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
export QREL_SOURCE_DIR QREL_CRAM_ARGS="${QREL_CRAM_ARGS:-}"
QREL_SOURCE_DIR=$(cd "$here/../.." && pwd)
exec bash "$QREL_SOURCE_DIR/scripts/private-world.sh" "$2" bash -c '
  export QREL_CASE_WORK="$QREL_WORK" ASAN_OPTIONS="detect_leaks=1"
  exec cram3 --shell=/bin/bash --indent=2 $QREL_CRAM_ARGS "$0"
' "$case_file"
