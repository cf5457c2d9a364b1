#!/usr/bin/env bash
# Runs one golden case file (cram) in a private world: its own mount and pid
# namespaces, a tmpfs over /run (where the simulated host's socket lives) and a
# writable overlay over /etc, so cases run in parallel, never touch the
# machine's real /etc, and every process they start ends with them.
#
# usage: run-case.sh CASE.t BUILD_DIR
set -euo pipefail
case_file=$(realpath "$1")
build_dir=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
work=$(mktemp -d /tmp/qrelcase.XXXXXX)
trap 'rm -rf "$work"' EXIT

export QREL_BUILD_DIR="$build_dir" QREL_SOURCE_DIR="$source_dir" QREL_CASE_WORK="$work"
unshare --mount --pid --fork --mount-proc --propagation private bash -c '
  set -e
  mount -t tmpfs tmpfs /run
  mkdir -p "$QREL_CASE_WORK/etc-upper" "$QREL_CASE_WORK/etc-work"
  mount -t overlay overlay \
    -o lowerdir=/etc,upperdir="$QREL_CASE_WORK/etc-upper",workdir="$QREL_CASE_WORK/etc-work" /etc
  export PATH="$QREL_BUILD_DIR/apps/qrelioctl:$QREL_BUILD_DIR/sim:$PATH"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
  cd "$QREL_CASE_WORK"
  exec cram3 --shell=/bin/bash --indent=2 ${QREL_CRAM_ARGS:-} "$0"
' "$case_file"
