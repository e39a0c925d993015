// SPDX-License-Identifier: MIT
// EPS document: creates the file at image start with its header comments
// and prolog, and at image end writes the samples in the body the options
// name, the trailer and, when asked, the preview.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eps_body.h"
#include "eps_internal.h"
#include "eps_picture.h"
#include "gif/gif.h"

std::string output_name;
std::string output_title;
EpsOptions eps_options;
EpsFailure eps_failure;

namespace {

void eps_default_stop(int status) { std::exit(status); }

EpsStopHandler eps_stop = eps_default_stop;

// Without the preview the file is meant for a printer, so the picture is
// moved off the page's unprintable corner. The bounding box moves with it:
// it is what a program that places the file trusts.
constexpr uint32_t PLAIN_LEFT = 25;
constexpr uint32_t PLAIN_BOTTOM = 40;

EpsGeometry geometry;
EpsPicture picture;  // of the current image

// With the preview on, the image is drawn 1.25 points a pixel; 1.25 * n is
// n + n / 4 exactly, truncated.
uint32_t scaled_size(uint32_t pixels) { return eps_options.preview ? pixels + pixels / 4 : pixels; }

void write_prolog(std::FILE* file, const EpsGeometry& g, const EpsBodyRow& body, const EpsPictureRow& drawn) {
    std::fprintf(file,
                 "%%!PS-Adobe-2.0 EPSF-1.2\r\n"
                 "%%%%Creator: Tamsel/Orvanne Inc.\r\n"
                 "%%%%Title: %s\r\n"
                 "%%%%TemplateBox:0 0 %u %u\r\n"
                 "%%%%BoundingBox:%u %u %u %u\r\n",
                 (output_title.empty() ? output_name : output_title).c_str(), g.width, g.height, g.left, g.bottom, g.left + g.pixwidth,
                 g.bottom + g.pixheight);
    const char* level = eps_higher_level(body.language_level, drawn.language_level);
    if (level != nullptr) std::fprintf(file, "%%%%LanguageLevel: %s\r\n", level);
    std::fprintf(file,
                 "%%%%PageOrigin:0 0\r\n"
                 "%%%%PrinterName:\r\n"
                 "%%%%PrinterRect:11 709 533 25\r\n"
                 "/width %u def\r\n"
                 "/height %u def\r\n"
                 "/pixwidth %u def\r\n"
                 "/pixheight %u def\r\n",
                 g.width, g.height, g.pixwidth, g.pixheight);
    write_picture_procedure(file, drawn, body, gif_image.transparent_index);
    std::fputs("grestore\r\n"
               "} def\r\n",
               file);
    if (g.left != 0 || g.bottom != 0) std::fprintf(file, "%u %u translate\r\n", g.left, g.bottom);
    std::fputs("pixwidth pixheight scale\r\n"
               "dopic\r\n",
               file);
}

constexpr char trailer_text[] = "\r\n%%Trailer\r\n\r\nshowpage\r\n";

// Whether the whole file, PostScript and preview, fits what the binary
// header can describe; known once the image is stored, before the body,
// from the most the body can take.
bool preview_file_fits(const EpsGeometry& g, const EpsBodyRow& body) {
    const int64_t prolog_end = eps_file_position();
    if (prolog_end < 0) return false;
    return tiff_preview_fits(g, image_store,
                             static_cast<uint64_t>(prolog_end) + body.most_size(g) + sizeof trailer_text - 1);
}

void release_image() {
    eps_file_discard();
    std::free(image_store);
    image_store = nullptr;
}

// Prints the message, notes the reason and calls the stop handler with
// status 1.
void eps_stop_with(const std::string& message, const std::string& reason, bool about_input = false) {
    eps_failure = {reason, about_input};
    std::fputs(message.c_str(), eps_options.console);
    std::fflush(eps_options.console);
    eps_stop(1);
    release_image();  // only reached when the stop handler returns
}

// The system's reason for a failed call, from the errno it left.
std::string system_reason(int error) { return error != 0 ? std::strerror(error) : "a write failed"; }

// A write, seek or close failed.
void eps_write_failed(int error) { eps_stop_with("Error writing " + output_name + "\n", system_reason(error)); }

// The preview's binary header holds 32-bit offsets and lengths.
void eps_too_large_for_preview() {
    eps_stop_with("Error writing " + output_name + "\n",
                  "with the preview the file would pass the 4 GiB that its DOS EPS header can describe; "
                  "/P writes it without the preview");
}

}  // namespace

