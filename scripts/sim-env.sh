#!/usr/bin/env bash
# Runs a command (default: an interactive shell) on a fresh simulated host,
# inside a private world (see private-world.sh), in the directory it was
# started from, so host files are named as from there.
#
# usage: sim-env.sh BUILD_DIR HOST_FILE [COMMAND...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -lt 2 ]; then
  echo "usage: sim-env.sh BUILD_DIR HOST_FILE [COMMAND...]" >&2
  exit 2
fi
build_dir=$1
export QREL_HOST_FILE QREL_START_DIR
QREL_HOST_FILE=$(realpath "$2")
QREL_START_DIR=$PWD
shift 2
exec bash "$here/private-world.sh" "$build_dir" bash -c '
  log="$QREL_WORK/qrelsimd.log"
  qrelsimd --host "$QREL_HOST_FILE" >"$log" 2>&1 &
  daemon=$!
  # Up once it answers; a daemon that has ended will not, so say why at once.
  for _ in $(seq 100); do
    if qrelsim wait 0.1 2>/dev/null; then
      break
    fi
    if ! kill -0 "$daemon" 2>/dev/null; then
      echo "sim-env: the simulated host did not start:" >&2
      cat "$log" >&2
      exit 1
    fi
  done
  if ! qrelsim wait 0 2>/dev/null; then
    echo "sim-env: the simulated host did not answer within 10 s; its log:" >&2
    cat "$log" >&2
    exit 1
  fi
  cd "$QREL_START_DIR"
  if [ $# -eq 0 ]; then
    echo "Simulated host from $QREL_HOST_FILE is up. Try: qrelioctl help, qrelioctl getfilters -s,"
    echo "qrelsim show, qrelsim journal, qrelsim fault 0x14 errno 5, qrelsim help. Leave with exit."
    echo "The daemon logs to $log."
    echo "The system log, and so every parse error of qrelfwcli, goes to $QREL_WORK/syslog."
    echo "Both files are removed when the shell ends."
    PS1="[qrelsim] \w\$ " exec bash --norc -i
  fi
  exec "$@"
' bash "$@"
