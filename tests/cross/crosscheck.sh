#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the native build and each cross build on the same cases and compares
# what they leave: the EPS bytes, the exit status and the console text (CR LF
# read as LF for Windows). The Windows build is also run on backslash paths.
#
# Usage: crosscheck.sh NATIVE_BUILD CROSS_ROOT
#   NATIVE_BUILD holds tamsel and tests/cross/make_cross_cases;
#   CROSS_ROOT/TARGET/ holds each cross-built tamsel.
# A missing target tool or corpus is skipped with a note; under CI=true it fails.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
native_build=$(cd "$1" && pwd)
cross_root=$(cd "$2" && pwd)
corpus=$("$root/tools/setup.sh" shared-dir "$native_build")/corpus

# TARGET|PROGRAM|HOW IT RUNS|CONSOLE LINE ENDS|BITS
targets=(
  "i686-linux-gnu|tamsel|i386|lf|32"
  "s390x-linux-gnu|tamsel|qemu-s390x-static|lf|64"
  "aarch64-linux-gnu|tamsel|qemu-aarch64-static|lf|64"
  "mingw-w64-x86_64|tamsel.exe|wine|crlf|64"
)

failures=0
fail() { echo "crosscheck: FAIL: $*"; failures=$((failures + 1)); }
absent() {
  if [ "${CI:-}" = true ]; then
    echo "crosscheck: FAIL: $1 is missing"
    exit 1
  fi
  echo "crosscheck: skipped: $1 is missing"
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tamsel-cross-XXXXXX")
wine_prefix=$scratch/wineprefix
cleanup() {
  if [ -d "$wine_prefix" ]; then WINEPREFIX=$wine_prefix "$wineserver" -k 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

wine=$(command -v wine64 || true)
[ -n "$wine" ] || [ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || [ ! -x /usr/lib/wine/wineserver ] || wineserver=/usr/lib/wine/wineserver

# The command that runs a target's program: empty when this machine runs it
# as it is, "missing" when it cannot.
runner_for() { # HOW PROGRAM
  case $1 in
    i386)
      if "$2" >/dev/null 2>&1; then echo ""; return; fi
      command -v qemu-i386-static >/dev/null && echo qemu-i386-static || echo missing ;;
    wine)
      [ -n "$wine" ] && [ -n "$wineserver" ] && echo "$wine" || echo missing ;;
    *)
      command -v "$1" >/dev/null && echo "$1" || echo missing ;;
  esac
}

start_wine() {
  export WINEPREFIX=$wine_prefix WINEDEBUG=-all
  # The first start builds the prefix; a persistent server keeps the later
  # starts short.
  mkdir -p "$WINEPREFIX"
  "$wineserver" -p
  "$wine" wineboot --init >/dev/null 2>&1
}

# --- The cases ---------------------------------------------------------------

generated=$scratch/generated
mkdir -p "$generated"
"$native_build/tests/cross/make_cross_cases" "$generated"

cases=$scratch/cases.txt  # MODE LABEL SOURCE ARGUMENT...; SOURCE - for generated files
while read -r mode label args; do echo "$mode $label - $args"; done <"$generated/cases.txt" >"$cases"
if [ -f "$corpus/MANIFEST.tsv" ]; then
  tail -n +2 "$corpus/MANIFEST.tsv" | cut -f1 | while read -r path; do
    echo "keep corpus/$path $corpus/$path in"
  done >>"$cases"
else
  absent "the GIF corpus at $corpus"
fi

is_switch() { [[ $1 == /* && ${1:1} != */* ]]; }

