#!/usr/bin/env bash
# A short tour of qrelioctl against the demo simulated host.
# usage: demo.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build_dir=$(realpath "${1:-build/demo}")

# The words as a shell line that runs them again when pasted: plain words
# stay bare, any other goes in single quotes (a quote inside as '\'').
quoted() {
  local line="" word
  for word in "$@"; do
    if [[ $word =~ ^[A-Za-z0-9_@%+=:,./-]+$ ]]; then
      line+=" $word"
    else
      line+=" '${word//\'/\'\\\'\'}'"
    fi
  done
  printf '%s\n' "${line# }"
}

# Prints the command, pastable, then runs it.
show() {
  printf '\n$ %s\n' "$(quoted "$@")"
  "$@" || printf '(exit status %d)\n' "$?"
}

# Each line of the tour runs inside the simulated host's private world.
tour="$(declare -f quoted show)"'
show qrelioctl help
show qrelioctl getfilters
show qrelioctl getfilters -a tapwalk-agent
show qrelioctl getfilters -s
show qrelioctl getfilters -a nobody
show qrelioctl getinstances
show qrelioctl getprofiles
show qrelioctl getfiltertables -a ostrel-sfw
show qrelioctl getexportversion -f nic-1002672-eth0-ostrel-sfw.2
show qrelioctl getflows -f nic-1002672-eth0-ostrel-sfw.2
'

bash "$here/sim-env.sh" "$build_dir" "$here/../sim/hosts/demo.json" bash -c "$tour"

# Rulesets, address sets and the rule language, on a host seeded with them.
rules_tour="$(declare -f quoted show)"'
F=nic-1002672-eth0-ostrel-sfw.2
show qrelioctl getrules -f $F -r web-in
show qrelioctl getaddrsets -f $F -a web-servers
show qrelioctl qrelfwcli -f $F -c "create addrset '"'"'demo'"'"' with { 10.9.0.1, 10.9.0.2, 10.9.1.0/24 };"
show qrelioctl getaddrsets -f $F -a demo
'
printf '\nNow a host with rulesets and address sets (sim/hosts/rules.json).\n'
bash "$here/sim-env.sh" "$build_dir" "$here/../sim/hosts/rules.json" bash -c "$rules_tour"

printf '\nThat was qrelioctl on simulated hosts (sim/hosts/demo.json, rules.json).\n'
printf 'To type commands yourself on a fresh one of either:\n\n'
# The paths from the top of the tree, where `make demo` runs.
for host in demo.json rules.json; do
  printf '    %s\n' "$(quoted bash scripts/sim-env.sh \
    "$(realpath --relative-to="$root" "$build_dir")" "sim/hosts/$host")"
done
printf '\nOn demo.json, getflows lists a filter'"'"'s flows:\n\n'
printf '    %s\n\n' "$(quoted qrelioctl getflows -f nic-1002672-eth0-ostrel-sfw.2)"
