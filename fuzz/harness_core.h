// In-process runs of the decoder and of the whole conversion, with every
// outcome checked against what the program documents. Shared by the
// libFuzzer harnesses, their replay tools and the robustness tests, so all
// of them judge a run the same way.
//
// Each check returns an empty string when the run ended in a documented
// outcome, or a description of what went wrong.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "eps/eps.h"
#include "eps/packbits.h"
#include "gif/gif.h"

namespace robust {

// The only text on_error may pass.
inline constexpr std::string_view data_error_message = "Error reading data";

// ---------------------------------------------------------------- files

inline bool write_bytes(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

inline std::string read_bytes(const std::string& path) {
    std::string text;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return text;
    char chunk[1 << 16];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, got);
    std::fclose(f);
    return text;
}

// A private directory for one process: under TMPDIR, else /dev/shm (no disk
// traffic while fuzzing), else /tmp. Removed by remove_work_dir().
inline std::string make_work_dir() {
    const char* base = std::getenv("TMPDIR");
    std::string root = base != nullptr && *base != '\0' ? base
                       : access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                                       : "/tmp";
    std::string pattern = root + "/tamsel-robust-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    return pattern;
}

inline void remove_work_dir(const std::string& dir, const std::vector<std::string>& files) {
    for (const auto& f : files) ::unlink((dir + "/" + f).c_str());
    ::rmdir(dir.c_str());
}

// A file for captured console text, in a private directory that goes away
// when the process ends.
inline const std::string& console_capture_path() {
    static const std::string dir = make_work_dir();
    static const std::string path = dir + "/console.txt";
    static const bool cleanup_registered = std::atexit([] {
        ::unlink(path.c_str());
        ::rmdir(dir.c_str());
    }) == 0;
    (void)cleanup_registered;
    return path;
}

// Sends standard output to a file while it lives, so the writer's messages
// can be checked and do not flood a fuzzing log.
class StdoutCapture {
public:
    explicit StdoutCapture(std::string path) : path_(std::move(path)) {
        std::fflush(stdout);
        saved_ = ::dup(1);
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (saved_ < 0 || fd < 0) std::abort();
        ::dup2(fd, 1);
        ::close(fd);
    }
    ~StdoutCapture() { restore(); }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Stops capturing and returns what was written.
    std::string finish() {
        restore();
        return read_bytes(path_);
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
        saved_ = -1;
    }
    std::string path_;
    int saved_ = -1;
};

// ---------------------------------------------------------------- decoder

struct DecodeOutcome {
    GifResult result = GIF_OK;
    uint32_t palettes = 0, starts = 0, lines = 0, ends = 0, errors = 0;
    // FNV-1a over every call and what it saw (tables, descriptors, rows,
    // pixels): the same file must always give the same calls.
    uint64_t digest = 0xcbf29ce484222325ull;
    std::string problem;  // empty: a documented outcome
};

namespace detail {

inline DecodeOutcome& decode_state() {
    static DecodeOutcome state;
    return state;
}
inline bool& in_image() {
    static bool inside = false;
    return inside;
}

inline void note(const std::string& what) {
    auto& s = decode_state();
    if (s.problem.empty()) s.problem = what;
}

inline void mix(const void* data, size_t size) {
    auto& digest = decode_state().digest;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) digest = (digest ^ bytes[i]) * 0x100000001b3ull;
}

inline void mix_call(char call) { mix(&call, 1); }

inline void check_not_after_error(const char* call) {
    if (decode_state().errors != 0) note(std::string(call) + " after on_error returned");
}

inline void record_palette(uint16_t count, const uint8_t (*palette)[3]) {
    check_not_after_error("on_palette");
    ++decode_state().palettes;
    mix_call('P');
    mix(&count, sizeof count);
    if (count <= 256) mix(palette, 3u * count);
    if (count < 2 || count > 256 || (count & (count - 1)) != 0) note("palette count " + std::to_string(count));
    if (palette != gif_image.palette) note("palette not handed over in gif_image.palette");
}

inline void record_start(uint16_t background) {
    check_not_after_error("on_image_start");
    if (in_image()) note("on_image_start inside an image");
    in_image() = true;
    ++decode_state().starts;
    mix_call('S');
    const uint16_t fields[] = {background, gif_image.width, gif_image.height, gif_image.left, gif_image.top,
                               gif_image.interlaced};
    mix(fields, sizeof fields);
    if (background != gif_image.background) note("background argument differs from gif_image");
}

inline void record_line() {
    check_not_after_error("on_line");
    auto& s = decode_state();
    ++s.lines;
    mix_call('L');
    mix(&gif_image.row, sizeof gif_image.row);
    mix(gif_image.line, gif_image.width);
    if (!in_image()) note("on_line outside an image");
    if (gif_image.width == 0 || gif_image.height == 0) note("on_line for an empty image");
    if (gif_image.row >= gif_image.height) note("on_line row " + std::to_string(gif_image.row) + " of " +
                                                std::to_string(gif_image.height));
    if (gif_image.column != gif_image.width) note("on_line with a partial line");
}

inline void record_end() {
    check_not_after_error("on_image_end");
    if (!in_image()) note("on_image_end without on_image_start");
    in_image() = false;
    ++decode_state().ends;
    mix_call('E');
}

inline void record_error(const char* message) {
    auto& s = decode_state();
    if (s.errors != 0) note("on_error called twice");
    ++s.errors;
    mix_call('X');
    if (message == nullptr || data_error_message != message) note("unexpected on_error text");
}

}  // namespace detail

