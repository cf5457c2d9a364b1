A command file or standard input is read as the parse goes, a buffer at a
time: memory stays small whatever the stream's length, and the first byte
the language refuses ends it.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$TESTDIR/../../sim/hosts/rules.json"
  $ F=nic-1002911-eth0-ostrel-sfw.2

More than 100 MB of comments and blank lines through a pipe, then a command:
the command runs, and the peak resident size is within a few megabytes of
the peak for a one-line script.

  $ echo "create ruleset 'small';" | /usr/bin/time -f %M -o small qrelioctl qrelfwcli -f $F -l -
  $ { yes '# a comment line that the scanner skips as it reads on' | head -c 110000000; printf '\n\n/* and a block */\ncreate ruleset after-the-flood;\n'; } | /usr/bin/time -f %M -o large qrelioctl qrelfwcli -f $F -l -
  $ [ $(( $(cat large) - $(cat small) )) -lt 8192 ] && echo "grew by less than 8 MB"
  grew by less than 8 MB
  $ qrelioctl qrelfwcli -f $F -c "describe list of ruleset;"
  small
  after-the-flood

An endless stream ends at its first refused byte, from a pipe or a device.

  $ cat /dev/zero | qrelioctl qrelfwcli -f $F -l -
  ERROR: Could not load config `-': parsing error
  [1]
  $ qrelioctl qrelfwcli -f $F -l /dev/zero
  ERROR: Could not load config `/dev/zero': parsing error
  [1]
  $ { echo "create ruleset 'never';"; echo '!'; yes "create ruleset 'flood';"; } | qrelioctl qrelfwcli -f $F -l -
  ERROR: Could not load config `-': parsing error
  [1]
  $ qrelioctl qrelfwcli -f $F -c "describe list of ruleset;"
  small
  after-the-flood

A stream that cannot be read gives "cannot load file".

  $ mkdir dir
  $ qrelioctl qrelfwcli -f $F -l dir
  ERROR: Could not load config `dir': cannot load file
  [1]
  $ qrelioctl qrelfwcli -f $F -l - < dir
  ERROR: Could not load config `-': cannot load file
  [1]
  $ syslog_take
  Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `-'.
  Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `-'.
  Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `describe list of ruleset;'.
  [ERROR] [-:1] Unrecognized token:  
  [ERROR] [/dev/zero:1] Unrecognized token:  
  [ERROR] [-:2] Unrecognized token:  !
  Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `describe list of ruleset;'.
