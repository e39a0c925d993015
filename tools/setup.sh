#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The set-up the Makefile targets and .ci/run share.
#
#   tools/setup.sh packages GROUP...   install the Debian packages of these
#       groups of debian-packages.txt that are missing, as root or with
#       sudo -n; where that cannot be done, print the apt-get line that would
#       do it and go on (under CI=true, fail). INSTALL_PACKAGES=no only
#       prints the line.
#   tools/setup.sh missing GROUP...    print that line again if anything is
#       still missing, for the end of a run whose tests skipped for it.
#   tools/setup.sh sanitizer-cxx       the C++ compiler of the sanitizer test
#       build: clang++ where it and its sanitizer runtime are installed,
#       else g++ (under CI=true, Clang is required).
#   tools/setup.sh clang-cxx           clang++ by either of Debian's names.
#   tools/setup.sh shared-dir BUILD_DIR  the folder of data beside the
#       project (TAMSEL_SHARED_DIR) that BUILD_DIR was configured with; the
#       environment variable TAMSEL_SHARED_DIR overrides it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
list=$root/debian-packages.txt

# The packages of the groups named, each once.
packages_of() {
  awk -v groups=" $* " '
    { sub(/#.*/, ""); gsub(/[ \t]+/, " "); sub(/^ /, ""); sub(/ $/, "") }
    /^\[.*\]$/ { group = substr($0, 2, length($0) - 2); next }
    $0 != "" && index(groups, " " group " ") && !seen[$0]++ { print }
  ' "$list"
}

is_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# The packages of the groups that are not installed (all of them where
# there is no dpkg to ask).
missing_of() {
  local p
  for p in $(packages_of "$@"); do
    if ! command -v dpkg-query >/dev/null || ! is_installed "$p"; then echo "$p"; fi
  done
}

print_install_line() {
  echo "To install them: sudo apt-get install --no-install-recommends $*"
}

# Prints the line that would install MISSING and goes on; under CI=true a
# missing package fails the run instead, for the reason given.
go_on_without() {
  print_install_line "$1"
  if [ "${CI:-}" = true ]; then
    echo "tools/setup.sh: CI=true, and $2" >&2
    exit 1
  fi
  echo "Going on without them; the tests that need them skip, naming the package."
}

cmd_packages() {
  local missing
  missing=$(missing_of "$@" | tr '\n' ' ')
  missing=${missing% }
  [ -n "$missing" ] || return 0
  local as=()
  if command -v dpkg-query >/dev/null && command -v apt-get >/dev/null && [ "${INSTALL_PACKAGES:-yes}" != no ]; then
    if [ "$(id -u)" = 0 ]; then
      as=(env)
    elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
      as=(sudo -n env)
    fi
  fi
  if [ ${#as[@]} -eq 0 ]; then
    echo "Missing Debian packages ($*): $missing"
    go_on_without "$missing" "the packages cannot be installed here"
    return 0
  fi
  echo "Installing Debian packages ($*): $missing"
  # shellcheck disable=SC2086  # the packages are words
  if ! { "${as[@]}" DEBIAN_FRONTEND=noninteractive DEBCONF_NOWARNINGS=yes apt-get -qq update &&
         "${as[@]}" DEBIAN_FRONTEND=noninteractive DEBCONF_NOWARNINGS=yes \
           apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends $missing >/dev/null; }; then
    echo "The installation failed."
    go_on_without "$missing" "the installation failed"
  fi
}

cmd_missing() {
  local missing
  missing=$(missing_of "$@" | tr '\n' ' ')
  missing=${missing% }
  [ -z "$missing" ] || { echo "Not installed, so some tests skipped: $missing"; print_install_line "$missing"; }
}

cmd_clang_cxx() {
  local name
  for name in clang++ clang++-14; do
    if command -v "$name" >/dev/null; then echo "$name"; return 0; fi
  done
  return 1
}

# Does this compiler build and run a program under ASan and UBSan?
sanitizers_work() {
  local scratch status=0
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/tamsel-cxx-XXXXXX")
  echo 'int main() { return 0; }' >"$scratch/a.cpp"
  "$1" -fsanitize=address,undefined "$scratch/a.cpp" -o "$scratch/a" >/dev/null 2>&1 && "$scratch/a" || status=1
  rm -rf "$scratch"
  return $status
}

cmd_sanitizer_cxx() {
  local clang
  if clang=$(cmd_clang_cxx) && sanitizers_work "$clang"; then
    echo "$clang"
  elif [ "${CI:-}" = true ]; then
    echo "tools/setup.sh: CI=true, and clang++ cannot build with its sanitizers (packages clang, libclang-rt-14-dev)" >&2
    exit 1
  else
    echo "Note: the sanitizer build uses g++; with clang++ and its sanitizer runtime (packages clang, libclang-rt-14-dev) it would use Clang, whose UBSan checks more." >&2
    echo g++
  fi
}

cmd_shared_dir() {
  if [ -n "${TAMSEL_SHARED_DIR:-}" ]; then
    echo "$TAMSEL_SHARED_DIR"
  elif [ -f "$1/CMakeCache.txt" ]; then
    sed -n 's/^TAMSEL_SHARED_DIR:[A-Z]*=//p' "$1/CMakeCache.txt"
  else
    echo "tools/setup.sh: $1 is no configured build directory" >&2
    exit 2
  fi
}

command=${1:-}
shift || true
case $command in
  packages) cmd_packages "$@" ;;
  missing) cmd_missing "$@" ;;
  sanitizer-cxx) cmd_sanitizer_cxx ;;
  clang-cxx) cmd_clang_cxx || { echo "tools/setup.sh: no clang++ (package clang)" >&2; exit 1; } ;;
  shared-dir) cmd_shared_dir "$@" ;;
  *) sed -n '2,19s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
esac
