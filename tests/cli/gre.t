gre adds a GRE tunnel entry (request 16); the host keeps the bytes as it got
them.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$HOSTS/flows.json"

  $ qrelioctl gre -h
  Add a GRE entry.
  
  Usage: qrelioctl gre <options>
      -a <string> : ip address, e.g., 192.168.1.1
      -k <hex>    : key, e.g., 0x8
      -f <hex>    : flag, e.g., 0x2000,0
      -e <hex>    : encapslated ethertypes, e.g., 0x0800, 0x6558, 0x883e
      -m <string> : mac address, e.g., 00:0c:29:38:c8:67
      -g <string> : guest ip address, e.g., 172.16.1.1
  
      -h          : this help message
  $ qrelioctl gre -x > /dev/null
  qrelioctl: invalid option -- 'x'
  [1]

Addresses in network order, key, flags and protocol little-endian, the MAC
at 20 and the guest address at 26; 0x883e carries neither key nor flags.

  $ qrelioctl gre -a 192.168.1.1 -k 0x8 -f 0x2000 -e 0x6558 -m 00:0c:29:38:c8:67 -g 172.16.1.1
  $ qrelsim received 16 | sed -n '2p' | cut -c1-41
  0000: 10 00 00 00 00 00 00 00 1e 00 00 00
  $ qrelsim received 16 | sed -n '4,6p'
  block (30 bytes)
  0000: c0 a8 01 01 08 00 00 00 00 20 00 00 58 65 00 00
  0010: 00 00 00 00 00 0c 29 38 c8 67 ac 10 01 01
  $ qrelioctl gre -a 10.0.0.1 -k 8 -f 2000 -e 0x883e -m 00-0c-29-38-c8-68 -g 172.16.1.2
  $ qrelsim received 16 | sed -n '5,6p'
  0000: 0a 00 00 01 00 00 00 00 00 00 00 00 3e 88 00 00
  0010: 00 00 00 00 00 0c 29 38 c8 68 ac 10 01 02
  $ qrelioctl gre -a 10.0.0.2 -k 1 -f 0 -m 00:0c:29:38:c8:69 -g 172.16.1.3
  $ qrelsim received 16 | sed -n '5p'
  0000: 0a 00 00 02 01 00 00 00 00 00 00 00 00 00 00 00
  $ qrelsim show | python3 -c 'import json, sys; print("\n".join(json.load(sys.stdin)["greEntries"]))'
  c0a8010108000000002000005865000000000000000c2938c867ac100101
  0a00000100000000000000003e88000000000000000c2938c868ac100102
  0a00000201000000000000000000000000000000000c2938c869ac100103

Each option's failure; -e above 0xffff; a missing required option.

  $ qrelioctl gre -a 10.0.0.300 -k 1 -f 0 -m 00:0c:29:38:c8:69 -g 172.16.1.3
  ERROR: invalid ip address 10.0.0.300
  [1]
  $ qrelioctl gre -a 10.0.0.1 -k 1 -f 0 -m 00:0c:29:38:c8:69 -g guest
  ERROR: invalid guest ip address guest
  [1]
  $ qrelioctl gre -a 10.0.0.1 -k 0xg -f 0 -m 00:0c:29:38:c8:69 -g 172.16.1.3
  ERROR: invalid key: 0xg
  [1]
  $ qrelioctl gre -a 10.0.0.1 -k 1 -f zz -m 00:0c:29:38:c8:69 -g 172.16.1.3
  ERROR: invalid flag: zz
  [1]
  $ qrelioctl gre -a 10.0.0.1 -k 1 -f 0 -e 0x10000 -m 00:0c:29:38:c8:69 -g 172.16.1.3
  ERROR: invalid encapslated protocol: 0x10000
  [1]
  $ qrelioctl gre -a 10.0.0.1 -k 1 -f 0 -e -1 -m 00:0c:29:38:c8:69 -g 172.16.1.3
  ERROR: invalid encapslated protocol: -1
  [1]
  $ qrelioctl gre -a 10.0.0.1 -k 1 -f 0 -m 00:0c:29 -g 172.16.1.3
  ERROR: invalid MAC address 00:0c:29
  [1]
  $ qrelioctl gre -a 10.0.0.1 -k 1 -f 0 -m 00:0c:29:38:c8:69
  ERROR: missing argument(s).
  Add a GRE entry.
  
  Usage: qrelioctl gre <options>
      -a <string> : ip address, e.g., 192.168.1.1
      -k <hex>    : key, e.g., 0x8
      -f <hex>    : flag, e.g., 0x2000,0
      -e <hex>    : encapslated ethertypes, e.g., 0x0800, 0x6558, 0x883e
      -m <string> : mac address, e.g., 00:0c:29:38:c8:67
      -g <string> : guest ip address, e.g., 172.16.1.1
  
      -h          : this help message
  [1]

