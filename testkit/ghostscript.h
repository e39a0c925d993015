// SPDX-License-Identifier: MIT
// Drawing PostScript, EPS and PDF files with Ghostscript, and PDF files with
// MuPDF, for the tests.
#pragma once

#include <string>
#include <vector>

#include "testkit/pnm.h"
#include "testkit/test_env.h"

namespace testkit {

struct GhostscriptDrawing {
    RunResult run;  // the gs (or mutool) process
    bool drawn = false;       // it ended well and wrote one image
    RgbImage image;
};

// Draws file, in directory dir, with gs -dSAFER on the device given (pgmraw,
// ppmraw, png16m, or pngalpha, read back through pngtopnm, with its alpha) and the further options
// (resolution, page size, -dEPSCrop); the first page's image is read back.
GhostscriptDrawing draw_with_ghostscript(const std::string& dir, const std::string& file,
                                         const std::string& device, const std::vector<std::string>& options);

// Options for draw_with_ghostscript, last among them, that paint every page
// in the colour "r g b" (each 0 to 1) before the file draws on it.
std::vector<std::string> page_colour_options(const std::string& rgb);

// Draws the first page of a PDF file with mutool draw -c rgba at the
// resolution given, in dots per inch; the image carries its alpha.
GhostscriptDrawing draw_with_mupdf(const std::string& dir, const std::string& file, const std::string& resolution);

}  // namespace testkit
