#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that no two files of src/ refer to each other, directly or around a
# circle: from the object files of the given static libraries, a file that
# uses a symbol another defines depends on it, and tsort must find an order.
#
#   tests/check_src_ties.sh LIBRARY.a...
set -euo pipefail

edges=$(mktemp)
trap 'rm -f "$edges"' EXIT

# "object symbol" for the strong definitions, and for the references.
# nm -A starts each line with LIBRARY:MEMBER: and the value, then the type.
defined() { nm -A -g --defined-only "$@" | awk 'NF == 3 && $2 ~ /^[TDBRC]$/ { split($1, at, ":"); print at[1] ":" at[2], $3 }'; }
used() { nm -A -u "$@" | awk 'NF == 3 && $2 == "U" { split($1, at, ":"); print at[1] ":" at[2], $3 }'; }

# The objects as lib.a:member.o; each reference to a symbol another object
# defines is one edge.
join -1 2 -2 2 <(used "$@" | sort -k 2) <(defined "$@" | sort -k 2) |
  awk '$2 != $3 { print $2, $3 }' | sort -u >"$edges"

if ! order=$(tsort "$edges" 2>&1 >/dev/null) || [ -n "$order" ]; then
  echo "check_src_ties: FAIL: files of src/ refer to each other in a circle:" >&2
  tsort "$edges" 2>&1 >/dev/null | sed 's/^/  /' >&2
  exit 1
fi
echo "check_src_ties: $(wc -l <"$edges") references between files, none in a circle"
