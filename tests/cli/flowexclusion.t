setflowexclusion, getflowexclusion and loadflowexclusion: the flow
configuration of the host or of one filter, with its exclusion records, in
the kernel (requests 25 and 26) and in the daemon's file.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$HOSTS/flows.json"
  $ F=nic-1002672-eth0-ostrel-sfw.2
  $ VNIC=421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.000
  $ VM='42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f'

Usage texts.

  $ qrelioctl setflowexclusion -h
  Set flow exclusion setting of a filter.
  
  Usage: qrelioctl setflowexclusion <options>
      -g <on|off> : collecting flows
      -l <on|off> : collecting non-IP L2 flows
      -2 <on|off> : collecting L2 flows
      -d <on|off> : collecting flows of dropped packets
      -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2
      -F <smac|dmac|ethertype|sip|dip|protocol|sport|dport|svnic|dvnic>
        A string delimited by '|' to exclude flow records that match
        all fields defined by the string. A field starting with char
        '!' indicates negate match of the field. An empty field means
        the field is ignored.
        smac/dmac  : MAC address with optional mask, e.g.,
                     01:02:03:04:05:06
                     01:02:03:04:05:06/ff:ff:ff:00:00:00
        ethertype  : list of hex numbers, up to 4 numbers, e.g.,
                     0x0800
                     0x0800,0x8000
        sip/dip    : IP address with optional range, mask, or cidr, e.g.,
                     192.168.1.1
                     192.168.1.0/255.255.255.0
                     192.168.1.0/24
                     192.168.1.0-192.168.1.10
        protocol   : list of IP protocols, up to 8 protocols, e.g.,
                     tcp
                     udp
                     icmp
                     17
                     tcp,udp,2
        sport/dport: TCP/UDP port number or range, e.g.,
                     22
                     1-1023
        svnic/dvnic: vNic UUID or VM UUID, e.g.,
                     51a79e9a-ef03f17b-c0bb-6805ca0bb5d8.001
                     51a79e9a-ef03f17b-c0bb-6805ca0bb5d8
                     50 21 07 c6 9b df 3a b4-22 0a 8d ff cb 88 28 41
  
      -a <on|off> : aggregate source address
      -b <on|off> : aggregate dest address
      -s <on|off> : aggregate source port
      -t <on|off> : aggregate dest port
      -p <on|off> : aggregate protocol
      -e <file>   : export setting to file
      -h          : this help message
  $ qrelioctl getflowexclusion -h
  Get current flow exclusion setting of a filter.
  
  Usage: qrelioctl getflowexclusion <options>
      -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2
      -e <string> : file name to save setting
      -l          : print setting in long format
      -h          : this help message
  $ qrelioctl loadflowexclusion -h
  Print flow exclusion config setting.
  
  Usage: qrelioctl loadflowexclusion <options>
      -v<number>  : enable verbose log
      -m <string> : verbose log component name or id
      -f <string> : file name of flow exclusion
      -l          : print setting in long format
      -h          : this help message
  $ qrelioctl getflowexclusion -x > /dev/null
  qrelioctl: invalid option -- 'x'
  [1]

