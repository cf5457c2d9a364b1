Each describe command prints what its command's class prints of the kernel's
answer; a ruleset without a jump target prints nothing after the colon.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$TESTDIR/../../sim/hosts/rules.json"
  $ F=nic-1002672-eth0-ostrel-sfw.2

  $ for c in "describe count of ruleset" "describe list of ruleset" \
  >   "describe root ruleset" "describe rule count of ruleset 'web-in'" \
  >   "describe rule of ruleset 'app-out'" "describe stat of ruleset 'web-in'" \
  >   "describe jumpto of ruleset 'web-in'" \
  >   "describe count of addrset" "describe list of addrset" \
  >   "describe size of addrset 'web-servers'" "describe address of addrset 'web-servers'" \
  >   "describe stat of addrset" "describe spoofguard" "describe stat of spoofguard" \
  >   "describe stat of kif" "describe connection count" "describe tcp strict" \
  >   "describe timeout" "describe timeout 'dfw.tcp.established'" "describe shared addrset"; do
  >   echo "== $c"; qrelioctl qrelfwcli -f $F -c "$c;" || echo "exit $?"
  > done
  == describe count of ruleset
  ruleset count : 2
  == describe list of ruleset
  web-in
  app-out
  == describe root ruleset
  layer3 root ruleset : web-in
  layer2 root ruleset : web-in_L2
  == describe rule count of ruleset 'web-in'
  rule count : 3
  == describe rule of ruleset 'app-out'
  rule 2010 at 3 in inet6 protocol ipv6-icmp stateless from any to any accept;
  rule 2011 at 4 in protocol any from any to any reject;
  == describe stat of ruleset 'web-in'
  rule  1010: 5 evals, in 5 out 0 pkts, in 300 out 0 bytes
  rule  1011: 0 evals, in 0 out 0 pkts, in 0 out 0 bytes
  rule  1012: 0 evals, in 0 out 0 pkts, in 0 out 0 bytes
  == describe jumpto of ruleset 'web-in'
  jumpto ruleset : 
  == describe count of addrset
  addrset count : 4
  == describe list of addrset
  web-servers
  v6-hosts
  gateways
  empty-set
  == describe size of addrset 'web-servers'
  addrset size : 3
  == describe address of addrset 'web-servers'
  ip 10.0.0.10
  ip 10.0.0.11
  ip 10.0.0.0/28
  == describe stat of addrset
  addrset web-servers:
      in + pass  : packets = 1                 bytes = 60              
      in + drop  : packets = 90                bytes = 9000            
      out + pass : packets = 2                 bytes = 120             
      out + drop : packets = 100               bytes = 10000           
      match = 193               no_match = 4                 uptime = 3600            
  addrset v6-hosts:
      in + pass  : packets = 0                 bytes = 0               
      in + drop  : packets = 0                 bytes = 0               
      out + pass : packets = 0                 bytes = 0               
      out + drop : packets = 0                 bytes = 0               
      match = 0                 no_match = 0                 uptime = 0               
  addrset gateways:
      in + pass  : packets = 0                 bytes = 0               
      in + drop  : packets = 0                 bytes = 0               
      out + pass : packets = 0                 bytes = 0               
      out + drop : packets = 0                 bytes = 0               
      match = 0                 no_match = 0                 uptime = 0               
  addrset empty-set:
      in + pass  : packets = 0                 bytes = 0               
      in + drop  : packets = 0                 bytes = 0               
      out + pass : packets = 0                 bytes = 0               
      out + drop : packets = 0                 bytes = 0               
      match = 0                 no_match = 0                 uptime = 0               
  == describe spoofguard
  disabled : any, MAC = 00:00:00:00:00:00
  == describe stat of spoofguard
  l2 drop count     : 0
  l3 drop count     : 0
  invalid arp count : 0
  unknown arp count : 0
  bad MAC arp count : 0
  bad IP arp count  : 0
  good arp count    : 0
  == describe stat of kif
  packets[v4][ in][ pass]: 0
  packets[v4][ in][other]: 0
  packets[v4][out][ pass]: 0
  packets[v4][out][other]: 0
  packets[v6][ in][ pass]: 0
  packets[v6][ in][other]: 0
  packets[v6][out][ pass]: 0
  packets[v6][out][other]: 0
  bytes  [v4][ in][other]  : 0
  bytes  [v4][ in][ pass]  : 0
  bytes  [v4][out][other]  : 0
  bytes  [v4][out][ pass]  : 0
  bytes  [v6][ in][other]  : 0
  bytes  [v6][ in][ pass]  : 0
  bytes  [v6][out][other]  : 0
  bytes  [v6][out][ pass]  : 0
  sessions: 0
  == describe connection count
  connection count : 0
  == describe tcp strict
  tcp strict: disabled
  == describe timeout
  Connection Timeouts:
     dfw.tcp.first_packet  : 0
     dfw.tcp.opening       : 0
     dfw.tcp.established   : 0
     dfw.tcp.closing       : 0
     dfw.tcp.fin_wait      : 0
     dfw.tcp.closed        : 0
     dfw.udp.first_packet  : 0
     dfw.udp.single        : 0
     dfw.udp.multiple      : 0
     dfw.icmp.first_packet : 0
     dfw.icmp.error_reply  : 0
     dfw.other.first_packet: 0
     dfw.other.single      : 0
     dfw.other.multiple    : 0
     dfw.ip.frag           : 0
     dfw.interval          : 0
     dfw.adaptive_start    : 0
     dfw.adaptive_end      : 0
     dfw.src_node          : 0
     dfw.ts_diff           : 0
  == describe timeout 'dfw.tcp.established'
  Connection Timeouts:
     dfw.tcp.established   : 0
  == describe shared addrset
  shared addrset: disabled

A reply that claims more names than the kernel wrote prints the names it
wrote, not a blank line for each missing one.

  $ qrelsim fault --opcode 2 15 count 4294967295
  $ qrelioctl qrelfwcli -f $F -c "describe list of ruleset;"
  web-in
  app-out
  $ qrelsim fault --opcode 19 15 count 4294967295
  $ qrelioctl qrelfwcli -f $F -c "describe list of addrset;"
  web-servers
  v6-hosts
  gateways
  empty-set

A ruleset's jump target is the one set jumpto gave it, until clear jumpto.
The target written in a create is not sent: the create leaves the ruleset
without one and the system log says so.

  $ syslog_take >/dev/null
  $ qrelioctl qrelfwcli -f $F -c "describe jumpto of ruleset 'app-out';"
  jumpto ruleset : web-in
  $ qrelioctl qrelfwcli -f $F -c "create ruleset 'leaf' jumpto 'app-out' with {
  >   rule 1 in protocol any from any to any accept; };" \
  >   -c "describe jumpto of ruleset 'leaf';"
  jumpto ruleset : 
  $ syslog_take | grep WARN
  [WARN] create ruleset leaf: jump target app-out is not sent; use set jumpto of ruleset
  $ qrelioctl qrelfwcli -f $F -c "set jumpto of ruleset 'leaf' as 'app-out';
  >   describe jumpto of ruleset 'leaf';"
  jumpto ruleset : app-out
  $ qrelioctl qrelfwcli -f $F -c "clear jumpto of ruleset 'leaf'; describe jumpto of ruleset 'leaf';"
  jumpto ruleset : 
