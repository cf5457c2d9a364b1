loadipfixconfig prints an IPFIX configuration file (a plain
tarn.IpfixConfiguration message) and applies nothing of it: the host-firewall
script is not run, no collector gets a datagram, the kernel gets no request.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$TESTDIR/hosts/empty.json"
  $ encode() {
  >   protoc --encode=tarn.IpfixConfiguration --proto_path="$TESTDIR/../.." \
  >     "$TESTDIR/../../lib/qrelfwlib/tarn.proto"
  > }
  $ mkdir -p /etc/ostrel/pelkd
  $ encode >/etc/ostrel/pelkd/qrel_ipfix_config.dat <<'EOF'
  > ipfixEnable: true
  > observationDomainId: 305419896
  > collectors { isV6: false ipAddress: "127.0.0.1" port: 4739 }
  > collectors { isV6: true ipAddress: "::1" port: 4740 }
  > activeFlowTimeout: 10
  > EOF

The default file, with collectors listening on the configured ports.  The
counter's output is read from a pipe: its first line says the ports are
bound, and its end comes with the counts, or at once if the counter fails.

  $ exec 4< <(python3 "$TESTDIR/udp-count.py" stop 127.0.0.1:4739 [::1]:4740)
  $ read -r ready <&4
  $ qrelioctl loadipfixconfig
  Loading ipfix config file: /etc/ostrel/pelkd/qrel_ipfix_config.dat
    ipfix enabled : 1
    observation domain id : 305419896
    active flow timeout : 10
    collector count : 2
      collector-0
      ipaddress|port : 127.0.0.1|4739
      isv6: 0
      collector-1
      ipaddress|port : ::1|4740
      isv6: 1
  $ touch stop; cat <&4; exec 4<&-
  127.0.0.1:4739 0
  [::1]:4740 0
  $ cat /run/qrel_ipfix_firewall.log
  cat: /run/qrel_ipfix_firewall.log: No such file or directory
  [1]
  $ sim_journal

The stand-in script is there to be run: it logs its arguments.

  $ /bin/qrel_ipfix_firewall.sh create 4739,; echo "exit $?"
  exit 0
  $ cat /run/qrel_ipfix_firewall.log
  create 4739,

-f names another file; a disabled configuration without collectors or timeout
prints zeros.  A verbose level is announced first.

  $ encode >plain.dat <<'EOF'
  > ipfixEnable: false
  > observationDomainId: 0
  > EOF
  $ qrelioctl loadipfixconfig -f plain.dat -v2 -m ipfix
  verbose level : 2
  Loading ipfix config file: plain.dat
    ipfix enabled : 0
    observation domain id : 0
    active flow timeout : 0
    collector count : 0

A missing file and a file that is no such message are refused.

  $ qrelioctl loadipfixconfig -f missing.dat; echo "exit $?"
  Loading ipfix config file: missing.dat
  ERROR: failed to load ipfix config file: cannot load file
  exit 1
  $ printf '\377\377\377' >corrupt.dat
  $ qrelioctl loadipfixconfig -f corrupt.dat; echo "exit $?"
  Loading ipfix config file: corrupt.dat
  ERROR: failed to load ipfix config file: invalid input buffer
  exit 1
  $ printf '\040\001' >partial.dat
  $ qrelioctl loadipfixconfig -f partial.dat; echo "exit $?"
  Loading ipfix config file: partial.dat
  ERROR: failed to load ipfix config file: invalid input buffer
  exit 1
  $ syslog_take
  [DEBUG(ipfix)] opened IPFIX config file: plain.dat
  [ERROR] failed to open config file missing.dat
  [ERROR] error 12: failed to open config file : missing.dat
  [ERROR] Invalid IPFIX config file
  [ERROR] error 4: invalid IPFIX config file
  [ERROR] Invalid IPFIX config file
  [ERROR] error 4: invalid IPFIX config file

Options: -h, an unknown option, a bad component.

  $ qrelioctl loadipfixconfig -h
  Print Ipfix config setting.
  
  Usage: qrelioctl loadipfixconfig <options>
      -v<number>  : enable verbose log
      -m <string> : verbose log component name or id
      -f <string> : file name of Ipfix Config
      -h          : this help message
  $ qrelioctl loadipfixconfig -x >/dev/null; echo "exit $?"
  qrelioctl: invalid option -- 'x'
  exit 1
  $ qrelioctl loadipfixconfig -m nosuch; echo "exit $?"
  ERROR: bad component id nosuch
  exit 1