The host-wide configuration: collection switches, aggregation choices ORed
(source and destination address together keep bit 31), and one record per
field, negated and not.

  $ qrelioctl setflowexclusion -g off -l OFF -2 on -d off -a on -b On -p off -s on -t on \
  >   -F '00:50:56:00:00:01|||||||||' \
  >   -F '|!00:50:56:00:00:00/ff:ff:ff:00:00:00||||||||' \
  >   -F '||0x0800,0x86dd|||||||' \
  >   -F '|||192.168.1.0-192.168.1.10||||||' \
  >   -F '||||!10.0.0.0/8|||||' \
  >   -F '|||2001:db8::/32|!2001:db8:1::1|||||' \
  >   -F '|||||!icmp,igmp||||' \
  >   -F '|||||tcp,udp|22|!1024-65535||' \
  >   -F "||||||||$VNIC|" \
  >   -F "|||||||||!$VM"
  turn off flow collection
  turn off non-IP L2 flow collection
  turn off drop packets flow collection
  aggregate source address
  aggregate dest address
  aggregate source port
  aggregate dest port
  $ qrelsim received 25 | sed -n '4p;11p' | cut -c1-41
  block (116 bytes)
  0060: 00 00 00 00 0b f7 03 80 54 06 00 00
  $ qrelioctl getflowexclusion
  Global flow collection      : off
  non-IP L2 flow collection   : off
  L2 flow collection          : on
  Drop packet flow collection : off
  Flow exclusion count        : 10
    0: 00:50:56:00:00:01/ff:ff:ff:ff:ff:ff|||||||||
    1: |!00:50:56:00:00:00/ff:ff:ff:00:00:00||||||||
    2: ||0x0800,0x86dd|||||||
    3: |||192.168.1.0-192.168.1.10||||||
    4: ||||!10.0.0.0/255.0.0.0|||||
    5: |||2001:db8::/ffff:ffff::|!2001:db8:1::1/ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff|||||
    6: |||||!icmp,igmp||||
    7: |||||tcp,udp|22|!1024-65535||
    8: ||||||||421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.000|
    9: |||||||||!42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f
  $ qrelioctl getflowexclusion -l
  Global flow collection      : off
  non-IP L2 flow collection   : off
  L2 flow collection          : on
  Drop packet flow collection : off
  Flow exclusion count        : 10
  Source MAC Address                   Destination MAC Address              Ethertypes                   Source IP address                                                              Destination IP address                                                         IP Protocols                      Source Port  Dest Port    Source VNic/VM                                   Destination VNic/VM                              
  ------------------------------------ ------------------------------------ ---------------------------- ------------------------------------------------------------------------------ ------------------------------------------------------------------------------ --------------------------------- ------------ ------------ ------------------------------------------------ ------------------------------------------------ 
  00:50:56:00:00:01/ff:ff:ff:ff:ff:ff  *                                    *                            *                                                                              *                                                                              *                                 *            *            *                                                *                                                
  *                                    !00:50:56:00:00:00/ff:ff:ff:00:00:00 *                            *                                                                              *                                                                              *                                 *            *            *                                                *                                                
  *                                    *                                    0x0800,0x86dd                *                                                                              *                                                                              *                                 *            *            *                                                *                                                
  *                                    *                                    *                            192.168.1.0-192.168.1.10                                                       *                                                                              *                                 *            *            *                                                *                                                
  *                                    *                                    *                            *                                                                              !10.0.0.0/255.0.0.0                                                            *                                 *            *            *                                                *                                                
  *                                    *                                    *                            2001:db8::/ffff:ffff::                                                         !2001:db8:1::1/ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff                         *                                 *            *            *                                                *                                                
  *                                    *                                    *                            *                                                                              *                                                                              !icmp,igmp                        *            *            *                                                *                                                
  *                                    *                                    *                            *                                                                              *                                                                              tcp,udp                           22           !1024-65535  *                                                *                                                
  *                                    *                                    *                            *                                                                              *                                                                              *                                 *            *            421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.000         *                                                
  *                                    *                                    *                            *                                                                              *                                                                              *                                 *            *            *                                                !42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f 

A filter's configuration is its own; collection lines are the host's only.

  $ qrelioctl setflowexclusion -f $F -F '|||||udp||53||'
  $ qrelioctl getflowexclusion -f $F
  Flow exclusion count        : 1
    0: |||||udp||53||
  $ qrelioctl getflowexclusion -f nic-1002672-eth9-ostrel-sfw.2
  ERROR: ioctl cmd 26 failed on device 3: No such file or directory
  [1]
  $ qrelioctl setflowexclusion -f nic-1002672-eth0-ostrel-sfw.2-and-a-name-that-is-far-too-long-for-the-field-of-ninety-nine-characters-x -F '|||||udp||53||'
  ERROR: invalid filter nic-1002672-eth0-ostrel-sfw.2-and-a-name-that-is-far-too-long-for-the-field-of-ninety-nine-characters-x.
  [1]
  $ qrelioctl getflowexclusion -f nic-1002672-eth0-ostrel-sfw.2-and-a-name-that-is-far-too-long-for-the-field-of-ninety-nine-characters-x
  ERROR: invalid filter name nic-1002672-eth0-ostrel-sfw.2-and-a-name-that-is-far-too-long-for-the-field-of-ninety-nine-characters-x
  [1]

