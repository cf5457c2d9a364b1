#!/usr/bin/env bash
# Configures and builds the fuzz targets: clang, libFuzzer with
# AddressSanitizer and UndefinedBehaviorSanitizer, in FUZZ_BUILD_DIR
# (build/fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${FUZZ_BUILD_DIR:-build/fuzz}
jobs=${JOBS:-$(nproc)}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DQREL_SANITIZE=ON -DQREL_FUZZ=ON -DQREL_TESTS=OFF -DQREL_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"
