#!/bin/sh
# Stand-in for the host's script that opens and closes the IPFIX collector
# ports ("create PORTS" or "destroy") in the host firewall: it logs each call
# to /run/qrel_ipfix_firewall.log and exits with the status written to
# /run/qrel_ipfix_firewall.exit (0 when there is none).  It is run with no
# environment, hence the fixed paths.
echo "$*" >>/run/qrel_ipfix_firewall.log
exit "$(cat /run/qrel_ipfix_firewall.exit 2>/dev/null || echo 0)"
