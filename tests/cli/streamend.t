A compressed configuration file ends where its stream ends.  Bytes after
the stream (text, a second stream) make the file corrupt: every loader of
the compressed form refuses it with its usual error, and the system log
names the file and the number of extra bytes.  A stream cut short is
refused without that line; a stream that ends with the file loads, and an
empty one inflates to an empty message, which no loader takes.

  $ . "$TESTDIR/lib.sh"
  $ . "$TESTDIR/config-files.sh"
  $ cd "$QREL_CASE_WORK"
  $ forms() {
  >   python3 -c '
  > import struct, sys, zlib
  > d = sys.stdin.buffer.read()
  > s, e = zlib.compress(d, 9), zlib.compress(b"", 9)
  > forms = {"end": (d, s), "text": (d, s + b"trailing text\n"),
  >          "second": (d, s + zlib.compress(b"a second message", 9)), "cut": (d, s[:-1]),
  >          "empty": (b"", e), "empty-text": (b"", e + b"x")}
  > for kind in sys.argv[2:]:
  >     plain, body = forms[kind]
  >     with open(sys.argv[1] + "-" + kind + ".dat", "wb") as f:
  >         f.write(struct.pack("<II", 0x1F8B1F8B, len(plain)) + body)' "$@"
  > }
  $ kinds="end text second cut empty empty-text"

  $ syslog_take > /dev/null
  $ while read -r cmd type fixture; do
  >   encode $type $fixture | forms $cmd $kinds
  >   for kind in $kinds; do
  >     qrelioctl $cmd -f $cmd-$kind.dat > out 2> err
  >     echo "$cmd $kind: exit $?, $(wc -l < out) lines $(cat err)"
  >   done
  > done <<'EOF'
  > loadruleset RuleSet ruleset-vnics.txtpb
  > loadcontainerset ContainerSet containerset.txtpb
  > loadspoofguard SpoofguardSet spoofguard.txtpb
  > EOF
  loadruleset end: exit 0, 84 lines 
  loadruleset text: exit 1, 1 lines ERROR: failed to load ruleset file: parsing error
  loadruleset second: exit 1, 1 lines ERROR: failed to load ruleset file: parsing error
  loadruleset cut: exit 1, 1 lines ERROR: failed to load ruleset file: parsing error
  loadruleset empty: exit 1, 1 lines ERROR: failed to load ruleset file: parsing error
  loadruleset empty-text: exit 1, 1 lines ERROR: failed to load ruleset file: parsing error
  loadcontainerset end: exit 0, 22 lines 
  loadcontainerset text: exit 1, 1 lines ERROR: failed to load container set file: parsing error
  loadcontainerset second: exit 1, 1 lines ERROR: failed to load container set file: parsing error
  loadcontainerset cut: exit 1, 1 lines ERROR: failed to load container set file: parsing error
  loadcontainerset empty: exit 1, 1 lines ERROR: failed to load container set file: parsing error
  loadcontainerset empty-text: exit 1, 1 lines ERROR: failed to load container set file: parsing error
  loadspoofguard end: exit 0, 40 lines 
  loadspoofguard text: exit 1, 1 lines ERROR: failed to load spoofguard file: parsing error
  loadspoofguard second: exit 1, 1 lines ERROR: failed to load spoofguard file: parsing error
  loadspoofguard cut: exit 1, 1 lines ERROR: failed to load spoofguard file: parsing error
  loadspoofguard empty: exit 1, 1 lines ERROR: failed to load spoofguard file: parsing error
  loadspoofguard empty-text: exit 1, 1 lines ERROR: failed to load spoofguard file: parsing error
  $ syslog_take | grep 'after the end'
  [WARN] config file loadruleset-text.dat has 14 bytes after the end of its compressed stream
  [WARN] config file loadruleset-second.dat has 24 bytes after the end of its compressed stream
  [WARN] config file loadruleset-empty-text.dat has 1 bytes after the end of its compressed stream
  [WARN] config file loadcontainerset-text.dat has 14 bytes after the end of its compressed stream
  [WARN] config file loadcontainerset-second.dat has 24 bytes after the end of its compressed stream
  [WARN] config file loadcontainerset-empty-text.dat has 1 bytes after the end of its compressed stream
  [WARN] config file loadspoofguard-text.dat has 14 bytes after the end of its compressed stream
  [WARN] config file loadspoofguard-second.dat has 24 bytes after the end of its compressed stream
  [WARN] config file loadspoofguard-empty-text.dat has 1 bytes after the end of its compressed stream

The ruleset's companion file of updated containers is read the same way; a
broken companion is logged and the ruleset loads without its updates.

  $ encode ContainerSet ruleset-update.txtpb | forms update end text
  $ cp loadruleset-end.dat rules.dat && qrelioctl loadruleset -f rules.dat > none.out
  $ cp update-text.dat rules.dat_update
  $ syslog_take > /dev/null
  $ qrelioctl loadruleset -f rules.dat > broken.out; echo "exit $?"
  exit 0
  $ syslog_take | grep 'after the end\|updated containers'
  [WARN] config file rules.dat_update has 14 bytes after the end of its compressed stream
  [ERROR] failed to load updated containers 16: failed to read file
  $ cmp broken.out none.out && echo "as without a companion"
  as without a companion
  $ cp update-end.dat rules.dat_update
  $ qrelioctl loadruleset -f rules.dat > sound.out; echo "exit $?"
  exit 0
  $ syslog_take | grep 'after the end\|updated containers' || echo "nothing logged"
  nothing logged
  $ cmp -s sound.out none.out || echo "with the updates"
  with the updates
