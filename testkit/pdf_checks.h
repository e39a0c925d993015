// SPDX-License-Identifier: MIT
// PDF files read for the tests through tools nobody here wrote (qpdf,
// poppler's pdfinfo and pdfimages, MuPDF, Ghostscript); the file's own
// layout is read from its bytes in pdf_layout.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/pdf_layout.h"
#include "testkit/pnm.h"

namespace testkit {

// What qpdf --check finds amiss; empty when the file is clean.
std::string qpdf_problems(const std::string& path);

// pdfinfo's fields: "Title", "Producer", "PDF version", "Page size",
// "CreationDate"... as it prints them; empty when the field is absent.
struct PdfInfo {
    std::string error;  // pdfinfo failed
    std::vector<std::pair<std::string, std::string>> fields;
    std::string field(const std::string& name) const;
};
PdfInfo pdf_info(const std::string& path);

// One row of pdfimages -list.
struct PdfImageRow {
    uint32_t width = 0, height = 0;
    std::string colour;  // "gray", "index", "rgb"...
    uint32_t components = 0, bits = 0;
    std::string encoding;  // "image" for Flate
};
std::vector<PdfImageRow> pdf_image_list(const std::string& path, std::string& error);

// The first page drawn at 72 dpi, one device pixel a point: MuPDF's
// mutool draw, poppler's pdftocairo -antialias none, Ghostscript.
enum class PdfDrawer { mupdf, poppler, ghostscript };
const char* pdf_drawer_tool(PdfDrawer drawer);
bool draw_pdf(PdfDrawer drawer, const std::string& dir, const std::string& file, RgbImage& image,
              std::string& error);
// MuPDF's drawing with alpha (mutool draw -c rgba): alpha 0 where nothing
// is painted.
bool draw_pdf_with_alpha(const std::string& dir, const std::string& file, RgbImage& image, std::string& error);

}  // namespace testkit
