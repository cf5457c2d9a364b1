# Shell helpers for the golden cases; each case file sources it first:
#   $ . "$TESTDIR/lib.sh"
# Cases run inside run-case.sh's private namespaces, so /run and /etc are
# their own and the simulated host they start ends with them.

HOSTS="$TESTDIR/hosts"

# Starts the simulated host seeded from a host description file.
sim_start() {
  qrelsimd --host "$1" >"$QREL_CASE_WORK/qrelsimd.log" 2>&1 &
  qrelsim wait 10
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
  for _ in $(seq 200); do
    [ -S /run/qrelsim/qrelsimd.sock ] && return 0
    sleep 0.05
  done
  echo "misbehaving host did not start" >&2
  return 1
}

# Prints what reached the system log since the last call (one message a line,
# without its time stamp and tag) and forgets it.  A mark sent last shows
# when the capture has caught up.
syslog_take() {
  python3 -c 'import socket; socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM).sendto(b"qrel-syslog-mark", "/dev/log")'
  until grep -qx qrel-syslog-mark "$QREL_CASE_WORK/syslog"; do sleep 0.01; done
  grep -vx qrel-syslog-mark "$QREL_CASE_WORK/syslog"
  : >"$QREL_CASE_WORK/syslog"
}
