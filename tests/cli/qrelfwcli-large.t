A large script file is parsed in parts at once, cut between commands: what
it frames and what it logs are those of the same script read from a pipe,
which is parsed as it comes.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$TESTDIR/../../sim/hosts/rules.json"
  $ python3 "$TESTDIR/../../scripts/gen-rules" 40000 > rules
  $ { echo "config file 'by-file.out';"; cat rules; } > script
  $ [ $(stat -c %s script) -gt 3000000 ] && echo "more than 3 MB"
  more than 3 MB
  $ qrelioctl qrelfwcli -l script
  $ syslog_take | grep -v 'was configured with' > by-file.log
  $ sed 1s/by-file/by-pipe/ script | qrelioctl qrelfwcli -l -
  $ syslog_take | grep -v 'was configured with' > by-pipe.log
  $ cmp by-file.out by-pipe.out && cmp by-file.log by-pipe.log && echo same
  same
  $ grep -c 'replaced ip range' by-file.log
  698
  $ [ $(stat -c %s by-file.out) -gt 10000000 ] && echo "more than 10 MB framed"
  more than 10 MB framed

A script that fails near its end fails as the pipe's does: one error line,
with its line number, after the same lines of the ranges before it.

  $ rm by-file.out
  $ { cat script; echo "create ruleset 'late' wiht;"; cat rules; } > broken
  $ qrelioctl qrelfwcli -l broken
  ERROR: Could not load config `broken': parsing error
  [1]
  $ syslog_take > broken-file.log
  $ cat broken | qrelioctl qrelfwcli -l -
  ERROR: Could not load config `-': parsing error
  [1]
  $ syslog_take | sed 's/\[-:/[broken:/' > broken-pipe.log
  $ cmp broken-file.log broken-pipe.log && echo same
  same
  $ grep ERROR broken-file.log
  [ERROR] [broken:40802] syntax error, unexpected double-quoted string, expecting ;
  $ ls by-file.out
  ls: cannot access 'by-file.out': No such file or directory
  [2]
