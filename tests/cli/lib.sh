# Shell helpers for the golden cases; each case file sources it first:
#   $ . "$TESTDIR/lib.sh"
# Cases run inside run-case.sh's private namespaces, so /run and /etc are
# their own and the simulated host they start ends with them.

HOSTS="$TESTDIR/hosts"

# Starts the simulated host seeded from a host description file.
sim_start() {
  qrelsimd --host "$1" >"$QREL_CASE_WORK/qrelsimd.log" 2>&1 &
  sim_wait $! "$QREL_CASE_WORK/qrelsimd.log"
}

# Waits until the simulated host started as process $1 answers, however long
# a loaded machine takes; fails at once, with its log $2 if given, once that
# process has ended without answering.
sim_wait() {
  until qrelsim wait 1 2>/dev/null; do
    if ! kill -0 "$1" 2>/dev/null; then
      echo "the simulated host ended before it answered" >&2
      [ -z "${2:-}" ] || cat "$2" >&2
      return 1
    fi
  done
}

# Reseeds the running simulated host.
sim_load() {
  qrelsim load "$1"
}

# The simulated host's journal without the VM-socket requests that every
# start of qrelioctl may make: the socket library asks the VM-socket device
# for its address family, and where the machine's own device cannot be opened
# the question reaches the simulated host.  A case's own requests remain.
sim_journal() {
  qrelsim journal >"$QREL_CASE_WORK/journal" || return
  grep -v '^vsock 1976 ' "$QREL_CASE_WORK/journal"
  return 0
}

# Starts a simulated host that misbehaves as MODE says (misbehaving-host.py)
# in place of qrelsimd; it serves one connection.
misbehaving_start() {
  rm -f /run/qrelsim/qrelsimd.sock
  python3 "$TESTDIR/misbehaving-host.py" "$1" >>"$QREL_CASE_WORK/misbehaving.log" 2>&1 &
  local host=$!
  until [ -S /run/qrelsim/qrelsimd.sock ]; do
    if ! kill -0 "$host" 2>/dev/null; then
      echo "misbehaving host ended before it listened" >&2
      return 1
    fi
    sleep 0.05
  done
}

# Prints what reached the system log since the last call (one message a line,
# without its time stamp and tag) and forgets it.  A mark sent last shows
# when the capture has caught up.
syslog_take() {
  # Without a listener the mark never arrives: fail rather than wait for it.
  python3 -c 'import socket; socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM).sendto(b"qrel-syslog-mark", "/dev/log")' || return
  until grep -qx qrel-syslog-mark "$QREL_CASE_WORK/syslog"; do sleep 0.01; done
  grep -vx qrel-syslog-mark "$QREL_CASE_WORK/syslog"
  : >"$QREL_CASE_WORK/syslog"
}
