getrules lists the rulesets of a filter with their rules, the rules'
statistics (-s) or the load-balancing state of DNAT rules (-d).

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$TESTDIR/../../sim/hosts/rules.json"
  $ F=nic-1002672-eth0-ostrel-sfw.2

  $ qrelioctl getrules -h
  Get rules of rulesets of a filter.
  
  Usage: qrelioctl getrules <options>
      -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2
      -v<number>  : enable verbose log
      -m <string> : verbose log component name or id
      -r <string> : ruleset to get rules
      -s          : print statistics
      -d          : print DLB info
      -h          : this help message
  $ qrelioctl getrules -s > out; echo "exit $?"; head -1 out
  ERROR: filter is missing.
  exit 1
  Get rules of rulesets of a filter.

The options every library-backed command shares: verbose levels add up and
are shown with the filter's agent; a log component must be known; the filter
name must fit its 99 characters.

  $ qrelioctl getrules -f nic-1002911-eth0-ostrel-sfw.2 -v2 -v -m api
  verbose level : 3
  portsift agent: ostrel-sfw
  No rules.
  $ qrelioctl getrules -f nic-1002911-eth0-ostrel-sfw.2 -m nosuch
  ERROR: bad component id nosuch
  [1]
  $ qrelioctl getrules -f nic-$(printf 'x%.0s' $(seq 96))
  ERROR: invalid filter name nic-xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
  [1]
  $ qrelioctl getrules -f nic-1002911-eth9-ostrel-sfw.2
  ERROR: failed to find filter in kernel: nic-1002911-eth9-ostrel-sfw.2
  [1]

Rules are numbered 1, 2, 3 ... across the DNAT, filter and SNAT sections in
the order they print, again from 1 in the next ruleset; an empty section has
no line.

  $ qrelioctl getrules -f $F
  ruleset web-in {
    # DNAT rules
    rule 1001 at 1 in protocol tcp from any to ip 10.0.0.10 port 80 dnat ip 192.168.10.5 port 8080;
    rule 1002 at 2 out protocol tcp from any to ip 10.0.0.11 port 443 dnat ip 192.168.10.6 poolopt round-robin 5;
    # Filter rules
    rule 1010 at 3 in protocol tcp from ip 10.0.0.1 to any port 80 drop with log tag 'web';
    rule 1011 at 4 in protocol udp from addrset web-servers to any port 5000-5010 accept;
    rule 1012 at 5 in ethertype 0x0806 from any to any accept;
    # SNAT rules
    rule 1020 at 6 out protocol any from ip 10.0.0.0/24 to any snat ip 172.16.0.1;
  }
  
  ruleset app-out {
    # DNAT rules
    rule 2001 at 1 out protocol tcp from any to ip 10.0.1.20 port 8443 dnat ip 192.168.20.5;
    rule 2002 at 2 out protocol tcp from any to ip 2001:db8::20 port 8443 dnat ip 2001:db8::5;
    # Filter rules
    rule 2010 at 3 in inet6 protocol ipv6-icmp stateless from any to any accept;
    rule 2011 at 4 in protocol any from any to any reject;
  }
  

The ruleset option ignores case; a name that matches nothing prints nothing.

  $ qrelioctl getrules -f $F -r APP-OUT
  ruleset app-out {
    # DNAT rules
    rule 2001 at 1 out protocol tcp from any to ip 10.0.1.20 port 8443 dnat ip 192.168.20.5;
    rule 2002 at 2 out protocol tcp from any to ip 2001:db8::20 port 8443 dnat ip 2001:db8::5;
    # Filter rules
    rule 2010 at 3 in inet6 protocol ipv6-icmp stateless from any to any accept;
    rule 2011 at 4 in protocol any from any to any reject;
  }
  
  $ qrelioctl getrules -f $F -r app
  $ qrelioctl getrules -f $F -r $(printf 'r%.0s' $(seq 64))
  ERROR: invalid ruleset name rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
  [1]

A filter without rulesets, and one whose rulesets have no root, list nothing
and succeed.

  $ qrelioctl getrules -f nic-1002911-eth0-ostrel-sfw.2
  No rules.
  $ qrelioctl getrules -f nic-1002911-eth0-tapwalk-agent.4
  No root rule set.

Statistics come SNAT, filter, DNAT, as the library prints them; none of its
other replies show.

  $ qrelioctl getrules -f $F -s
  rule  1020: 7 evals, in 0 out 7 pkts, in 0 out 700 bytes
  rule  1010: 5 evals, in 5 out 0 pkts, in 300 out 0 bytes
  rule  1011: 0 evals, in 0 out 0 pkts, in 0 out 0 bytes
  rule  1012: 0 evals, in 0 out 0 pkts, in 0 out 0 bytes
  rule  1001: 12 evals, in 10 out 8 pkts, in 1200 out 960 bytes
  rule  1002: 0 evals, in 0 out 0 pkts, in 0 out 0 bytes
  rule  2010: 0 evals, in 0 out 0 pkts, in 0 out 0 bytes
  rule  2011: 0 evals, in 0 out 0 pkts, in 0 out 0 bytes
  rule  2001: 0 evals, in 0 out 0 pkts, in 0 out 0 bytes
  rule  2002: 0 evals, in 0 out 0 pkts, in 0 out 0 bytes