# Runs every case with RUNNER PROGRAM and records each under OUT/LABEL:
# console, errors, status and the EPS files (or, for large ones, digests).
run_cases() { # OUT LINE_ENDS RUNNER PROGRAM
  local out=$1 ends=$2 runner=$3 program=$4 work mode label source args a status eps
  work=$out.work
  while read -r mode label source args; do
    rm -rf "$work"
    mkdir -p "$work" "$out/$label"
    for a in $args; do
      if [ "$source" != - ]; then cp "$source" "$work/$a.gif"
      elif ! is_switch "$a" && [ -f "$generated/$a.gif" ]; then cp "$generated/$a.gif" "$work/"; fi
    done
    status=0
    # shellcheck disable=SC2086  # the runner and the arguments are words
    (cd "$work" && timeout 900 $runner "$program" $args >"$out/$label/console" 2>"$out/$label/errors") ||
      status=$?
    echo "$status" >"$out/$label/status"
    if [ "$ends" = crlf ]; then sed -i 's/\r$//' "$out/$label/console" "$out/$label/errors"; fi
    # Windows opens NAME.GIF for the copy NAME.gif, the same name to its
    # file system, and a reason names the file opened: the extension's case
    # is not compared.
    sed -i 's/^\(tamsel: .*\)\.GIF: /\1.gif: /' "$out/$label/errors"
    for eps in "$work"/*.EPS; do
      [ -e "$eps" ] || continue
      if [ "$mode" = digest ]; then
        # The size, the digest, and the binary header, where offsets show.
        { stat -c %s "$eps"; md5sum <"$eps"; od -An -tx1 -N30 "$eps"; } >"$out/$label/$(basename "$eps").digest"
        rm "$eps"
      else
        mv "$eps" "$out/$label/"
      fi
    done
  done <"$cases"
  rm -rf "$work"
}

# --- Backslash paths on Windows ------------------------------------------------

# ARGUMENT|GIF|EPS|shown name. Paths are below drive d:, a scratch
# directory; each run starts in its folder work, which Windows sees as d:\work.
windows_names=(
  'd:\pics\sun|pics/sun.GIF|pics/SUN.EPS|d:\pics\SUN.EPS'
  '..\sun|sun.GIF|SUN.EPS|..\SUN.EPS'
  'a.b\c|work/a.b/c.GIF|work/a.b/C.EPS|a.b\C.EPS'
  'pics\sub/moon.gif|work/pics/sub/moon.GIF|work/pics/sub/MOON.EPS|pics\sub/MOON.EPS'
  'a.b\c.d.e|work/a.b/c.d.GIF|work/a.b/C.D.EPS|a.b\C.D.EPS'
  'd:photo.x.y|work/photo.x.GIF|work/PHOTO.X.EPS|d:PHOTO.X.EPS'
  '/pics\sun|pics/sun.GIF|pics/SUN.EPS|/pics\SUN.EPS'
)

check_windows_names() { # PROGRAM
  local drive=$scratch/drive-d entry argument gif eps shown console written status
  ln -sfn "$drive" "$wine_prefix/dosdevices/d:"
  for entry in "${windows_names[@]}"; do
    IFS='|' read -r argument gif eps shown <<<"$entry"
    rm -rf "$drive"
    mkdir -p "$drive/work" "$(dirname "$drive/$gif")"
    cp "$generated/first.gif" "$drive/$gif"
    console=$(cd "$drive/work" && "$wine" "$1" "$argument" 2>&1 | sed 's/\r$//') || true
    written=$(cd "$drive" && find . -name '*.EPS')
    if [ "$written" != "./$eps" ]; then
      fail "windows name $argument: wrote '$written', not $eps"
    elif ! grep -qxF "Writing $shown with preview - basic image size: 11 x 7" <<<"$console"; then
      fail "windows name $argument: console does not show $shown: $console"
    fi
  done
  # Switches hold no slash after the first: /x is passed over, /p acts.
  rm -rf "$drive" && mkdir -p "$drive/work"
  cp "$generated/first.gif" "$drive/work/"
  console=$(cd "$drive/work" && "$wine" "$1" /x first /p 2>&1 | sed 's/\r$//') || true
  grep -qxF "Writing FIRST.EPS without preview - basic image size: 11 x 7" <<<"$console" ||
    fail "windows switches: $console"
  # A GIF named photo.eps is read as named, and PHOTO.EPS, the same file to
  # Windows, must not overwrite it.
  cp "$generated/first.gif" "$drive/work/photo.eps"
  status=0
  console=$(cd "$drive/work" && "$wine" "$1" photo.eps 2>&1 | sed 's/\r$//') || true
  (cd "$drive/work" && "$wine" "$1" photo.eps >/dev/null 2>&1) || status=$?
  if [ "$status" != 1 ] || ! cmp -s "$generated/first.gif" "$drive/work/photo.eps"; then
    fail "windows: photo.eps (status $status) was not kept from its own EPS: $console"
  fi
  grep -qxF "tamsel: photo.eps: it is the output file too, and is not overwritten" <<<"$console" ||
    fail "windows: no reason for photo.eps: $console"
  rm -rf "$drive"
}

# --- Standard input and output ----------------------------------------------

# - reads the GIF from standard input, and -o - writes the EPS to standard
# output; both in binary mode on Windows, where text mode would change the
# CR, LF and Ctrl-Z bytes of binary-bytes. Each target must give the native
# build's bytes, and -o - those of the file it writes by name.
stream_gifs=(first binary-bytes)

run_streams() { # OUT RUNNER PROGRAM
  local out=$1 runner=$2 program=$3 work=$1.work gif switch name status
  rm -rf "$work" && mkdir -p "$work" "$out"
  name() { tr '[:lower:]' '[:upper:]' <<<"$1"; }
  for gif in "${stream_gifs[@]}"; do
    cp "$generated/$gif.gif" "$work/$gif.gif"
    for switch in /X /P /C; do  # /X: the default
      name=$gif-${switch#/}
      # shellcheck disable=SC2086  # the runner is words
      (cd "$work" && $runner "$program" $switch - <"$gif.gif" >"$out/$name-stdin.eps" 2>/dev/null) ||
        echo "status $?" >>"$out/$name-stdin.eps"
      # shellcheck disable=SC2086
      (cd "$work" && $runner "$program" $switch -o - "$gif" >"$out/$name-stdout.eps" 2>/dev/null) ||
        echo "status $?" >>"$out/$name-stdout.eps"
      # shellcheck disable=SC2086
      (cd "$work" && $runner "$program" $switch "$gif" >/dev/null 2>&1) || true
      status="-o - gives the bytes of $(name "$gif").EPS"
      cmp -s "$work/$(name "$gif").EPS" "$out/$name-stdout.eps" || status="-o - differs from $(name "$gif").EPS"
      echo "$status" >"$out/$name-by-name"
    done
  done
  rm -rf "$work"
}

check_streams() { # TARGET OUT
  if ! diff -r "$scratch/native-streams" "$2" >"$scratch/diff-streams-$1"; then
    fail "$1: standard input or output differs from the native build's:"
    head -n 20 "$scratch/diff-streams-$1"
  fi
}

# The one difference a 32-bit build may show: a store of 2 GiB or more, more
# than half its address space, may not be allocated. The run then ends at
# that image's start with "Error allocating memory" and exit status 1, where
# a 64-bit build goes on; what came before must be the same.
allow_store_limit() { # EXPECTED OUT
  local line size
  tail -n 1 "$2/console" | grep -qx 'Error allocating memory' || return 0
  line=$(grep -n '^Writing .* basic image size: [0-9]* x [0-9]*$' "$2/console" | tail -n 1) || return 0
  size=$(sed 's/.*: \([0-9]*\) x \([0-9]*\)$/\1 * \2/' <<<"$line")
  [ $((size)) -ge $((1 << 31)) ] || return 0
  head -n "${line%%:*}" "$1/console" >"$1/console.kept"
  echo 'Error allocating memory' >>"$1/console.kept"
  mv "$1/console.kept" "$1/console"
  echo 1 >"$1/status"
  # Its reason says so, for the GIF.
  grep -x '^tamsel: .*: not enough memory for its [0-9]* x [0-9]* pixels$' "$2/errors" >"$1/errors" || true
}

# --- The comparison ------------------------------------------------------------

echo "crosscheck: $(wc -l <"$cases") cases"
reference=$scratch/native
run_cases "$reference" lf "" "$native_build/tamsel"
run_streams "$scratch/native-streams" "" "$native_build/tamsel"
if grep -L 'gives the bytes' "$scratch"/native-streams/*-by-name | grep -q .; then
  fail "the native build's -o - differs from the file written by name"
fi

compared=0
for entry in "${targets[@]}"; do
  IFS='|' read -r target program how ends bits <<<"$entry"
  binary=$cross_root/$target/$program
  if [ ! -x "$binary" ]; then
    absent "the $target build ($binary)"
    continue
  fi
  runner=$(runner_for "$how" "$binary")
  if [ "$runner" = missing ]; then
    absent "a way to run $target programs ($how)"
    continue
  fi
  [ "$how" != wine ] || start_wine

  started=$SECONDS
  out=$scratch/$target
  run_cases "$out" "$ends" "$runner" "$binary"

  expected=$scratch/expected-$target
  cp -r "$reference" "$expected"
  if [ "$bits" = 32 ]; then
    while read -r _ label _; do
      allow_store_limit "$expected/$label" "$out/$label"
    done <"$cases"
  fi
  if ! diff -r "$expected" "$out" >"$scratch/diff-$target"; then
    fail "$target differs from the native build:"
    head -n 40 "$scratch/diff-$target"
  fi
  run_streams "$out-streams" "$runner" "$binary"
  check_streams "$target" "$out-streams"
  [ "$how" != wine ] || check_windows_names "$binary"
  compared=$((compared + 1))
  echo "crosscheck: $target done in $((SECONDS - started)) s"
  rm -rf "$out" "$expected" "$out-streams"
done

if [ "$failures" -gt 0 ]; then
  echo "crosscheck: $failures failure(s)"
  exit 1
fi
echo "crosscheck: $compared of ${#targets[@]} targets compared, each with the native build's results"
