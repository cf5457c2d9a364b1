#!/usr/bin/env bash
# Runs a command in a private world: its own mount, pid and network namespaces
# (a loopback of its own, so a port one world binds is free in every other), a
# tmpfs over /run (where the simulated host's socket lives) and a throw-away
# overlay over /etc, with the build's qrelioctl, qrelsimd and qrelsim first on
# PATH.
# /dev is a tmpfs holding the machine's common devices and a /dev/log of its
# own: what the programs send to the system log lands, one message a line, in
# $QREL_WORK/syslog (scripts/syslog-capture.py).  /bin is an overlay too,
# holding the stand-ins of the host's scripts: the heap-statistics script and
# those of scripts/stand-ins.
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

export QREL_BUILD_DIR="$build_dir" QREL_WORK="$work" QREL_PRIVATE_WORLD
QREL_PRIVATE_WORLD=$(realpath "$0")
unshare "${as_root[@]}" --mount --pid --net --fork --mount-proc --propagation private bash -c '
  set -e
  # A user who is not root may not have the system folders on PATH.
  PATH=$PATH:/usr/sbin:/sbin ip link set lo up
  mount -t tmpfs tmpfs /run
  mkdir -p "$QREL_WORK/etc-upper" "$QREL_WORK/etc-work"
  mount -t overlay overlay \
    -o lowerdir=/etc,upperdir="$QREL_WORK/etc-upper",workdir="$QREL_WORK/etc-work" /etc
  # The host tool that getthresholds runs, standing in for the real one.
  bin_dir=$(realpath /bin)
  mkdir -p "$QREL_WORK/bin-upper" "$QREL_WORK/bin-work"
  mount -t overlay overlay \
    -o lowerdir="$bin_dir",upperdir="$QREL_WORK/bin-upper",workdir="$QREL_WORK/bin-work" "$bin_dir"
  sed "s|@QRELSIM@|$QREL_BUILD_DIR/sim/qrelsim|" \
    "$(dirname "$QREL_PRIVATE_WORLD")/../sim/qrel_heap_stats.sh" >/bin/qrel_heap_stats.sh
  chmod 755 /bin/qrel_heap_stats.sh
  for standin in "$(dirname "$QREL_PRIVATE_WORLD")"/stand-ins/*; do
    install -m 755 "$standin" "$bin_dir/$(basename "$standin")"
  done
  mkdir "$QREL_WORK/host-dev"
  mount --rbind /dev "$QREL_WORK/host-dev"
  mount -t tmpfs -o mode=755 tmpfs /dev
  for name in null zero full random urandom tty ptmx vsock; do
    [ -e "$QREL_WORK/host-dev/$name" ] || continue
    touch "/dev/$name"
    mount --bind "$QREL_WORK/host-dev/$name" "/dev/$name"
  done
  for name in pts shm mqueue; do
    [ -d "$QREL_WORK/host-dev/$name" ] || continue
    mkdir "/dev/$name"
    mount --rbind "$QREL_WORK/host-dev/$name" "/dev/$name"
  done
  ln -s /proc/self/fd /dev/fd
  ln -s fd/0 /dev/stdin
  ln -s fd/1 /dev/stdout
  ln -s fd/2 /dev/stderr
  : >"$QREL_WORK/syslog"
  python3 "$(dirname "$QREL_PRIVATE_WORLD")/syslog-capture.py" /dev/log "$QREL_WORK/syslog" &
  listener=$!
  # However long a loaded machine takes, unless the listener has ended.
  until [ -S /dev/log ]; do
    kill -0 "$listener" 2>/dev/null || { echo "private-world: the log listener did not start" >&2; exit 1; }
    sleep 0.01
  done
  export PATH="$QREL_BUILD_DIR/apps/qrelioctl:$QREL_BUILD_DIR/sim:$PATH"
  cd "$QREL_WORK"
  exec "$@"
' bash "$@"
