#!/usr/bin/env bash
# A short tour of qrelioctl against the demo simulated host.
# usage: demo.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(realpath "${1:-build/demo}")

# Each line of the tour runs inside the simulated host's private world.
tour='
show() { printf "\n\$ %s\n" "$*"; "$@" || printf "(exit status %d)\n" "$?"; }
show qrelioctl help
show qrelioctl getfilters
show qrelioctl getfilters -a tapwalk-agent
show qrelioctl getfilters -s
show qrelioctl getfilters -a nobody
show qrelioctl getinstances
show qrelioctl getprofiles
show qrelioctl getfiltertables -a ostrel-sfw
show qrelioctl getexportversion -f nic-1002672-eth0-ostrel-sfw.2
'

bash "$here/sim-env.sh" "$build_dir" "$here/../sim/hosts/demo.json" bash -c "$tour"

# Rulesets, address sets and the rule language, on a host seeded with them.
rules_tour='
show() { printf "\n\$ %s\n" "$*"; "$@" || printf "(exit status %d)\n" "$?"; }
F=nic-1002672-eth0-ostrel-sfw.2
show qrelioctl getrules -f $F -r web-in
show qrelioctl getaddrsets -f $F -a web-servers
show qrelioctl qrelfwcli -f $F -c "create addrset '"'"'demo'"'"' with { 10.9.0.1, 10.9.0.2, 10.9.1.0/24 };"
show qrelioctl getaddrsets -f $F -a demo
'
printf '\nNow a host with rulesets and address sets (sim/hosts/rules.json).\n'
bash "$here/sim-env.sh" "$build_dir" "$here/../sim/hosts/rules.json" bash -c "$rules_tour"

printf '\nThat was qrelioctl on simulated hosts (sim/hosts/demo.json, rules.json).\n'
printf 'To type commands yourself on a fresh one:\n\n'
printf '    bash scripts/sim-env.sh %s sim/hosts/demo.json\n\n' "$build_dir"
