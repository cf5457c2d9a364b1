A vNIC id, a VM uuid, a switch-port id or a switch id written as text is read
the same way by every command that takes one: setflowexclusion's svnic and
dvnic, host-wide and for a filter, and the rule language's quoted vnic,
pyxport and pyxswitch ids.  Each line below is what one of them made of the
id: the exclusion record it stored, or the switch port a rule command named.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$HOSTS/flows.json"
  $ F=nic-1002672-eth0-ostrel-sfw.2
  $ syslog_take >/dev/null
  $ read_everywhere() {
  >   for where in host filter; do
  >     filter=; [ $where = filter ] && filter="-f $F"
  >     { qrelioctl setflowexclusion $filter -F "||||||||$1|!$1" 2>&1 &&
  >       qrelioctl getflowexclusion $filter | sed -n 's/^ *0: //p'; } | sed "s/^/$where: /"
  >   done
  >   case "$1" in
  >     *[.:]*) ports="vnic pyxport" ;;
  >     *) ports=pyxswitch ;;
  >   esac
  >   for port in $ports; do
  >     more=; [ $port = pyxswitch ] && more=" port 7"
  >     qrelioctl qrelfwcli -v 1 -m cmd -c "describe count of ruleset of $port '$1'$more;" >/dev/null 2>&1
  >     syslog_take | sed -n "s/^\[DEBUG(cmd)\] .*\[agent [^,]*, \(.*\)\]\$/$port: \1/p
  >       s/^\[ERROR\] \[<cmd>:1\] /$port: /p"
  >   done
  > }

Blanks may follow the spaced form's '-' and stand before an index, where the
readers of stored files skip them too.

  $ read_everywhere "42 1b 7c 3e 5f 0a 4c 1d- 9e 2b 6a 7f 8c 9d 0e 1f:1"
  host: ||||||||421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.001|!421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.001
  filter: ||||||||421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.001|!421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.001
  vnic: type 1, uuid 42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f, idx 1
  pyxport: type 2, uuid 42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f, idx 1
  $ read_everywhere "42 1b 7c 3e 5f 0a 4c 1d-   9e 2b 6a 7f 8c 9d 0e 1f"
  host: ||||||||42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f|!42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f
  filter: ||||||||42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f|!42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f
  pyxswitch: type 2, uuid 42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f, idx 7
  $ read_everywhere "421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f. 1"
  host: ||||||||421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.001|!421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.001
  filter: ||||||||421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.001|!421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.001
  vnic: type 1, uuid 42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f, idx 1
  pyxport: type 2, uuid 42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f, idx 1
  $ read_everywhere "42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f:  1"
  host: ||||||||421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.001|!421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.001
  filter: ||||||||421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.001|!421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.001
  vnic: type 1, uuid 42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f, idx 1
  pyxport: type 2, uuid 42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f, idx 1
  $ read_everywhere "42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f. 001"
  host: ||||||||421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.001|!421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.001
  filter: ||||||||421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.001|!421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.001
  vnic: type 1, uuid 42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f, idx 1
  pyxport: type 2, uuid 42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f, idx 1

Every group and index is still read as written: no canonical group starts
with a blank, and no index after a blank has a sign or text after it.

  $ read_everywhere "421b7c3e- 5f0a-4c1d-9e2b-6a7f8c9d0e1f.001"
  host: ERROR: invalid source vnic/vm: 421b7c3e- 5f0a-4c1d-9e2b-6a7f8c9d0e1f.001
  filter: ERROR: invalid source vnic/vm: 421b7c3e- 5f0a-4c1d-9e2b-6a7f8c9d0e1f.001
  vnic: invalid vnic uuid (421b7c3e- 5f0a-4c1d-9e2b-6a7f8c9d0e1f.001)
  pyxport: invalid vnic uuid (421b7c3e- 5f0a-4c1d-9e2b-6a7f8c9d0e1f.001)
  $ read_everywhere "421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f. +1"
  host: ERROR: invalid source vnic/vm: 421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f. +1
  filter: ERROR: invalid source vnic/vm: 421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f. +1
  vnic: invalid vnic uuid (421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f. +1)
  pyxport: invalid vnic uuid (421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f. +1)
  $ read_everywhere "42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f: 1 2"
  host: ERROR: invalid source vnic/vm: 42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f: 1 2
  filter: ERROR: invalid source vnic/vm: 42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f: 1 2
  vnic: invalid vnic uuid (42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e
  pyxport: invalid vnic uuid (42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e
  $ read_everywhere "42 1b 7c 3e 5f 0a 4c 1d- 9e2b 6a 7f 8c 9d 0e 1f"
  host: ERROR: invalid source vnic/vm: 42 1b 7c 3e 5f 0a 4c 1d- 9e2b 6a 7f 8c 9d 0e 1f
  filter: ERROR: invalid source vnic/vm: 42 1b 7c 3e 5f 0a 4c 1d- 9e2b 6a 7f 8c 9d 0e 1f
  pyxswitch: invalid switch id (42 1b 7c 3e 5f 0a 4c 1d- 9e2b 6a 7f 8c 9d 0e

A switch port's number is not a NIC's index: a quoted pyxport id takes every
number the record's 24 bits hold, as the command printers write it, while a
vNIC id keeps its index of at most three digits.

  $ read_everywhere "42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f:1000"
  host: ERROR: invalid source vnic/vm: 42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f:1000
  filter: ERROR: invalid source vnic/vm: 42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f:1000
  vnic: invalid vnic uuid (42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e
  pyxport: type 2, uuid 42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f, idx 1000
  $ read_everywhere "421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.16777215"
  host: ERROR: invalid source vnic/vm: 421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.16777215
  filter: ERROR: invalid source vnic/vm: 421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.16777215
  vnic: invalid vnic uuid (421b7c3e-5f0a-4c1d-9e2b-6a7f8c9d0e1f.1677721
  pyxport: type 2, uuid 42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f, idx 16777215
  $ read_everywhere "42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f:16777216"
  host: ERROR: invalid source vnic/vm: 42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f:16777216
  filter: ERROR: invalid source vnic/vm: 42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e 1f:16777216
  vnic: invalid vnic uuid (42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e
  pyxport: invalid vnic uuid (42 1b 7c 3e 5f 0a 4c 1d-9e 2b 6a 7f 8c 9d 0e
