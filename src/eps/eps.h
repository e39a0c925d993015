// SPDX-License-Identifier: MIT
// EPS writer: the decoder handlers that turn each decoded GIF image into a
// grey-scale Encapsulated PostScript file, with an optional 1-bit TIFF
// preview behind a DOS EPS binary header.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Grey level (0 black .. 255 white) of each palette index. All 0 at start;
// each colour table overwrites its entries, and nothing else clears it, so
// levels carry over from image to image and from file to file. An image is
// drawn with them only where its file has read no table covering the index:
// once a file has read a table, an index beyond the largest it has read is
// black, as in a process of its own; a file without any table takes the
// levels earlier files left.
extern uint8_t grey_map[256];

// Name of the EPS file to write for the next image; set by the caller
// before each gif_decode().
extern std::string output_name;

// What the file's %%Title names, set with output_name; output_name itself
// when empty.
extern std::string output_title;

// The output_name that writes the EPS to standard output. The file is
// built aside, since the binary header is filled in last, and sent by
// eps_send_standard_output().
inline constexpr const char* EPS_STANDARD_OUTPUT = "-";

// The file around the picture.
enum EpsContainer : uint8_t {
    EPS_CONTAINER_EPS,  // Encapsulated PostScript; the preview option adds the TIFF preview and DOS EPS header
    EPS_CONTAINER_PDF,  // a one-page PDF holding the picture as a Flate-compressed image; no preview
};
inline constexpr uint32_t EPS_CONTAINER_COUNT = 2;

// The samples' encoding is a chain: a compressor, then a text (or binary)
// form of its bytes.
enum EpsCompressor : uint8_t {
    EPS_COMPRESSOR_NONE,  // the samples as they are
    EPS_COMPRESSOR_LZW,   // LZW, read with LZWDecode (PostScript Level 2)
    EPS_COMPRESSOR_FLATE, // deflate in the zlib wrapper, read with FlateDecode (PostScript Level 3, PDF 1.2)
};
inline constexpr uint32_t EPS_COMPRESSOR_COUNT = 3;

enum EpsText : uint8_t {
    EPS_TEXT_HEX,      // hex digits (read with readhexstring when not compressed: any PostScript level)
    EPS_TEXT_ASCII85,  // ASCII85, read with ASCII85Decode (PostScript Level 2)
    EPS_TEXT_BINARY,   // the bytes themselves, for a container that holds binary data
};
inline constexpr uint32_t EPS_TEXT_COUNT = 3;

// The writer's options: filled once by the caller before the first image,
// read only by the writer. Each is a field of its own, so that options that
// combine do not have to be told apart from each other.
struct EpsOptions {
    EpsContainer container = EPS_CONTAINER_EPS;
    bool preview = true;  // files carry the TIFF preview and binary header
    EpsCompressor compressor = EPS_COMPRESSOR_NONE;
    EpsText text = EPS_TEXT_HEX;
    // The GIF's colours: palette indices through an indexed colour space
    // (PostScript Level 2). A file without any colour table stays grey.
    bool colour = false;
    // An image's transparent pixels left unpainted: a masked image
    // (PostScript Level 3). Images without a transparent index are as without.
    bool transparency = false;
    // 0: each image is written by itself, as it always was. N from 1: one
    // file of the GIF's logical screen as a viewer shows it once images 1
    // to N are drawn (the composer's handlers below); later images are not
    // read.
    uint32_t frame = 0;
    // The pixels to the inch the picture is drawn at, from 1 to
    // EPS_DPI_MOST; the preview states it too. 0: no resolution is stated,
    // and a pixel is 1.25 points with the preview, 1 point without.
    uint32_t dpi = 0;
    // Where the progress lines and the stops' messages go; null for none.
    std::FILE* console = stdout;
};

// The most pixels to the inch a picture can be drawn at: TIFF's
// resolution fits it in a rational of whole numbers, and a 65535-pixel
// image stays over a point wide.
inline constexpr uint32_t EPS_DPI_MOST = 65535;

extern EpsOptions eps_options;

// Decoder handlers (register them with the gif_set_*_handler setters).
void eps_palette_handler(uint16_t count, const uint8_t (*palette)[3]);
void eps_line_handler();
void eps_start_handler();
void eps_end_handler();

// The composer's handlers, for a frame other than 0: each image is drawn
// on the screen through its own colour table and disposed of by its
// Graphic Control Extension, and at the end of image eps_options.frame the
// screen is written. The palette handler is eps_palette_handler's too.
void eps_compose_start_handler();
void eps_compose_line_handler();
void eps_compose_end_handler();

// The images the composer has drawn of the last file, and its screen
// freed; call it once the decode is over. Short of eps_options.frame,
// nothing was written. The caller calls it after every decode with these
// handlers, also after a stop; eps_reset does not reach the composer.
uint32_t eps_compose_finish();

// The writer's fatal stops (a file that cannot be created or written, a
// store that cannot be allocated) print their message and then call the
// stop handler with exit status 1. The default ends the process. A handler
// that returns (a test harness) leaves the writer idle until the next image.
using EpsStopHandler = void (*)(int status);
void eps_set_stop_handler(EpsStopHandler handler);

// Why the writer stopped, for the stop handler: the reason in a few words
// (the system's, where a call failed, else one of eps_reasons.h), and
// whether it concerns the GIF (a picture 0 pixels wide, or too large for
// memory) rather than the EPS file.
struct EpsFailure {
    std::string reason;
    bool about_input;
};

extern EpsFailure eps_failure;

// Sends the EPS built aside for standard output, if its image was
// finished, and drops it; call it once the decode that wrote it is over.
// If it cannot be written, it stops as a failed write does.
void eps_send_standard_output();

// Closes and frees whatever an unfinished image left open. A decode that
// stops inside an image (its on_error returned) leaves the file open; the
// process normally ends there, but a harness that goes on calls this.
void eps_abandon_image();

// The extension (without its full stop, in capitals) and the MIME type of
// the files written with these options.
const char* eps_file_extension(const EpsOptions& options);
const char* eps_mime_type(const EpsOptions& options);

// For a caller that shows the pictures the files hold (the page): begun is
// called at each image start, where the file's earlier picture is gone;
// written once the file holds the image's picture whole. Within written,
// eps_written_row gives the picture's rows. Either may be null.
struct EpsPictureWatch {
    void (*begun)();
    void (*written)(uint32_t width, uint32_t height);
};
void eps_watch_pictures(const EpsPictureWatch& watch);

// Row `row` of the picture being told of, as the file paints it: four bytes
// a pixel into rgba, red, green, blue and 255, or 0 0 0 0 where the file
// leaves the page unpainted. Only within the watch's written call.
void eps_written_row(uint32_t row, uint8_t* rgba);

// Puts the writer back as a process starts: no image open, no EPS built
// aside for standard output (it is dropped unsent), the encoders fresh, the
// grey map all 0, the options, names, failure, stop handler and picture
// watch at their defaults.
void eps_reset();
