#!/usr/bin/env bash
# Installs what running needs, builds the program alone, then runs it in the
# directory it was called from, where its data file RARE.001 lives.
set -euo pipefail
here="$PWD"
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" run
cd "$here"
exec "$root/build/binwise" "$@"
