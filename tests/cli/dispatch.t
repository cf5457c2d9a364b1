The command word picks the handler; without one, the usage.

  $ . "$TESTDIR/lib.sh"

No arguments: the usage, exit status 1.

  $ qrelioctl
  Usage: qrelioctl <cmd> <options>
    below is a list of available cmd:
      getfilters      : get list of filters
      getrules        : get rules of a filter
      getaddrsets     : get addrsets of a filter
      getspoofguard   : get spoofguard setting of a filter
      getflows        : get flows of a filter
      getdiscoveredips: get discovered VM IPs of a filter
      help            : this help message
    run `qrelioctl <cmd> -h' to find out available options of a cmd.
  [1]

help prints the same text and succeeds; argv[0] shows as typed.

  $ qrelioctl help
  Usage: qrelioctl <cmd> <options>
    below is a list of available cmd:
      getfilters      : get list of filters
      getrules        : get rules of a filter
      getaddrsets     : get addrsets of a filter
      getspoofguard   : get spoofguard setting of a filter
      getflows        : get flows of a filter
      getdiscoveredips: get discovered VM IPs of a filter
      help            : this help message
    run `qrelioctl <cmd> -h' to find out available options of a cmd.
  $ "$QREL_BUILD_DIR/apps/qrelioctl/qrelioctl" help | head -1 | sed "s|$QREL_BUILD_DIR|BUILD|"
  Usage: BUILD/apps/qrelioctl/qrelioctl <cmd> <options>

An unknown word: the error, an empty line, then the usage, exit status 1.

  $ qrelioctl getfiltrs 2>err >out
  [1]
  $ cat err
  ERROR: unknown command `getfiltrs'
  
  $ qrelioctl help | cmp - out && echo "the usage, whole"
  the usage, whole

The word is matched ignoring case.

  $ qrelioctl GETFILTERS -h
  Get all available filters in system.
  
  Usage: qrelioctl GETFILTERS <options>
      -a <string> : agent name, default agent is ostrel-sfw
      -s          : print statistics
      -h          : this help message
  $ qrelioctl GetFwFilters -h | head -1
  Get all available filters in system.

Each of the 60 command words reaches a handler; a prefix, a word with more
after it, or a word with a space does not.

  $ for c in getfilters getfwfilters getrules getfwrules getrulesets loadruleset \
  >   getaddrsets getfwaddrsets getspoofguard getfwspoofguard getfwflows getflows \
  >   getdiscoveredips setipdiscovery cleardiscoveredips help loadcontainerset \
  >   loadspoofguard deleterules addfilter deletefilter getfiltertables createagent \
  >   destroyagent createinstance destroyinstance replaceinstance getinstances \
  >   createprofile destroyprofile getprofiles setverbose gre getflowexclusion \
  >   setflowexclusion loadflowexclusion loadserviceprofile loadserviceinstance \
  >   qrelfwcli getfilterstat clearfilterstat setfilterflags settcpstrict gettcpstrict \
  >   getkifflags setthresholds getthresholds loadipfixconfig tracepelkd \
  >   loadthresholds gettimeout settimeout clrpsftable clrconnection \
  >   setsharedaddrset getsharedaddrset setaddrsetcfg setattr getexportversion \
  >   setexportversion; do
  >   qrelioctl $c -h </dev/null >/dev/null 2>err || echo "$c: $?"; cat err
  > done | sort | uniq -c | sed 's/^ *//'
  $ for c in getflow getflowss "getflows " help2 ""; do
  >   qrelioctl "$c" 2>&1 >/dev/null | head -1; echo "${PIPESTATUS[0]}"
  > done
  ERROR: unknown command `getflow'
  1
  ERROR: unknown command `getflowss'
  1
  ERROR: unknown command `getflows '
  1
  ERROR: unknown command `help2'
  1
  ERROR: unknown command `'
  1

The obsolete words run the same handler as the words that replace them, and
getrulesets that of getrules.

  $ for pair in getfwfilters:getfilters getfwrules:getrules getrulesets:getrules \
  >   getfwaddrsets:getaddrsets getfwspoofguard:getspoofguard getfwflows:getflows; do
  >   old=${pair%:*} new=${pair#*:}
  >   qrelioctl $old -h | sed "s/ $old / $new /" | cmp -s - <(qrelioctl $new -h) ||
  >     echo "$old differs"
  > done

Without the kernel module (no device, no simulated host), a device command fails.

  $ qrelioctl getfilters
  ERROR: failed to open device /dev/qrel: No such file or directory
  [1]

The program reads no environment variable: neither it nor any library of its
own asks for one.

  $ (cd "$QREL_BUILD_DIR" && nm -D --undefined-only apps/qrelioctl/qrelioctl &&
  >   nm --undefined-only apps/qrelioctl/*.a lib/*/*.a platform/*.a) 2>/dev/null |
  >   grep -E '\b(secure_getenv|getenv|environ)\b'
  [1]
