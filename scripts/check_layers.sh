#!/usr/bin/env bash
# Fails when an include of the program runs against its layers, as
# ARCHITECTURE.md draws them:
#
#   app  ->  screens, reports, maintenance  ->  store  ->  terminal
#
# - terminal/ includes only terminal/ (its device/ folder aside);
# - terminal/device/ includes only terminal/; it alone includes the headers
#   of curses, terminfo and process spawning;
# - store/ includes store/ and terminal/;
# - screens/, reports/ and maintenance/ include their own folder, store/ and
#   terminal/, never one another;
# - app/ includes anything but terminal/device/, which app/main.cpp alone
#   wires in;
# - the one exception: the screen vocabulary app/screen.h, which every
#   screen returns, may be included by the sections and the store.
# Tests, benchmarks and fuzz targets may include any layer.
set -euo pipefail
cd "$(dirname "$0")/.."

allowed() {  # allowed FILE INCLUDED: may FILE include the project header INCLUDED?
  local file="$1" included="$2"
  local from="${file%%/*}" to="${included%%/*}"
  [[ "$file" == terminal/device/* ]] && from=device
  [[ "$included" == terminal/device/* ]] && to=device
  [[ "$included" == app/screen.h ]] && to=screen
  case "$from:$to" in
    terminal:terminal | device:terminal | device:device) return 0 ;;
    store:store | store:terminal | store:screen) return 0 ;;
    screens:screens | reports:reports | maintenance:maintenance) return 0 ;;
    screens:store | reports:store | maintenance:store) return 0 ;;
    screens:terminal | reports:terminal | maintenance:terminal) return 0 ;;
    screens:screen | reports:screen | maintenance:screen) return 0 ;;
    app:app | app:screen | app:screens | app:reports | app:maintenance | app:store | app:terminal) return 0 ;;
    app:device) [[ "$file" == app/main.cpp ]] ;;
    *) return 1 ;;
  esac
}

faults=0
files=0
while IFS= read -r file; do
  files=$((files + 1))
  while IFS=: read -r line text; do
    if [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      included="${BASH_REMATCH[1]}"
      if ! allowed "$file" "$included"; then
        echo "$file:$line: includes $included, against the layers"
        faults=$((faults + 1))
      fi
    elif [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(curses|ncurses|ncursesw/curses|term|spawn)\.h\> ]]; then
      if [[ "$file" != terminal/device/* ]]; then
        echo "$file:$line: includes <${BASH_REMATCH[1]}.h>, which only terminal/device/ may"
        faults=$((faults + 1))
      fi
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(git ls-files 'app/*' 'store/*' 'terminal/*' 'screens/*' 'reports/*' 'maintenance/*' | grep -E '\.(cpp|h)$')

if ((faults)); then
  echo "layers: $faults include(s) against the layers of ARCHITECTURE.md"
  exit 1
fi
echo "layers: the includes of $files files keep to the layers"
