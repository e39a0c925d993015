// SPDX-License-Identifier: MIT
// Two decoders nobody here wrote that compose the images of a GIF on its
// screen: ImageMagick (convert 'x.gif[0-K]' -coalesce, the last picture)
// and Pillow (seek(N - 1), then convert('RGBA')). Each gives the screen
// once images 1 to N are drawn, with its alpha.
#pragma once

#include <string>

#include "testkit/pnm.h"

namespace testkit {

struct ComposedFrame {
    bool ok = false;
    std::string why;  // when not ok
    RgbImage image;   // with alpha, one sample a pixel
};

// The screen after images 1 to n of the GIF file gif in directory dir.
ComposedFrame imagemagick_frame(const std::string& dir, const std::string& gif, unsigned n);
ComposedFrame pillow_frame(const std::string& dir, const std::string& gif, unsigned n);

// The Python that has Pillow: Debian's, which python3-pil serves.
const char* pillow_python();

}  // namespace testkit
