#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole-process figures for tamsel, each measured side by side with its
# peer in one run: netpbm's pipeline, cp of a file as large as our output,
# peak memory, the time per megapixel from 1 to 64 megapixels, the
# conversion of a real photograph and a real flat graphic from the
# bench-images folder of the data beside the project (TAMSEL_SHARED_DIR;
# skipped with a message when that folder is absent; under CI=true its
# absence fails the run), and the cpu time of the compact body (/C) against
# the default body and against netpbm's compressing pipeline.
#
#   bench/run_bench.sh [BUILD_DIR]      (make bench runs it on build-bench)
#
# RUNS sets the timed runs per command (default 9); WORK_DIR the scratch
# directory (default BUILD_DIR/bench-work; it is on the same disk as the
# output, as the cp floor asks). Absolute times on a shared machine are
# noise. The exit status comes from the memory rows and the --frame row only: the wall-time
# ratios against netpbm (whose three processes run in parallel, so its time
# moves with the machine's load) and the scaling row (start-up against
# conversion) miss on a loaded machine in most runs, and are printed for
# information, beside a reference figure each.
set -euo pipefail

build=$(cd "${1:-build-bench}" && pwd)
# The real GIFs lie beside the project, never in it: NAME=FILE (without .gif).
real_dir=$("$(dirname "$0")/../tools/setup.sh" shared-dir "$build")/bench-images
real_gifs=(photo=photo-landscape-dither graphic=graphic-desert)
tamsel=$build/tamsel
make_gif=$build/bench/make_bench_gif
runs=${RUNS:-9}
work=${WORK_DIR:-$build/bench-work}

for tool in hyperfine /usr/bin/time giftopnm ppmtopgm pnmtops; do
    command -v "$tool" >/dev/null || { echo "run_bench.sh: $tool is needed" >&2; exit 2; }
done
[ -x "$tamsel" ] && [ -x "$make_gif" ] || { echo "run_bench.sh: build $build first (make bench)" >&2; exit 2; }

# The target, and the figures shown for information beside what they measure.
memory_slack=$((1 << 20))  # bytes allowed above width x height: a target
netpbm_reference=0.30      # tamsel wall time / netpbm's
cp_reference=3.0           # tamsel wall time / cp of an equal-sized file
scaling_reference=1.5      # slowest / fastest time per megapixel
compact_netpbm_aim=0.25    # cpu of /C / netpbm's pnmtops -psfilter -level=2 -rle -ascii85
compact_default_aim=2.0    # cpu of /C / the default body's
frame_limit=1.3            # cpu of --frame=1 / the default's, one image covering its screen: a target

rm -rf "$work"
mkdir -p "$work/on" "$work/off"
cd "$work"