// Decodes the file with recording handlers and an on_error that returns.
inline DecodeOutcome check_decode(const std::string& path) {
    auto& s = detail::decode_state();
    s = DecodeOutcome{};
    detail::in_image() = false;
    gif_set_line_handler(detail::record_line);
    gif_set_palette_handler(detail::record_palette);
    gif_set_error_handler(detail::record_error);
    gif_set_end_handler(detail::record_end);
    gif_set_start_handler(detail::record_start);

    s.result = gif_decode(path.c_str());
    detail::mix(&s.result, sizeof s.result);

    switch (s.result) {
        case GIF_OK:
            if (s.errors != 0) detail::note("GIF_OK after on_error");
            if (s.starts != s.ends) detail::note("GIF_OK with an image that did not end");
            break;
        case GIF_NOT_GIF:
            if (s.palettes + s.starts + s.lines + s.ends + s.errors != 0) detail::note("handlers called for a non-GIF");
            break;
        case GIF_BAD_FORMAT:
            // Either a stray block byte after whole images, or the data of
            // the last image could not be read.
            if (s.errors == 0 && s.starts != s.ends) detail::note("GIF_BAD_FORMAT inside an image without on_error");
            if (s.errors != 0 && s.starts != s.ends + 1) detail::note("on_error outside an image");
            break;
        default:
            detail::note("unexpected result " + std::to_string(static_cast<int>(s.result)));
    }
    return s;
}

// ---------------------------------------------------------------- conversion

// Where the PostScript's fixed parts meet the variable ones.
inline constexpr std::string_view ps_first_line = "%!PS-Adobe-2.0 EPSF-1.2\r\n";
inline constexpr std::string_view prolog_last_line = "dopic\r\n";
inline constexpr std::string_view ps_ending = "\r\n%%Trailer\r\n\r\nshowpage\r\n";
inline constexpr size_t binary_header_size = 30;
inline constexpr unsigned char tiff_start_bytes[10] = {0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00, 0x07, 0x00};

struct ConversionOutcome {
    GifResult result = GIF_OK;
    uint32_t images = 0;      // images handed to the writer
    uint32_t stops = 0;       // writer stops (their handler returned)
    std::string messages;     // everything the writer printed
    std::string problem;      // empty: a documented outcome
};

