setaddrsetcfg switches address-set statistics kif-wide or per set, sets and
clears an address's valid flag and reads a set's valid flags;
setsharedaddrset and getsharedaddrset switch and read the use of the
host-wide address sets.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$TESTDIR/../../sim/hosts/settings.json"
  $ F=nic-1003001-eth0-ostrel-sfw.2

  $ qrelioctl setaddrsetcfg -f $F display
  kif stats = enabled
  $ qrelioctl setaddrsetcfg -f $F -a allowed display
  kif stats = enabled, addrset allowed stats = unset
  $ qrelioctl setaddrsetcfg -f $F disablestats
  $ qrelioctl setaddrsetcfg -f $F -a allowed enablestats
  $ qrelioctl setaddrsetcfg -f $F -a allowed displayit
  kif stats = disabled, addrset allowed stats = enabled
  $ qrelioctl setaddrsetcfg -f $F -a allowed disablestats; qrelioctl setaddrsetcfg -f $F -a allowed display
  kif stats = disabled, addrset allowed stats = disabled
  $ qrelioctl setaddrsetcfg -f $F -a allowed unsetstats; qrelioctl setaddrsetcfg -f $F -a allowed display
  kif stats = disabled, addrset allowed stats = unset
  $ qrelioctl setaddrsetcfg -f $F enablestats; qrelioctl setaddrsetcfg -f $F display
  kif stats = enabled

Valid flags: bit 0 of one address, then the flags of every member.

  $ qrelioctl setaddrsetcfg -f $F -a allowed getvalid
  addrset allowed {
  ip 10.20.0.5   dlb_valid_cnt = 0x00,
  ip 2001:db8:20::5   dlb_valid_cnt = 0x00,
  ip 10.20.1.0/24   dlb_valid_cnt = 0x01,
  }
  $ qrelioctl setaddrsetcfg -f $F -a allowed -i 10.20.0.5 setvalid
  kentry valid field changed from 0x0 to 0x1
  $ qrelioctl setaddrsetcfg -f $F -a allowed -i 2001:db8:20::5 setvalidity
  kentry valid field changed from 0x0 to 0x1
  $ qrelioctl setaddrsetcfg -f $F -a allowed -i 10.20.0.5 clearvalid
  kentry valid field changed from 0x1 to 0x0
  $ qrelioctl setaddrsetcfg -f $F -a allowed getvalid
  addrset allowed {
  ip 10.20.0.5   dlb_valid_cnt = 0x00,
  ip 2001:db8:20::5   dlb_valid_cnt = 0x01,
  ip 10.20.1.0/24   dlb_valid_cnt = 0x01,
  }
  $ qrelioctl setaddrsetcfg -f $F -a empty-set getvalid
  addrset empty-set {
  }
  $ qrelioctl setaddrsetcfg -f $F -a allowed -i 10.20.9.9 setvalid; echo "exit $?"
  ERROR: Failed to set addrset config for filter nic-1003001-eth0-ostrel-sfw.2.
  exit 1
  $ qrelioctl setaddrsetcfg -f $F -a nosuch getvalid; echo "exit $?"
  ERROR: failed to get size of addrset nosuch: no addrset
  exit 1

Refusals.

  $ qrelioctl setaddrsetcfg -f $F > out; echo "exit $?"; head -1 out
  ERROR: command is missing.
  exit 1
  Enable/disable addreset stats collection for a filter.
  $ qrelioctl setaddrsetcfg -f $F nosuch > out; echo "exit $?"; head -1 out
  exit 1
  Enable/disable addreset stats collection for a filter.
  $ qrelioctl setaddrsetcfg display > out; echo "exit $?"; head -1 out
  ERROR: filter is missing.
  exit 1
  Enable/disable addreset stats collection for a filter.
  $ qrelioctl setaddrsetcfg -f $F -i 10.20.0.5 setvalid; echo "exit $?"
  ERROR: must specify an addrset and ipaddress when setting or clearing valid flag
  exit 1
  $ qrelioctl setaddrsetcfg -f $F -a allowed -i 10.20.0 setvalid; echo "exit $?"
  ERROR: invalid ip address.
  exit 1
  $ qrelioctl setaddrsetcfg -f $F getvalid; echo "exit $?"
  ERROR: must specify an addrset to read valid flags
  exit 1
  $ qrelioctl setaddrsetcfg -f $F -v display > out; echo "exit $?"; head -1 out
  exit 1
  Enable/disable addreset stats collection for a filter.
  $ qrelioctl setaddrsetcfg -f $F -v 1 display
  verbose level : 1
  portsift agent: ostrel-sfw
  kif stats = enabled
  $ qrelioctl setaddrsetcfg -f $F -a $(printf 'a%.0s' $(seq 36)) display; echo "exit $?"
  ERROR: invalid addrset name aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa
  exit 1

Shared address sets: once on, getaddrsets shows the host-wide store.

  $ qrelioctl getsharedaddrset -f $F
  shared addrset: disabled
  $ qrelioctl setsharedaddrset -f $F -s 1
  $ qrelioctl getsharedaddrset -f $F
  shared addrset: enabled
  $ qrelioctl getaddrsets -f $F
  addrset is shared for this filter
  addrset shared-hosts {
  ip 10.30.0.1,
  ip 10.30.0.2,
  }
  $ qrelioctl setsharedaddrset -f $F --shared=0; qrelioctl getsharedaddrset -f $F
  shared addrset: disabled
  $ qrelioctl setsharedaddrset -f $F -s 1; qrelioctl setsharedaddrset -f $F -s abc > out; echo "exit $?"; head -1 out
  ERROR: bad shared option abc
  exit 1
  Set shared addrset setting.
  $ qrelioctl getsharedaddrset -f $F
  shared addrset: enabled
  $ qrelioctl setsharedaddrset -f $F -s 2 > out; echo "exit $?"; head -1 out
  ERROR: bad shared option 2
  exit 1
  Set shared addrset setting.
  $ qrelioctl setsharedaddrset -f $F -s -1 > out; echo "exit $?"; head -1 out
  ERROR: bad shared option -1
  exit 1
  Set shared addrset setting.
  $ qrelioctl setsharedaddrset -f $F > out; echo "exit $?"; head -1 out
  ERROR: shared option is missing
  exit 1
  Set shared addrset setting.
  $ qrelioctl setsharedaddrset -s 1 > out; echo "exit $?"; head -1 out
  ERROR: filter is missing
  exit 1
  Set shared addrset setting.
  $ qrelioctl getsharedaddrset > out; echo "exit $?"; head -1 out
  ERROR: filter is missing
  exit 1
  Get shared addrset setting.
