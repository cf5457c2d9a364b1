#!/usr/bin/env bash
# Builds the fuzz targets: clang, libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer, in FUZZ_BUILD_DIR (build/fuzz).  A tree that is
# configured for fuzzing already (the test tree of `make test` is one) is
# only brought up to date; any other is configured as a fuzz tree first.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${FUZZ_BUILD_DIR:-build/fuzz}
jobs=${JOBS:-$(nproc)}

if ! grep -qx 'QREL_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DQREL_SANITIZE=ON -DQREL_FUZZ=ON -DQREL_TESTS=OFF -DQREL_WERROR=ON >/dev/null
fi
cmake --build "$build" -j "$jobs" --target qrel_fuzz_targets
