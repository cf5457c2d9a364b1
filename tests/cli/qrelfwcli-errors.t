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
