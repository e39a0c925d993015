// SPDX-License-Identifier: MIT
// The shape checks of a finished or an unfinished EPS or PDF file, its samples, and the console lines.
#include "testkit/eps_checks.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "eps/eps_reasons.h"
#include "testkit/eps_layout.h"
#include "testkit/hex.h"
#include "testkit/pdf_layout.h"
#include "testkit/ps_filters.h"

namespace testkit {

namespace {

// The samples of a body, or what is wrong with its form.
struct BodyReading {
    // May be filled even when problem is set, so callers test problem first.
    std::vector<uint8_t> samples;
    std::string problem;
};

// The last parameter goes unused: hex rows have no ASCII85 line length, but the signature must fit
// BodyReader's read pointer.
BodyReading read_hex_body(std::string_view rows, uint32_t width, uint32_t height, size_t) {
    BodyReading reading;
    // The 2ull makes this 64-bit arithmetic, so doubling a large width does not wrap. A width of 3
    // gives rows of 8 bytes: six digits, CR and LF.
    const uint64_t row_size = 2ull * width + 2;
    if (rows.size() != height * row_size) {
        reading.problem = "body is not height rows of width samples";
        return reading;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const char ch = rows[i];
        // The place within the row decides what is allowed. With a width of 3, places 0 to 5 take
        // digits, 6 takes CR and 7 takes LF. row_size is at least 2, so the remainder is defined
        // even for a zero width.
        const size_t in_row = i % row_size;
        const bool ok = in_row < 2ull * width ? ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F'))
                                              : ch == (in_row == 2ull * width ? '\r' : '\n');
        if (!ok) {
            reading.problem = "body holds a byte that is not an upper-case hex digit or a row end";
            return reading;
        }
    }
    reading.samples = hex_samples(rows);
    return reading;
}

// DSC: lines of at most 255 bytes, none of the body's opening with '%'.
std::string dsc_line_problem(std::string_view text) {
    // Start of the line being looked at; after the loop, the first byte that no CR LF has closed.
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string_view::npos; start = end + 2) {
        const std::string_view line = text.substr(start, end - start);
        // The length leaves out the CR LF.
        if (line.size() > 255) return "a body line of " + std::to_string(line.size()) + " bytes";
        if (line.starts_with("%")) return "a body line opening with %";
        // The search above stops only at the pair, so a CR or LF on its own stays inside the line
        // and is found here.
        if (line.find_first_of("\r\n") != std::string_view::npos) return "a lone CR or LF in the body";
    }
    // Text after the last CR LF leaves start short of the end. An empty text passes.
    if (start != text.size()) return "the body does not end with CR LF";
    return {};
}

// The ASCII85 text of a compact body, in lines that DSC allows.
Decoded read_ascii85_text(std::string_view text, size_t line_digits, std::string& problem) {
    // problem is overwritten on each call and is the one place to look for failure: it also takes
    // over the decoder's own error, and a bad line returns an empty result.
    problem = dsc_line_problem(text);
    if (!problem.empty()) return {};
    Decoded codes = ascii85_decode(text, line_digits);
    if (!codes.error.empty()) problem = "ASCII85: " + codes.error;
    return codes;
}

// Undoes the two codings in turn, ASCII85 to LZW codes and those to samples, and reports the first
// thing found wrong.
BodyReading read_compact_body(std::string_view text, uint32_t width, uint32_t height, size_t line_digits) {
    BodyReading reading;
    const Decoded codes = read_ascii85_text(text, line_digits, reading.problem);
    if (!reading.problem.empty()) return reading;
    LzwStats stats;
    Decoded samples = lzw_decode(codes.bytes, stats);
    // A decoding error is reported ahead of the rest, since the byte counts and stats describe a
    // sound stream only once decoding has reached its end.
    if (!samples.error.empty()) {
        reading.problem = "LZW: " + samples.error;
    } else if (samples.used != codes.bytes.size()) {
        reading.problem = "bytes after the LZW EOD code";
    } else if (!stats.starts_with_clear) {
        reading.problem = "the LZW codes do not start with Clear";
    } else if (!stats.padding_zero) {
        reading.problem = "the bits after the LZW EOD code are not zero";
    } else if (samples.bytes.size() != uint64_t{width} * height) {
        reading.problem = "the LZW codes hold " + std::to_string(samples.bytes.size()) + " samples, not width * height";
    }
    // The samples move out whatever the chain above found; a set problem marks them as not to be
    // used.
    reading.samples = std::move(samples.bytes);
    return reading;
}

// The same path as read_compact_body with flate_decode as the second step, and no checks of a
// Clear code or padding bits.
BodyReading read_flate_body(std::string_view text, uint32_t width, uint32_t height, size_t line_digits) {
    BodyReading reading;
    const Decoded stream = read_ascii85_text(text, line_digits, reading.problem);
    if (!reading.problem.empty()) return reading;
    Decoded samples = flate_decode(stream.bytes);
    if (!samples.error.empty()) {
        reading.problem = "Flate: " + samples.error;
    } else if (samples.used != stream.bytes.size()) {
        reading.problem = "bytes after the zlib stream's Adler-32";
    } else if (samples.bytes.size() != uint64_t{width} * height) {
        reading.problem = "the zlib stream holds " + std::to_string(samples.bytes.size()) + " samples, not width * height";
    }
    reading.samples = std::move(samples.bytes);
    return reading;
}

// How each body is read back: one row per body.
struct BodyReader {
    // The key that check_finished_file looks up. A compressor without a row here is reported as
    // having no reader.
    EpsCompressor compressor;
    // line_digits: the characters of a line of text, for a body in ASCII85.
    BodyReading (*read)(std::string_view body_text, uint32_t width, uint32_t height, size_t line_digits);
};

constexpr BodyReader body_readers[] = {
    {EPS_COMPRESSOR_NONE, read_hex_body},
    {EPS_COMPRESSOR_LZW, read_compact_body},
    {EPS_COMPRESSOR_FLATE, read_flate_body},
};

// The colour space and mask an indexed or grey PDF image should have.
std::string pdf_colour_problem(const PdfLayout& layout, const EpsOptions& options, const std::vector<uint8_t>& samples,
                               const PictureColours* colours) {
    // Stays 0 for an image without samples. It bounds the indexed table's size in both halves of
    // the function.
    uint32_t highest_sample = 0;
    for (const uint8_t s : samples) highest_sample = s > highest_sample ? s : highest_sample;
    // With the picture's colours the space, mask and table must match exactly; this branch returns
    // on every path, so the looser rules below apply only without them.
    if (colours != nullptr) {
        if (colours->indexed != layout.indexed) return "the image is not indexed as the picture is";
        const char* device = colours->bytes_per_entry == 3 ? "/DeviceRGB" : "/DeviceGray";
        if (layout.device != device) return "the image's colour space is " + layout.colour_space + ", not of " + device;
        // Built by appends, which GCC 12's -Wrestrict does not misread in Release.
        std::string mask;
        // A masked index of 5 must appear as "[5 5]". With -1 the expected text stays empty, so a
        // file that has a mask then fails.
        if (colours->masked >= 0) {
            const std::string index = std::to_string(colours->masked);
            mask.append("[").append(index).append(" ").append(index).append("]");
        }
        if (layout.mask != mask) return "the image's mask is \"" + layout.mask + "\", not \"" + mask + "\"";
        // A grey picture has no table, so its device and mask were all there was to compare.
        if (!colours->indexed) return {};
        // The table runs to the last entry that is not black, or to the
        // highest index, whichever is further.
        uint32_t given = 1;
        // Each nonzero byte moves given on to its entry's number, counted from 1: byte 10 of an
        // RGB table is in entry 10 / 3 + 1 = 4. Starting given at 1 keeps given - 1 from wrapping
        // when the whole table is black.
        for (size_t i = 0; i < colours->lookup.size(); ++i)
            if (colours->lookup[i] != 0) given = static_cast<uint32_t>(i / colours->bytes_per_entry + 1);
        // With four entries given but a sample of 7, the highest index is 7 and the table has
        // eight entries, the last four black.
        const uint32_t highest = std::max(given - 1, highest_sample);
        if (layout.highest != highest)
            return "the indexed table's highest index is " + std::to_string(layout.highest) + ", not " + std::to_string(highest);
        // lookup must reach this far. Samples are bytes, so with the 256 entries that
        // PictureColours asks for, highest is at most 255 and the range stays inside.
        const std::vector<uint8_t> table(colours->lookup.begin(),
                                         colours->lookup.begin() + (highest + 1) * colours->bytes_per_entry);
        if (layout.lookup != table) return "the indexed table's entries are not the picture's colours";
        return {};
    }
    // Without the picture, what the options allow.
    if (!options.transparency && !layout.mask.empty()) return "a mask without transparency";
    if (!layout.mask.empty()) {
        // Takes the text between the bracket and the space and rebuilds the mask from it twice:
        // "[5 5]" gives 5 and matches, while "[5 6]" is rebuilt as "[5 5]" and fails.
        const size_t space = layout.mask.find(' ');
        std::string one_index;
        if (space != std::string::npos) {
            const std::string index = layout.mask.substr(1, space - 1);
            one_index.append("[").append(index).append(" ").append(index).append("]");
        }
        if (space == std::string::npos || layout.mask != one_index) return "a mask that is not one index: " + layout.mask;
    }
    // A space that is not indexed ends the check here, and only grey passes.
    if (!layout.indexed) return layout.device == "/DeviceGray" ? "" : "a colour space other than grey: " + layout.device;
    if (!options.colour && !options.transparency) return "an indexed space without colour or transparency";
    // Grey samples need no table of their own, so an indexed grey space is accepted only together
    // with a mask.
    if (layout.device == "/DeviceGray" && layout.mask.empty()) return "an indexed grey space without a mask";
    const uint32_t bytes_per_entry = layout.device == "/DeviceRGB" ? 3 : 1;
    // The table may run past the highest sample here, since without the picture its exact length
    // is not known.
    if (layout.highest < highest_sample) return "a sample beyond the indexed table";
    // A highest index of 7 needs 8 entries: 24 bytes for RGB, 8 for grey.
    if (layout.lookup.size() != (layout.highest + 1) * bytes_per_entry) return "the indexed table is not highest + 1 entries";
    return {};
}

// Goes from the outside in: layout, image dictionary, zlib stream, samples, colours, version. Each
// step relies on the ones before it, so only the first problem is told.
std::string check_finished_pdf(const std::string& file, const EpsOptions& options, uint32_t width, uint32_t height,
                               const std::vector<uint8_t>* levels, const PictureColours* colours) {
    const PdfLayout layout = read_pdf_layout(file);
    if (!layout.problem.empty()) return "PDF: " + layout.problem;
    if (layout.image.empty()) return "PDF: no image";
    if (layout.image_width != width || layout.image_height != height)
        return "PDF: the image is " + std::to_string(layout.image_width) + "x" + std::to_string(layout.image_height);
    if (layout.image.find("/BitsPerComponent 8") == std::string::npos ||
        layout.image.find("/Filter /FlateDecode ") == std::string::npos)
        return "PDF: the image is not 8-bit samples through FlateDecode";
    const Decoded samples = flate_decode(layout.image_stream);
    if (!samples.error.empty()) return "PDF: Flate: " + samples.error;
    if (samples.used != layout.image_stream.size()) return "PDF: bytes after the zlib stream's Adler-32";
    // The product is taken in 64 bits: 70000 by 70000 is 4900000000, which 32 bits cannot hold.
    if (samples.bytes.size() != uint64_t{width} * height)
        return "PDF: the zlib stream holds " + std::to_string(samples.bytes.size()) + " samples, not width * height";
    if (levels != nullptr && samples.bytes != *levels) return "PDF: the image's samples are not the picture's";
    // The decoded samples go along because the indexed table's length is judged by the highest of
    // them.
    if (const std::string problem = pdf_colour_problem(layout, options, samples.bytes, colours); !problem.empty())
        return "PDF: " + problem;
    // The lowest version that holds it: Flate 1.2, a mask 1.3, UserUnit 1.6.
    const char* version = layout.page.find("/UserUnit") != std::string::npos ? "1.6" : !layout.mask.empty() ? "1.3" : "1.2";
    // The match is exact, so a version higher than needed fails as well. UserUnit is asked for
    // before the mask, so a page with both must be 1.6.
    if (layout.version != version) return "PDF: version " + layout.version + ", not " + version;
    return {};
}

}  // namespace

