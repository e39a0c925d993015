// SPDX-License-Identifier: MIT
// The PDF files the program writes, taken apart from their bytes: the
// header, each object in file order, the cross-reference table and the
// trailer; and the part a stopped image leaves. The one reader of that
// layout for the tests and the fuzz checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// A whole file. The objects must follow one another from the header to
// the cross-reference table, each entry of which points at its object's
// "N 0 obj": the table is exact when no object is missing from it, none
// is listed that is not there and every offset is that object's. Streams
// are skipped by their /Length, direct or an object of its own.
struct PdfLayout {
    std::string problem;  // empty: the layout is as described
    std::string version;  // "1.3"
    uint32_t objects = 0;  // the xref's entries, the free one with them
    std::string page;      // the page object's dictionary, as written
    std::string image;     // the image's dictionary, as written
    std::string colour_space;  // the image's colour space, when an object of its own
    // That space read: its device space ("/DeviceGray", "/DeviceRGB"),
    // and for an indexed one the highest index and the table's bytes, from
    // its hex string of upper-case digits.
    std::string device;
    bool indexed = false;
    uint32_t highest = 0;
    std::vector<uint8_t> lookup;
    std::vector<uint8_t> image_stream;  // its stream's bytes, as /Length counts them
    // From the image's dictionary: /Width and /Height (0 when absent), and
    // the /Mask array as written ("[3 3]"), empty without one.
    uint32_t image_width = 0, image_height = 0;
    std::string mask;
};
PdfLayout read_pdf_layout(const std::string& bytes);

// What a file holds whose image stopped before its samples: the header and
// the objects before the image, each whole, and the image's dictionary
// with its stream opened, at the end of the file; no table, no trailer, no
// %%EOF, so that no reader takes it for a whole file. "" when it is so.
std::string unfinished_pdf_problem(const std::string& bytes);

}  // namespace testkit
