A config clause sends the commands of its entry to the channel it names in
place of the firewall device; the handle it opens replaces the one before.
The file channel's requests are read back with a decoder of our own.

  $ . "$TESTDIR/lib.sh"
  $ qrelsimd --host "$TESTDIR/../../sim/hosts/rules.json" --tcp-port 0 > tcp.log 2>&1 &
  $ sim_wait $! tcp.log
  $ F=nic-1002911-eth0-ostrel-sfw.2
  $ frames() { python3 "$TESTDIR/qrelfwcli-frames.py" "$1"; }

A config clause alone gives an empty list: nothing runs, status 0.

  $ qrelioctl qrelfwcli -c 'config device "/dev/qrel";'

The channel it opens stays for the entries after it: the rules of a file
given next go to the file the first entry named.

  $ printf "create ruleset 'from-file' with {\n  rule 1 in protocol tcp from any to any accept;\n};\n" > rules.fw
  $ qrelioctl qrelfwcli -c 'config file "out";' -l rules.fw
  $ frames out
  opcode 3 length 490 status 0 ruleset from-file rules 1

  $ qrelioctl qrelfwcli -c "config file \"out\"; create addrset 'web' with { 10.0.0.1 }; create ruleset 'r' with { rule 1 in protocol tcp from any to any accept; rule 2 in protocol udp from any to any drop; };"
  $ frames out
  opcode 12 length 108 status 0 addrset web
  opcode 3 length 820 status 0 ruleset r rules 2
  $ qrelioctl qrelfwcli -f $F -c "config file \"out\"; create ruleset 'p';"
  $ frames out
  port 42 1b 9d 04 77 e3 1a 6c-80 55 3f 21 9a b0 c4 d8 agent ostrel-sfw opcode 3 length 160 status 0 ruleset p rules 0

Nothing reached the device.

  $ qrelioctl qrelfwcli -f $F -c "describe list of ruleset;" -c "describe list of addrset;"

Of two config clauses the second wins; the handle stays for later entries.

  $ qrelioctl qrelfwcli -c "config file \"first\"; config file \"second\"; create ruleset 'x';" -c "create ruleset 'y';"
  $ test -s first || echo "first is empty"
  first is empty
  $ frames second
  opcode 3 length 160 status 0 ruleset x rules 0
  opcode 3 length 160 status 0 ruleset y rules 0

A channel that cannot open gives its status, and nothing of the entry runs.

  $ qrelioctl qrelfwcli -f $F -c "config file \"no/such/out\"; create ruleset 'z';"
  ERROR: Could not load config `config file "no/such/out"; create ruleset 'z';': cannot load file
  [1]
  $ qrelioctl qrelfwcli -f $F -c "describe list of ruleset;"

The simulated host also answers on a TCP socket, whose messages carry no
port: with -f a filter command is answered "switch port not found" and that
stops the run; without -f it is passed over, though the last command's status
is the list's.

  $ P=$(sed -n 's/^qrelsimd: tcp port //p' tcp.log)
  $ qrelioctl qrelfwcli -f $F -c "config socket 127.0.0.1:$P; create ruleset 'over-tcp';" 2>&1 | sed "s/:$P/:PORT/"; echo "exit ${PIPESTATUS[0]}"
  ERROR: Failed to eval config `config socket 127.0.0.1:PORT; create ruleset 'over-tcp';': switch port not found
  exit 1
  $ qrelioctl qrelfwcli -c "config socket 127.0.0.1:$P; create ruleset 'over-tcp'; describe count of ruleset;" 2>&1 | sed "s/:$P/:PORT/"; echo "exit ${PIPESTATUS[0]}"
  ERROR: Failed to eval config `config socket 127.0.0.1:PORT; create ruleset 'over-tcp'; describe count of ruleset;': switch port not found
  exit 1
  $ sim_journal | tail -2
  qrel 15 length 112 block 112 buffers 192 -> status 0
  qrel 15 length 112 block 112 buffers 36 -> status 0
  $ syslog_take
  Filter  was configured with `config device "/dev/qrel";'.
  Filter  was configured with `config file "out";'.
  Filter  was configured with `rules.fw'.
  Filter  was configured with `config file "out"; create addrset 'web' with { 10.0.0.1 }; create ruleset 'r' with { rule 1 in protocol tcp from any to any accept; rule 2 in protocol udp from any to any drop; };'.
  Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `config file "out"; create ruleset 'p';'.
  Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `describe list of ruleset;'.
  Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `describe list of addrset;'.
  Filter  was configured with `config file "first"; config file "second"; create ruleset 'x';'.
  Filter  was configured with `create ruleset 'y';'.
  [WARN] error 12: No such file or directory : no/such/out
  Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `describe list of ruleset;'.
  [WARN] failed to execute command CreateRuleSet: switch port not found
  [WARN] failed to execute command CreateRuleSet: switch port not found
  [WARN] failed to execute command GetRuleSetCount: switch port not found

A file that takes no more bytes stops the entry with the failed write's
status, whether the messages went out one by one or together.

  $ qrelioctl qrelfwcli -c "config file \"/dev/full\"; create addrset 'web' with { 10.0.0.1 }; create ruleset 'r';"
  ERROR: Failed to eval config `config file "/dev/full"; create addrset 'web' with { 10.0.0.1 }; create ruleset 'r';': ioctl failed
  [1]
  $ qrelioctl qrelfwcli -c "config file \"/dev/full\"; describe count of ruleset;"
  ERROR: Failed to eval config `config file "/dev/full"; describe count of ruleset;': ioctl failed
  [1]
  $ syslog_take
  [WARN] No space left on device
  [WARN] No space left on device

Whatever keeps the file from taking the bytes (the full device, a full file
system, a FIFO whose reader went away), the entry fails with the same status
text, and the system log names the system's reason.

  $ mkdir small && mount -t tmpfs -o size=4k tmpfs small
  $ cat /dev/zero > small/fill 2> /dev/null
  [1]
  $ for sink in /dev/full small/out fifo; do
  >   for commands in "create addrset 'web' with { 10.0.0.1 }; create ruleset 'r';" \
  >     "describe count of ruleset;"; do
  >     entry="config file \"$sink\"; $commands"
  >     if [ $sink = fifo ]; then
  >       rm -f fifo
  >       python3 "$TESTDIR/reader-gone.py" fifo qrelioctl qrelfwcli -c "$entry"
  >     else
  >       qrelioctl qrelfwcli -c "$entry"
  >     fi
  >     echo "exit $?"
  >   done
  > done
  ERROR: Failed to eval config `config file "/dev/full"; create addrset 'web' with { 10.0.0.1 }; create ruleset 'r';': ioctl failed
  exit 1
  ERROR: Failed to eval config `config file "/dev/full"; describe count of ruleset;': ioctl failed
  exit 1
  ERROR: Failed to eval config `config file "small/out"; create addrset 'web' with { 10.0.0.1 }; create ruleset 'r';': ioctl failed
  exit 1
  ERROR: Failed to eval config `config file "small/out"; describe count of ruleset;': ioctl failed
  exit 1
  ERROR: Failed to eval config `config file "fifo"; create addrset 'web' with { 10.0.0.1 }; create ruleset 'r';': ioctl failed
  exit 1
  ERROR: Failed to eval config `config file "fifo"; describe count of ruleset;': ioctl failed
  exit 1
  $ syslog_take
  [WARN] No space left on device
  [WARN] No space left on device
  [WARN] No space left on device
  [WARN] No space left on device
  [WARN] Broken pipe
  [WARN] Broken pipe
  $ umount small
