#!/usr/bin/env bash
# Fuzzes one target for a fixed time: from its seeds (fuzz/corpus/<target>/,
# read only) and its dictionary, with a fixed seed, so every checkout makes
# the same run as far as its speed takes it.  New inputs go to a scratch
# corpus under the build tree, emptied first; a failing input is kept under
# the build tree and named with the command that replays it.
#
# usage: fuzz-timed.sh TARGET [SECONDS]   (60; FUZZ_SEED chooses another seed)
set -euo pipefail
cd "$(dirname "$0")/.."

name=${1:?usage: fuzz-timed.sh TARGET [SECONDS]}
seconds=${2:-60}
seed=${FUZZ_SEED:-4242}
build=${FUZZ_BUILD_DIR:-build/fuzz}

bash scripts/fuzz-build.sh
target=$build/fuzz/$name
seeds=fuzz/corpus/$name
scratch=$build/timed/$name
findings=$build/timed/findings
rm -rf "$scratch"
mkdir -p "$scratch/corpus" "$findings"
dict=()
if [ -f "fuzz/$name.dict" ]; then dict=("-dict=fuzz/$name.dict"); fi
log=$scratch/run.log

# A hang is a failure too, but only one that lasts minutes: a slow machine
# must not fail the run.
if "$target" "$scratch/corpus" "$seeds" "${dict[@]}" -seed="$seed" \
  -max_total_time="$seconds" -max_len=8192 -timeout=300 \
  -artifact_prefix="$findings/$name-" -print_final_stats=1 >"$log" 2>&1; then
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz-timed: $name: ${seconds}s from ${seeds} with seed $seed: ${runs:-?} inputs, none failed"
  exit 0
fi
echo "fuzz-timed: $name: FAILED (seed $seed; log: $log)" >&2
tail -n 40 "$log" >&2
inputs=$(sed -n 's/.*Test unit written to //p' "$log")
for input in $inputs; do
  echo "fuzz-timed: replay the failing input: $target $input" >&2
done
echo "fuzz-timed: run it again: FUZZ_SEED=$seed bash scripts/fuzz-timed.sh $name $seconds" >&2
exit 1