declare -a rows=()
failed=0
# add_row TARGET MEASURED LIMIT PASS(0/1, or info for a figure that is no target)
add_row() {
    local verdict=PASS
    if [ "$4" = info ]; then verdict=info; elif [ "$4" != 1 ]; then verdict=FAIL; failed=1; fi
    rows+=("$(printf '%-58s %14s %14s  %s' "$1" "$2" "$3" "$verdict")")
}
# ratio A B: A / B with three decimals
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
# interleave OUT ROUNDS NAME WRITES COMMAND [NAME WRITES COMMAND]...: one
# warm-up round, then ROUNDS rounds in which hyperfine runs every command
# once, in turn, so a noisy moment of a shared machine falls on all of them
# alike. Before each run the file the command writes (WRITES, or - for
# none) is removed: overwriting a file whose last contents are still being
# written back would make the run wait for that. OUT gets
# "NAME MEDIAN_SECONDS" lines: wall time, or with MEASURE=cpu the user and
# system time together.
interleave() {
    local out=$1 rounds=$2 r
    shift 2
    local args=() prepares=()
    while [ $# -gt 0 ]; do
        args+=(--command-name "$1" "$3")
        if [ "$2" = - ]; then prepares+=(--prepare true); else prepares+=(--prepare "rm -f $2"); fi
        shift 3
    done
    args=("${prepares[@]}" "${args[@]}")
    hyperfine -N --style none --runs 1 "${args[@]}" >/dev/null
    : >"$out.all"
    for ((r = 0; r < rounds; r++)); do
        hyperfine -N --style none --runs 1 --export-csv "$out.round" "${args[@]}" >/dev/null
        # command,mean,stddev,median,user,system,...: one run, so mean is its time
        if [ "${MEASURE:-wall}" = cpu ]; then
            tail -n +2 "$out.round" | awk -F, '{ print $1, $5 + $6 }' >>"$out.all"
        else
            tail -n +2 "$out.round" | cut -d, -f1,2 | tr , ' ' >>"$out.all"
        fi
    done
    sort -k1,1 -k2,2g "$out.all" | awk '
        { values[$1] = values[$1] " " $2; count[$1]++ }
        END {
            for (name in values) {
                split(substr(values[name], 2), v, " ")
                m = count[name]
                print name, (m % 2) ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
            }
        }' >"$out"
}
# median_of NAME FILE: the median (seconds) interleave found for NAME
median_of() { awk -v name="$1" '$1 == name { print $2 }' "$2"; }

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
echo "== (a, b) 2048 x 2048, 256 colours: tamsel, netpbm and cp, $runs interleaved rounds"
interleave whole.txt "$runs" \
    tamsel_preview "$work/on/PHOTO.EPS" "$tamsel $work/on/photo" \
    tamsel_no_preview "$work/off/PHOTO.EPS" "$tamsel /P $work/off/photo" \
    netpbm "$work/netpbm.ps" \
        "sh -c 'giftopnm $work/on/photo.gif | ppmtopgm | pnmtops -nocenter -noturn -nosetpage >$work/netpbm.ps'" \
    cp_preview_size "$work/copy_on.dst" "cp $work/copy_on.src $work/copy_on.dst" \
    cp_no_preview_size "$work/copy_off.dst" "cp $work/copy_off.src $work/copy_off.dst"

netpbm=$(median_of netpbm whole.txt)
sort whole.txt | awk '{ printf "median %-20s %8.1f ms\n", $1, $2 * 1000 }'
for mode in preview no_preview; do
    ours=$(median_of "tamsel_$mode" whole.txt)
    floor=$(median_of "cp_${mode}_size" whole.txt)
    r=$(ratio "$ours" "$netpbm")
    add_row "wall time / netpbm, ${mode/_/ }" "$r" "$netpbm_reference" info
    r=$(ratio "$ours" "$floor")
    add_row "wall time / cp of same size, ${mode/_/ }" "$r" "$cp_reference" info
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
scale_runs=$(( runs < 15 ? 15 : runs ))
scale_args=(startup - "$tamsel")
for side in 1024 2048 4096 8000; do
    mkdir -p "scale/$side"
    mv "scale$side.gif" "scale/$side/photo.gif"
    scale_args+=("mp_$side" "$work/scale/$side/PHOTO.EPS" "$tamsel $work/scale/$side/photo")
done
interleave scale.txt "$scale_runs" "${scale_args[@]}"
startup=$(median_of startup scale.txt)
lowest="" highest="" lowest_net="" highest_net=""
for side in 1024 2048 4096 8000; do
    t=$(median_of "mp_$side" scale.txt)
    per_mp=$(awk -v t="$t" -v s="$side" 'BEGIN { printf "%.6f", t / (s * s / 1e6) }')
    net_mp=$(awk -v t="$t" -v t0="$startup" -v s="$side" 'BEGIN { printf "%.6f", (t - t0) / (s * s / 1e6) }')
    printf '%5d x %-5d %8.2f ms per megapixel (%.2f without the start-up of a run with no arguments)\n' \
        "$side" "$side" "$(awk -v p="$per_mp" 'BEGIN { print p * 1000 }')" "$(awk -v p="$net_mp" 'BEGIN { print p * 1000 }')"
    lowest=$(awk -v a="$per_mp" -v b="${lowest:-$per_mp}" 'BEGIN { print (a < b ? a : b) }')
    highest=$(awk -v a="$per_mp" -v b="${highest:-$per_mp}" 'BEGIN { print (a > b ? a : b) }')
    lowest_net=$(awk -v a="$net_mp" -v b="${lowest_net:-$net_mp}" 'BEGIN { print (a < b ? a : b) }')
    highest_net=$(awk -v a="$net_mp" -v b="${highest_net:-$net_mp}" 'BEGIN { print (a > b ? a : b) }')
done
r=$(ratio "$highest" "$lowest")
add_row "slowest / fastest time per megapixel" "$r" "$scaling_reference" info
echo "Without start-up: slowest / fastest $(ratio "$highest_net" "$lowest_net") (for information)"

echo
echo "== (e) real GIFs from $real_dir: a photograph and a flat graphic, $runs interleaved rounds"
if [ -d "$real_dir" ]; then
    # The GIFs are linked, not copied: tamsel writes its EPS beside its input.
    mkdir -p real
    real_args=()
    for pair in "${real_gifs[@]}"; do
        name=${pair%%=*}
        ln -s "$real_dir/${pair#*=}.gif" "real/$name.gif"
        (cd real && "$tamsel" "$name" >/dev/null)
        upper=$(echo "$name" | tr '[:lower:]' '[:upper:]')
        head -c "$(stat -c %s "real/$upper.EPS")" /dev/urandom >"real/copy_$name.src"
        real_args+=("tamsel_$name" "$work/real/$upper.EPS" "$tamsel $work/real/$name"
            "netpbm_$name" "$work/real/$name.ps"
            "sh -c 'giftopnm $real_dir/${pair#*=}.gif | ppmtopgm | pnmtops -nocenter -noturn -nosetpage >$work/real/$name.ps'"
            "cp_$name" "$work/real/copy_$name.dst" "cp $work/real/copy_$name.src $work/real/copy_$name.dst")
    done
    interleave real.txt "$runs" "${real_args[@]}"
    sort real.txt | awk '{ printf "median %-20s %8.1f ms\n", $1, $2 * 1000 }'
    for pair in "${real_gifs[@]}"; do
        name=${pair%%=*}
        ours=$(median_of "tamsel_$name" real.txt)
        r=$(ratio "$ours" "$(median_of "netpbm_$name" real.txt)")
        add_row "wall time / netpbm, ${pair#*=}" "$r" "$netpbm_reference" info
        r=$(ratio "$ours" "$(median_of "cp_$name" real.txt)")
        add_row "wall time / cp of same size, ${pair#*=}" "$r" "-" info
    done
elif [ "${CI:-}" = true ]; then
    echo "run_bench.sh: no folder $real_dir, and CI=true" >&2
    failed=1
else
    echo "skipped: no folder $real_dir"
fi

echo
echo "== (f) the compact body (/C): cpu time (user + system) against the default body and"
echo "   against netpbm's pnmtops -psfilter -level=2 -rle -ascii85, preview off, $runs interleaved rounds"
# The synthetic photo, and every real GIF of the folder when it is there.
mkdir -p compact
compact_gifs=(synthetic="$work/on/photo.gif")
if [ -d "$real_dir" ]; then
    for gif in "$real_dir"/*.gif; do name=${gif##*/}; compact_gifs+=("${name%.gif}=$gif"); done
