#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the source tarball that make package left in BUILD_DIR. In a git
# checkout it must hold exactly the files git tracks; outside git (a
# checkout unpacked from a tarball), every file of the source folder but
# the build folders, and at least the files the build needs.
#
#   tests/package/check_source.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
tarball=$build/tamsel-$version.tar.gz
fail() { echo "check_source: FAIL: $*" >&2; exit 1; }
[ -f "$tarball" ] || fail "no source tarball $tarball"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tamsel-source-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
tar -tzf "$tarball" | { grep -v '/$' || true; } | sed 's|^[^/]*/||' | sort >"$scratch/tarball"

if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  what="the files git tracks"
  git -C "$root" ls-files | sort >"$scratch/expected"
else
  what="the files of the source folder"
  # What the tarball leaves out: the build folders, the scratch folder,
  # npm's modules, EPS files written into the tree and one's own presets.
  (cd "$root" && find . \( -name .git -o -path ./tmp -o -name 'build' -o -name 'build-*' \
      -o -name node_modules \) -prune -o -type f ! -name '*.EPS' ! -path ./CMakeUserPresets.json -print) | sed 's|^\./||' | sort >"$scratch/expected"
  # The build reads these whatever else the folder holds.
  for needed in CMakeLists.txt CMakePresets.json Makefile LICENSE CHANGES.md README.md docs/copyright docs/tamsel.1 \
      cmake/packaging.cmake cmake/debian_changelog.cmake src/driver/main.cpp src/gif/gif.h src/eps/eps.h \
      testkit/CMakeLists.txt tests/CMakeLists.txt examples/sample.gif; do
    grep -qxF "$needed" "$scratch/tarball" || fail "$(basename "$tarball") lacks $needed, which the build needs"
  done
fi
if ! diff "$scratch/tarball" "$scratch/expected" >"$scratch/diff"; then
  echo "check_source: FAIL: $(basename "$tarball") holds $(wc -l <"$scratch/tarball") files, not $what" \
    "($(wc -l <"$scratch/expected")); < only in the tarball, > missing from it:" >&2
  head -n 20 "$scratch/diff" >&2
  exit 1
fi
echo "check_source: $(basename "$tarball") holds $what, $(wc -l <"$scratch/tarball") of them"
