#!/usr/bin/env bash
# The manual page as man shows it: it renders without a warning,
# has a section for every command of the command table, and shows each
# command's usage exactly as `qrelioctl <cmd> -h' prints it.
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
