#!/usr/bin/env bash
# Runs a command (default: an interactive shell) on a simulated host in a
# private world: own mount and pid namespaces, a tmpfs over /run for the
# simulated host's socket and a throw-away overlay over /etc.  Nothing on the
# machine changes, and the simulated host ends with the command.
#
# usage: sim-env.sh BUILD_DIR HOST_FILE [COMMAND...]
set -euo pipefail
build_dir=$(realpath "$1")
host_file=$(realpath "$2")
shift 2
work=$(mktemp -d /tmp/qrelsim-env.XXXXXX)
trap 'rm -rf "$work"' EXIT

export QREL_BUILD_DIR="$build_dir" QREL_HOST_FILE="$host_file" QREL_ENV_WORK="$work"
unshare --mount --pid --fork --mount-proc --propagation private bash -c '
  set -e
  mount -t tmpfs tmpfs /run
  mkdir -p "$QREL_ENV_WORK/etc-upper" "$QREL_ENV_WORK/etc-work"
  mount -t overlay overlay \
    -o lowerdir=/etc,upperdir="$QREL_ENV_WORK/etc-upper",workdir="$QREL_ENV_WORK/etc-work" /etc
  export PATH="$QREL_BUILD_DIR/apps/qrelioctl:$QREL_BUILD_DIR/sim:$PATH"
  qrelsimd --host "$QREL_HOST_FILE" >"$QREL_ENV_WORK/qrelsimd.log" 2>&1 &
  qrelsim wait 10
  if [ $# -eq 0 ]; then
    echo "Simulated host from $QREL_HOST_FILE is up. Try: qrelioctl help, qrelioctl getfilters -s,"
    echo "qrelsim show, qrelsim fault 0x14 errno 5. Leave with exit."
    PS1="[qrelsim] \w\$ " exec bash --norc -i
  fi
  exec "$@"
' bash "$@"
