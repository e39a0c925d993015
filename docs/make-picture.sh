#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes the README's two pictures of the bundled sample:
# - docs/sample-render.png: its EPS as Ghostscript draws it (left) beside
#   the 1-bit TIFF preview stored in the same file (right), both at 2 screen
#   pixels per GIF pixel;
# - docs/sample-on-page.png: the EPS placed on a small LaTeX page with
#   \includegraphics, as latex, dvips and Ghostscript put it on paper.
#
# Run from the repository root after `make` (it uses build/tamsel).
# Needs Ghostscript (gs), netpbm (tifftopnm, pamscale, pamcat, pamfile,
# pgmmake, pnmtopng), latex and dvips (texlive-latex-base). Safe to run
# again: it works in a temporary directory and only replaces the two PNGs.
set -eu

tamsel=build/tamsel
sample=examples/sample.gif
out=docs/sample-render.png
page_out=docs/sample-on-page.png

if [ ! -x "$tamsel" ] || [ ! -f "$sample" ]; then
    echo "make-picture.sh: run it from the repository root after 'make' ($tamsel and $sample are needed)" >&2
    exit 1
fi
for tool in gs tifftopnm pamscale pamcat pamfile pgmmake pnmtopng od latex dvips; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "make-picture.sh: $tool is needed (Debian packages: ghostscript, netpbm, texlive-latex-base)" >&2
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

# A page of 380 x 335 points; the picture, 300 x 200 points with the
# preview on, in a frame 3 points around the box LaTeX reserves for it.
cat >"$work/page.tex" <<'TEX'
\documentclass[11pt]{article}
\usepackage{graphicx}
\setlength{\paperwidth}{380bp}\setlength{\paperheight}{335bp}
\special{papersize=380bp,335bp}
\setlength{\textwidth}{320bp}\setlength{\textheight}{310bp}
\setlength{\oddsidemargin}{\dimexpr30bp-1in\relax}
\setlength{\topmargin}{\dimexpr20bp-1in\relax}
\setlength{\headheight}{0pt}\setlength{\headsep}{0pt}
\setlength{\fboxsep}{3bp}
\pagestyle{empty}
\begin{document}
\section*{A picture from tamsel}
This is \texttt{SAMPLE.EPS}, written by \texttt{tamsel sample} and placed
with \verb|\includegraphics{SAMPLE.EPS}|. The thin frame stands 3 points
around the box that LaTeX reserves from the file's bounding box: the picture
that dvips draws fills that box.
\begin{center}
\fbox{\includegraphics{SAMPLE.EPS}}
\end{center}
\end{document}
TEX

(cd "$work" && latex -interaction=nonstopmode -halt-on-error page.tex >/dev/null &&
    dvips -q -o page.ps page.dvi)
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -r96 -dTextAlphaBits=4 \
    -sOutputFile="$work/page.pgm" "$work/page.ps"
pnmtopng "$work/page.pgm" >"$page_out.tmp"
mv "$page_out.tmp" "$page_out"
echo "wrote $page_out"
