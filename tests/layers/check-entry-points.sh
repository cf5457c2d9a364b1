#!/usr/bin/env bash
# Fails when an object of a layer below the face defines or calls a public
# entry point: a function the public headers declare.
#   check-entry-points.sh INCLUDE_DIR LIST
# LIST holds, one per line, "--layer", a layer's name, then its objects, for
# each layer in turn.
set -euo pipefail
include_dir=$1
mapfile -t args <"$2"

public=$(mktemp)
trap 'rm -f "$public"' EXIT
# Every function the public headers declare with an entry point's prefix,
# and the configuration objects' ProtoBuf_* calls, which the face alone
# defines too.
{
  grep -hoE '\b(FW|ContainerService|RuleService|IpfixController|QrelTarn)_[A-Za-z0-9_]*[[:space:]]*\(' \
    "$include_dir"/qrelfw/*.h | sed -E 's/[[:space:]]*\($//'
} | sort -u >"$public"
if [ ! -s "$public" ]; then
  echo "no public entry points found under $include_dir" >&2
  exit 2
fi

# One line per function an object defines (T, W) or needs (U): layer,
# object, and the function's bare name (demangled, without namespace and
# parameters).
layer=
for arg in "${args[@]}"; do
  case $layer in
    next) layer=$arg; continue ;;
  esac
  if [ "$arg" = --layer ]; then layer=next; continue; fi
  nm -C "$arg" | awk -v layer="$layer" -v object="${arg##*/}" '
    $1 == "U" { $1 = ""; print layer "\t" object "\t" $0; next }
    $2 ~ /^[TW]$/ { $1 = $2 = ""; print layer "\t" object "\t" $0 }'
done | sed -E 's/\t +/\t/; s/\(.*//; s/\t[^\t]*::/\t/' | awk -F '\t' -v public="$public" '
  BEGIN { while ((getline name < public) > 0) entry[name] = 1 }
  { seen[$2] = 1 }
  ($3 in entry || $3 ~ /^ProtoBuf_/) && !reported[$1 FS $2 FS $3]++ {
    print $1 ": " $2 " defines or calls the public entry point " $3; bad = 1 }
  END {
    n = 0; for (o in seen) n++
    if (n == 0) { print "no objects given"; exit 2 }
    print n " objects checked"; exit bad }'