Printers show at most 8 protocols and 4 ethertypes whatever counts a record
claims (the host seeds one that claims 200 of each).

  $ qrelioctl getflowexclusion -f nic-1002672-eth1-ostrel-sfw.2
  Flow exclusion count        : 1
    0: ||0x0800,0x86dd,0x0806,0x8100|||tcp,udp,icmp,igmp,ggp,ipencap,st,7||||

Global switches do not combine with a filter; on and off are the only values.

  $ qrelioctl setflowexclusion -g off -f $F > /dev/null
  ERROR: cannot combine global flags with filter
  [1]
  $ qrelioctl setflowexclusion -a maybe > /dev/null
  [1]
  $ qrelioctl setflowexclusion -a off; qrelsim received 25 | sed -n '11p' | cut -c1-41
  0060: 00 00 00 00 00 00 00 00 00 00 00 00

Malformed records: nine and eight '|', each field's failure, ports without
TCP or UDP, and one IPv4 with one IPv6 address (one family bit serves both).

  $ qrelioctl setflowexclusion -F '|||||||||'
  ERROR: empty flow exclusion definition
  [1]
  $ qrelioctl setflowexclusion -F '||||||||'
  ERROR: cannot find source vnic/vm
  [1]
  $ qrelioctl setflowexclusion -F '00:50:56'
  ERROR: cannot find source mac
  [1]
  $ qrelioctl setflowexclusion -F 'zz:50:56:00:00:01|||||||||'
  ERROR: invalid source mac: zz:50:56:00:00:01
  [1]
  $ qrelioctl setflowexclusion -F '|00:50:56:00:00:01/ff||||||||'
  ERROR: invalid dest mac: 00:50:56:00:00:01/ff
  [1]
  $ qrelioctl setflowexclusion -F '||0x10000|||||||'
  ERROR: invalid ethertype: 0x10000
  [1]
  $ qrelioctl setflowexclusion -F '|||10.0.0.300||||||'
  ERROR: invalid source ip: 10.0.0.300
  [1]
  $ qrelioctl setflowexclusion -F '||||10.0.0.0/33|||||'
  ERROR: invalid dest ip: 10.0.0.0/33
  [1]
  $ qrelioctl setflowexclusion -F '|||10.0.0.1|2001:db8::1|||||'
  ERROR: invalid dest ip: 2001:db8::1
  [1]
  $ qrelioctl setflowexclusion -F '|||2001:db8::1|10.0.0.1|||||'
  ERROR: invalid dest ip: 10.0.0.1
  [1]
  $ qrelioctl setflowexclusion -F '|||||nosuchprotocol||||'
  ERROR: invalid protocol: nosuchprotocol
  [1]
  $ qrelioctl setflowexclusion -F '|||||tcp|70000|||'
  ERROR: invalid source port: 70000
  [1]
  $ qrelioctl setflowexclusion -F '|||||tcp||9-3||'
  ERROR: invalid dest port: 9-3
  [1]
  $ qrelioctl setflowexclusion -F '|||||tcp,icmp|22|||'
  ERROR: source port is defined for protocol 1
  [1]
  $ qrelioctl setflowexclusion -F '|||||!tcp|22|||'
  ERROR: source port is defined for negate protocol
  [1]
  $ qrelioctl setflowexclusion -F '||||||22|||'
  ERROR: source port is defined but protocol is not defined
  [1]
  $ qrelioctl setflowexclusion -F '|||||udp,2||53||'
  ERROR: dest port is defined for protocol 2
  [1]
  $ qrelioctl setflowexclusion -F '|||||!udp||53||'
  ERROR: dest port is defined for negate protocol
  [1]
  $ qrelioctl setflowexclusion -F '|||||||53||'
  ERROR: dest port is defined but protocol is not defined
  [1]
  $ qrelioctl setflowexclusion -F '||||||||not-a-uuid|'
  ERROR: invalid source vnic/vm: not-a-uuid
  [1]
  $ qrelioctl setflowexclusion -F '|||||||||!'
  ERROR: invalid dest vnic/vm: 
  [1]

