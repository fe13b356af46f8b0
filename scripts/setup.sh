#!/usr/bin/env bash
# Installs the Debian packages that Binwise needs and are missing, then builds
# it into build/. Usage: scripts/setup.sh [extra packages...]
set -euo pipefail
cd "$(dirname "$0")/.."

# clang and libclang-rt-14-dev build the fuzz targets (libFuzzer); man-db and
# groff-base render the man page in the install check.
packages=(g++ cmake make pkg-config libncurses-dev cups-client
          libgtest-dev libgmock-dev libvterm-dev libbenchmark-dev
          clang libclang-rt-14-dev man-db groff-base "$@")
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" != 0 ]; then sudo=sudo; fi
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBINWISE_BENCHMARKS=ON -DBINWISE_WERROR="${BINWISE_WERROR:-OFF}" >/dev/null
cmake --build build -j"$(nproc)"
