#!/usr/bin/env bash
# Runs a command (default: an interactive shell) on a fresh simulated host,
# inside a private world (see private-world.sh).
#
# usage: sim-env.sh BUILD_DIR HOST_FILE [COMMAND...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$1
export QREL_HOST_FILE
QREL_HOST_FILE=$(realpath "$2")
shift 2
exec bash "$here/private-world.sh" "$build_dir" bash -c '
  qrelsimd --host "$QREL_HOST_FILE" >"$QREL_WORK/qrelsimd.log" 2>&1 &
  qrelsim wait 10 || exit 1
  if [ $# -eq 0 ]; then
    echo "Simulated host from $QREL_HOST_FILE is up. Try: qrelioctl help, qrelioctl getfilters -s,"
    echo "qrelsim show, qrelsim fault 0x14 errno 5. Leave with exit."
    PS1="[qrelsim] \w\$ " exec bash --norc -i
  fi
  exec "$@"
' bash "$@"