What a record cannot hold is refused, not cut short, and nothing is sent:
more than 8 protocols or 4 ethertypes, and text after an address or a MAC.
Lists at their limit and blanks around an address still pass.

  $ sent() { sim_journal | grep -c '^qrel 25 '; }
  $ before=$(sent)
  $ while IFS= read -r spec; do
  >   qrelioctl setflowexclusion -F "$spec" || echo "exit $?"
  > done <<'EOF'
  > |||||tcp,udp,icmp,igmp,ggp,ipencap,st,7,8||||
  > ||0x0800,0x86dd,0x0806,0x8100,0x88cc|||||||
  > |||10.0.0.1 junk||||||
  > ||||!10.0.0.0-10.0.0.9 x|||||
  > |||2001:db8::1 junk||||||
  > 00:50:56:00:00:01 junk|||||||||
  > |00:50:56:00:00:01:02||||||||
  > EOF
  ERROR: more than 8 protocols: tcp,udp,icmp,igmp,ggp,ipencap,st,7,8
  exit 1
  ERROR: more than 4 ethertypes: 0x0800,0x86dd,0x0806,0x8100,0x88cc
  exit 1
  ERROR: invalid source ip: 10.0.0.1 junk
  exit 1
  ERROR: invalid dest ip: 10.0.0.0-10.0.0.9 x
  exit 1
  ERROR: invalid source ip: 2001:db8::1 junk
  exit 1
  ERROR: invalid source mac: 00:50:56:00:00:01 junk
  exit 1
  ERROR: invalid dest mac: 00:50:56:00:00:01:02
  exit 1
  $ test "$(sent)" = "$before" && echo "nothing sent"
  nothing sent
  $ qrelioctl setflowexclusion -f $F -F '00:50:56:00:00:01 ||0x0800,0x86dd,0x0806,0x8100| 10.0.0.0 - 10.0.0.9 ||tcp,udp,icmp,igmp,ggp,ipencap,st,7||||'
  $ qrelioctl getflowexclusion -f $F
  Flow exclusion count        : 1
    0: 00:50:56:00:00:01/ff:ff:ff:ff:ff:ff||0x0800,0x86dd,0x0806,0x8100|10.0.0.0-10.0.0.9||tcp,udp,icmp,igmp,ggp,ipencap,st,7||||

