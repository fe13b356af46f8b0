#!/usr/bin/env bash
# Installs the Debian packages that Binwise needs and are missing, then builds
# it into build/. Usage: scripts/setup.sh [run|test]
#   run   what building, running and printing need; builds the program alone
#         (a new build/ is configured without tests and benchmarks; an
#         existing one keeps its settings)
#   test  (the default) all of that and what the tests, benchmarks and fuzz
#         targets need; builds everything
set -euo pipefail
cd "$(dirname "$0")/.."
purpose="${1:-test}"

# Building and running: a C++20 compiler, CMake and make, ncurses
# (wide-character build) for the terminal, and minizip and zlib for the
# workbook (.xlsx) that --export writes; each ships the static archive that
# the default static link takes.
build_packages=(g++ cmake make libncurses-dev libminizip-dev zlib1g-dev)
# Printing: lp, which hands each report to the system's spooler.
print_packages=(cups-client)
# Testing: GoogleTest; libvterm and pkg-config for the tests that read the
# program's real terminal output; Google Benchmark; clang with the compiler
# runtime that follows Debian's default clang, for libFuzzer; man-db, groff
# and mandoc for the manual page checks; cups for the scheduler that the
# real-spooler test starts on its own; clang-format for the check of the
# sources' format; strace for the test of the order of a change's system
# calls; gnumeric for its ssconvert, the real spreadsheet that the exchange
# tests open and save the exported sheets with; bash-completion for the test
# of the completion file; lintian for the check of the Debian package, and
# dpkg-dev for the libraries that a dynamically linked build's package
# depends on (the sanitizer build's).
test_packages=(libgtest-dev libgmock-dev libvterm-dev pkg-config libbenchmark-dev
               clang libclang-rt-dev man-db groff-base mandoc cups clang-format
               strace bash-completion lintian dpkg-dev gnumeric)

case "$purpose" in
  run) packages=("${build_packages[@]}" "${print_packages[@]}") ;;
  test) packages=("${build_packages[@]}" "${print_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: scripts/setup.sh [run|test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" != 0 ]; then sudo=sudo; fi
  # Another install may hold the package manager's locks for a while, as
  # unattended upgrades do on a machine just switched on: wait for them, up
  # to lock_wait seconds. apt-get waits for dpkg's lock when told to, but not
  # for the package lists' lock that the update takes, so a refused update is
  # tried again until then.
  lock_wait=300
  apt_get=($sudo env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$lock_wait")
  echo "installing: ${missing[*]}"
  deadline=$((SECONDS + lock_wait))
  while ! errors="$("${apt_get[@]}" update -qq 2>&1 >/dev/null)"; do
    if [[ $errors != *"Could not get lock"* ]] || ((SECONDS >= deadline)); then
      printf '%s\n' "$errors" >&2
      exit 1
    fi
    if [ -z "${waiting-}" ]; then echo "waiting for the package lists, which another install is updating" >&2; fi
    waiting=1
    sleep 5
  done
  if [ -n "$errors" ]; then printf '%s\n' "$errors" >&2; fi
  "${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "$purpose" = run ]; then
  # Optimised, and stripped as the installed copy is, its debug information
  # kept beside it in build/binwise.debug: the program users run, which the
  # benchmarks time.
  configure=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  if [ ! -f build/CMakeCache.txt ]; then
    configure+=(-DBUILD_TESTING=OFF -DBINWISE_BENCHMARKS=OFF)
  fi
  cmake -S . -B build "${configure[@]}" >/dev/null
  cmake --build build -j"$(nproc)" --target binwise
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DBINWISE_BENCHMARKS=ON \
        -DBINWISE_WERROR="${BINWISE_WERROR:-OFF}" >/dev/null
  cmake --build build -j"$(nproc)"
fi
