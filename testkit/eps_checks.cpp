// SPDX-License-Identifier: MIT
// The shape checks of a finished or an unfinished EPS file and of the console lines.
#include "testkit/eps_checks.h"

#include <string_view>
#include <vector>

#include "testkit/eps_layout.h"

namespace testkit {

namespace {

using namespace testkit;

}  // namespace

std::string check_unfinished_file(const std::string& file, bool preview) {
    const size_t ps = preview ? BINARY_HEADER_SIZE : 0;
    if (file.size() < ps + PS_FIRST_LINE.size()) return "unfinished file too short";
    for (size_t i = 0; i < ps; ++i)
        if (file[i] != 0) return "unfinished file: binary header room not zero";
    if (!std::string_view(file).substr(ps).starts_with(PS_FIRST_LINE))
        return "unfinished file does not start with the PostScript header";
    if (!file.ends_with(PROLOG_LAST_LINE)) return "unfinished file holds more than the prolog";
    return {};
}

std::string check_finished_file(const std::string& file, bool preview, uint32_t width, uint32_t height) {
    if (preview) {
        if (file.size() < BINARY_HEADER_SIZE) return "file shorter than its binary header";
        if (!has_binary_header(file)) return "binary header signature";
    }
    const auto sections = split_sections(file, preview);
    if (!sections) return "binary header fields do not add up";
    if (preview && !sections->tiff.starts_with(TIFF_HEADER)) return "TIFF section does not start with its header";
    const std::string_view ps = sections->postscript;
    if (!ps.starts_with(PS_FIRST_LINE)) return "PostScript header missing";
    if (!ps.ends_with(PS_ENDING)) return "PostScript does not end with showpage";
    const auto parts = split_postscript(ps);
    const uint64_t row_size = 2ull * width + 2;
    if (!parts || parts->rows.size() != height * row_size) return "body is not height rows of width samples";
    for (size_t i = 0; i < parts->rows.size(); ++i) {
        const char ch = parts->rows[i];
        const size_t in_row = i % row_size;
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
            const bool with = line.rfind(writing + " preview - basic image size: ", 0) == 0;
            const bool without = line.rfind(writing + "out preview - basic image size: ", 0) == 0;
            known = with || without;
        }
        if (!known) return "undocumented console line: " + line;
    }
    return {};
}

}  // namespace testkit
