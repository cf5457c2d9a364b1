A listing that cannot read one ruleset or address set says so and goes on
with the next, but it fails: a caller must not take what it printed for the
whole.  Each row runs a listing once as it is, then again with a fault
partway through; the rows the faulted run printed are those of the first run
less the ones shown lost.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$TESTDIR/../../sim/hosts/rules.json"
  $ F=nic-1002672-eth0-ostrel-sfw.2

  $ while IFS='|' read -r listing fault; do
  >   qrelioctl $listing -f $F < /dev/null > whole 2>&1 || echo "$listing: $? without a fault"
  >   qrelsim fault $fault < /dev/null
  >   qrelioctl $listing -f $F < /dev/null > got 2> err; echo "$listing ($fault): exit $?"
  >   cat err
  >   diff whole got | sed -n 's/^< $/lost: (empty line)/p; s/^< /lost: /p; s/^> /added: /p'
  > done <<'EOF'
  > getrules|--opcode 9 --nth 2 15 cmdstatus 22
  > getrules -d|--opcode 11 15 errno 5
  > getrules -s|--opcode 8 --nth 2 15 count 4294967295
  > getrulesets|--opcode 8 --nth 2 15 count 7
  > getaddrsets|--opcode 14 --nth 2 15 cmdstatus 29
  > getaddrsets -s entry|--opcode 17 --nth 3 15 errno 5
  > EOF
  getrules (--opcode 9 --nth 2 15 cmdstatus 22): exit 1
  ERROR: failed to get dnat rule in ruleset web-in: kernel unsupported
  lost:   rule 1002 at 2 out protocol tcp from any to ip 10.0.0.11 port 443 dnat ip 192.168.10.6 poolopt round-robin 5;
  lost:   # Filter rules
  lost:   rule 1010 at 3 in protocol tcp from ip 10.0.0.1 to any port 80 drop with log tag 'web';
  lost:   rule 1011 at 4 in protocol udp from addrset web-servers to any port 5000-5010 accept;
  lost:   rule 1012 at 5 in ethertype 0x0806 from any to any accept;
  lost:   # SNAT rules
  lost:   rule 1020 at 6 out protocol any from ip 10.0.0.0/24 to any snat ip 172.16.0.1;
  getrules -d (--opcode 11 15 errno 5): exit 1
  ERROR: failed to get dlb rule info: ioctl failed
  lost:       num flows = 3, persist timeout = 5m, timeout remaining = 5:00s, persist addr = 192.168.10.6
  lost: }
  lost: (empty line)
  getrules -s (--opcode 8 --nth 2 15 count 4294967295): exit 1
  ERROR: no memory for getting 4294967295 rule stats
  lost: rule  1010: 5 evals, in 5 out 0 pkts, in 300 out 0 bytes
  lost: rule  1011: 0 evals, in 0 out 0 pkts, in 0 out 0 bytes
  lost: rule  1012: 0 evals, in 0 out 0 pkts, in 0 out 0 bytes
  lost: rule  1001: 12 evals, in 10 out 8 pkts, in 1200 out 960 bytes
  lost: rule  1002: 0 evals, in 0 out 0 pkts, in 0 out 0 bytes
  getrulesets (--opcode 8 --nth 2 15 count 7): exit 1
  ERROR: failed to get filter rule in ruleset web-in: bad message
  lost:   # SNAT rules
  lost:   rule 1020 at 6 out protocol any from ip 10.0.0.0/24 to any snat ip 172.16.0.1;
  getaddrsets (--opcode 14 --nth 2 15 cmdstatus 29): exit 1
  ERROR: failed to get size of addrset v6-hosts: no addrset
  lost: addrset v6-hosts {
  lost: ip 2001:db8::1,
  lost: ip 2001:db8:aaaa:bbbb:cccc:dddd:eeee:1-2001:db8:aaaa:bbbb:cccc:dddd:eeee:ffff,
  lost: ip 2001:db8:1::/48,
  lost: }
  getaddrsets -s entry (--opcode 17 --nth 3 15 errno 5): exit 1
  ERROR: failed to get address of addrset gateways: ioctl failed
  lost: addrset gateways {
  lost:            mac 00:50:56:8a:10:01 :                0                0                0                0        0        0
  lost:                                                   0                0                0                0 0
  lost: mac 00:50:56:8a:20:00-00:50:56:8a:20:ff :                0                0                0                0        0        0
  lost:                                                   0                0                0                0 0
  lost: }
