#!/usr/bin/env bash
# Builds the benchmarks and what they link in a Release tree of the system's
# compiler (g++), its warnings as errors (the test tree is clang's); then prints the
# rule language's figures: rules per second parsed, and parsed and framed into
# a file channel, with the growth of peak memory against the framed bytes, and
# loaded from a file; then
# the ruleset file's: its load against a bare inflate and parse, with the
# growth of peak memory against the plain bytes; then flow aggregation's time
# per record in a small and a large table.  Figures only: nothing here
# passes or fails on a number (a benchmark that cannot run still fails).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BENCH_BUILD_DIR:-build/bench}
jobs=${JOBS:-$(nproc)}

cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_BUILD_TYPE=Release -DQREL_TESTS=OFF \
  -DQREL_BENCH=ON -DQREL_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs" --target qrelbench

# report TITLE FILTER [CORES]: one titled group of benchmarks, without the
# library's warning about CPU scaling.
# A filter that matches no benchmark is an error: its figures would go missing.
report() {
  echo "bench-report: $1 (Release, ${3:-one core})"
  local out
  out=$("$build"/bench/qrelbench --benchmark_filter="$2" --benchmark_min_time=1 2>&1)
  grep -v '^\*\*\*WARNING\*\*\*' <<<"$out"
  if grep -q '^Failed to match any benchmarks' <<<"$out"; then
    echo "bench-report: no benchmark matches $2" >&2
    return 1
  fi
}

report "rule language, 100,000 generated rules" '^BM_LangParse(Frame)?$'
report "rule language, the same rules loaded from a file" '^BM_LangLoadFile/real_time$' \
  "parsed in parts, one for each processor up to 8, wall-clock time"
report "ruleset file load, 100,000 generated rules" '^BM_Config(Load|BareInflateParse)$'
report "flow aggregation, time per record at 10^3 and 10^6 entries" \
  '^BM_FlowAggregation/(1000|1000000)$'
