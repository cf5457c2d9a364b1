#!/bin/bash
# The private world's stand-in for the host's heap-statistics script: prints
# the simulated host's heap text ("heapStats" of its host file) as it is, or
# nothing and status 1 when the host has none.  It runs without an
# environment, so the control tool's path is filled in when it is installed.
state=$(@QRELSIM@ show) || exit 1
printf '%s' "$state" | /usr/bin/python3 -c '
import json, sys
text = json.load(sys.stdin).get("heapStats")
if text is None:
    sys.exit(1)
sys.stdout.write(text)
'
