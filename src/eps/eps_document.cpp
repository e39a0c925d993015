// SPDX-License-Identifier: MIT
// The writer's handlers: at image start the image is captured, one row of
// each table is joined for it, the file is created and begun; at image end
// the samples go through the chain and the container ends the file.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eps_chain.h"
#include "eps_container.h"
#include "eps_internal.h"
#include "eps_picture.h"
#include "eps_reasons.h"

std::string output_name;
std::string output_title;
EpsOptions eps_options;
EpsFailure eps_failure;

namespace {

void eps_default_stop(int status) { std::exit(status); }

EpsStopHandler eps_stop = eps_default_stop;

EpsPictureWatch watch;

// A picture composed aside, while the watch is told of it: its samples in
// the picture's form and the mask kept apart, if any.
struct WholeTold {
    const uint8_t* samples;
    const uint8_t* mask_plane;
};
WholeTold whole_told;

// The image in hand, from its start to its end.
EpsCapture capture;
EpsDocument document;

const EpsContainerRow& container() { return eps_container_row(eps_options.container); }

void release_image() {
    eps_file_discard();
    std::free(image_store);
    image_store = nullptr;
}

// A message with the output name.
std::string with_name(const char* format) {
    const int length = std::snprintf(nullptr, 0, format, output_name.c_str());
    std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, output_name.c_str());
    return text;
}

// Prints the message, notes the reason and calls the stop handler with
// status 1.
void eps_stop_with(const std::string& message, const std::string& reason, bool about_input = false) {
    eps_failure = {reason, about_input};
    if (eps_options.console != nullptr) {
        std::fputs(message.c_str(), eps_options.console);
        std::fflush(eps_options.console);
    }
    eps_stop(1);
    release_image();  // only reached when the stop handler returns
}

// The system's reason for a failed call, from the errno it left.
std::string system_reason(int error) { return error != 0 ? std::strerror(error) : EPS_REASON_WRITE_FAILED; }

// A write, seek or close failed.
void eps_write_failed(int error) { eps_stop_with(with_name(EPS_MESSAGE_WRITING_FAILED), system_reason(error)); }

std::string no_store_reason(uint32_t width, uint32_t height) {
    if (width == 0) return EPS_REASON_ZERO_WIDE;
    if (height == 0) return EPS_REASON_ZERO_HIGH;
    char text[sizeof EPS_REASON_NO_MEMORY_FOR + 20];
    std::snprintf(text, sizeof text, EPS_REASON_NO_MEMORY_FOR, width, height);
    return text;
}

}  // namespace

namespace {

// Joins one row of each table for the captured picture, prints the
// progress line and writes the file's head up to the samples.
void begin_document(const EpsCapture& picture_capture, EpsPicture picture, const uint8_t* mask_plane) {
    EpsDocument& d = document;
    d.options = &eps_options;
    d.title = (output_title.empty() ? output_name : output_title).c_str();
    d.capture = &picture_capture;
    d.mask_plane = mask_plane;
    d.picture = &eps_picture_row(picture);
    d.colours = eps_picture_colours(*d.picture, picture_capture);
    d.geometry = container().lay_out(picture_capture.width, picture_capture.height, eps_options);
    d.geometry.samples_per_pixel = d.picture->samples_per_pixel;
    // Unpainted in the picture, a masked index is the paper's white in the
    // preview; a picture with mask samples has its clear pixels white there
    // already.
    d.geometry.paper_index =
        d.colours.masked && !d.colours.mask_sample ? d.colours.masked_index : EPS_NO_PAPER_INDEX;
    EpsOptions chain_options = eps_options;
    if (container().own_chain) {
        chain_options.compressor = container().compressor;
        chain_options.text = container().text;
    }
    d.chain = eps_chain_of(chain_options, *d.picture, d.geometry);
    const bool preview = eps_options.preview && container().has_preview;
    if (eps_options.console != nullptr)
        std::fprintf(eps_options.console, EPS_MESSAGE_WRITING, output_name.c_str(),
                     preview ? EPS_MESSAGE_WITH : EPS_MESSAGE_WITHOUT, picture_capture.width, picture_capture.height);
    container().begin(eps_file, d);
}

// Writes the samples and the container's tail, and closes the file; store
// is what the container reads (the preview's levels or indices). False
// after a stop, whose message and reason are out.
bool end_document(const uint8_t* samples, const uint8_t* store) {
    const EpsDocument& d = document;
    // Found now rather than after gigabytes of output.
    if (!container().fits(d, store, eps_chain_most_size(d.chain, d.geometry))) {
        eps_stop_with(with_name(EPS_MESSAGE_WRITING_FAILED), container().too_large_reason);
        return false;
    }
    eps_chain_write(d.chain, eps_file, samples, d.geometry, eps_picture_samples(*d.picture, *d.capture));
    // Its sizes fit, as found above: what fails here is a call.
    if (!container().end(eps_file, d, store)) {
        eps_write_failed(errno);
        return false;
    }
    if (eps_file_close()) return true;
    eps_write_failed(errno);
    return false;
}

}  // namespace

