#!/usr/bin/env bash
# Installs the build tree into a fresh prefix and builds the program of
# project/ against it the way a user outside the tree would: with CMake's
# find_package, or with pkg-config alone.  Then runs it.
#
# usage: run.sh cmake|pkg-config BUILD_DIR CXX LIBDIR
set -euo pipefail
mode=$1 build=$2 cxx=$3 libdir=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/qrelfw-consumer.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
case $mode in
  cmake)
    cmake -S "$here/project" -B "$work/build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure.log" || { cat "$work/configure.log"; exit 1; }
    cmake --build "$work/build"
    program=$work/build/consumer
    ;;
  pkg-config)
    export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
    proto=$(pkg-config --variable=protofile qrelfw)
    # shellcheck disable=SC2046 # the flags are words
    "$cxx" -std=c++20 -DQREL_PROTO_FILE="\"$proto\"" "$here/project/consumer.cpp" \
      -o "$work/consumer" $(pkg-config --cflags --libs qrelfw)
    program=$work/consumer
    ;;
  *)
    echo "usage: run.sh cmake|pkg-config BUILD_DIR CXX LIBDIR" >&2
    exit 2
    ;;
esac
"$program" "$work/channel.out"
