deleterules empties one ruleset of a filter.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$TESTDIR/../../sim/hosts/rules.json"
  $ F=nic-1002672-eth0-ostrel-sfw.2

  $ qrelioctl deleterules -h
  Delete all rules of a ruleset.
  
  Usage: qrelioctl deleterules <options>
      -f <string> : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2
      -v<number>  : enable verbose log
      -m <string> : verbose log component name or id
      -r <string> : ruleset to del all rules, e.g., domain-c7
      -h          : this help message

Both the filter and the ruleset are required; without them nothing reaches
the library (the filter lookup alone is sent).

  $ qrelioctl deleterules -r app-out > out; echo "exit $?"; head -1 out
  ERROR: filter is missing.
  exit 1
  Delete all rules of a ruleset.
  $ qrelioctl deleterules -f $F > out; echo "exit $?"; head -1 out
  ERROR: ruleset name is missing.
  exit 1
  Delete all rules of a ruleset.
  $ sim_journal
  qrel 20 length 116 block 116 buffers 0 -> status 0
  qrel 21 length 116 block 116 buffers 1926 -> status 0

A success prints nothing; the ruleset is then empty, and the other keeps its
rules.

  $ qrelioctl deleterules -f $F -r app-out
  $ qrelioctl getrules -f $F -r app-out
  ruleset app-out {
  }
  
  $ qrelioctl getrules -f $F -r web-in | grep -c '^  rule '
  6

An unknown ruleset:

  $ qrelioctl deleterules -f $F -r nosuch
  ERROR: failed to delete all rules of ruleset nosuch on filter nic-1002672-eth0-ostrel-sfw.2: no ruleset
  [1]