std::string check_unfinished_file(const std::string& file, const EpsOptions& options) {
    if (options.container == EPS_CONTAINER_PDF) return unfinished_pdf_problem(file);
    // Where the PostScript starts: after the 30 bytes kept for the binary header with a preview,
    // else at 0.
    const size_t ps = options.preview ? BINARY_HEADER_SIZE : 0;
    // Must come before the loop and the substr below, which both count on at least ps bytes being
    // there.
    if (file.size() < ps + PS_FIRST_LINE.size()) return "unfinished file too short";
    for (size_t i = 0; i < ps; ++i)
        if (file[i] != 0) return "unfinished file: binary header room not zero";
    if (!std::string_view(file).substr(ps).starts_with(PS_FIRST_LINE))
        return "unfinished file does not start with the PostScript header";
    // The prolog's last line has to end the file, so even one byte of a body after it fails.
    if (!file.ends_with(PROLOG_LAST_LINE)) return "unfinished file holds more than the prolog";
    return {};
}

std::string check_finished_file(const std::string& file, const EpsOptions& options, uint32_t width,
                                uint32_t height, const std::vector<uint8_t>* levels, const PictureColours* colours) {
    if (options.container == EPS_CONTAINER_PDF) return check_finished_pdf(file, options, width, height, levels, colours);
    const bool preview = options.preview;
    if (preview) {
        if (file.size() < BINARY_HEADER_SIZE) return "file shorter than its binary header";
        if (!has_binary_header(file)) return "binary header signature";
    }
    // The sections, and the parts cut from them below, are views into file and hold no copy of it.
    const auto sections = split_sections(file, preview);
    if (!sections) return "binary header fields do not add up";
    if (preview && !sections->tiff.starts_with(TIFF_HEADER)) return "TIFF section does not start with its header";
    const std::string_view ps = sections->postscript;
    if (!ps.starts_with(PS_FIRST_LINE)) return "PostScript header missing";
    if (!ps.ends_with(PS_ENDING)) return "PostScript does not end with showpage";
    const auto parts = split_postscript(ps);
    if (!parts) return "no prolog or no ending";
    // The grey picture's ASCII85 lines are 75 characters; an indexed one
    // (an image dictionary) uses lines of 250, within DSC's 255.
    const size_t line_digits = parts->prolog.find("/ImageType") != std::string_view::npos ? 250 : 75;
    // Exactly one row is used: the one whose compressor matches returns from inside the loop, with
    // a problem or without.
    for (const BodyReader& reader : body_readers) {
        if (reader.compressor != options.compressor) continue;
        const BodyReading reading = reader.read(parts->rows, width, height, line_digits);
        if (!reading.problem.empty()) return reading.problem;
        // Compared only once the form has passed, so a body of the wrong size is reported as that
        // and not as wrong samples.
        if (levels != nullptr && reading.samples != *levels) return "the body's samples are not the picture's";
        return {};
    }
    return "no reader for compressor " + std::to_string(static_cast<int>(options.compressor));
}

