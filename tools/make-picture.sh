#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes the README's three pictures:
# - docs/sample-render.png: the bundled sample's EPS as Ghostscript draws it
#   (left) beside the 1-bit TIFF preview stored in the same file (right),
#   both at 2 screen pixels per GIF pixel;
# - docs/sample-on-page.png: that EPS placed on a small LaTeX page with
#   \includegraphics, as latex, dvips and Ghostscript put it on paper;
# - docs/transparent-on-page.png: a GIF logo whose background is its
#   transparent colour, made here with netpbm, converted with /R and with
#   /R /T and placed twice on a tinted LaTeX page.
#
# Run from the repository root after `make` (it uses build/tamsel).
# Needs Ghostscript (gs), netpbm (tifftopnm, pamscale, pamcat, pamfile,
# pgmmake, pnmtopng, pbmtext, pnmcrop, pnminvert, ppmrainbow, ppmmake,
# pamcomp, pnmpad, pnmquant, ppmtogif), latex and dvips
# (texlive-latex-base). Safe to run again: it works in a temporary
# directory and only replaces the PNGs.
set -eu

tamsel=build/tamsel
sample=examples/sample.gif
out=docs/sample-render.png
page_out=docs/sample-on-page.png

if [ ! -x "$tamsel" ] || [ ! -f "$sample" ]; then
    echo "make-picture.sh: run it from the repository root after 'make' ($tamsel and $sample are needed)" >&2
    exit 1
fi
for tool in gs tifftopnm pamscale pamcat pamfile pgmmake pnmtopng od latex dvips \
    pbmtext pnmcrop pnminvert ppmrainbow ppmmake pamcomp pnmpad pnmquant ppmtogif; do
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

# Typesets $work/NAME.tex with latex and dvips and draws the page at 96 dpi
# with the Ghostscript DEVICE (pgmraw, ppmraw) into the PNG file OUT.
typeset_page() {
    (cd "$work" && latex -interaction=nonstopmode -halt-on-error "$1.tex" >/dev/null &&
        dvips -q -o "$1.ps" "$1.dvi")
    gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE="$2" -r96 -dTextAlphaBits=4 \
        -sOutputFile="$work/$1.pnm" "$work/$1.ps"
    pnmtopng "$work/$1.pnm" >"$3.tmp"
    mv "$3.tmp" "$3"
    echo "wrote $3"
}

typeset_page page pgmraw "$page_out"

# The logo: the word in rainbow colours on white, white made the GIF's
# transparent colour.
logo_out=docs/transparent-on-page.png
pbmtext -builtin fixed "tamsel" | pnmcrop -white | pamscale -nomix 5 | pnminvert >"$work/letters.pgm"
set -- $(pamfile -size "$work/letters.pgm")
ppmrainbow -width="$1" -height="$2" red orange yellow green blue violet >"$work/rainbow.ppm"
ppmmake white "$1" "$2" >"$work/white.ppm"
pamcomp -alpha="$work/letters.pgm" "$work/rainbow.ppm" "$work/white.ppm" |
    pnmpad -white -left=12 -right=12 -top=12 -bottom=12 | pnmquant 64 2>/dev/null |
    ppmtogif -transparent=white >"$work/logo.gif" 2>/dev/null
cp "$work/logo.gif" "$work/opaque.gif"
(cd "$work" && "$tamsel_path" /R opaque >/dev/null && "$tamsel_path" /R /T logo >/dev/null)

# A tinted page: the /R file paints its white background, the /R /T file
# lets the page show through.
cat >"$work/logo.tex" <<'TEX'
\documentclass[11pt]{article}
\usepackage{graphicx,color}
\definecolor{tint}{rgb}{1,0.93,0.75}
\setlength{\paperwidth}{380bp}\setlength{\paperheight}{330bp}
\special{papersize=380bp,330bp}
\setlength{\textwidth}{320bp}\setlength{\textheight}{310bp}
\setlength{\oddsidemargin}{\dimexpr30bp-1in\relax}
\setlength{\topmargin}{\dimexpr20bp-1in\relax}
\setlength{\headheight}{0pt}\setlength{\headsep}{0pt}
\pagestyle{empty}
\begin{document}
\pagecolor{tint}
\section*{A transparent GIF in colour}
\texttt{tamsel /R opaque} keeps the logo's colours and paints its white
background:

\smallskip
\includegraphics{OPAQUE.EPS}

\texttt{tamsel /R /T logo} leaves the GIF's transparent pixels unpainted,
so that the page shows through them:

\smallskip
\includegraphics{LOGO.EPS}
\end{document}
TEX

typeset_page logo ppmraw "$logo_out"