Text after an address or a MAC, and a seventh group, are refused rather than
dropped, and so is a MAC group with a sign, in either form, rather than read
as a byte; nothing is sent (the count of requests stays at the three above).

  $ while IFS='|' read -r a m g; do
  >   qrelioctl gre -a "$a" -k 1 -f 0 -m "$m" -g "$g" || echo "exit $?"
  > done <<'EOF'
  > 10.0.0.1 junk|00:0c:29:38:c8:69|172.16.1.3
  > 10.0.0.1|00:0c:29:38:c8:69|172.16.1.3 junk
  > 10.0.0.1|00:0c:29:38:c8:69:01|172.16.1.3
  > 10.0.0.1|00:0c:29:38:c8:69 junk|172.16.1.3
  > 10.0.0.1|00-0c-29-38-c8-691|172.16.1.3
  > 10.0.0.1|00:0c:29:38:c8:-1|172.16.1.3
  > 10.0.0.1|00:0c:29:38:c8:+1|172.16.1.3
  > 10.0.0.1|+0:0c:29:38:c8:01|172.16.1.3
  > 10.0.0.1|00:0c:29:38:c8: +1|172.16.1.3
  > 10.0.0.1|00-0c-29-38-c8--1|172.16.1.3
  > 10.0.0.1|00-0c-29-38-c8-+1|172.16.1.3
  > 10.0.0.1|00-0c-29--8-c8-01|172.16.1.3
  > EOF
  ERROR: invalid ip address 10.0.0.1 junk
  exit 1
  ERROR: invalid guest ip address 172.16.1.3 junk
  exit 1
  ERROR: invalid MAC address 00:0c:29:38:c8:69:01
  exit 1
  ERROR: invalid MAC address 00:0c:29:38:c8:69 junk
  exit 1
  ERROR: invalid MAC address 00-0c-29-38-c8-691
  exit 1
  ERROR: invalid MAC address 00:0c:29:38:c8:-1
  exit 1
  ERROR: invalid MAC address 00:0c:29:38:c8:+1
  exit 1
  ERROR: invalid MAC address +0:0c:29:38:c8:01
  exit 1
  ERROR: invalid MAC address 00:0c:29:38:c8: +1
  exit 1
  ERROR: invalid MAC address 00-0c-29-38-c8--1
  exit 1
  ERROR: invalid MAC address 00-0c-29-38-c8-+1
  exit 1
  ERROR: invalid MAC address 00-0c-29--8-c8-01
  exit 1
  $ qrelsim journal | grep -c '^qrel 16 '
  3

The short dotted forms of the address reader stay, and so do blanks after a
value and a group of one digit.

  $ qrelioctl gre -a 10.1.2 -k 1 -f 0 -m '00:0c:29:38:c8:6a ' -g '172.16.1.4 '
  $ qrelsim received 16 | sed -n '5,6p'
  0000: 0a 01 00 02 01 00 00 00 00 00 00 00 00 00 00 00
  0010: 00 00 00 00 00 0c 29 38 c8 6a ac 10 01 04
  $ qrelioctl gre -a 10.1.2 -k 1 -f 0 -m 00-0c-29-38-c8-1 -g 172.16.1.4
  $ qrelsim received 16 | sed -n '6p'
  0010: 00 00 00 00 00 0c 29 38 c8 01 ac 10 01 04

A MAC group is read by setflowexclusion's rule: hex digits only, whose value
fits a byte.  A group written 0x, 0X or 0x1, or with a blank before it, is
refused and nothing is sent; capitals and leading zeros pass.

  $ before=$(qrelsim journal | grep -c '^qrel 16 ')
  $ for m in 00:0c:29:38:c8:0x 0X-0c-29-38-c8-6b 00:0c:29:38:c8:0x1 '00:0c:29:38:c8: 6b'; do
  >   qrelioctl gre -a 10.0.0.1 -k 1 -f 0 -m "$m" -g 172.16.1.3 || echo "exit $?"
  > done
  ERROR: invalid MAC address 00:0c:29:38:c8:0x
  exit 1
  ERROR: invalid MAC address 0X-0c-29-38-c8-6b
  exit 1
  ERROR: invalid MAC address 00:0c:29:38:c8:0x1
  exit 1
  ERROR: invalid MAC address 00:0c:29:38:c8: 6b
  exit 1
  $ test "$(qrelsim journal | grep -c '^qrel 16 ')" = "$before" && echo "nothing sent"
  nothing sent
  $ qrelioctl gre -a 10.1.2 -k 1 -f 0 -m 00:0C:29:38:C8:006b -g 172.16.1.4
  $ qrelsim received 16 | sed -n '6p'
  0010: 00 00 00 00 00 0c 29 38 c8 6b ac 10 01 04

The status word is not looked at; a failed request ends the command.

  $ qrelsim fault 16 status 22; qrelioctl gre -a 10.0.0.1 -k 1 -f 0 -m 00:0c:29:38:c8:69 -g 172.16.1.3; echo "exit $?"
  exit 0
  $ qrelsim fault 16 errno 1; qrelioctl gre -a 10.0.0.1 -k 1 -f 0 -m 00:0c:29:38:c8:69 -g 172.16.1.3
  ERROR: ioctl cmd 16 failed on device 3: Operation not permitted
  [1]
