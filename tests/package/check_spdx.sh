#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that every source file carries the line
# "SPDX-License-Identifier: MIT" in its own comment syntax, as its first
# line, or as its second after a "#!" line or an HTML doctype. Files that
# cannot hold a comment, or whose bytes are test data, are listed below and
# left out. A file of a kind this script has no rule for fails the check,
# so that a new kind of file gets a decision.
#
#   tests/package/check_spdx.sh [ROOT]        check (the files git tracks,
#       or every file under ROOT outside a git checkout, but build folders)
#   tests/package/check_spdx.sh --add FILE... give each FILE its line
set -euo pipefail

# The line for FILE, or nothing for a file that is left out; status 1 for a
# file of no known kind.
line_for() {
  local id='SPDX-License-Identifier: MIT'
  case $1 in
    *.json | *.png | *.gif | *.eps | *.ps | LICENSE | */LICENSE | docs/copyright) ;;
    *.c | *.cpp | *.h | *.def | *.js | *.mjs) echo "// $id" ;;
    *.cmake | */CMakeLists.txt | CMakeLists.txt | Makefile | */Makefile | *.sh | *.py | *.txt | \
      .gitignore | */.gitignore | .gitattributes | */.gitattributes) echo "# $id" ;;
    *.html | *.md) echo "<!-- $id -->" ;;
    *.[1-9]) echo ".\\\" $id" ;;
    *) if head -n 1 "$1" 2>/dev/null | grep -q '^#!'; then echo "# $id"; else return 1; fi ;;
  esac
}

# Does the first line of FILE come before the SPDX line?
has_preamble() { head -n 1 "$1" | grep -qi '^#!\|^<!doctype'; }

if [ "${1:-}" = --add ]; then
  shift
  for file in "$@"; do
    line=$(line_for "$file") || { echo "check_spdx: no rule for $file" >&2; exit 2; }
    [ -n "$line" ] || continue
    n=0
    if has_preamble "$file"; then n=1; fi
    LINE=$line awk -v n="$n" 'NR == n + 1 { print ENVIRON["LINE"] } { print } END { if (NR < n + 1) print ENVIRON["LINE"] }' \
      "$file" >"$file.spdx" && cat "$file.spdx" >"$file" && rm "$file.spdx"
  done
  exit 0
fi

root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list() { git ls-files; }
else
  list() {
    find . \( -name .git -o -name 'build' -o -name 'build-*' -o -name node_modules \) -prune -o -type f -print |
      sed 's|^\./||'
  }
fi

failures=0
while IFS= read -r file; do
  [ -f "$file" ] || continue
  if ! line=$(line_for "$file"); then
    echo "check_spdx: FAIL: $file: a kind of file with no rule in tests/package/check_spdx.sh"
    failures=$((failures + 1))
    continue
  fi
  [ -n "$line" ] || continue
  n=1
  if has_preamble "$file"; then n=2; fi
  if [ "$(sed -n "${n}p" "$file")" != "$line" ]; then
    echo "check_spdx: FAIL: $file: line $n is not \"$line\" (tests/package/check_spdx.sh --add $file)"
    failures=$((failures + 1))
  fi
done < <(list)
if [ "$failures" -gt 0 ]; then exit 1; fi
echo "check_spdx: every source file carries its SPDX line"
