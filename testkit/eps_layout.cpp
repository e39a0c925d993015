// SPDX-License-Identifier: MIT
// Reading the EPS layout back: binary header, sections, prolog end, TIFF directory.
#include "testkit/eps_layout.h"

namespace testkit {

// Reads fields at fixed places in a file's bytes and returns views into those same bytes, so the
// file must outlive the results. The readers test sizes before they call le16 and le32, which do
// no testing of their own. read_binary_header serves both split_sections, which refuses sections
// that do not add up, and binary_header_problem, which names the fields that are off.
// split_postscript and read_tiff_directory then take one section each.
uint16_t le16(std::string_view bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// The low half comes first: bytes 1E 00 01 00 give 0x0001001E. Widening before the shift keeps the
// high half unsigned.
uint32_t le32(std::string_view bytes, size_t at) { return le16(bytes, at) | uint32_t{le16(bytes, at + 2)} << 16; }

std::optional<BinaryHeader> read_binary_header(std::string_view file) {
    if (file.size() < BINARY_HEADER_SIZE) return std::nullopt;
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

// substr shortens itself to what is there, so a file of under 4 bytes compares unequal.
bool has_binary_header(std::string_view file) { return file.substr(0, EPS_SIGNATURE.size()) == EPS_SIGNATURE; }

std::string binary_header_problem(std::string_view file) {
    const auto h = read_binary_header(file);
    if (!h) return "file of " + std::to_string(file.size()) + " bytes has no binary header";
    std::string problems;
    // Takes 64-bit values, so that the sum of two 32-bit fields is compared without wrapping.
    const auto off = [&problems](const char* field, uint64_t value, uint64_t expected) {
        if (value != expected)
            problems += std::string(problems.empty() ? "" : "; ") + field + " " + std::to_string(value) + ", not " +
                        std::to_string(expected);
    };
    if (h->signature != EPS_SIGNATURE) problems = "signature";
    off("ps_start", h->ps_start, BINARY_HEADER_SIZE);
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
    // The sections must join with no gap: a ps_length of 1000 needs tiff_start 1030, and a
    // tiff_length of 200 then needs a file of 1230 bytes. This also keeps the cuts below inside
    // the file.
    if (!h || h->ps_start != BINARY_HEADER_SIZE || uint64_t{h->ps_start} + h->ps_length != h->tiff_start ||
        uint64_t{h->tiff_start} + h->tiff_length != file.size())
        return std::nullopt;
    return Sections{file.substr(h->ps_start, h->ps_length), file.substr(h->tiff_start)};
}

std::optional<PostScriptParts> split_postscript(std::string_view ps) {
    // A hit counts at the start of a line; the same letters at the end of a longer line are passed
    // over.
    size_t at = ps.find(PROLOG_LAST_LINE);
    while (at != std::string_view::npos && at != 0 && ps[at - 1] != '\n') at = ps.find(PROLOG_LAST_LINE, at + 1);
    if (at == std::string_view::npos) return std::nullopt;
    const size_t rows_start = at + PROLOG_LAST_LINE.size();
    // The size test keeps the ending from overlapping the prolog and the subtraction from going
    // below zero.
    if (ps.size() < rows_start + PS_ENDING.size() || ps.substr(ps.size() - PS_ENDING.size()) != PS_ENDING)
        return std::nullopt;
    const size_t rows_end = ps.size() - PS_ENDING.size();
    return PostScriptParts{ps.substr(0, rows_start), ps.substr(rows_start, rows_end - rows_start), ps.substr(rows_end)};
}

std::optional<TiffDirectory> read_tiff_directory(std::string_view tiff) {
    constexpr size_t ENTRY_SIZE = 12;
    if (tiff.size() < 8 || tiff.substr(0, 4) != TIFF_HEADER.substr(0, 4)) return std::nullopt;
    const size_t at = le32(tiff, 4);
    // The offset is tested before it is subtracted, so the difference cannot wrap.
    if (at > tiff.size() || tiff.size() - at < 2) return std::nullopt;
    const size_t count = le16(tiff, at);
    // The 4 is the next directory's offset after the entries: 7 entries need 88 bytes behind the
    // count.
    if (tiff.size() - at - 2 < count * ENTRY_SIZE + 4) return std::nullopt;
    TiffDirectory directory;
    for (size_t i = 0; i < count; ++i) {
        const size_t e = at + 2 + i * ENTRY_SIZE;
        directory.entries.push_back({le16(tiff, e), le16(tiff, e + 2), le32(tiff, e + 4), le32(tiff, e + 8)});
    }
    directory.next_directory = le32(tiff, at + 2 + count * ENTRY_SIZE);
    return directory;
}

}  // namespace testkit