A vNIC id or a VM uuid is read whole as well, and so is each group of a
MAC: an index of four digits, text after an index or a uuid, a seventeenth
group, a group beyond a byte and a group or an index with a sign are
refused, and nothing is sent.  The spaced forms, a canonical VM and blanks
after an id still pass.

  $ before=$(sent)
  $ while IFS= read -r spec; do
  >   qrelioctl setflowexclusion -F "$spec" || echo "exit $?"
  > done <<EOF
  > ||||||||${VNIC}1|
  > ||||||||$VNIC junk|
  > |||||||||!${VNIC}x
  > |||||||||$VM junk
  > ||||||||$VM 99|
  > 00:50:56:00:00:100|||||||||
  > 00:50:56:00:00:+1|||||||||
  > |!00-50-56-00-00-00/ff-ff-ff-00-00--0||||||||
  > ||||||||${VNIC%.000}.+01|
  > |||||||||+${VNIC#4}
  > ||||||||${VM% 1f} -1|
  > EOF
  ERROR: invalid source vnic/vm: 421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.0001
  exit 1
  ERROR: invalid source vnic/vm: 421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.000 junk
  exit 1
  ERROR: invalid dest vnic/vm: 421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.000x
  exit 1
  ERROR: invalid dest vnic/vm: 42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f junk
  exit 1
  ERROR: invalid source vnic/vm: 42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f 99
  exit 1
  ERROR: invalid source mac: 00:50:56:00:00:100
  exit 1
  ERROR: invalid source mac: 00:50:56:00:00:+1
  exit 1
  ERROR: invalid dest mac: 00-50-56-00-00-00/ff-ff-ff-00-00--0
  exit 1
  ERROR: invalid source vnic/vm: 421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.+01
  exit 1
  ERROR: invalid dest vnic/vm: +21b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.000
  exit 1
  ERROR: invalid source vnic/vm: 42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e -1
  exit 1
  $ test "$(sent)" = "$before" && echo "nothing sent"
  nothing sent
  $ qrelioctl setflowexclusion -f $F -F "||||||||$VM:002 |!${VNIC%.000}"
  $ qrelioctl getflowexclusion -f $F
  Flow exclusion count        : 1
    0: ||||||||421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.002|!42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f

Each group is read as it is written, host-wide and for a filter: a uuid or
MAC group written 0x or 0X, a canonical group a digit short or with a blank
inside and a spaced group of four digits are refused, and nothing is sent.
A blank before an index, spaced groups of one digit, capitals and a MAC
group with leading zeros still pass.

  $ before=$(sent)
  $ while IFS= read -r spec; do
  >   qrelioctl setflowexclusion -F "$spec" || echo "exit $?"
  >   qrelioctl setflowexclusion -f $F -F "$spec" || echo "exit $?"
  > done <<EOF
  > ||||||||421b7c3e-5f0x-4c1d-9e2b-6a7f8c9d0e1f.000|
  > |||||||||421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e0X
  > ||||||||421b7c3-5f0a-4c1d-9e2b-6a7f8c9d0e1f.000|
  > |||||||||!421b 7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f
  > ||||||||42 1b 7c 3e 5f 0x 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f:001|
  > |||||||||42 1b 7c3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f
  > 0x:50:56:00:00:01|||||||||
  > |00-50-56-00-00-0x1||||||||
  > EOF
  ERROR: invalid source vnic/vm: 421b7c3e-5f0x-4c1d-9e2b-6a7f8c9d0e1f.000
  exit 1
  ERROR: invalid source vnic/vm: 421b7c3e-5f0x-4c1d-9e2b-6a7f8c9d0e1f.000
  exit 1
  ERROR: invalid dest vnic/vm: 421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e0X
  exit 1
  ERROR: invalid dest vnic/vm: 421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e0X
  exit 1
  ERROR: invalid source vnic/vm: 421b7c3-5f0a-4c1d-9e2b-6a7f8c9d0e1f.000
  exit 1
  ERROR: invalid source vnic/vm: 421b7c3-5f0a-4c1d-9e2b-6a7f8c9d0e1f.000
  exit 1
  ERROR: invalid dest vnic/vm: 421b 7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f
  exit 1
  ERROR: invalid dest vnic/vm: 421b 7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f
  exit 1
  ERROR: invalid source vnic/vm: 42 1b 7c 3e 5f 0x 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f:001
  exit 1
  ERROR: invalid source vnic/vm: 42 1b 7c 3e 5f 0x 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f:001
  exit 1
  ERROR: invalid dest vnic/vm: 42 1b 7c3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f
  exit 1
  ERROR: invalid dest vnic/vm: 42 1b 7c3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f
  exit 1
  ERROR: invalid source mac: 0x:50:56:00:00:01
  exit 1
  ERROR: invalid source mac: 0x:50:56:00:00:01
  exit 1
  ERROR: invalid dest mac: 00-50-56-00-00-0x1
  exit 1
  ERROR: invalid dest mac: 00-50-56-00-00-0x1
  exit 1
  $ test "$(sent)" = "$before" && echo "nothing sent"
  nothing sent
  $ qrelioctl setflowexclusion -F "||||||||${VNIC%000} 1|"
  $ qrelioctl setflowexclusion -f $F -F "||||||||${VNIC%000} 1|"
  $ qrelioctl getflowexclusion | tail -1; qrelioctl getflowexclusion -f $F | tail -1
    0: ||||||||421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.001|
    0: ||||||||421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.001|
  $ qrelioctl setflowexclusion -f $F -F "0:50:56:0:0:01a||||||||42 1B 7C 3E 5F A 4C 1D-9E 2B 6A 7F 8C 9D E 1F:1|421B7C3E-5F0A-4C1D-9E2B-6A7F8C9D0E1F"
  $ qrelioctl getflowexclusion -f $F
  Flow exclusion count        : 1
    0: 00:50:56:00:00:1a/ff:ff:ff:ff:ff:ff||||||||421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.001|42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f

The 1025th record is reported and dropped: the first 1024 travel, and the
command fails.

  $ args=(); for i in $(seq 1025); do args+=(-F '00:50:56:00:00:01|||||||||'); done
  $ qrelioctl setflowexclusion "${args[@]}"
  maximal number of flow exclusion reached
  [1]
  $ qrelsim received 25 | sed -n '11p' | cut -c1-41
  0060: 00 00 00 00 00 00 00 00 00 88 02 00
  $ qrelioctl getflowexclusion | sed -n '5,6p;1029,$p'
  Flow exclusion count        : 1024
    0: 00:50:56:00:00:01/ff:ff:ff:ff:ff:ff|||||||||
  1023: 00:50:56:00:00:01/ff:ff:ff:ff:ff:ff|||||||||

A length the kernel claims beyond the room given loses records: the 1024
read are printed, the loss is reported, the command fails and saves nothing.
A length that is not a whole number of records is refused.

  $ qrelsim fault 26 count 166050; qrelioctl getflowexclusion > rows; echo "exit $?"
  ERROR: 1025 flow exclusion records reported, only 1024 read
  exit 1
  $ sed -n '5,6p;$p' rows
  Flow exclusion count        : 1024
    0: 00:50:56:00:00:01/ff:ff:ff:ff:ff:ff|||||||||
  1023: 00:50:56:00:00:01/ff:ff:ff:ff:ff:ff|||||||||
  $ qrelsim fault 26 count 166050; qrelioctl getflowexclusion -e lost.dat > /dev/null
  ERROR: 1025 flow exclusion records reported, only 1024 read
  [1]
  $ test -e lost.dat
  [1]
  $ for length in 200000 161; do
  >   qrelsim fault 26 count $length; qrelioctl getflowexclusion; echo "exit $?"
  > done
  ERROR: invalid flow exclusion length 200000
  exit 1
  ERROR: invalid flow exclusion length 161
  exit 1

The kernel's status word is not looked at (here the length it was sent
stays, and counts the whole room); a failed request ends the command.

  $ qrelsim fault 26 status 22; qrelioctl getflowexclusion -f $F | head -2
  Flow exclusion count        : 1024
    0: |||||||||
  $ qrelsim fault 25 errno 12; qrelioctl setflowexclusion -F '|||||udp||53||'
  ERROR: ioctl cmd 25 failed on device 3: Cannot allocate memory
  [1]
  $ qrelsim fault 26 errno 5; qrelioctl getflowexclusion
  ERROR: ioctl cmd 26 failed on device 3: Input/output error
  [1]

