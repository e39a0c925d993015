#!/bin/sh
# SPDX-License-Identifier: MIT
# Converts the same GIFs with two builds of tamsel and reports every
# difference: the EPS files byte for byte, standard output, standard error
# and the exit status, in all 16 combinations of /P /C /R /T. Each GIF is
# converted by name (copied into a scratch directory as IMG.GIF) and once
# more from standard input to standard output.
#
#   tools/compare-builds.sh OLD_TAMSEL NEW_TAMSEL [GIF...]
#
# Without GIFs it takes examples/sample.gif, every file that
# ../shared/corpus/MANIFEST.tsv lists and every GIF of ../shared/bench-images
# (CORPUS and BENCH_IMAGES name other places). JOBS runs that many
# conversions at once (default 8). Exit status 0 when nothing differs.
set -eu

if [ $# -lt 2 ]; then
    echo "usage: $0 OLD_TAMSEL NEW_TAMSEL [GIF...]" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
old=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
new=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
shift 2
for binary in "$old" "$new"; do
    [ -x "$binary" ] || { echo "$0: $binary is not an executable" >&2; exit 2; }
done
corpus=${CORPUS:-$here/../shared/corpus}
bench=${BENCH_IMAGES:-$here/../shared/bench-images}
jobs=${JOBS:-8}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/compare-builds.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM
list=$scratch/gifs
if [ $# -gt 0 ]; then
    for gif in "$@"; do echo "$(cd "$(dirname "$gif")" && pwd)/$(basename "$gif")"; done >"$list"
else
    echo "$here/examples/sample.gif" >"$list"
    if [ -f "$corpus/MANIFEST.tsv" ]; then
        tail -n +2 "$corpus/MANIFEST.tsv" | cut -f1 | sed "s|^|$corpus/|" >>"$list"
    else
        echo "$0: no $corpus/MANIFEST.tsv: the corpus is left out" >&2
    fi
    if [ -d "$bench" ]; then
        find "$bench" -name '*.gif' | sort >>"$list"
    else
        echo "$0: no $bench: the bench images are left out" >&2
    fi
fi

# One job: the two builds, the scratch directory, then a GIF's number, its
# path and a combination of switches (0 to 15).
cat >"$scratch/one.sh" <<'EOF'
#!/bin/sh
old=$1 new=$2 scratch=$3 number=$4 gif=$5 combination=$6
switches=
[ $((combination & 1)) -ne 0 ] && switches="$switches /P"
[ $((combination & 2)) -ne 0 ] && switches="$switches /C"
[ $((combination & 4)) -ne 0 ] && switches="$switches /R"
[ $((combination & 8)) -ne 0 ] && switches="$switches /T"
job=$scratch/job.$number.$combination
for side in old new; do
    mkdir -p "$job/$side/named" "$job/$side/piped"
    binary=$old
    [ "$side" = new ] && binary=$new
    cp "$gif" "$job/$side/named/IMG.GIF"
    # shellcheck disable=SC2086 # the switches are words of their own
    (cd "$job/$side/named" && "$binary" $switches IMG >stdout 2>stderr; echo $? >status)
    rm -f "$job/$side/named/IMG.GIF"
    # shellcheck disable=SC2086
    (cd "$job/$side/piped" && "$binary" $switches - <"$gif" >eps 2>stderr; echo $? >status)
done
if ! diff -r "$job/old" "$job/new" >"$job.diff" 2>&1; then
    echo "DIFFERS: $gif with [$switches ]"
    sed 's/^/    /' "$job.diff" | head -20
fi
rm -rf "$job" "$job.diff"
EOF

number=0
while IFS= read -r gif; do
    number=$((number + 1))
    combination=0
    while [ $combination -lt 16 ]; do
        printf '%s\n%s\n%s\n' "$number" "$gif" "$combination"
        combination=$((combination + 1))
    done
done <"$list" | tr '\n' '\0' |
    xargs -0 -n 3 -P "$jobs" sh "$scratch/one.sh" "$old" "$new" "$scratch" >"$scratch/report" 2>&1 || true
gifs=$(wc -l <"$list")
if [ -s "$scratch/report" ]; then
    cat "$scratch/report"
    echo "$(grep -c '^DIFFERS' "$scratch/report") of $((gifs * 16)) conversions differ"
    exit 1
fi
echo "no difference in $((gifs * 16)) conversions ($gifs GIFs x 16 combinations, by name and piped)"