namespace detail {

enum class Phase { idle, start, lines, end };

// More than any prolog: a body within this of 4 GiB counts as too large.
inline constexpr uint64_t huge_body_margin = 4096;

struct ConversionState {
    ConversionOutcome outcome;
    Phase phase = Phase::idle;
    uint64_t max_area = 0;
    bool skipping = false;          // the current image is too large to write here
    bool last_started = false;      // the last image reached the writer
    bool last_stopped_at_start = false;
    bool last_ended = false;        // its end handler ran and did not stop
    uint32_t last_width = 0, last_height = 0;
    bool data_failed = false;
};

inline ConversionState& conversion_state() {
    static ConversionState state;
    return state;
}

inline void conversion_note(const std::string& what) {
    auto& o = conversion_state().outcome;
    if (o.problem.empty()) o.problem = what;
}

inline void conversion_stop(int status) {
    auto& c = conversion_state();
    ++c.outcome.stops;
    if (status != 1) conversion_note("stop status " + std::to_string(status));
    const uint64_t area = static_cast<uint64_t>(gif_image.width) * gif_image.height;
    // A file near 4 GiB may stop an image: at its start when the store
    // cannot be had, at its end, before the body, when the binary header
    // could not describe the PostScript and the preview behind it. Nothing
    // else may fail in a private temporary directory, apart from the empty
    // store of an image of width or height 0. The margin also covers the
    // preview's header and directory.
    const uint64_t body = gif_image.height * (2 * static_cast<uint64_t>(gif_image.width) + 2);
    const uint64_t preview_rows =
        with_preview ? gif_image.height * packbits_most_size((gif_image.width + 7u) / 8u) : 0;
    const bool huge = body + preview_rows + huge_body_margin > UINT32_MAX;
    const std::string size = std::to_string(gif_image.width) + "x" + std::to_string(gif_image.height);
    if (c.phase == Phase::start) {
        c.last_stopped_at_start = true;
        if (area != 0 && !huge) conversion_note("stop at image start for a " + size + " image");
    } else if (!(huge && with_preview)) {
        conversion_note("writer stopped while writing a " + size + " image");
    }
}

inline void conversion_start(uint16_t background) {
    auto& c = conversion_state();
    const uint64_t area = static_cast<uint64_t>(gif_image.width) * gif_image.height;
    c.skipping = c.max_area != 0 && area > c.max_area;
    if (c.skipping) {
        c.last_started = false;
        return;
    }
    ++c.outcome.images;
    c.last_started = true;
    c.last_stopped_at_start = false;
    c.last_ended = false;
    c.last_width = gif_image.width;
    c.last_height = gif_image.height;
    c.phase = Phase::start;
    eps_start_handler(background);
    c.phase = Phase::lines;
}

inline void conversion_line() {
    if (!conversion_state().skipping) eps_line_handler();
}

inline void conversion_end() {
    auto& c = conversion_state();
    if (c.skipping) return;
    c.phase = Phase::end;
    const uint32_t stops_before = c.outcome.stops;
    eps_end_handler();
    // A stop at the end comes before the body: the prolog is all there is.
    c.last_ended = !c.last_stopped_at_start && c.outcome.stops == stops_before;
    c.phase = Phase::idle;
}

inline void conversion_error(const char* message) {
    conversion_state().data_failed = true;
    if (message == nullptr || data_error_message != message) conversion_note("unexpected on_error text");
}

inline uint32_t le32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
    return v;
}

