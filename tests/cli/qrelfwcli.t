qrelfwcli runs rule-language commands given with -c, read from files with -l
or from standard input with -l -, one entry after another in option order.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$TESTDIR/../../sim/hosts/rules.json"
  $ F=nic-1002911-eth0-ostrel-sfw.2

Without -c or -l there is nothing to do: status 1 and no output.

  $ qrelioctl qrelfwcli
  [1]
  $ qrelioctl qrelfwcli -f $F
  [1]

  $ qrelioctl qrelfwcli -h
  Usage: qrelioctl qrelfwcli <options>
      -v <number> : verbose level of output
      -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2
      -v<number>  : enable verbose log
      -m <string> : verbose log component name or id
      -l <file>   : file of config commands
      -c <cmd>    : config command
      -h          : this help message
  $ qrelioctl qrelfwcli --help | head -1
  Usage: qrelioctl qrelfwcli <options>
  $ qrelioctl qrelfwcli -z
  qrelioctl: invalid option -- 'z'
  Usage: qrelioctl qrelfwcli <options>
      -v <number> : verbose level of output
      -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2
      -v<number>  : enable verbose log
      -m <string> : verbose log component name or id
      -l <file>   : file of config commands
      -c <cmd>    : config command
      -h          : this help message
  [1]

The shared options: verbose levels add up and show the filter's agent; a log
component must be known.

  $ qrelioctl qrelfwcli -f $F -v2 --verbose -c "describe count of ruleset;"
  verbose level : 3
  portsift agent: ostrel-sfw
  ruleset count : 0
  $ syslog_take | grep "config\|IO channel"
  [DEBUG(api)] obtained config handle.
  Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `describe count of ruleset;'.
  [DEBUG(api)] deleting config file handle.
  $ qrelioctl qrelfwcli -f $F -m nosuch -c "describe count of ruleset;"
  ERROR: bad component id nosuch
  [1]

At most 256 entries are kept; each one more is reported and dropped, and the
kept ones still run, but the command fails: a script did not run.

  $ args=(); for i in $(seq 257); do args+=(-c "describe count of ruleset;"); done
  $ qrelioctl qrelfwcli -f $F "${args[@]}" --command "describe count of addrset;" > out
  ERROR: cannot accept more than 256 configs
  ERROR: cannot accept more than 256 configs
  [1]
  $ sort out | uniq -c
      256 ruleset count : 0
  $ syslog_take | sort | uniq -c
      256 Filter nic-1002911-eth0-ostrel-sfw.2 was configured with `describe count of ruleset;'.
