// SPDX-License-Identifier: MIT
// Drawing PostScript, EPS and PDF files with Ghostscript for the tests.
#pragma once

#include <string>
#include <vector>

#include "testkit/pnm.h"
#include "testkit/test_env.h"

namespace testkit {

struct GhostscriptDrawing {
    RunResult run;  // the gs process
    bool drawn = false;       // it ended well and wrote one PNM image
    RgbImage image;
};

// Draws file, in directory dir, with gs -dSAFER on the pnm device given
// (pgmraw or ppmraw) and the further options (resolution, page size,
// -dEPSCrop); the first page's image is read back.
GhostscriptDrawing draw_with_ghostscript(const std::string& dir, const std::string& file,
                                         const std::string& device, const std::vector<std::string>& options);

}  // namespace testkit
