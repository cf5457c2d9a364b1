#!/usr/bin/env bash
# Builds the fuzz targets (scripts/fuzz-build.sh) and runs each once over its
# seed corpus in fuzz/corpus/<target>/, so the targets keep building and every
# seed keeps passing.  Seconds, not a fuzzing session: `make fuzz` is that.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${FUZZ_BUILD_DIR:-build/fuzz}
bash scripts/fuzz-build.sh

failed=0
for target in "$build"/fuzz/*_fuzz; do
  name=$(basename "$target")
  corpus=fuzz/corpus/$name
  seeds=("$corpus"/*)
  if [ ! -e "${seeds[0]}" ]; then
    echo "fuzz-replay: $name: no seeds in $corpus" >&2
    failed=1
    continue
  fi
  log=$build/fuzz/$name.replay.log
  if "$target" "${seeds[@]}" >"$log" 2>&1; then
    echo "fuzz-replay: $name: ${#seeds[@]} seeds pass"
  else
    echo "fuzz-replay: $name: FAILED (log: $log)" >&2
    tail -n 40 "$log" >&2
    failed=1
  fi
done
exit $failed
