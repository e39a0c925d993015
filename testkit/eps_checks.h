// SPDX-License-Identifier: MIT
// The shape of the files (EPS, or PDF when the options say so) and console
// lines a conversion leaves, judged by what the writer documents, and the
// samples of a finished file against the picture when it is known. Each
// check returns "" when all is as documented, or what is wrong.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "eps/eps.h"

namespace testkit {

// A file whose image stopped before its body: only what the writer put
// there, the room for the binary header (all zero) and the prolog. A PDF
// holds the objects before the image and the image's stream opened, and
// nothing after: no table, no trailer, no %%EOF.
std::string check_unfinished_file(const std::string& file, const EpsOptions& options);

// An indexed picture's colours as the decoder gave them: the table its
// indices look up (256 entries of bytes_per_entry bytes: 3 for RGB, 1 for
// a grey level) and the index left unpainted, or -1. The PDF writes them
// as data, so its check compares them.
struct PictureColours {
    bool indexed = false;
    uint32_t bytes_per_entry = 1;
    std::vector<uint8_t> lookup;
    int masked = -1;
};

// A finished file: header, prolog, the body of the options, trailer, then
// with a preview the TIFF that the header points at. A hex body is height
// rows of 2 * width upper-case hex digits and CR LF; a compact one is
// ASCII85 text in lines that DSC allows, of LZW codes from a Clear to EOD
// or of one zlib stream, of width * height samples. When levels is given (height rows of width
// samples: grey levels, or palette indices) the samples must be those.
// A PDF: its layout and exact cross-reference table, an image of width by
// height 8-bit samples in one zlib stream, the lowest version that holds
// it, and a colour space and mask that the options allow; with colours,
// exactly the space and mask of those colours.
std::string check_finished_file(const std::string& file, const EpsOptions& options, uint32_t width,
                                uint32_t height, const std::vector<uint8_t>* levels = nullptr,
                                const PictureColours* colours = nullptr);

// Every console line is one the writer documents for the file name.
std::string check_messages(const std::string& text, const std::string& name);

}  // namespace testkit