Export to the daemon's file: only the host-wide configuration; the file
decodes as the daemon's flow configuration, and loadflowexclusion prints it
as getflowexclusion did (a format limit: the file keeps no non-IP L2 switch).

  $ qrelioctl setflowexclusion -g on -l off -a on -p on \
  >   -F '00:50:56:00:00:01|||10.0.0.0/24||!tcp,udp||||' \
  >   -F "|!00:50:56:00:00:00/ff:ff:ff:00:00:00|0x0806|||||||!$VM"
  turn off non-IP L2 flow collection
  aggregate source address
  aggregate protocol
  $ qrelioctl getflowexclusion -e $F.dat -f $F
  ERROR: cannot export filter specific configuration to file.
  [1]
  $ qrelioctl getflowexclusion -e flows.dat
  Global flow collection      : on
  non-IP L2 flow collection   : off
  L2 flow collection          : on
  Drop packet flow collection : on
  Flow exclusion count        : 2
    0: 00:50:56:00:00:01/ff:ff:ff:ff:ff:ff|||10.0.0.0/255.255.255.0||!tcp,udp||||
    1: |!00:50:56:00:00:00/ff:ff:ff:00:00:00|0x0806|||||||!42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f
  Aggregate flows             : on
  Aggregate source address    : on
  Aggregate dest address      : off
  Aggregate protocol          : on
  Aggregate source port       : off
  Aggregate dest port         : off
  Aggregate rule id           : on
  Aggregate rule direction    : on
  Aggregate record type       : on
  Aggregate ethertype         : on
  Saved flow exclusion config file: flows.dat
  $ protoc --proto_path="$TESTDIR/../.." --decode=tarn.FlowConfiguration lib/qrelfwlib/tarn.proto < flows.dat
  disableFlows: false
  disableLayer2: false
  filters {
    ignoreSourceIp: "10.0.0.0/255.255.255.0"
    ignoreDestProtocol: "!6,17"
    ignoreSourceMac: "00:50:56:00:00:01/ff:ff:ff:ff:ff:ff"
  }
  filters {
    ignoreDestMac: "!00:50:56:00:00:00/ff:ff:ff:00:00:00"
    ignoreDestVm: "!42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f"
    ignoreEtherType: "0x0806"
  }
  performAggregation: true
  aggregation {
    includeSource: true
    includeDest: false
    includeProtocol: true
    includeDestPort: false
    includeSourcePort: false
  }
  $ qrelioctl loadflowexclusion -f flows.dat
  Loading flow config file: flows.dat
  Global flow collection      : on
  non-IP L2 flow collection   : on
  L2 flow collection          : on
  Drop packet flow collection : on
  Flow exclusion count        : 2
    0: 00:50:56:00:00:01/ff:ff:ff:ff:ff:ff|||10.0.0.0/255.255.255.0||!tcp,udp||||
    1: |!00:50:56:00:00:00/ff:ff:ff:00:00:00|0x0806|||||||!42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f
  Aggregate flows             : on
  Aggregate source address    : on
  Aggregate dest address      : off
  Aggregate protocol          : on
  Aggregate source port       : off
  Aggregate dest port         : off
  Aggregate rule id           : on
  Aggregate rule direction    : on
  Aggregate record type       : on
  Aggregate ethertype         : on
  $ qrelioctl loadflowexclusion -l -f flows.dat | sed -n '6,8p' | cut -c1-100
  Flow exclusion count        : 2
  Source MAC Address                   Destination MAC Address              Ethertypes                
  ------------------------------------ ------------------------------------ --------------------------

