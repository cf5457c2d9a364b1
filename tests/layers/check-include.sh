#!/usr/bin/env bash
# Fails unless HEADER is out of sight of a layer: the probe source, which
# includes HEADER alone, must fail to compile with that layer's include path
# because HEADER is not found, and for no other reason; with the include path
# of a layer that does see it, it must compile, so that a renamed or broken
# header cannot pass for one out of sight.
#   check-include.sh COMPILER PROBE_SOURCE HEADER BLIND_INCLUDES SEEING_INCLUDES
# The include files hold a layer's include options, one a line.
set -uo pipefail
compiler=$1 source=$2 header=$3 blind=$4 seeing=$5

compile() {
  "$compiler" -std=c++20 -fsyntax-only "@$1" "-DQREL_PROBE_HEADER=\"$header\"" "$source" 2>&1
}

if ! output=$(compile "$seeing"); then
  printf '%s does not compile where it is in sight (%s):\n%s\n' "$header" "$seeing" "$output"
  exit 1
fi
if output=$(compile "$blind"); then
  printf '%s compiles with the include path of %s\n' "$header" "$blind"
  exit 1
fi
printf '%s\n' "$output"
# g++ and clang++ word it apart.
not_found="fatal error: $header: No such file or directory"
not_found_clang="fatal error: '$header' file not found"
if ! grep -qF -e "$not_found" -e "$not_found_clang" <<<"$output" ||
  [ "$(grep -c 'error:' <<<"$output")" -ne 1 ]; then
  printf 'failed, but not only because "%s"\n' "$not_found"
  exit 1
fi
