// SPDX-License-Identifier: MIT
// Reading the EPS layout back: binary header, sections, prolog end, TIFF directory.
#include "testkit/eps_layout.h"

namespace eps_layout {

uint16_t le16(std::string_view bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

uint32_t le32(std::string_view bytes, size_t at) { return le16(bytes, at) | uint32_t{le16(bytes, at + 2)} << 16; }

std::optional<BinaryHeader> read_binary_header(std::string_view file) {
    if (file.size() < binary_header_size) return std::nullopt;
    BinaryHeader h;
    h.signature = file.substr(0, 4);
    h.ps_start = le32(file, 4);
    h.ps_length = le32(file, 8);
    h.metafile_start = le32(file, 12);
    h.metafile_length = le32(file, 16);
    h.tiff_start = le32(file, 20);
    h.tiff_length = le32(file, 24);
    h.header_checksum = le16(file, 28);
    return h;
}

bool has_binary_header(std::string_view file) { return file.substr(0, eps_signature.size()) == eps_signature; }

std::string binary_header_problem(std::string_view file) {
    const auto h = read_binary_header(file);
    if (!h) return "file of " + std::to_string(file.size()) + " bytes has no binary header";
    std::string problems;
    const auto off = [&problems](const char* field, uint64_t value, uint64_t expected) {
        if (value != expected)
            problems += std::string(problems.empty() ? "" : "; ") + field + " " + std::to_string(value) + ", not " +
                        std::to_string(expected);
    };
    if (h->signature != eps_signature) problems = "signature";
    off("ps_start", h->ps_start, binary_header_size);
    off("metafile_start", h->metafile_start, 0);
    off("metafile_length", h->metafile_length, 0);
    off("tiff_start", h->tiff_start, uint64_t{h->ps_start} + h->ps_length);
    off("end of the TIFF section", uint64_t{h->tiff_start} + h->tiff_length, file.size());
    off("header_checksum", h->header_checksum, 0xFFFF);
    return problems;
}

std::optional<Sections> split_sections(std::string_view file, bool preview) {
    if (!preview) return Sections{file, {}};
    const auto h = read_binary_header(file);
    if (!h || h->ps_start != binary_header_size || uint64_t{h->ps_start} + h->ps_length != h->tiff_start ||
        uint64_t{h->tiff_start} + h->tiff_length != file.size())
        return std::nullopt;
    return Sections{file.substr(h->ps_start, h->ps_length), file.substr(h->tiff_start)};
}

std::optional<PostScriptParts> split_postscript(std::string_view ps) {
    size_t at = ps.find(prolog_last_line);
    while (at != std::string_view::npos && at != 0 && ps[at - 1] != '\n') at = ps.find(prolog_last_line, at + 1);
    if (at == std::string_view::npos) return std::nullopt;
    const size_t rows_start = at + prolog_last_line.size();
    if (ps.size() < rows_start + ps_ending.size() || ps.substr(ps.size() - ps_ending.size()) != ps_ending)
        return std::nullopt;
    const size_t rows_end = ps.size() - ps_ending.size();
    return PostScriptParts{ps.substr(0, rows_start), ps.substr(rows_start, rows_end - rows_start), ps.substr(rows_end)};
}

std::optional<TiffDirectory> read_tiff_directory(std::string_view tiff) {
    constexpr size_t entry_size = 12;
    if (tiff.size() < 8 || tiff.substr(0, 4) != tiff_header.substr(0, 4)) return std::nullopt;
    const size_t at = le32(tiff, 4);
    if (at > tiff.size() || tiff.size() - at < 2) return std::nullopt;
    const size_t count = le16(tiff, at);
    if (tiff.size() - at - 2 < count * entry_size + 4) return std::nullopt;
    TiffDirectory directory;
    for (size_t i = 0; i < count; ++i) {
        const size_t e = at + 2 + i * entry_size;
        directory.entries.push_back({le16(tiff, e), le16(tiff, e + 2), le32(tiff, e + 4), le32(tiff, e + 8)});
    }
    directory.next_directory = le32(tiff, at + 2 + count * entry_size);
    return directory;
}

}  // namespace eps_layout