fi
compact_args=()
for pair in "${compact_gifs[@]}"; do
    name=${pair%%=*}
    mkdir -p "compact/$name/default" "compact/$name/compact"
    ln -s "${pair#*=}" "compact/$name/default/pic.gif"
    ln -s "${pair#*=}" "compact/$name/compact/pic.gif"
    compact_args+=("default_$name" "$work/compact/$name/default/PIC.EPS" "$tamsel /P $work/compact/$name/default/pic"
        "compact_$name" "$work/compact/$name/compact/PIC.EPS" "$tamsel /C /P $work/compact/$name/compact/pic"
        "netpbm_$name" "$work/compact/$name/netpbm.ps"
        "sh -c 'giftopnm ${pair#*=} | ppmtopgm | pnmtops -psfilter -level=2 -rle -ascii85 -nocenter -noturn -nosetpage >$work/compact/$name/netpbm.ps'")
done
MEASURE=cpu interleave compact.txt "$runs" "${compact_args[@]}"
sort compact.txt | awk '{ printf "median cpu %-36s %8.1f ms\n", $1, $2 * 1000 }'
for pair in "${compact_gifs[@]}"; do
    name=${pair%%=*}
    echo "$name: /C /P $(stat -c %s "compact/$name/compact/PIC.EPS") bytes, netpbm $(stat -c %s "compact/$name/netpbm.ps")" \
        "bytes, default /P $(stat -c %s "compact/$name/default/PIC.EPS") bytes"
    ours=$(median_of "compact_$name" compact.txt)
    add_row "cpu /C / netpbm -rle -ascii85 (aim), $name" "$(ratio "$ours" "$(median_of "netpbm_$name" compact.txt)")" \
        "$compact_netpbm_aim" info
    add_row "cpu /C / default (aim), $name" "$(ratio "$ours" "$(median_of "default_$name" compact.txt)")" \
        "$compact_default_aim" info
done

echo
echo "== (g) --frame=1 on the 2048 x 2048 photo, one image that covers its screen: cpu time"
echo "   (user + system) against the default's, preview on, $runs interleaved rounds"
mkdir -p frame/default frame/frame
ln -s "$work/on/photo.gif" frame/default/photo.gif
ln -s "$work/on/photo.gif" frame/frame/photo.gif
MEASURE=cpu interleave frame.txt "$runs" \
    default "$work/frame/default/PHOTO.EPS" "$tamsel $work/frame/default/photo" \
    frame_1 "$work/frame/frame/PHOTO.EPS" "$tamsel --frame=1 $work/frame/frame/photo"
sort frame.txt | awk '{ printf "median cpu %-20s %8.1f ms\n", $1, $2 * 1000 }'
r=$(ratio "$(median_of frame_1 frame.txt)" "$(median_of default frame.txt)")
add_row "cpu --frame=1 / default, one image covering its screen" "$r" "$frame_limit" \
    "$(awk -v r="$r" -v l="$frame_limit" 'BEGIN { print (r <= l ? 1 : 0) }')"

echo
echo "== Results (medians; netpbm median $(awk -v t="$netpbm" 'BEGIN { printf "%.1f", t * 1000 }') ms)"
printf '%-58s %14s %14s  %s\n' "figure" "measured" "limit" "result"
printf '%s\n' "${rows[@]}"
echo "(info: for information, out of the exit status; its limit is a reference figure)"
rm -rf "$work"
exit "$failed"
