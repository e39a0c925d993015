#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks what make package left in PACKAGE_BUILD: lintian judges the Debian
# package (--pedantic --display-info), and any tag fails but one naming the
# placeholder Maintainer address; the licence files are the MIT licence and
# are in the tarball, the package and the zip; every source file carries
# its SPDX line; a clone of the checkout under a path holding /tmp/,
# /build/ and /b/ gives a tarball of every tracked file. The package is
# installed into a scratch root with dpkg --root, its program converts the
# sample with every switch to the bytes and console text of PLAIN_BUILD's
# tamsel (built without Debian's flags), and it is removed without a trace. The Windows zip holds tamsel.exe, the
# README, the licence and the man page as text, and its tamsel.exe,
# under wine, gives the same files and console text.
#
#   tests/package/check_package.sh PACKAGE_BUILD PLAIN_BUILD
# Without lintian or wine those parts are skipped with a note; under
# CI=true they fail.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
plain=$(cd "$2" && pwd)
shopt -s nullglob
debs=("$build"/tamsel_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "check_package: expected one tamsel_*.deb in $build, found ${#debs[@]}" >&2; exit 1; }
deb=${debs[0]}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
maintainer=$(sed -n 's/^TAMSEL_MAINTAINER:[A-Z]*=//p' "$build/CMakeCache.txt")
placeholder='tamsel developers <maintainer@tamsel.invalid>'
tarball=$build/tamsel-$version.tar.gz
zip=$build/tamsel-$version-win64.zip

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tamsel-package-XXXXXX")
wine_prefix=$scratch/wineprefix
wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || [ ! -x /usr/lib/wine/wineserver ] || wineserver=/usr/lib/wine/wineserver
cleanup() {
  if [ -d "$wine_prefix" ]; then WINEPREFIX=$wine_prefix "$wineserver" -k 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() { echo "check_package: FAIL: $*"; failures=$((failures + 1)); }
absent() {
  if [ "${CI:-}" = true ]; then fail "$1 is missing (CI=true)"; else echo "check_package: skipped: $1 is missing"; fi
}

# --- lintian ------------------------------------------------------------------
if command -v lintian >/dev/null; then
  lintian --pedantic --display-info "$deb" >"$scratch/lintian" 2>"$scratch/lintian.err" || true
  sed -n '/^[EWIPXON]: /p' "$scratch/lintian" >"$scratch/tags"
  # The one tag that may stay: lintian naming the placeholder address.
  if [ "$maintainer" = "$placeholder" ]; then
    grep -vF 'maintainer@tamsel.invalid' "$scratch/tags" >"$scratch/other-tags" || true
  else
    cp "$scratch/tags" "$scratch/other-tags"
  fi
  if [ -s "$scratch/other-tags" ]; then
    fail "lintian --pedantic --display-info tags the package:"
    cat "$scratch/other-tags"
  elif [ ! -s "$scratch/tags" ] && grep -q '^E:\|error' "$scratch/lintian.err"; then
    fail "lintian did not run:"
    cat "$scratch/lintian.err"
  fi
  echo "check_package: lintian: $(wc -l <"$scratch/tags") tags$(sed 's/^/; /' "$scratch/tags" | tr -d '\n')"
else
  absent "lintian (package lintian)"
fi

# --- the licence --------------------------------------------------------------
license=$root/LICENSE
copyright=$root/docs/copyright
head -n 1 "$license" | grep -qx 'MIT License' || fail "LICENSE does not begin with \"MIT License\""
grep -Eqx 'Copyright \(c\) [0-9]{4}(-[0-9]{4})? the tamsel developers' "$license" ||
  fail "LICENSE has no line \"Copyright (c) YEAR the tamsel developers\""
# docs/copyright: the DEP-5 header, every file under the Expat licence, and
# that licence's text word for word as LICENSE has it.
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "docs/copyright does not begin with the DEP-5 Format line"
awk '/^Files: \*$/ { files = 1; next } files && /^License: / { print $2; exit }' "$copyright" | grep -qx Expat ||
  fail "docs/copyright does not put Files: * under License: Expat"
awk '/^License: Expat$/ { n++ } n == 2 && /^ / { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }' "$copyright" >"$scratch/expat"
sed -n '/^Permission is hereby granted/,$p' "$license" >"$scratch/mit"
cmp -s "$scratch/expat" "$scratch/mit" ||
  fail "the Expat text of docs/copyright differs from the permission text of LICENSE"
"$root/tests/package/check_spdx.sh" "$root" >"$scratch/spdx" || { fail "source files without their SPDX line:"; cat "$scratch/spdx"; }
if [ -f "$tarball" ]; then
  for file in LICENSE docs/copyright CHANGES.md; do
    tar -xzOf "$tarball" "tamsel-$version/$file" 2>/dev/null | cmp -s - "$root/$file" ||
      fail "the source tarball does not hold $file as it is"
  done
else
  fail "no source tarball $tarball"
fi

# The tarball made from a checkout whose path holds /tmp/, /build/ and /b/,
# which patterns matched against the whole path would leave empty.
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  clone=$scratch/tmp/build/b/x
  mkdir -p "$(dirname "$clone")"
  if git clone -q --no-hardlinks "$root" "$clone" >"$scratch/clone.log" 2>&1 &&
     cmake -S "$clone" -B "$clone/build-package" -DCMAKE_BUILD_TYPE=Release >>"$scratch/clone.log" 2>&1 &&
     (cd "$clone/build-package" && cpack --config CPackSourceConfig.cmake) >>"$scratch/clone.log" 2>&1; then
    "$clone/tests/package/check_source.sh" "$clone/build-package" >"$scratch/clone-source.log" 2>&1 ||
      { fail "the tarball of a checkout under $clone:"; cat "$scratch/clone-source.log"; }
  else
    fail "could not make the tarball of a checkout under $clone:"
    tail -n 20 "$scratch/clone.log"
  fi
fi

# --- the Debian package, installed into a scratch root ------------------------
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

# convert DIR PROGRAM [RUNNER]: the sample converted in DIR/s with each
# combination of the switches, into DIR/s/SWITCHES/, with console text
# (CR LF read as LF) and exit status.
convert() {
  local dir=$1 program=$2 runner=${3:-} switches name
  for switches in "" "/P" "/C" "/C /P"; do
    name=$(echo "plain$switches" | tr -d ' /')
    mkdir -p "$dir/$name"
    cp "$root/examples/sample.gif" "$dir/$name/"
    # shellcheck disable=SC2086  # the switches are words
    (cd "$dir/$name" && { $runner "$program" $switches sample 2>&1; echo "status $?"; } | sed 's/\r$//' >console
      rm sample.gif)
  done
}

before=$(snapshot)
dpkg_in_root --install "$deb"
for file in usr/bin/tamsel usr/share/man/man1/tamsel.1.gz usr/share/doc/tamsel/README.md \
    usr/share/doc/tamsel/copyright usr/share/doc/tamsel/changelog.gz; do
  [ -f "$target/$file" ] || fail "the package does not install /$file"
done
cmp -s "$target/usr/share/doc/tamsel/copyright" "$copyright" || fail "the package's copyright file is not docs/copyright"
gzip -dc "$target/usr/share/man/man1/tamsel.1.gz" | cmp -s - "$root/docs/tamsel.1" ||
  fail "the package's man page is not docs/tamsel.1"

convert "$scratch/built" "$plain/tamsel"
convert "$scratch/installed" "$target/usr/bin/tamsel"
diff -r "$scratch/built" "$scratch/installed" >"$scratch/installed.diff" ||
  { fail "the installed program's files or console text differ from the plain build's:"; head -n 20 "$scratch/installed.diff"; }

dpkg_in_root --remove tamsel
status=$(dpkg-query --admindir="$admin" -W -f='${db:Status-Status}' tamsel 2>/dev/null || echo not-installed)
[ "$status" = not-installed ] || fail "dpkg still lists tamsel as $status after dpkg -r"
left=$(diff <(echo "$before") <(snapshot) | sed -n 's/^> //p')
[ -z "$left" ] || fail "dpkg -r left behind: $left"

# --- the Windows zip ----------------------------------------------------------
wine=$(command -v wine64 || true)
[ -n "$wine" ] || [ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
if [ ! -f "$zip" ]; then
  fail "no Windows zip $zip"
else
  mkdir -p "$scratch/zip"
  (cd "$scratch/zip" && cmake -E tar xf "$zip")
  folder=$scratch/zip/tamsel-$version-win64
  for file in tamsel.exe README.md LICENSE tamsel.txt; do
    [ -f "$folder/$file" ] || fail "the zip has no tamsel-$version-win64/$file"
  done
  cmp -s "$folder/LICENSE" "$license" || fail "the zip's LICENSE is not the LICENSE file"
  grep -q '^NAME' "$folder/tamsel.txt" 2>/dev/null && ! grep -q $'\b\|\e' "$folder/tamsel.txt" ||
    fail "the zip's tamsel.txt is not the man page as plain text"
  if [ -n "$wine" ] && [ -n "$wineserver" ]; then
    export WINEPREFIX=$wine_prefix WINEDEBUG=-all
    mkdir -p "$WINEPREFIX"
    "$wineserver" -p
    "$wine" wineboot --init >/dev/null 2>&1
    convert "$scratch/wine" "$folder/tamsel.exe" "$wine"
    diff -r "$scratch/built" "$scratch/wine" >"$scratch/wine.diff" ||
      { fail "the zip's tamsel.exe under wine differs from the native build:"; head -n 20 "$scratch/wine.diff"; }
  else
    absent "wine (package wine64)"
  fi
fi

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "check_package: $(basename "$deb") passes lintian, installs, converts the sample like the plain build and is" \
  "removed without a trace; $(basename "$zip")'s tamsel.exe converts it alike under wine"
