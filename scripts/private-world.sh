#!/usr/bin/env bash
# Runs a command in a private world: its own mount and pid namespaces, a tmpfs
# over /run (where the simulated host's socket lives) and a throw-away overlay
# over /etc, with the build's qrelioctl, qrelsimd and qrelsim first on PATH.
# Nothing on the machine changes, and every process started inside ends when
# the command does.  Run as any user: without root it first enters a user
# namespace in which it is root, so the mounts stay its own.
#
# usage: private-world.sh BUILD_DIR COMMAND [ARGS...]
# The command finds a scratch folder in $QREL_WORK.
set -euo pipefail
build_dir=$(realpath "$1")
shift
work=$(mktemp -d /tmp/qrelworld.XXXXXX)
trap 'rm -rf "$work"' EXIT

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(--user --map-root-user)
fi

export QREL_BUILD_DIR="$build_dir" QREL_WORK="$work"
unshare "${as_root[@]}" --mount --pid --fork --mount-proc --propagation private bash -c '
  set -e
  mount -t tmpfs tmpfs /run
  mkdir -p "$QREL_WORK/etc-upper" "$QREL_WORK/etc-work"
  mount -t overlay overlay \
    -o lowerdir=/etc,upperdir="$QREL_WORK/etc-upper",workdir="$QREL_WORK/etc-work" /etc
  export PATH="$QREL_BUILD_DIR/apps/qrelioctl:$QREL_BUILD_DIR/sim:$PATH"
  cd "$QREL_WORK"
  exec "$@"
' bash "$@"
