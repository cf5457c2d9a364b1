#!/usr/bin/env bash
# Fails when an object of a layer below the face defines or calls a public
# entry point: a function the public headers declare at namespace scope (or
# one with an entry point's prefix), and when the face leaves such a
# function undefined.
#   check-entry-points.sh INCLUDE_DIR LIST
# LIST holds, one per line, "--layer", a layer's name, then its objects, for
# each layer in turn; the layer named "api" is the face.
set -euo pipefail
include_dir=$1
mapfile -t args <"$2"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Bare names with an entry point's prefix followed by "(" anywhere in the
# public headers; with the configuration objects' ProtoBuf_* calls, which
# the face alone defines too, they are matched without their namespace.
grep -hoE '\b(FW|ContainerService|RuleService|IpfixController|QrelTarn)_[A-Za-z0-9_]*[[:space:]]*\(' \
  "$include_dir"/qrelfw/*.h | sed -E 's/[[:space:]]*\($//' | sort -u >"$work/prefixed"

# The qualified name of every function the public headers declare at
# namespace scope: comments, literals and preprocessor lines are dropped,
# braces of namespaces are seen through and those of classes, enums and
# function bodies hide what they hold; typedefs, aliases and assertions
# declare no function, and a name after "=" is a call in an initializer.
for header in "$include_dir"/qrelfw/*.h; do
  cat "$header"
  echo
done | awk '
  function flush(   text, rest, name, qualified, i) {
    text = statement
    statement = ""
    sub(/^[[:space:]]+/, "", text)
    if (text ~ /^(typedef|using|static_assert|friend)[^A-Za-z0-9_]/) return
    for (i = 1; i <= depth; i++) if (scope[i] == "") return
    rest = text
    name = ""
    while (match(rest, /operator[^A-Za-z0-9_([:space:]]+[[:space:]]*\(|[A-Za-z_][A-Za-z0-9_:]*\(/)) {
      name = substr(rest, RSTART, RLENGTH - 1)
      sub(/[[:space:]]+$/, "", name)
      if (name !~ /^(__attribute__|alignas|alignof|decltype|sizeof|noexcept)$/) break
      rest = substr(rest, RSTART + RLENGTH)
      name = ""
    }
    if (name == "" || substr(text, 1, index(text, name)) ~ /=/) return
    qualified = ""
    for (i = 1; i <= depth; i++) if (scope[i] != "-") qualified = qualified scope[i] "::"
    print qualified name
  }
  { source = source $0 "\n" }
  END {
    n = length(source)
    lineStart = 1
    for (p = 1; p <= n; p++) {
      c = substr(source, p, 1)
      pair = substr(source, p, 2)
      if (c == "\n") { lineStart = 1; statement = statement " "; continue }
      if (lineStart && c == "#") {
        while (p <= n && !(substr(source, p, 1) == "\n" && substr(source, p - 1, 1) != "\\")) p++
        p--
        continue
      }
      if (c !~ /[[:space:]]/) lineStart = 0
      if (pair == "//") {
        while (p < n && substr(source, p + 1, 1) != "\n") p++
        continue
      }
      if (pair == "/*") {
        end = index(substr(source, p + 2), "*/")
        p = end ? p + end + 2 : n
        statement = statement " "
        continue
      }
      if (c == "\"" || c == "'\''") {
        for (p++; p <= n && substr(source, p, 1) != c; p++) if (substr(source, p, 1) == "\\") p++
        statement = statement "\"\""
        continue
      }
      if (c == "{") {
        text = statement
        sub(/^[[:space:]]+/, "", text)
        if (text ~ /^(inline[[:space:]]+)?namespace[[:space:]]+[A-Za-z_][A-Za-z0-9_:]*[[:space:]]*$/) {
          sub(/^(inline[[:space:]]+)?namespace[[:space:]]+/, "", text)
          sub(/[[:space:]]+$/, "", text)
          scope[++depth] = text
          statement = ""
        } else if (text ~ /^extern[[:space:]]*""[[:space:]]*$/) {
          scope[++depth] = "-"
          statement = ""
        } else {
          flush()
          scope[++depth] = ""
        }
      } else if (c == "}") {
        if (depth > 0) depth--
        statement = ""
      } else if (c == ";") {
        flush()
      } else {
        statement = statement c
      }
    }
  }' | sort -u >"$work/declared"
if [ ! -s "$work/prefixed" ] || [ ! -s "$work/declared" ]; then
  echo "no public entry points found under $include_dir" >&2
  exit 2
fi

# One line per function an object defines (T, W) or needs (U): layer,
# object, D or U, and the function's qualified name (demangled, without
# parameters and ABI tags).
# One nm for all the objects of a layer: its start-up costs more than reading
# an object does.
symbols() {
  local layer=$1
  shift
  [ $# -gt 0 ] || return 0
  nm -C -A "$@" | awk -v layer="$layer" '
    { colon = index($0, ":"); n = split(substr($0, 1, colon - 1), path, "/")
      object = path[n]; $0 = substr($0, colon + 1) }
    $1 == "U" { $1 = ""; print layer "\t" object "\tU\t" $0; next }
    $2 ~ /^[TW]$/ { $1 = $2 = ""; print layer "\t" object "\tD\t" $0 }'
}
layer=
objects=()
for arg in "${args[@]}" --layer; do
  case $layer in
    next) layer=$arg; continue ;;
  esac
  if [ "$arg" = --layer ]; then
    symbols "$layer" "${objects[@]}"
    layer=next objects=()
    continue
  fi
  # A target's precompiled header is listed among its objects.
  case $arg in
    *.pch) ;;
    *) objects+=("$arg") ;;
  esac
done | sed -E 's/\t +/\t/; s/\(anonymous namespace\)/{anonymous}/g; s/\[abi:[^]]*\]//g; s/\(.*//' |
  awk -F '\t' -v prefixed="$work/prefixed" -v declared="$work/declared" '
  BEGIN {
    while ((getline name < prefixed) > 0) entry[name] = 1
    while ((getline name < declared) > 0) public[name] = 1
  }
  { seen[$2] = 1; bare = $4; sub(/.*::/, "", bare) }
  $1 == "api" { if ($3 == "D") defined[$4] = 1; next }
  ($4 in public || bare in entry || bare ~ /^ProtoBuf_/) && !reported[$1 FS $2 FS $4]++ {
    print $1 ": " $2 " defines or calls the public entry point " $4; bad = 1 }
  END {
    n = 0; for (o in seen) n++
    if (n == 0) { print "no objects given"; exit 2 }
    for (name in public) if (!(name in defined)) {
      print "api: no object of the face defines the public entry point " name; bad = 1 }
    print n " objects checked"; exit bad }'
