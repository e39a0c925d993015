#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian package that make package left in BUILD_DIR into a
# scratch root with dpkg --root, checks that it holds the program, the man
# page, the README and the copyright file, converts the bundled sample with
# the installed program and compares the result with the build's own, then
# removes the package and checks that nothing is left behind. In a git
# checkout it also checks that the source tarball holds exactly the files
# git tracks.
#
#   tests/package/check_package.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
shopt -s nullglob
debs=("$build"/tamsel_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "check_package: expected one tamsel_*.deb in $build, found ${#debs[@]}" >&2; exit 1; }
deb=${debs[0]}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tamsel-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
target=$scratch/root
admin=$target/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
touch "$admin/status" "$admin/available"
# The scratch root knows no other package, so the dependencies on the C and
# C++ runtime cannot be met there; the host provides them.
dpkg_in_root() {
  dpkg --root="$target" --force-not-root --force-depends --log=/dev/null "$@" >"$scratch/dpkg.log" 2>&1 ||
    { cat "$scratch/dpkg.log"; exit 1; }
}
snapshot() { (cd "$target" && find . -path ./var/lib/dpkg -prune -o -print | sort); }

failures=0
fail() { echo "check_package: FAIL: $*"; failures=$((failures + 1)); }

before=$(snapshot)
dpkg_in_root --install "$deb"
for file in usr/bin/tamsel usr/share/man/man1/tamsel.1 usr/share/doc/tamsel/README.md usr/share/doc/tamsel/copyright; do
  [ -f "$target/$file" ] || fail "the package does not install /$file"
done

mkdir -p "$scratch/installed" "$scratch/built"
cp "$root/examples/sample.gif" "$scratch/installed/"
cp "$root/examples/sample.gif" "$scratch/built/"
(cd "$scratch/installed" && "$target/usr/bin/tamsel" sample >console) || fail "the installed tamsel failed on the sample"
(cd "$scratch/built" && "$build/tamsel" sample >console) || fail "the built tamsel failed on the sample"
cmp -s "$scratch/installed/SAMPLE.EPS" "$scratch/built/SAMPLE.EPS" || fail "the installed program's SAMPLE.EPS differs from the build's"
cmp -s "$scratch/installed/console" "$scratch/built/console" || fail "the installed program's console text differs from the build's"

dpkg_in_root --remove tamsel
status=$(dpkg-query --admindir="$admin" -W -f='${db:Status-Status}' tamsel 2>/dev/null || echo not-installed)
[ "$status" = not-installed ] || fail "dpkg still lists tamsel as $status after dpkg -r"
left=$(diff <(echo "$before") <(snapshot) | sed -n 's/^> //p')
[ -z "$left" ] || fail "dpkg -r left behind: $left"

tarball=$build/tamsel-$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt").tar.gz
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  if [ ! -f "$tarball" ]; then
    fail "no source tarball $tarball"
  elif ! diff <(tar -tzf "$tarball" | grep -v '/$' | cut -d/ -f2- | sort) <(git -C "$root" ls-files | sort) >"$scratch/source.diff"; then
    fail "the source tarball differs from the files git tracks (< only in the tarball, > only in git):"
    head -n 20 "$scratch/source.diff"
  fi
fi

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "check_package: $(basename "$deb") installs, converts the sample like the build, and is removed without a trace"
