#!/usr/bin/env bash
# Sets up and builds Binwise, then runs it in the directory it was called from.
set -euo pipefail
here="$PWD"
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
cd "$here"
exec "$root/build/binwise"
