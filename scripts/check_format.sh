#!/usr/bin/env bash
# Fails when a source file of the program, its tests, benchmarks or fuzz
# targets is not in the shape that .clang-format gives it; names the file and
# the first difference. `clang-format -i FILE` mends it.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
clang-format --dry-run -Werror "${files[@]}"
echo "format: ${#files[@]} files as .clang-format gives them"
