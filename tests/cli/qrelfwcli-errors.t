Entries run in order and the first that fails stops the run; those before it
stay applied.  A text the parser refuses is reported with its status text, a
command the kernel refuses with that status.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$TESTDIR/../../sim/hosts/rules.json"
  $ F=nic-1002911-eth0-ostrel-sfw.2
  $ G=nic-1002672-eth0-ostrel-sfw.2

  $ for bad in "create ruleset 'a' with { rule 1 in protocol tcp from any to any drop; }" \
  >   "create ruleset '$(printf 'x%.0s' $(seq 300))';" \
  >   "create ruleset 'a' with { rule 4294967296 in protocol tcp from any to any drop; };" \
  >   "set timeout 'dfw.tcp.established' to 99999999999;" \
  >   "set timeout to '1 2 3';" "set timeout 'dfw.none' to 5;"; do
  >   qrelioctl qrelfwcli -f $F -c "create ruleset 'before';" -c "$bad" -c "create ruleset 'after';" 2>&1 | sed 's/xxxxx*/x.../'
  > done
  ERROR: Could not load config `create ruleset 'a' with { rule 1 in protocol tcp from any to any drop; }': parsing error
  ERROR: Could not load config `create ruleset 'x...';': name too long
  ERROR: Could not load config `create ruleset 'a' with { rule 4294967296 in protocol tcp from any to any drop; };': integer too large
  ERROR: Could not load config `set timeout 'dfw.tcp.established' to 99999999999;': integer too large
  ERROR: Could not load config `set timeout to '1 2 3';': parsing error
  ERROR: Could not load config `set timeout 'dfw.none' to 5;': invalid timeout
  $ syslog_take | sed 's/xxxxx*/x.../'
  Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `create ruleset 'before';'.
  [ERROR] [<cmd>:1] syntax error, unexpected $end, expecting ;
  Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `create ruleset 'before';'.
  [ERROR] [<cmd>:1] identifier too long - 'x...
  Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `create ruleset 'before';'.
  [ERROR] [<cmd>:1] rule id value overflows
  Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `create ruleset 'before';'.
  [ERROR] [<cmd>:1] invalid timeout value
  Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `create ruleset 'before';'.
  [WARN] missing 17 timeout values
  [ERROR] [<cmd>:1] invalid timeouts
  Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `create ruleset 'before';'.
  [ERROR] [<cmd>:1] unrecognized timeout id 21
  $ qrelioctl qrelfwcli -f $F -c "describe list of ruleset;"
  before
  $ syslog_take >/dev/null

The kernel refuses the second command of the second entry: the first entry
and the first command of the second stay, nothing after runs.

  $ sim_load "$TESTDIR/../../sim/hosts/rules.json"
  $ qrelsim fault --opcode 3 15 cmdstatus 28
  $ qrelioctl qrelfwcli -f $F -c "create addrset 'first' with { 10.0.0.1 };" -c "create addrset 'second' with { 10.0.0.2 }; create ruleset 'two'; create ruleset 'three';" -c "create addrset 'third' with { 10.0.0.3 };"
  ERROR: Failed to eval config `create addrset 'second' with { 10.0.0.2 }; create ruleset 'two'; create ruleset 'three';': no ruleset
  [1]
  $ qrelioctl qrelfwcli -f $F -c "describe list of ruleset;" -c "describe list of addrset;"
  first
  second
  $ syslog_take
  Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `create addrset 'first' with { 10.0.0.1 };'.
  [WARN] failed to execute command CreateRuleSet: no ruleset
  Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `describe list of ruleset;'.
  Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `describe list of addrset;'.

-f forces its vNIC on every command, even one that names its own.

  $ sim_load "$TESTDIR/../../sim/hosts/rules.json"
  $ qrelioctl qrelfwcli -f $F -c "create ruleset 'forced' of vnic '421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.000';"
  $ qrelioctl qrelfwcli -f $F -c "describe list of ruleset;"
  forced
  $ qrelioctl qrelfwcli -f $G -c "describe list of ruleset;"
  web-in
  app-out

Without -f each command goes to the vNIC it names, or to the default; a
command answered "switch port not found" is passed over and the next runs.

  $ qrelioctl qrelfwcli -c "create ruleset 'nowhere' of vnic '00000000-0000-0000-0000-000000000000.000'; create ruleset 'named' of vnic '421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.000';"
  $ qrelioctl qrelfwcli -f $G -c "describe list of ruleset;"
  web-in
  app-out
  named

A quoted vNIC, switch-port or switch id is read as it is written: a group
written 0x or 0X, a canonical group a digit short or with a blank inside,
and a spaced group of four digits are refused with the id's own error, and
nothing reaches the host.  Capitals and spaced groups of one digit pass.

  $ sim_load "$TESTDIR/../../sim/hosts/rules.json"
  $ syslog_take >/dev/null; before=$(sim_journal | wc -l)
  $ for id in "vnic '421b7c3e-5f0x-4c1d-9e2b-6a7f8c9d0e1f.000'" \
  >   "vnic '421b7c3-5f0a-4c1d-9e2b-6a7f8c9d0e1f.000'" \
  >   "vnic '421b 7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.000'" \
  >   "pyxport '42 1b 7c 3e 5f 0X 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f:0'" \
  >   "pyxswitch '42 1b 7c3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f' port 1"; do
  >   qrelioctl qrelfwcli -c "create ruleset 'typo' of $id;" || echo "exit $?"
  > done
  ERROR: Could not load config `create ruleset 'typo' of vnic '421b7c3e-5f0x-4c1d-9e2b-6a7f8c9d0e1f.000';': invalid vnic uuid
  exit 1
  ERROR: Could not load config `create ruleset 'typo' of vnic '421b7c3-5f0a-4c1d-9e2b-6a7f8c9d0e1f.000';': invalid vnic uuid
  exit 1
  ERROR: Could not load config `create ruleset 'typo' of vnic '421b 7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.000';': invalid vnic uuid
  exit 1
  ERROR: Could not load config `create ruleset 'typo' of pyxport '42 1b 7c 3e 5f 0X 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f:0';': invalid vnic uuid
  exit 1
  ERROR: Could not load config `create ruleset 'typo' of pyxswitch '42 1b 7c3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f' port 1;': invalid switch uuid
  exit 1
  $ syslog_take | sed 's/ *$//'
  [ERROR] [<cmd>:1] invalid vnic uuid (421b7c3e-5f0x-4c1d-9e2b-6a7f8c9d0e1f.000)
  [ERROR] [<cmd>:1] invalid vnic uuid (421b7c3-5f0a-4c1d-9e2b-6a7f8c9d0e1f.000)
  [ERROR] [<cmd>:1] invalid vnic uuid (421b 7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.000)
  [ERROR] [<cmd>:1] invalid vnic uuid (42 1b 7c 3e 5f 0X 4c 1d-9e 2b 6a 7f 8c 9d 0e
  [ERROR] [<cmd>:1] invalid switch id (42 1b 7c3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e
  $ test "$(sim_journal | wc -l)" = "$before" && echo "nothing sent"
  nothing sent
  $ qrelioctl qrelfwcli -c "create ruleset 'capitals' of vnic '421B7C3E-5F0A-4C1D-9E2B-6A7F8C9D0E1F.000'; create ruleset 'one-digit' of vnic '42 1B 7C 3E 5F A 4C 1D-9E 2B 6A 7F 8C 9D E 1F:0';"
  $ qrelioctl qrelfwcli -f $G -c "describe list of ruleset;"
  web-in
  app-out
  capitals
  one-digit
