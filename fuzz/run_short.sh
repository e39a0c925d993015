#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A short fuzzing run of each harness from the generated seeds (and the
# GIF corpus's small files, when it is there), for CI: any crash, leak,
# sanitizer report or timeout fails it. Campaigns are in docs/fuzzing.md.
#
#   fuzz/run_short.sh BUILD_DIR [SECONDS_PER_HARNESS]
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tamsel-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/artifacts"
corpus="$("$root/tools/setup.sh" shared-dir "$build")/corpus"
given=()
if [ -f "$corpus/MANIFEST.tsv" ]; then
  while IFS= read -r -d '' f; do given+=("$f"); done < <(find "$corpus" -name '*.gif' -size -64k -print0 | sort -z)
elif [ "${CI:-}" = true ]; then
  echo "required GIF corpus missing at $corpus" >&2
  exit 1
else
  echo "note: no GIF corpus at $corpus; fuzzing from the generated seeds only"
fi
# seeds/decode holds the GIFs; seeds/convert each of them behind every
# byte that picks one of the writer's modes.
"$build/fuzz/fuzz_make_seeds" "$work/seeds" "${given[@]}" >/dev/null

# Room for every seed whole: the corpus files taken are under 64 KiB, and
# the generated ones that reach the decoder's window slides are a few KB.
max_len=65536

status=0
for harness in fuzz_decode fuzz_convert; do
  mkdir -p "$work/$harness"
  echo "== $harness, ${seconds} s"
  if ! (cd "$work/$harness" && "$build/fuzz/$harness" -max_total_time="$seconds" -max_len=$max_len \
        -timeout=10 -rss_limit_mb=4096 -malloc_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$work/artifacts/" "$work/$harness" "$work/seeds/${harness#fuzz_}" >"$work/$harness.log" 2>&1); then
    status=1
    tail -n 60 "$work/$harness.log"
    for a in "$work"/artifacts/*; do
      [ -e "$a" ] && { echo "input kept by libFuzzer: $(basename "$a"), bytes:"; od -A d -t x1 "$a" | head -20; }
    done
  else
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^#[0-9]+.*DONE' "$work/$harness.log" || true
  fi
done
exit $status
