An IP range in a rule becomes an address set made on the port of the
command that carries the rule: its vNIC when the ruleset names one, the
parse's default designator when it names none.  Without -f the set lands
beside its ruleset, where the ruleset's references find it.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$TESTDIR/../../sim/hosts/rules.json"
  $ F=nic-1002911-eth0-ostrel-sfw.2
  $ V=421b9d04-77e3-1a6c-8055-3f219ab0c4d8.000

  $ qrelioctl qrelfwcli -c "create ruleset 'ranged' of vnic '$V' with { rule 10 in protocol tcp from 10.0.0.1-10.0.0.6 to 10.1.0.0-10.1.0.255 accept; rule 11 out protocol tcp from any to any dnat ip 192.168.0.1-192.168.0.2; }; set root ruleset 'ranged' of vnic '$V';"
  $ qrelioctl getaddrsets -f $F
  addrset src10 {
  ip 10.0.0.1,
  ip 10.0.0.2/31,
  ip 10.0.0.4/31,
  ip 10.0.0.6,
  }
  addrset dst10 {
  ip 10.1.0.0/24,
  }
  addrset target11 {
  ip 192.168.0.1,
  ip 192.168.0.2,
  }
  $ qrelioctl getrules -f $F
  ruleset ranged {
    # DNAT rules
    rule 11 at 1 out protocol tcp from any to any dnat addrset target11;
    # Filter rules
    rule 10 at 2 in protocol tcp from addrset src10 to addrset dst10 accept;
  }
  
  $ syslog_take
  [INFO] replaced ip range ip 10.0.0.1-10.0.0.6 to ipset src10
  [INFO] replaced ip range ip 10.1.0.0-10.1.0.255 to ipset dst10
  [INFO] replaced ip range ip 192.168.0.1-192.168.0.2 to ipset target11
  Filter  was configured with `create ruleset 'ranged' of vnic '421b9d04-77e3-1a6c-8055-3f219ab0c4d8.000' with { rule 10 in protocol tcp from 10.0.0.1-10.0.0.6 to 10.1.0.0-10.1.0.255 accept; rule 11 out protocol tcp from any to any dnat ip 192.168.0.1-192.168.0.2; }; set root ruleset 'ranged' of vnic '421b9d04-77e3-1a6c-8055-3f219ab0c4d8.000';'.

The default designator of a config default agent clause carries the sets of
the rulesets that follow it in the same text.

  $ sim_load "$TESTDIR/../../sim/hosts/rules.json"
  $ qrelioctl qrelfwcli -c "config default agent 'ostrel-sfw' and vnic '$V'; create ruleset 'dflt' with { rule 20 in protocol udp from 10.2.0.0-10.2.0.3 to any drop; }; set root ruleset 'dflt';"
  $ qrelioctl getaddrsets -f $F
  addrset src20 {
  ip 10.2.0.0/30,
  }
  $ qrelioctl getrules -f $F
  ruleset dflt {
    # Filter rules
    rule 20 at 1 in protocol udp from addrset src20 to any drop;
  }
  
  $ syslog_take
  [INFO] replaced ip range ip 10.2.0.0-10.2.0.3 to ipset src20
  Filter  was configured with `config default agent 'ostrel-sfw' and vnic '421b9d04-77e3-1a6c-8055-3f219ab0c4d8.000'; create ruleset 'dflt' with { rule 20 in protocol udp from 10.2.0.0-10.2.0.3 to any drop; }; set root ruleset 'dflt';'.
