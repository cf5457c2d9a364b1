#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with, when missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  protobuf-compiler libprotobuf-dev zlib1g-dev
  flex bison
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev
  python3 python3-cram
  python3-ipfix  # the independent decoder of the IPFIX loopback check
  clang-format
  clang libclang-rt-14-dev lld  # the test tree and its fuzz targets
  util-linux mount procps iproute2
  jq  # golden cases read the simulated host's state with it
  netbase
  man-db  # the manual page check (man -l, with groff)
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

# Installing needs root; the script does not raise its own rights.
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]}" >&2
  echo "install-deps: installing them needs root: run 'bash scripts/install-deps.sh' as root" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
