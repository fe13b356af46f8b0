#!/usr/bin/env bash
# Builds the Debian package as the README says (cmake --build BUILD --target
# package; BUILD is build/ unless given), installs it into this system with
# apt, checks what the installed package gives (the program on PATH, its
# manual page for man, its completion for bash-completion), then removes it
# and checks that nothing of it is left. It changes the system, so it runs
# only as root, and only where nothing of a binwise is installed already,
# which it leaves alone; otherwise it says why it skips.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"

skip() {
  echo "package install: skipped: $*"
  exit 0
}
fail() {
  echo "package install: $*" >&2
  exit 1
}

[ "$(id -u)" = 0 ] || skip "installing into the system needs root"
# One check at a time on this machine, whichever tree it comes from.
exec 9>/run/lock/binwise-package-check.lock
flock 9

cmake --build "$build" --target package
version="$("$build/binwise" --version </dev/null)"
version="${version#binwise }"
deb="$PWD/$build/binwise_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb after the build"

status="$(dpkg-query -W -f='${Status}' binwise 2>/dev/null || true)"
if [ -n "$status" ] && [[ $status != *not-installed ]]; then
  skip "the package binwise is installed on this machine ($status)"
fi
# dpkg would take over a file that no package owns, and remove it after.
mapfile -t files < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print substr($6, 2) }')
for file in "${files[@]}"; do
  if [ -e "$file" ] || [ -L "$file" ]; then skip "$file is on this machine already"; fi
done

apt_get=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -y -qq)
installed=""
remove() {
  if [ -n "$installed" ]; then "${apt_get[@]}" remove binwise >/dev/null || true; fi
}
trap remove EXIT

# Its recommendation (cups-client) is left out, so that the machine keeps
# only what it had.
"${apt_get[@]}" install --no-install-recommends "$deb" >/dev/null
installed=1
[ "$(dpkg-query -W -f='${Status}' binwise)" = "install ok installed" ] || fail "binwise is not installed"
[ "$(command -v binwise)" = /usr/bin/binwise ] || fail "binwise on PATH is $(command -v binwise)"
[ "$(binwise --version </dev/null)" = "binwise $version" ] || fail "binwise --version: $(binwise --version)"
if command -v man >/dev/null; then
  [ "$(man -w binwise)" = /usr/share/man/man1/binwise.1.gz ] || fail "man finds $(man -w binwise)"
fi
if [ -f /usr/share/bash-completion/bash_completion ]; then
  loaded="$(env -u BASH_COMPLETION_USER_DIR -u XDG_DATA_DIRS bash -c \
    '. /usr/share/bash-completion/bash_completion && __load_completion binwise && complete -p binwise')"
  [ "$loaded" = "complete -F _binwise binwise" ] || fail "bash-completion loads: $loaded"
fi
mapfile -t listed < <(dpkg -L binwise)

"${apt_get[@]}" remove binwise >/dev/null
installed=""
status="$(dpkg-query -W -f='${Status}' binwise 2>/dev/null || true)"
[ -z "$status" ] || [[ $status == *not-installed ]] || fail "after the removal binwise is: $status"
for file in "${listed[@]}"; do
  if [ ! -d "$file" ] && { [ -e "$file" ] || [ -L "$file" ]; }; then fail "$file is left after the removal"; fi
done
echo "package install: $(basename "$deb") installed, checked and removed"
