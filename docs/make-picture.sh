#!/bin/sh
# Makes docs/sample-render.png for the README: the bundled sample's EPS as
# Ghostscript draws it (left) beside the 1-bit TIFF preview stored in the
# same file (right), both at 2 screen pixels per GIF pixel.
#
# Run from the repository root after `make` (it uses build/tamsel).
# Needs Ghostscript (gs) and netpbm (tifftopnm, pamscale, pamcat, pamfile,
# pgmmake, pnmtopng). Safe to run again: it works in a temporary directory and
# only replaces docs/sample-render.png.
set -eu

tamsel=build/tamsel
sample=examples/sample.gif
out=docs/sample-render.png

if [ ! -x "$tamsel" ] || [ ! -f "$sample" ]; then
    echo "make-picture.sh: run it from the repository root after 'make' ($tamsel and $sample are needed)" >&2
    exit 1
fi
for tool in gs tifftopnm pamscale pamcat pamfile pgmmake pnmtopng od; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "make-picture.sh: $tool is needed (Debian packages: ghostscript, netpbm)" >&2
        exit 1
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$sample" "$work/sample.gif"
tamsel_path=$(pwd)/$tamsel
(cd "$work" && "$tamsel_path" sample >/dev/null)
eps=$work/SAMPLE.EPS

# With the preview on the picture is drawn at 1.25 points per pixel; at
# 115.2 dpi a point is 1.6 device pixels, so each GIF pixel becomes 2 x 2.
gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r115.2 -sDEVICE=pgmraw \
    -sOutputFile="$work/render.pgm" "$eps"

# The DOS EPS binary header gives the TIFF section's offset and length
# (little-endian 32-bit words at bytes 20 and 24).
set -- $(od -An -tu4 -j20 -N8 --endian=little "$eps")
tail -c +"$(($1 + 1))" "$eps" | head -c "$2" >"$work/preview.tif"
tifftopnm -quiet "$work/preview.tif" | pamscale -nomix 2 >"$work/preview.pbm"

# A grey gap between the two, as tall as the render.
height=$(pamfile -size "$work/render.pgm" | cut -d' ' -f2)
pgmmake 0.75 16 "$height" >"$work/gap.pgm"

pamcat -leftright "$work/render.pgm" "$work/gap.pgm" "$work/preview.pbm" | pnmtopng >"$out.tmp"
mv "$out.tmp" "$out"
echo "wrote $out"