inline bool ends_with(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// A file whose image stopped before its body: only what the writer put
// there, the room for the binary header (all zero) and the prolog.
inline std::string check_unfinished_file(const std::string& file, bool preview) {
    const size_t ps = preview ? binary_header_size : 0;
    if (file.size() < ps + ps_first_line.size()) return "unfinished file too short";
    for (size_t i = 0; i < ps; ++i)
        if (file[i] != 0) return "unfinished file: binary header room not zero";
    if (std::string_view(file).substr(ps, ps_first_line.size()) != ps_first_line)
        return "unfinished file does not start with the PostScript header";
    if (!ends_with(file, prolog_last_line)) return "unfinished file holds more than the prolog";
    return {};
}

// A finished file: header, prolog, height rows of 2 * width hex digits and
// CR LF, trailer, then with a preview the TIFF that the header points at.
inline std::string check_finished_file(const std::string& file, bool preview, uint32_t width, uint32_t height) {
    size_t ps_start = 0, ps_end = file.size();
    if (preview) {
        if (file.size() < binary_header_size) return "file shorter than its binary header";
        if (static_cast<unsigned char>(file[0]) != 0xC5 || static_cast<unsigned char>(file[1]) != 0xD0 ||
            static_cast<unsigned char>(file[2]) != 0xD3 || static_cast<unsigned char>(file[3]) != 0xC6)
            return "binary header signature";
        ps_start = le32(file, 4);
        const uint64_t ps_length = le32(file, 8);
        const uint64_t tiff_start = le32(file, 20);
        const uint64_t tiff_length = le32(file, 24);
        if (ps_start != binary_header_size || ps_start + ps_length != tiff_start ||
            tiff_start + tiff_length != file.size() || tiff_length < sizeof tiff_start_bytes)
            return "binary header fields do not add up";
        if (std::memcmp(file.data() + tiff_start, tiff_start_bytes, sizeof tiff_start_bytes) != 0)
            return "TIFF section does not start with its header";
        ps_end = static_cast<size_t>(tiff_start);
    }
    const std::string_view ps = std::string_view(file).substr(ps_start, ps_end - ps_start);
    if (ps.substr(0, ps_first_line.size()) != ps_first_line) return "PostScript header missing";
    if (!ends_with(ps, ps_ending)) return "PostScript does not end with showpage";
    const uint64_t body = static_cast<uint64_t>(height) * (2ull * width + 2);
    if (ps.size() < body + ps_ending.size() + prolog_last_line.size()) return "PostScript shorter than its body";
    const std::string_view before_ending = ps.substr(0, ps.size() - ps_ending.size());
    const std::string_view before_body = before_ending.substr(0, before_ending.size() - static_cast<size_t>(body));
    if (!ends_with(before_body, prolog_last_line)) return "body is not height rows of width samples";
    const std::string_view rows = before_ending.substr(before_body.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const char ch = rows[i];
        const size_t in_row = i % (2ull * width + 2);
        const bool ok = in_row < 2ull * width ? ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F'))
                                              : ch == (in_row == 2ull * width ? '\r' : '\n');
        if (!ok) return "body holds a byte that is not an upper-case hex digit or a row end";
    }
    return {};
}

// Every console line is one the writer documents.
inline std::string check_messages(const std::string& text, const std::string& name) {
    const std::string writing = "Writing " + name + " with";
    const std::vector<std::string> fixed = {"Error creating " + name, "Error allocating memory",
                                            "Error writing " + name};
    size_t at = 0;
    while (at < text.size()) {
        const size_t nl = text.find('\n', at);
        if (nl == std::string::npos) return "console text not ending in a line feed";
        const std::string line = text.substr(at, nl - at);
        at = nl + 1;
        bool known = false;
        for (const auto& f : fixed) known = known || line == f;
        if (!known) {
            const bool with = line.rfind(writing + " preview - basic image size: ", 0) == 0;
            const bool without = line.rfind(writing + "out preview - basic image size: ", 0) == 0;
            known = with || without;
        }
        if (!known) return "undocumented console line: " + line;
    }
    return {};
}

}  // namespace detail

// Converts the GIF at input into the EPS file output, as the program does,
// except that the writer's fatal stops and on_error return. Images larger
// than max_area pixels (0: no limit) are decoded but not written, to keep
// fuzzing fast. Checks the console text and the file left behind.
inline ConversionOutcome check_conversion(const std::string& input, const std::string& output, bool preview,
                                          uint64_t max_area = 0) {
    auto& c = detail::conversion_state();
    c = detail::ConversionState{};
    c.max_area = max_area;
    // Levels carry over between files; start each run from the program's
    // initial map so that runs repeat exactly.
    std::memset(grey_map, 0, sizeof grey_map);
    with_preview = preview;
    output_name = output;
    ::unlink(output.c_str());
    eps_set_stop_handler(detail::conversion_stop);
    gif_set_line_handler(detail::conversion_line);
    gif_set_palette_handler(eps_palette_handler);
    gif_set_error_handler(detail::conversion_error);
    gif_set_end_handler(detail::conversion_end);
    gif_set_start_handler(detail::conversion_start);

    {
        StdoutCapture capture(console_capture_path());
        c.outcome.result = gif_decode(input.c_str());
        eps_abandon_image();
        c.outcome.messages = capture.finish();
    }
    eps_set_stop_handler(nullptr);

    if (c.data_failed && c.outcome.result != GIF_BAD_FORMAT) detail::conversion_note("on_error without GIF_BAD_FORMAT");
    if (const auto m = detail::check_messages(c.outcome.messages, output); !m.empty()) detail::conversion_note(m);

    if (c.last_started) {
        const std::string file = read_bytes(output);
        std::string verdict;
        if (c.last_ended)
            verdict = detail::check_finished_file(file, preview, c.last_width, c.last_height);
        else
            verdict = detail::check_unfinished_file(file, preview);
        if (!verdict.empty()) detail::conversion_note(verdict);
    }
    return c.outcome;
}

}  // namespace robust
