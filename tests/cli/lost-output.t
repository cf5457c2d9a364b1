Output that cannot be written fails the command, whichever it is: one
"ERROR: write error" line with the system's reason on standard error, and
exit status 1.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$TESTDIR/../../sim/hosts/rules.json"
  $ protoc --proto_path="$QREL_SOURCE_DIR" --encode=tarn.RuleSet \
  >   "$QREL_SOURCE_DIR/lib/qrelfwlib/tarn.proto" < "$TESTDIR/configs/ruleset.txtpb" > ruleset.dat

A full device, and a pipe whose reader is gone before anything is written
(SIGPIPE ignored, so the write fails instead of ending the program); a file
takes the same output.  A command that fails on its own (a fault on the
host) keeps its own line, and the lost output adds its line: they say
different things.

  $ trap '' PIPE
  $ while IFS='|' read -r sink fault words; do
  >   [ -z "$fault" ] || qrelsim fault $fault
  >   case $sink in
  >     full) qrelioctl $words > /dev/full ;;
  >     pipe) exec 3> >(:); wait $!; qrelioctl $words >&3; status=$?; exec 3>&-; (exit $status) ;;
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

With SIGPIPE at its default the program ends by the signal, as any program
does, and says nothing.

  $ trap - PIPE
  $ exec 3> >(:); wait $!
  $ qrelioctl loadruleset -f ruleset.dat >&3; echo "exit $?"
  exit 141
  $ exec 3>&-
