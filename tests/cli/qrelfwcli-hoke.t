A config hoke clause sends the commands of its entry over a VM socket to the
context id and port it names; the clause writes the context id as four dotted
numbers, the first the most significant (1.2.3.4 is 16909060). The simulated
host is the VM-socket peer at 16909060:5000; the machine's own VM-socket
device is taken away so that the simulated host answers it.

  $ . "$TESTDIR/lib.sh"
  $ umount /dev/vsock 2>/dev/null; rm -f /dev/vsock
  $ qrelsimd --host "$TESTDIR/../../sim/hosts/rules.json" --vsock 16909060:5000 > sim.log 2>&1 &
  $ sim_wait $! sim.log

Messages over a VM socket carry no port, as over TCP: the peer answers the
ruleset's create "switch port not found", which stops the run.

  $ qrelioctl qrelfwcli -c "config hoke 1.2.3.4:5000; create ruleset 'over-hoke';"
  ERROR: Failed to eval config `config hoke 1.2.3.4:5000; create ruleset 'over-hoke';': switch port not found
  [1]
  $ sim_journal | grep -v '^vsock 1977 '
  vsock connect context 16909060 port 5000 -> connected
  qrel 15 length 112 block 112 buffers 192 -> status 0
  $ qrelsim port-journal
  none opcode 3 "over-hoke" -> status 21

An address where nobody listens fails with the channel's status, and nothing
of the entry runs.

  $ sim_load "$TESTDIR/../../sim/hosts/rules.json"
  $ qrelioctl qrelfwcli -c "config hoke 4.3.2.1:5000; create ruleset 'nowhere';"
  ERROR: Could not load config `config hoke 4.3.2.1:5000; create ruleset 'nowhere';': socket error
  [1]
  $ qrelioctl qrelfwcli -c "config hoke 1.2.3.4:5001; create ruleset 'nowhere';"
  ERROR: Could not load config `config hoke 1.2.3.4:5001; create ruleset 'nowhere';': socket error
  [1]
  $ sim_journal
  vsock connect context 67305985 port 5000 -> error 104
  vsock connect context 16909060 port 5001 -> error 104
  $ qrelsim port-journal

The descriptor a failed connection names depends on what the program opened
before it, so it is left out.

  $ syslog_take | sed 's/ on sd [0-9-]*,/ on sd N,/'
  [WARN] failed to execute command CreateRuleSet: switch port not found
  [WARN] error 11: SocketError on sd N, in connect: Connection reset by peer (104)
  [WARN] error 11: SocketError on sd N, in connect: Connection reset by peer (104)