Load balancing: the DNAT rules whose direction bits say out, with their state
(flows keep the whole timeout; idle rules count down from their last use, and
show no address once nothing is left); a ruleset without such a rule says so
once.

  $ qrelioctl getrules -f $F -d
  ruleset web-in {
    rule 1002 at 2 out protocol tcp from any to ip 10.0.0.11 port 443 dnat ip 192.168.10.6 poolopt round-robin 5;
        num flows = 3, persist timeout = 5m, timeout remaining = 5:00s, persist addr = 192.168.10.6
  }
  
  ruleset app-out {
    rule 2001 at 1 out protocol tcp from any to ip 10.0.1.20 port 8443 dnat ip 192.168.20.5;
        num flows = 0, persist timeout = 5m, timeout remaining = 0:00s
    rule 2002 at 2 out protocol tcp from any to ip 2001:db8::20 port 8443 dnat ip 2001:db8::5;
        num flows = 0, persist timeout = 5m, timeout remaining = 3:59s, persist addr = 2001:db8::5
  }
  
  $ qrelioctl getrules -f nic-1002672-eth1-ostrel-sfw.2 -d
  ruleset plain-dnat {
    <no DLB rules in active ruleset>
  }
  
  ruleset long-rule {
    <no DLB rules in active ruleset>
  }
  

A rule whose text is far longer than 256 characters is printed whole, and so
are the rules after it.

  $ qrelioctl getrules -f nic-1002672-eth1-ostrel-sfw.2 -r long-rule
  ruleset long-rule {
    # Filter rules
    rule 3101 at 1 in protocol tcp from ip 2001:db8:aaaa:bbbb:cccc:dddd:eeee:1-2001:db8:aaaa:bbbb:cccc:dddd:eeee:ffff port 10000-20000 to ip 2001:db8:aaaa:bbbb:cccc:dddd:ffff:1-2001:db8:aaaa:bbbb:cccc:dddd:ffff:ffff port 30000-40000 accept with log tag 'a-tag-of-thirty-one-characters!';
    rule 3102 at 2 in protocol any from any to any drop;
  }
  

A kernel status on one ruleset's rule count is reported, the ruleset closed,
and the next ruleset listed; what was left out fails the command.

  $ qrelsim fault --opcode 8 15 cmdstatus 28
  $ qrelioctl getrules -f $F 2> err; echo "exit $?"; cat err
  ruleset web-in {
  }
  
  ruleset app-out {
    # DNAT rules
    rule 2001 at 1 out protocol tcp from any to ip 10.0.1.20 port 8443 dnat ip 192.168.20.5;
    rule 2002 at 2 out protocol tcp from any to ip 2001:db8::20 port 8443 dnat ip 2001:db8::5;
    # Filter rules
    rule 2010 at 3 in inet6 protocol ipv6-icmp stateless from any to any accept;
    rule 2011 at 4 in protocol any from any to any reject;
  }
  
  exit 1
  ERROR: failed to get dnat rule count for ruleset web-in: no ruleset

A rule count larger than the rulesets hold: the rule the kernel does not
return is reported as the bad message it is, never as "ok", and the command
fails.

  $ qrelsim fault --opcode 8 15 count 5
  $ qrelioctl getrules -f $F 2> err; echo "exit $?"; cat err
  ruleset web-in {
    # DNAT rules
    rule 1001 at 1 in protocol tcp from any to ip 10.0.0.10 port 80 dnat ip 192.168.10.5 port 8080;
    rule 1002 at 2 out protocol tcp from any to ip 10.0.0.11 port 443 dnat ip 192.168.10.6 poolopt round-robin 5;
  }
  
  ruleset app-out {
    # DNAT rules
    rule 2001 at 1 out protocol tcp from any to ip 10.0.1.20 port 8443 dnat ip 192.168.20.5;
    rule 2002 at 2 out protocol tcp from any to ip 2001:db8::20 port 8443 dnat ip 2001:db8::5;
    # Filter rules
    rule 2010 at 3 in inet6 protocol ipv6-icmp stateless from any to any accept;
    rule 2011 at 4 in protocol any from any to any reject;
  }
  
  exit 1
  ERROR: failed to get dnat rule in ruleset web-in: bad message
  $ qrelsim fault --opcode 8 15 count 5
  $ qrelioctl getrules -f $F -d 2> err; echo "exit $?"; cat err
  ruleset web-in {
    rule 1002 at 2 out protocol tcp from any to ip 10.0.0.11 port 443 dnat ip 192.168.10.6 poolopt round-robin 5;
        num flows = 3, persist timeout = 5m, timeout remaining = 5:00s, persist addr = 192.168.10.6
  ruleset app-out {
    rule 2001 at 1 out protocol tcp from any to ip 10.0.1.20 port 8443 dnat ip 192.168.20.5;
        num flows = 0, persist timeout = 5m, timeout remaining = 0:00s
    rule 2002 at 2 out protocol tcp from any to ip 2001:db8::20 port 8443 dnat ip 2001:db8::5;
        num flows = 0, persist timeout = 5m, timeout remaining = 3:59s, persist addr = 2001:db8::5
  }
  
  exit 1
  ERROR: failed to get dnat rule in ruleset web-in: bad message

A failure before the rulesets ends the command; the root ruleset's message has
no line end.

  $ qrelsim fault --opcode 4 15 cmdstatus 21
  $ qrelioctl getrules -f $F
  ERROR: failed to get root ruleset: switch port not found (no-eol)
  [1]

A statistics count no request could carry gets no room; the next ruleset is
still read, and the command fails.

  $ qrelsim fault --opcode 8 15 count 4294967295
  $ qrelioctl getrules -f $F -s 2> err; echo "exit $?"; cat err
  rule  2010: 0 evals, in 0 out 0 pkts, in 0 out 0 bytes
  rule  2011: 0 evals, in 0 out 0 pkts, in 0 out 0 bytes
  rule  2001: 0 evals, in 0 out 0 pkts, in 0 out 0 bytes
  rule  2002: 0 evals, in 0 out 0 pkts, in 0 out 0 bytes
  exit 1
  ERROR: no memory for getting 4294967295 snat rule stats
