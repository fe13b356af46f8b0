#!/usr/bin/env bash
# Sets up and builds Binwise, then runs every check: the format of the sources
# and the layers of their includes, the test suite, the Debian package
# installed with apt and removed again (scripts/check_package.sh), the same
# suite built with AddressSanitizer and UndefinedBehaviorSanitizer (any report
# fails it), the program alone in a Release build that knows nothing of the
# test and benchmark libraries and is configured as a packager would, and a
# short run of every fuzz target.
# BINWISE_FUZZ_SECONDS sets the fuzzing time per target (default 15).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
BINWISE_WERROR=ON "$root/scripts/setup.sh" test
cd "$root"

echo "== format and layers"
scripts/check_format.sh
scripts/check_layers.sh

echo "== tests"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 300

echo "== the Debian package, installed into this system and removed again (root only)"
scripts/check_package.sh build

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBINWISE_SANITIZE=ON -DBINWISE_WERROR=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
LSAN_OPTIONS="suppressions=$root/scripts/lsan_suppressions.txt:print_suppressions=0" \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs" --timeout 600

echo "== the program alone: Release, no warning, without GoogleTest or Google Benchmark"
# Configured as a packager would, without saying BUILD_TESTING: the tests
# must leave themselves out, saying why.
mkdir -p build-release
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DBINWISE_WERROR=ON \
      -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
      -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON >build-release/configure.log
grep -x -- '-- Tests left out: .* not found; the program builds without them' build-release/configure.log
cmake --build build-release -j"$jobs"

echo "== fuzzing"
fuzz/run "${BINWISE_FUZZ_SECONDS:-15}"