void eps_set_stop_handler(EpsStopHandler handler) { eps_stop = handler ? handler : eps_default_stop; }

void eps_watch_pictures(const EpsPictureWatch& picture_watch) { watch = picture_watch; }

void eps_written_row(uint32_t row, uint8_t* rgba) {
    if (document.picture == nullptr) return;
    const uint8_t (&samples)[256] = eps_picture_samples(*document.picture, *document.capture);
    if (whole_told.samples != nullptr) {
        const EpsCapture& whole = *document.capture;
        if (row >= whole.height) return;
        const size_t pixels_before = size_t{row} * whole.width;
        eps_picture_paint(document.colours, samples,
                          whole_told.samples + pixels_before * document.picture->samples_per_pixel,
                          whole_told.mask_plane != nullptr ? whole_told.mask_plane + pixels_before : nullptr,
                          whole.width, rgba);
        return;
    }
    if (image_store == nullptr || row >= capture.height) return;
    eps_picture_paint(document.colours, samples, image_store + image_row_offset(row, capture.width), nullptr,
                      capture.width, rgba);
}

void eps_abandon_image() { release_image(); }

const char* eps_file_extension(const EpsOptions& options) { return eps_container_row(options.container).extension; }
const char* eps_mime_type(const EpsOptions& options) { return eps_container_row(options.container).mime_type; }

void eps_reset() {
    release_image();
    eps_file_drop_aside();
    eps_chain_reset();
    std::memset(grey_map, 0, sizeof grey_map);
    capture = EpsCapture{};
    document = EpsDocument{};
    eps_options = EpsOptions{};
    output_name.clear();
    output_title.clear();
    eps_failure = EpsFailure{};
    eps_stop = eps_default_stop;
    watch = EpsPictureWatch{};
    whole_told = WholeTold{};
}

void eps_start_handler() {
    release_image();  // an image abandoned by a decode that stopped
    if (watch.begun != nullptr) watch.begun();
    if (!eps_file_create(output_name.c_str())) {
        eps_stop_with(with_name(EPS_MESSAGE_CREATING_FAILED), system_reason(errno));
        return;
    }

    eps_capture_image(capture);
    begin_document(capture, eps_picture_of(eps_options, capture), nullptr);

    // Cleared, so rows the data never delivers hold index 0, not old heap.
    const size_t store_size = static_cast<size_t>(capture.width) * capture.height;
    image_store = store_size == 0 ? nullptr : static_cast<uint8_t*>(std::calloc(store_size, 1));
    if (image_store != nullptr) return;
    eps_stop_with(EPS_MESSAGE_NO_MEMORY, no_store_reason(capture.width, capture.height), true);
}

void eps_end_handler() {
    if (eps_file == nullptr || image_store == nullptr) {
        release_image();
        return;
    }
    if (end_document(image_store, image_store) && watch.written != nullptr)
        watch.written(capture.width, capture.height);
    std::free(image_store);
    image_store = nullptr;
}

void eps_send_standard_output() {
    if (!eps_file_send_aside()) eps_write_failed(errno);
}

bool eps_write_whole(const EpsCapture& whole, EpsPicture picture, const uint8_t* samples, const uint8_t* preview,
                     const uint8_t* mask_plane) {
    release_image();
    if (watch.begun != nullptr) watch.begun();
    if (!eps_file_create(output_name.c_str())) {
        eps_stop_with(with_name(EPS_MESSAGE_CREATING_FAILED), system_reason(errno));
        return false;
    }
    begin_document(whole, picture, mask_plane);
    if (!end_document(samples, preview)) return false;
    if (watch.written != nullptr) {
        whole_told = {samples, mask_plane};
        watch.written(whole.width, whole.height);
        whole_told = WholeTold{};
    }
    return true;
}

void eps_stop_for_memory(uint32_t width, uint32_t height) {
    eps_stop_with(EPS_MESSAGE_NO_MEMORY, no_store_reason(width, height), true);
}
