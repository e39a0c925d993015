#!/usr/bin/env bash
# Whole-process figures for tamsel, each measured side by side with its
# peer in one run: netpbm's pipeline, cp of a file as large as our output,
# peak memory and the time per megapixel from 1 to 64 megapixels.
#
#   bench/run_bench.sh [BUILD_DIR]      (make bench runs it on build-bench)
#
# RUNS sets the timed runs per command (default 9); WORK_DIR the scratch
# directory (default BUILD_DIR/bench-work; it is on the same disk as the
# output, as the cp floor asks). Absolute times on a shared machine are
# noise; the ratios are the result.
set -euo pipefail

build=$(cd "${1:-build-bench}" && pwd)
tamsel=$build/tamsel
make_gif=$build/bench/make_bench_gif
runs=${RUNS:-9}
work=${WORK_DIR:-$build/bench-work}

for tool in hyperfine /usr/bin/time giftopnm ppmtopgm pnmtops; do
    command -v "$tool" >/dev/null || { echo "run_bench.sh: $tool is needed" >&2; exit 2; }
done
[ -x "$tamsel" ] && [ -x "$make_gif" ] || { echo "run_bench.sh: build $build first (make bench)" >&2; exit 2; }

# Targets.
netpbm_limit=0.30        # tamsel wall time / netpbm's
cp_limit=3.0             # tamsel wall time / cp of an equal-sized file
scaling_limit=1.5        # slowest / fastest time per megapixel
memory_slack=$((1 << 20))  # bytes allowed above width x height

rm -rf "$work"
mkdir -p "$work/on" "$work/off"
cd "$work"

declare -a rows=()
failed=0
# add_row TARGET MEASURED LIMIT PASS(0/1)
add_row() {
    local verdict=PASS
    [ "$4" = 1 ] || { verdict=FAIL; failed=1; }
    rows+=("$(printf '%-52s %14s %14s  %s' "$1" "$2" "$3" "$verdict")")
}
# ratio A B: A / B with three decimals
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }' && echo 1 || echo 0; }
# median_of NAME CSV: hyperfine's median (seconds) of the named command
median_of() { awk -F, -v name="$1" '$1 == name { print $4 }' "$2"; }

echo "Making the GIFs..."
"$make_gif" photo 2048 2048 on/photo.gif
cp on/photo.gif off/photo.gif
for side in 1024 2048 4096 8000; do "$make_gif" photo "$side" "$side" "scale$side.gif"; done

# One conversion each first, for the output sizes the cp floor copies.
(cd on && "$tamsel" photo >/dev/null)
(cd off && "$tamsel" /P photo >/dev/null)
on_size=$(stat -c %s on/PHOTO.EPS)
off_size=$(stat -c %s off/PHOTO.EPS)
head -c "$on_size" /dev/urandom >copy_on.src
head -c "$off_size" /dev/urandom >copy_off.src

echo
echo "== (a, b) 2048 x 2048, 256 colours: tamsel, netpbm and cp, $runs runs each, interleaved by hyperfine"
hyperfine --style basic --warmup 2 --runs "$runs" --export-csv whole.csv \
    --command-name tamsel_preview "cd on && $tamsel photo >/dev/null" \
    --command-name tamsel_no_preview "cd off && $tamsel /P photo >/dev/null" \
    --command-name netpbm "giftopnm on/photo.gif | ppmtopgm | pnmtops -nocenter -noturn -nosetpage >netpbm.ps 2>/dev/null" \
    --command-name cp_preview_size "cp copy_on.src copy_on.dst" \
    --command-name cp_no_preview_size "cp copy_off.src copy_off.dst"

netpbm=$(median_of netpbm whole.csv)
awk -F, 'NR > 1 { printf "median %-20s %8.1f ms\n", $1, $4 * 1000 }' whole.csv
for mode in preview no_preview; do
    ours=$(median_of "tamsel_$mode" whole.csv)
    floor=$(median_of "cp_${mode}_size" whole.csv)
    r=$(ratio "$ours" "$netpbm")
    add_row "wall time / netpbm, ${mode/_/ } (<= $netpbm_limit)" "$r" "$netpbm_limit" "$(at_most "$r" "$netpbm_limit")"
    r=$(ratio "$ours" "$floor")
    add_row "wall time / cp of same size, ${mode/_/ } (<= $cp_limit)" "$r" "$cp_limit" "$(at_most "$r" "$cp_limit")"
done

echo
echo "== (c) peak resident memory, /usr/bin/time -v, median of 5"
peak_kib() {  # peak_kib DIR ARGS...: median of five maximum-resident-set sizes
    local dir=$1; shift
    for _ in 1 2 3 4 5; do
        (cd "$dir" && /usr/bin/time -f '%M' "$tamsel" "$@" 2>&1 >/dev/null | tail -1)
    done | sort -n | sed -n 3p
}
baseline=$(peak_kib . )
echo "tamsel with no arguments: $baseline KiB"
mkdir -p mem
for side in 2048 8000; do
    cp "scale$side.gif" mem/photo.gif
    peak=$(peak_kib mem photo)
    extra=$(( (peak - baseline) * 1024 ))
    limit=$(( side * side + memory_slack ))
    echo "${side} x ${side}: $peak KiB, $extra bytes above the baseline, limit $limit"
    add_row "peak RSS - baseline, ${side}x${side} (<= w*h + 1 MiB)" "$extra" "$limit" "$([ "$extra" -le "$limit" ] && echo 1 || echo 0)"
done
rm -rf mem

echo
echo "== (d) time per megapixel, 1 to 64 megapixels, preview on"
scale_args=()
for side in 1024 2048 4096 8000; do
    mkdir -p "scale/$side"
    mv "scale$side.gif" "scale/$side/photo.gif"
    scale_args+=(--command-name "mp_$side" "cd scale/$side && $tamsel photo >/dev/null")
done
hyperfine --style basic --warmup 1 --runs "$runs" --export-csv scale.csv "${scale_args[@]}"
lowest="" highest=""
for side in 1024 2048 4096 8000; do
    per_mp=$(awk -v t="$(median_of "mp_$side" scale.csv)" -v s="$side" 'BEGIN { printf "%.6f", t / (s * s / 1e6) }')
    printf '%5d x %-5d %8.2f ms per megapixel\n' "$side" "$side" "$(awk -v p="$per_mp" 'BEGIN { print p * 1000 }')"
    lowest=$(awk -v a="$per_mp" -v b="${lowest:-$per_mp}" 'BEGIN { print (a < b ? a : b) }')
    highest=$(awk -v a="$per_mp" -v b="${highest:-$per_mp}" 'BEGIN { print (a > b ? a : b) }')
done
r=$(ratio "$highest" "$lowest")
add_row "slowest / fastest time per megapixel (<= $scaling_limit)" "$r" "$scaling_limit" "$(at_most "$r" "$scaling_limit")"

echo
echo "== Results (medians; netpbm median $(awk -v t="$netpbm" 'BEGIN { printf "%.1f", t * 1000 }') ms)"
printf '%-52s %14s %14s  %s\n' "target" "measured" "limit" "result"
printf '%s\n' "${rows[@]}"
rm -rf "$work"
exit "$failed"
