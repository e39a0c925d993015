#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The decoder's speed must not depend on where the linker happens to place
# its code and globals. The decode benchmark is built twice: tamsel_bench
# with the decoder's sources in their listed order, tamsel_bench_reversed
# with them reversed (bench/CMakeLists.txt). Both run on the real GIFs of
# the bench-images folder beside the project, each with Wuffs side by side
# in the same run, in alternating rounds, so a noisy stretch of a shared
# machine falls on both builds alike.
#
#   bench/link_order.sh [BUILD_DIR]     (make bench runs it on build-bench)
#
# ROUNDS sets the rounds (default 5): each runs both builds once, in turn.
# Each benchmark prints its fastest repetition, and the figures here come
# from the fastest of all rounds: a shared machine only ever slows a run
# down, so the fastest is the least disturbed (the medians of one binary
# moved by 10-20 % from run to run on a loaded machine). Targets on every
# real GIF: in each build ours / Wuffs at least 1.4, and the two builds'
# speeds within 5 % of each other. Exit status 1 when one is missed or a
# decoder fails; without Wuffs or the folder of real GIFs it says so and
# exits 0, or 1 under CI=true.
set -euo pipefail

build=$(cd "${1:-build-bench}" && pwd)
rounds=${ROUNDS:-5}
wuffs_target=1.4
order_tolerance=0.05
builds=(tamsel_bench tamsel_bench_reversed)
for b in "${builds[@]}"; do
    [ -x "$build/bench/$b" ] || { echo "link_order.sh: build $build first (make bench)" >&2; exit 2; }
done

missing() {
    echo "link_order.sh: $1; the link-order comparison is skipped"
    if [ "${CI:-}" = true ]; then exit 1; fi
    exit 0
}
real_dir=$("$(dirname "$0")/../tools/setup.sh" shared-dir "$build")/bench-images
[ -d "$real_dir" ] || missing "no folder $real_dir"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Real GIFs are named graphic-* and photo-*; the synthetic ones photo_*.
filter='decode/(graphic|photo)-[^/]*/(tamsel|wuffs)'

# Each run's rows in $work/BUILD: "FILE PEER MILLISECONDS", the peer's
# fastest repetition.
for ((r = 0; r < rounds; r++)); do
    order=("${builds[@]}")
    if ((r % 2)); then order=("${builds[1]}" "${builds[0]}"); fi
    for b in "${order[@]}"; do
        # A miss makes the benchmark exit 1; the verdict here comes from all rounds.
        "$build/bench/$b" --benchmark_filter="$filter" 2>&1 | sed 's/\x1b\[[0-9;]*m//g' >"$work/$b.log" || true
        grep -q 'Wuffs peer skipped' "$work/$b.log" && missing "Wuffs was not built"
        awk '$1 ~ /^decode\/[^\/]+\/(tamsel|wuffs)\/.*_min$/ && $3 == "ms" { split($1, name, "/"); print name[2], name[3], $2 }' \
            "$work/$b.log" >>"$work/$b"
    done
done

# The real GIFs the benchmark measured.
files=$(awk '{ print $1 }' "$work/${builds[0]}" | sort -u)
[ -n "$files" ] || missing "no real GIF was measured (see $build: the benchmark's output)"

# fastest BUILD FILE PEER: the least of its fastest repetitions, or -.
fastest() {
    awk -v f="$2" -v p="$3" '$1 == f && $2 == p { print $3 }' "$work/$1" | sort -g | awk 'NR == 1 { print; found = 1 } END { if (!found) print "-" }'
}
# megapixels FILE: from the benchmark's table.
megapixels() { awk -v f="$1" '$1 == f && $3 ~ /^[0-9.]+$/ { print $3; exit }' "$work/${builds[0]}.log"; }

failed=0
echo
echo "Link order: the decoder's sources in their order (forward) and reversed, $rounds alternating rounds,"
echo "the fastest repetitions of all rounds"
echo "Targets: ours / Wuffs >= $wuffs_target in both builds; forward / reversed speed within $order_tolerance of 1"
printf '%-28s %10s %10s %9s %9s %9s %7s\n' file forward reversed forward reversed "fwd/rev" ""
printf '%-28s %10s %10s %9s %9s %9s\n' "" "Mpx/s" "Mpx/s" "/wuffs" "/wuffs" "speed"
for f in $files; do
    ours_fwd=$(fastest "${builds[0]}" "$f" tamsel)
    ours_rev=$(fastest "${builds[1]}" "$f" tamsel)
    wuffs_fwd=$(fastest "${builds[0]}" "$f" wuffs)
    wuffs_rev=$(fastest "${builds[1]}" "$f" wuffs)
    if [[ "$ours_fwd$ours_rev$wuffs_fwd$wuffs_rev" == *-* ]]; then
        printf '%-28s not measured in both builds\n' "$f"
        failed=1
        continue
    fi
    awk -v f="$f" -v mpx="$(megapixels "$f")" -v a="$ours_fwd" -v b="$ours_rev" -v wa="$wuffs_fwd" -v wb="$wuffs_rev" \
        -v t="$wuffs_target" -v tol="$order_tolerance" 'BEGIN {
        ra = wa / a
        rb = wb / b
        r = b / a
        d = r > 1 ? r - 1 : 1 - r
        pass = ra >= t && rb >= t && d <= tol
        printf "%-28s %10.0f %10.0f %9.2f %9.2f %9.3f %7s\n", f, mpx * 1000 / a, mpx * 1000 / b, ra, rb, r, pass ? "PASS" : "FAIL"
        exit pass ? 0 : 1 }' || failed=1
done
exit $failed
