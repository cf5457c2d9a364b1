Output that cannot be written fails the command, whichever it is: one
"ERROR: write error" line with the system's reason on standard error, and
exit status 1.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$TESTDIR/../../sim/hosts/rules.json"
  $ protoc --proto_path="$QREL_SOURCE_DIR" --encode=tarn.RuleSet \
  >   "$QREL_SOURCE_DIR/lib/qrelfwlib/tarn.proto" < "$TESTDIR/configs/ruleset.txtpb" > ruleset.dat

A full device, and a pipe whose reader is gone before anything is written
(SIGPIPE ignored, so the write fails instead of ending the program); a file
takes the same output.  The pipe is a FIFO whose only reader is a job that
opens it and ends at once: once the shell has waited for that job, its own
child, no reader is left.  A command that fails on its own (a fault on the
host) keeps its own line, and the lost output adds its line: they say
different things.

  $ trap '' PIPE
  $ mkfifo gone
  $ while IFS='|' read -r sink fault words; do
  >   [ -z "$fault" ] || qrelsim fault $fault
  >   case $sink in
  >     full) qrelioctl $words > /dev/full ;;
  >     pipe) : < gone & exec 3> gone; wait $!; qrelioctl $words >&3; status=$?; exec 3>&-; (exit $status) ;;
  >     file) qrelioctl $words > out ;;
  >   esac < /dev/null
  >   echo "$sink${fault:+, $fault,} $words: exit $?"
  > done <<'EOF'
  > full||help
  > full||getfilters -s
  > full||loadruleset -f ruleset.dat
  > full|--opcode 8 15 cmdstatus 28|getrules -f nic-1002672-eth0-ostrel-sfw.2 -r app-out
  > pipe||loadruleset -f ruleset.dat
  > pipe||getfilters -s
  > file||help
  > file||getfilters -s
  > file||loadruleset -f ruleset.dat
  > EOF
  ERROR: write error: No space left on device
  full help: exit 1
  ERROR: write error: No space left on device
  full getfilters -s: exit 1
  ERROR: write error: No space left on device
  full loadruleset -f ruleset.dat: exit 1
  ERROR: failed to get dnat rule count for ruleset app-out: no ruleset
  ERROR: write error: No space left on device
  full, --opcode 8 15 cmdstatus 28, getrules -f nic-1002672-eth0-ostrel-sfw.2 -r app-out: exit 1
  ERROR: write error: Broken pipe
  pipe loadruleset -f ruleset.dat: exit 1
  ERROR: write error: Broken pipe
  pipe getfilters -s: exit 1
  file help: exit 0
  file getfilters -s: exit 0
  file loadruleset -f ruleset.dat: exit 0

Commands that flush part-way keep the first failure's reason to the end:
the flow listings on a host with flows, a trace answer longer than a
buffer, loaders that fail after their first line.  A closed standard output
fails like a full one, with its own reason: no descriptor the command opens
takes its place.

  $ sim_load "$HOSTS/flow-records.json"
  $ F0=nic-2001-eth0-ostrel-sfw.2 F1=nic-2001-eth1-ostrel-sfw.2
  $ python3 -c 'print("x" * 20000)' > long && qrelsim trace answer "$PWD/long"
  $ while read -r words; do
  >   for sink in full closed; do
  >     case $sink in
  >       full) qrelioctl $words > /dev/full ;;
  >       closed) qrelioctl $words >&- ;;
  >     esac < /dev/null
  >     echo "$sink $words: exit $?"
  >   done
  > done <<EOF
  > getflows -f $F0
  > getflows -f $F1 -v
  > getfwflows -f $F0
  > tracepelkd -c dump-flow
  > loadruleset -f missing.dat
  > loadthresholds -f missing.dat
  > getfilters -s
  > help
  > EOF
  ERROR: write error: No space left on device
  full getflows -f nic-2001-eth0-ostrel-sfw.2: exit 1
  ERROR: write error: Bad file descriptor
  closed getflows -f nic-2001-eth0-ostrel-sfw.2: exit 1
  ERROR: write error: No space left on device
  full getflows -f nic-2001-eth1-ostrel-sfw.2 -v: exit 1
  ERROR: write error: Bad file descriptor
  closed getflows -f nic-2001-eth1-ostrel-sfw.2 -v: exit 1
  ERROR: write error: No space left on device
  full getfwflows -f nic-2001-eth0-ostrel-sfw.2: exit 1
  ERROR: write error: Bad file descriptor
  closed getfwflows -f nic-2001-eth0-ostrel-sfw.2: exit 1
  ERROR: failed to print data: 1
  ERROR: write error: No space left on device
  full tracepelkd -c dump-flow: exit 1
  ERROR: failed to print data: 1
  ERROR: write error: Bad file descriptor
  closed tracepelkd -c dump-flow: exit 1
  ERROR: failed to load ruleset file: cannot load file
  ERROR: write error: No space left on device
  full loadruleset -f missing.dat: exit 1
  ERROR: failed to load ruleset file: cannot load file
  ERROR: write error: Bad file descriptor
  closed loadruleset -f missing.dat: exit 1
  ERROR: failed to load thresholds file: cannot load file
  ERROR: write error: No space left on device
  full loadthresholds -f missing.dat: exit 1
  ERROR: failed to load thresholds file: cannot load file
  ERROR: write error: Bad file descriptor
  closed loadthresholds -f missing.dat: exit 1
  ERROR: write error: No space left on device
  full getfilters -s: exit 1
  ERROR: write error: Bad file descriptor
  closed getfilters -s: exit 1
  ERROR: write error: No space left on device
  full help: exit 1
  ERROR: write error: Bad file descriptor
  closed help: exit 1

A request that fails after output was lost ends the command at once: its
own line, then the lost output's.

  $ qrelsim fault --nth 2 22 errno 5
  $ qrelioctl getflows -f $F0 2>&1 > /dev/full | sed 's/device [0-9]*/device N/'; echo "exit ${PIPESTATUS[0]}"
  ERROR: ioctl cmd 22 failed on device N: Input/output error
  ERROR: write error: No space left on device
  exit 1
  $ qrelsim fault --nth 2 22 errno 5
  $ qrelioctl getflows -f $F0 2>&1 >&- | sed 's/device [0-9]*/device N/'; echo "exit ${PIPESTATUS[0]}"
  ERROR: ioctl cmd 22 failed on device N: Input/output error
  ERROR: write error: Bad file descriptor
  exit 1

Written output still arrives whole.

  $ qrelioctl tracepelkd -c dump-flow > out; echo "exit $?"; cmp out long && echo same
  exit 0
  same

With SIGPIPE at its default the program ends by the signal, as any program
does, and says nothing.

  $ trap - PIPE
  $ : < gone & exec 3> gone; wait $!
  $ qrelioctl loadruleset -f ruleset.dat >&3; echo "exit $?"
  exit 141
  $ qrelioctl getflows -f $F0 >&3; echo "exit $?"
  exit 141
  $ exec 3>&-
