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

printf '\nThat was qrelioctl on a simulated host (sim/hosts/demo.json).\n'
printf 'To type commands yourself on a fresh one:\n\n'
printf '    bash scripts/sim-env.sh %s sim/hosts/demo.json\n\n' "$build_dir"
