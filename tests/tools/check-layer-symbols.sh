#!/bin/sh
# Fails when an object of a layer below the face defines or references a
# public entry point: a free function that the public headers declare, or a
# ProtoBuf_* call.  Only api/ may hold them; lower layers call the internal
# function an entry point wraps.
#
# usage: check-layer-symbols.sh HEADER_DIR LAYER[,LAYER...] OBJECT...
#   An object belongs to a layer when its path holds "/LAYER/"; the others
#   are not looked at.
set -eu
headers=$1
layers=$2
shift 2

# "type name(" at the start of a line; typedefs of function pointers and
# members (indented) are no entry points.
names=$(grep -hoE '^[A-Za-z_][A-Za-z0-9_ :<>*,&]*[ *&][A-Za-z_][A-Za-z0-9_]*\(' "$headers"/*.h |
  grep -vE '^(typedef|static|return|using) ' |
  sed -E 's/.*[ *&]([A-Za-z_][A-Za-z0-9_]*)\($/\1/' | sort -u | paste -sd'|' -)
if [ -z "$names" ]; then
  echo "no public functions found in $headers" >&2
  exit 2
fi
# nm -C: "<address> T name(args)" for a definition, "U name(args)" for a
# reference; a global function has nothing in front of its name.
pattern="^[0-9a-fA-F ]* [TtUWw] (($names)|([A-Za-z0-9_:]*::)?ProtoBuf_[A-Za-z0-9_]*)\("
layerPattern="/($(echo "$layers" | tr ',' '|'))/"

found=0
checked=0
for object in "$@"; do
  echo "$object" | grep -qE "$layerPattern" || continue
  checked=$((checked + 1))
  hits=$(nm -C "$object" | grep -E "$pattern" || true)
  if [ -n "$hits" ]; then
    found=1
    echo "$object:"
    echo "$hits" | sed 's/^/  /'
  fi
done
if [ "$checked" -eq 0 ]; then
  echo "no objects of $layers among the objects given" >&2
  exit 2
fi
exit $found