namespace {

// One of the writer's messages with the output name, without its line feed.
std::string message_line(const char* format, const std::string& name) {
    std::string line(format);
    const size_t at = line.find("%s");
    // Only the first %s is replaced, and as plain text, so a percent sign in the file name has no
    // effect.
    if (at != std::string::npos) line.replace(at, 2, name);
    // check_messages cuts its lines before the line feed, so the message must lose its own to
    // compare equal.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

}  // namespace

std::string check_messages(const std::string& text, const std::string& name) {
    // Stops after "with" so that both endings can be joined to it below: " preview" and "out
    // preview".
    const std::string writing = "Writing " + name + " with";
    const std::vector<std::string> fixed = {message_line(EPS_MESSAGE_CREATING_FAILED, name),
                                            message_line(EPS_MESSAGE_NO_MEMORY, name),
                                            message_line(EPS_MESSAGE_WRITING_FAILED, name)};
    // Start of the next line to read. Empty console text never enters the loop and passes.
    size_t at = 0;
    while (at < text.size()) {
        const size_t nl = text.find('\n', at);
        if (nl == std::string::npos) return "console text not ending in a line feed";
        const std::string line = text.substr(at, nl - at);
        at = nl + 1;
        bool known = false;
        for (const auto& f : fixed) known = known || line == f;
        if (!known) {
            // rfind from position 0 that gives 0 means the line starts with this text. The sizes
            // that follow are not looked at here.
            const bool with = line.rfind(writing + " preview - basic image size: ", 0) == 0;
            const bool without = line.rfind(writing + "out preview - basic image size: ", 0) == 0;
            known = with || without;
        }
        if (!known) return "undocumented console line: " + line;
    }
    return {};
}

}  // namespace testkit
