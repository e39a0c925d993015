// SPDX-License-Identifier: MIT
// The preview read through libtiff, its messages collected.
#include "testkit/tiff_preview.h"

#if TAMSEL_HAVE_LIBTIFF
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>

#include "testkit/work_files.h"

namespace testkit {

bool libtiff_available() { return true; }

namespace {

// The handlers get no pointer from the caller, so read_preview leaves its list here for the length
// of one call; two calls must not overlap.
std::vector<std::string>* messages_sink = nullptr;

void record_message(const char* module, const char* format, va_list args) {
    // A longer message is cut to 511 characters.
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    if (messages_sink != nullptr) messages_sink->push_back(std::string(module ? module : "") + ": " + text);
}

}  // namespace

Preview read_preview(std::string_view tiff, const std::string& path) {
    write_file(path, std::string(tiff));
    Preview p;
    messages_sink = &p.messages;
    const TIFFErrorHandler old_error = TIFFSetErrorHandler(record_message);
    const TIFFErrorHandler old_warning = TIFFSetWarningHandler(record_message);
    if (TIFF* t = TIFFOpen(path.c_str(), "r")) {
        p.opened = true;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &p.width);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &p.height);
        // Where the tag is absent this call fills in the TIFF default, while plain TIFFGetField
        // leaves the member at 0.
        TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &p.bits_per_sample);
        TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &p.samples_per_pixel);
        TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &p.photometric);
        TIFFGetField(t, TIFFTAG_COMPRESSION, &p.compression);
        p.resolution_stated = TIFFGetField(t, TIFFTAG_XRESOLUTION, &p.x_resolution) == 1 &&
                              TIFFGetField(t, TIFFTAG_YRESOLUTION, &p.y_resolution) == 1;
        TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &p.resolution_unit);
        p.directories = static_cast<unsigned>(TIFFNumberOfDirectories(t));
        p.scanline_size = static_cast<size_t>(TIFFScanlineSize(t));
        // Stops at the first row that fails, so rows can hold fewer than height entries.
        for (uint32_t y = 0; y < p.height; ++y) {
            std::vector<uint8_t> row(p.scanline_size);
            if (TIFFReadScanline(t, row.data(), y, 0) != 1) {
                p.messages.push_back("row " + std::to_string(y) + " could not be read");
                break;
            }
            p.rows.push_back(std::move(row));
        }
        TIFFClose(t);
    }
    // Restored only after TIFFClose, so messages from closing are collected too.
    TIFFSetErrorHandler(old_error);
    TIFFSetWarningHandler(old_warning);
    messages_sink = nullptr;
    return p;
}

}  // namespace testkit

#else

namespace testkit {

bool libtiff_available() { return false; }

Preview read_preview(std::string_view, const std::string&) { return {}; }

}  // namespace testkit

#endif
