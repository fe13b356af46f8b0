#!/usr/bin/env bash
# Installs what running needs, builds the program alone, then runs it in the
# directory it was called from, where its data file RARE.001 lives. Standard
# output is the program's alone: what the set-up and the build say goes to
# standard error, so that `scripts/run.sh --export > parts.csv` holds only the
# CSV.
set -euo pipefail
here="$PWD"
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" run >&2
cd "$here"
exec "$root/build/binwise" "$@"
