#!/usr/bin/env bash
# The manual page as man shows it: it renders without a warning and without
# a word broken at a line's end, has a section for every command of the
# command table, shows each command's usage exactly as `qrelioctl <cmd> -h'
# prints it, and tells a reader what they cannot guess.
#
# usage: check-page.sh PAGE COMMAND_SOURCE_DIR QRELIOCTL
set -euo pipefail
page=$1 sources=$2 tool=$3
export LC_ALL=C.UTF-8 MANWIDTH=120
work=$(mktemp -d "${TMPDIR:-/tmp}/qrel-man.XXXXXX")
trap 'rm -rf "$work"' EXIT

man --warnings -l "$page" >"$work/page" 2>"$work/warnings"
if [ -s "$work/warnings" ]; then
  echo "man -l $page warns:"
  cat "$work/warnings"
  exit 1
fi
sed 's/^ *//; s/ *$//' "$work/page" >"$work/lines"

failed=0

# Paths and option words are typed as shown: no line may end in a word cut
# by hyphenation, at this width or at a terminal's usual one.
MANWIDTH=80 man -l "$page" >"$work/page80" 2>/dev/null
for rendered in "$work/page" "$work/page80"; do
  if broken=$(grep -E '[[:alpha:]](-|‐)$' "$rendered"); then
    echo "a word broken at a line's end:"
    echo "$broken"
    failed=1
  fi
done

# The text of a section or subsection, on one line: from its title to the
# next title at most as indented.
section() {
  awk -v title="$1" '
    function indent(line) { match(line, /^ */); return RLENGTH }
    on && $0 !~ /^ *$/ && indent($0) <= depth { exit }
    on { printf "%s ", $0 }
    !on && $0 ~ "^ *" title "$" { on = 1; depth = indent($0) }
  ' "$work/page" | tr -s ' '
}

# What a reader could not tell from the usage texts, each in its section.
while IFS='|' read -r title words; do
  if ! section "$title" | grep -qF -- "$words"; then
    echo "$title: does not say \"$words\""
    failed=1
  fi
done <<'EOF_PROMISES'
EXIT STATUS|getaddrsets finds no address sets on the filter: it prints “No address sets.”
getrules|prints “No root rule set.” and lists none of them
Ruleset commands|it replaces all its rules with those sent
RULE LANGUAGE|which sends no switch port at all
Channel configuration|needs such a program listening on port 4000
Channel configuration|Over such a channel every statement that acts on a switch port fails with “switch port not found”
Channel configuration|only debug, which sets the kernel module's own log level, needs no port
Channel configuration|its second statement needs no switch port
RULE LANGUAGE|Each example below stands alone: none needs what an earlier one created.
Statistics|describe snat stat of ruleset 'nat' from 0;
Protocols and session specs|No option name is looked up
EOF_PROMISES

names=$(cat "$sources"/*.cpp | grep -oE '^ *\.name = "[a-z]+"' | sed 's/.*"\(.*\)"/\1/')
[ -n "$names" ] || { echo "no command rows found in $sources"; exit 1; }
for name in $names; do
  if ! grep -qx "$name" "$work/lines"; then
    echo "$name: no section"
    failed=1
    continue
  fi
  (exec -a qrelioctl "$tool" "$name" -h) >"$work/usage" 2>/dev/null || true
  if [ ! -s "$work/usage" ]; then
    echo "$name: -h printed nothing"
    failed=1
    continue
  fi
  # Every usage line not on the page, in one pass.
  sed 's/^ *//; s/ *$//; /^$/d' "$work/usage" >"$work/wanted"
  if missing=$(grep -vxF -f "$work/lines" "$work/wanted"); then
    while IFS= read -r line; do
      echo "$name: usage line not on the page: $line"
    done <<<"$missing"
    failed=1
  fi
done
exit $failed
