/*
 * Checks the bytes of an EPS file and the console text against a fixed form, and returns the first
 * mismatch as a message, or an empty string when everything fits. A file is judged either as one
 * that stops after its prolog or as a complete one; the caller picks the check. Both file checks
 * share the constants and helpers below, and with a preview both expect a binary header ahead of
 * the PostScript. No state is kept between calls.
 */
#include "eps_checks.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace robust {

namespace {

// Where the PostScript's fixed parts meet the variable ones.
constexpr std::string_view ps_first_line = "%!PS-Adobe-2.0 EPSF-1.2\r\n";
constexpr std::string_view prolog_last_line = "dopic\r\n";
constexpr std::string_view ps_ending = "\r\n%%Trailer\r\n\r\nshowpage\r\n";
constexpr size_t binary_header_size = 30;
constexpr unsigned char tiff_start_bytes[10] = {0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00, 0x07, 0x00};

// The caller must make sure four bytes exist at this offset. The highest byte is taken first, so
// 1E 00 00 00 gives 30; the cast stops bytes above 0x7F from being sign-extended.
uint32_t le32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
    return v;
}

// The size test comes first, or the subtraction would wrap for a string shorter than its ending.
bool ends_with(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

}  // namespace

std::string check_unfinished_file(const std::string& file, bool preview) {
    const size_t ps = preview ? binary_header_size : 0;
    // This length test keeps the header loop and the substr position below inside the file.
    if (file.size() < ps + ps_first_line.size()) return "unfinished file too short";
    for (size_t i = 0; i < ps; ++i)
        if (file[i] != 0) return "unfinished file: binary header room not zero";
    if (std::string_view(file).substr(ps, ps_first_line.size()) != ps_first_line)
        return "unfinished file does not start with the PostScript header";
    if (!ends_with(file, prolog_last_line)) return "unfinished file holds more than the prolog";
    return {};
}

std::string check_finished_file(const std::string& file, bool preview, uint32_t width, uint32_t height) {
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
        // The sections must touch, with no gap and nothing after the TIFF: a PostScript length of
        // 1000 needs the TIFF at 1030. The sums are 64-bit, so large fields cannot wrap, and the
        // last test leaves enough bytes for the memcmp.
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
    // Each row is two hex digits per sample plus CR and LF: 3 by 2 pixels make 2 * (6 + 2) = 16
    // bytes.
    const uint64_t body = static_cast<uint64_t>(height) * (2ull * width + 2);
    if (ps.size() < body + ps_ending.size() + prolog_last_line.size()) return "PostScript shorter than its body";
    const std::string_view before_ending = ps.substr(0, ps.size() - ps_ending.size());
    // The body is cut off by its computed size, not searched for, so a missing or extra row leaves
    // a remainder that does not end with the prolog's last line.
    const std::string_view before_body = before_ending.substr(0, before_ending.size() - static_cast<size_t>(body));
    if (!ends_with(before_body, prolog_last_line)) return "body is not height rows of width samples";
    const std::string_view rows = before_ending.substr(before_body.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const char ch = rows[i];
        // For width 3, positions 0 to 5 must be digits, 6 the CR and 7 the LF.
        const size_t in_row = i % (2ull * width + 2);
        const bool ok = in_row < 2ull * width ? ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F'))
                                              : ch == (in_row == 2ull * width ? '\r' : '\n');
        if (!ok) return "body holds a byte that is not an upper-case hex digit or a row end";
    }
    return {};
}

std::string check_messages(const std::string& text, const std::string& name) {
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
            // Only the start of the line is compared, as the size after it varies. The shared
            // "with" is completed by " preview" or by "out preview".
            const bool with = line.rfind(writing + " preview - basic image size: ", 0) == 0;
            const bool without = line.rfind(writing + "out preview - basic image size: ", 0) == 0;
            known = with || without;
        }
        if (!known) return "undocumented console line: " + line;
    }
    return {};
}

}  // namespace robust
