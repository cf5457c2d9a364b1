A script of address sets, rulesets, jump targets and root rulesets, given as
options, as a file and on standard input, then read back with getrules and
getaddrsets.  A rule with an IPv4 range gets an address set src<id> in its
place (the library logs that it did).

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$TESTDIR/../../sim/hosts/rules.json"
  $ F=nic-1002911-eth0-ostrel-sfw.2
  $ cat > script <<'SCRIPT'
  > create addrset 'web' with { 10.0.0.1, 10.0.0.2, 10.1.0.0/16 };
  > create ruleset 'leaf' with { rule 30 in protocol udp from any to any port 53 accept; };
  > create ruleset 'main' with {
  >   rule 10 in protocol tcp from 192.168.1.10-192.168.1.20 to addrset 'web' port 80 accept;
  >   rule 11 in protocol tcp from any to any port { 22, 443 } drop with log;
  >   rule 12 out protocol any from any to any jumpto 'leaf';
  > };
  > set jumpto of ruleset 'main' as 'leaf';
  > set root ruleset 'main' and 'leaf';
  > SCRIPT

  $ qrelioctl qrelfwcli -f $F -c "$(sed -n 1p script)" -c "$(sed -n 2p script)" -c "$(sed -n 3,7p script)" -c "$(sed -n 8p script)" -c "$(sed -n 9p script)"
  $ qrelioctl getrules -f $F > by-options
  $ cat by-options
  ruleset leaf {
    # Filter rules
    rule 30 at 1 in protocol udp from any to any port 53 accept;
  }
  
  ruleset main {
    # Filter rules
    rule 10 at 1 in protocol tcp from addrset src10 to addrset web port 80 accept;
    rule 11 at 2 in protocol tcp from any to any port {22, 443} drop with log;
    rule 12 at 3 out protocol any from any to any jumpto leaf;
  }
  
  $ qrelioctl getaddrsets -f $F > sets-by-options
  $ cat sets-by-options
  addrset web {
  ip 10.0.0.1,
  ip 10.0.0.2,
  ip 10.1.0.0/16,
  }
  addrset src10 {
  ip 192.168.1.10/31,
  ip 192.168.1.12/30,
  ip 192.168.1.16/30,
  ip 192.168.1.20,
  }
  $ syslog_take
  Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `create addrset 'web' with { 10.0.0.1, 10.0.0.2, 10.1.0.0/16 };'.
  Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `create ruleset 'leaf' with { rule 30 in protocol udp from any to any port 53 accept; };'.
  [INFO] replaced ip range ip 192.168.1.10-192.168.1.20 to ipset src10
  Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `create ruleset 'main' with {\n  rule 10 in protocol tcp from 192.168.1.10-192.168.1.20 to addrset 'web' port 80 accept;\n  rule 11 in protocol tcp from any to any port { 22, 443 } drop with log;\n  rule 12 out protocol any from any to any jumpto 'leaf';\n};'.
  Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `set jumpto of ruleset 'main' as 'leaf';'.
  Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `set root ruleset 'main' and 'leaf';'.

The same script from a file and from standard input builds the same.

  $ sim_load "$TESTDIR/../../sim/hosts/rules.json"
  $ qrelioctl qrelfwcli -f $F -l script
  $ qrelioctl getrules -f $F | diff - by-options
  $ qrelioctl getaddrsets -f $F | diff - sets-by-options
  $ syslog_take | grep -v "^\[INFO\]"
  Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `script'.

  $ sim_load "$TESTDIR/../../sim/hosts/rules.json"
  $ qrelioctl qrelfwcli -f $F -l - < script
  $ qrelioctl getrules -f $F | diff - by-options
  $ qrelioctl getaddrsets -f $F | diff - sets-by-options
  $ syslog_take | grep -v "^\[INFO\]"
  Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `-'.

An error on the third line of a file is logged with the file's name and the
line; nothing of that file is applied.

  $ printf "create ruleset 'one';\n\ncreate ruleset;\n" > broken
  $ qrelioctl qrelfwcli -f $F -l broken
  ERROR: Could not load config `broken': parsing error
  [1]
  $ qrelioctl qrelfwcli -f $F -l - < broken
  ERROR: Could not load config `-': parsing error
  [1]
  $ qrelioctl qrelfwcli -f $F -c "$(cat broken)"
  ERROR: Could not load config `create ruleset 'one';
  
  create ruleset;': parsing error
  [1]
  $ syslog_take
  [ERROR] [broken:3] syntax error, unexpected ;, expecting double-quoted string
  [ERROR] [-:3] syntax error, unexpected ;, expecting double-quoted string
  [ERROR] [<cmd>:3] syntax error, unexpected ;, expecting double-quoted string
  $ qrelioctl getrules -f $F | grep -c "ruleset one"
  0
  [1]

A debug command builds nothing and the parse goes on after it.

  $ qrelioctl qrelfwcli -f $F -c "debug xx 3; create ruleset 'after-debug';"
  $ qrelioctl getrules -f $F -r after-debug
  ruleset after-debug {
  }
  
  $ syslog_take
  Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `debug xx 3; create ruleset 'after-debug';'.