void eps_set_stop_handler(EpsStopHandler handler) { eps_stop = handler ? handler : eps_default_stop; }

void eps_abandon_image() { release_image(); }

const char* eps_file_extension(const EpsOptions&) { return "EPS"; }
const char* eps_mime_type(const EpsOptions&) { return "application/postscript"; }

void eps_reset() {
    release_image();
    std::memset(grey_map, 0, sizeof grey_map);
    eps_options = EpsOptions{};
    output_name.clear();
    output_title.clear();
    eps_failure = EpsFailure{};
    eps_stop = eps_default_stop;
}

void eps_start_handler() {
    release_image();  // an image abandoned by a decode that stopped
    if (!eps_file_create(output_name.c_str())) {
        eps_stop_with("Error creating " + output_name + "\n", system_reason(errno));
        return;
    }

    geometry.width = gif_image.width;
    geometry.height = gif_image.height;
    geometry.pixwidth = scaled_size(geometry.width);
    geometry.pixheight = scaled_size(geometry.height);
    geometry.left = eps_options.preview ? 0 : PLAIN_LEFT;
    geometry.bottom = eps_options.preview ? 0 : PLAIN_BOTTOM;
    picture = eps_picture_of(eps_options);
    const EpsPictureRow& drawn = eps_picture_row(picture);
    // Unpainted in the PostScript, the transparent pixels are the paper's
    // white in the preview.
    geometry.paper_index = drawn.masked ? gif_image.transparent_index : EPS_NO_PAPER_INDEX;
    std::fprintf(eps_options.console, "Writing %s %s preview - basic image size: %u x %u\n", output_name.c_str(),
                eps_options.preview ? "with" : "without", geometry.width, geometry.height);

    if (eps_options.preview) {
        // Room for the binary header, filled in once the preview is written.
        static const uint8_t room[EPS_BINARY_HEADER_SIZE] = {};
        std::fwrite(room, 1, sizeof room, eps_file);
    }
    write_prolog(eps_file, geometry, eps_body_row(eps_body_of(eps_options)), drawn);

    // Cleared, so rows the data never delivers hold index 0, not old heap.
    const size_t store_size = static_cast<size_t>(geometry.width) * geometry.height;
    image_store = store_size == 0 ? nullptr : static_cast<uint8_t*>(std::calloc(store_size, 1));
    if (image_store != nullptr) return;
    const std::string reason = geometry.width == 0    ? "the image is 0 pixels wide"
                               : geometry.height == 0 ? "the image is 0 pixels high"
                                                      : "not enough memory for its " + std::to_string(geometry.width) +
                                                            " x " + std::to_string(geometry.height) + " pixels";
    eps_stop_with("Error allocating memory\n", reason, true);
}

void eps_end_handler() {
    if (eps_file == nullptr || image_store == nullptr) {
        release_image();
        return;
    }
    const EpsBodyRow& body = eps_body_row(eps_body_of(eps_options));
    if (eps_options.preview && !preview_file_fits(geometry, body)) {
        eps_too_large_for_preview();  // found now rather than after gigabytes of output
        return;
    }
    const EpsPictureRow& picture_row = eps_picture_row(picture);
    body.write_samples(eps_file, image_store, geometry, eps_picture_samples(picture_row), picture_row.text_line_groups);
    std::fputs(trailer_text, eps_file);
    // Its sizes fit, as found above: what fails here is a call.
    if (eps_options.preview && !write_tiff_preview(geometry, image_store)) {
        eps_write_failed(errno);
        return;
    }
    const bool written = eps_file_close();
    const int error = errno;
    std::free(image_store);
    image_store = nullptr;
    if (!written) eps_write_failed(error);
}

void eps_send_standard_output() {
    if (!eps_file_send_aside()) eps_write_failed(errno);
}