The default path, and a missing file (no ERROR line of its own).

  $ mkdir -p /etc/ostrel/pelkd && cp flows.dat /etc/ostrel/pelkd/qrel_flow_config.dat
  $ qrelioctl loadflowexclusion -v -m 2 | head -3
  verbose level : 1
  Loading flow config file: /etc/ostrel/pelkd/qrel_flow_config.dat
  Global flow collection      : on
  $ rm /etc/ostrel/pelkd/qrel_flow_config.dat; qrelioctl loadflowexclusion
  Loading flow config file: /etc/ostrel/pelkd/qrel_flow_config.dat
  [1]
  $ qrelioctl loadflowexclusion -m nosuchcomponent
  ERROR: bad component id nosuchcomponent
  [1]

A save that fails is reported: a directory that does not exist, and a
source port, which the file has no field for.

  $ qrelioctl getflowexclusion -e /nonexistent/flows.dat > /dev/null
  ERROR: failed to save flow exclusion config file: /nonexistent/flows.dat
  [1]
  $ qrelioctl setflowexclusion -e sport.dat -F '|||||tcp|22|||'
  ERROR: failed to save flow exclusion config file: sport.dat
  [1]
  $ test -e sport.dat
  [1]
  $ qrelioctl getflowexclusion -e sport.dat > /dev/null
  ERROR: failed to save flow exclusion config file: sport.dat
  [1]

Another user who may write the directory puts a link where root saves: the
file it names keeps its bytes and its one name, the link itself becomes the
backup, and a dangling link is kept the same way.

  $ mkdir shared private && echo "root's own" > private/secret && chmod 600 private/secret
  $ ln -s ../private/secret shared/x.dat && ln -s ../private/none shared/y.dat
  $ qrelioctl setflowexclusion -e shared/x.dat -F '|||||udp||53||'
  $ qrelioctl setflowexclusion -e shared/y.dat -F '|||||udp||53||'
  $ cat private/secret; stat -c '%h %a' private/secret; ls private
  root's own
  1 600
  secret
  $ for f in shared/*; do printf '%s ' "$f"; stat -c %F "$f"; done
  shared/x.dat regular file
  shared/x.dat.old symbolic link
  shared/y.dat regular file
  shared/y.dat.old symbolic link
  $ readlink shared/x.dat.old shared/y.dat.old
  ../private/secret
  ../private/none
  $ qrelioctl loadflowexclusion -f shared/x.dat | sed -n 6,7p
  Flow exclusion count        : 1
    0: |||||udp||53||
