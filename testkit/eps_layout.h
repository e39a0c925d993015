// SPDX-License-Identifier: MIT
// The EPS files the program writes, taken apart: the DOS EPS binary header,
// the PostScript and TIFF sections it places, the TIFF directory, and where
// the PostScript's fixed text meets the picture. The one reader of that
// layout for the tests and the fuzz checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testkit {

inline constexpr size_t BINARY_HEADER_SIZE = 30;
inline constexpr std::string_view EPS_SIGNATURE = "\xC5\xD0\xD3\xC6";
// The first line of the PostScript, the last line of its prolog (the rows
// of hex samples follow it) and what follows the rows.
inline constexpr std::string_view PS_FIRST_LINE = "%!PS-Adobe-2.0 EPSF-1.2\r\n";
inline constexpr std::string_view PROLOG_LAST_LINE = "dopic\r\n";
inline constexpr std::string_view PS_ENDING = "\r\n%%Trailer\r\n\r\nshowpage\r\n";
// The TIFF header (II, 42, first directory at 8) and that directory's
// entry count, 7.
inline constexpr std::string_view TIFF_HEADER{"II*\0\x08\0\0\0\x07\0", 10};

// Little-endian fields; the bytes must be there.
uint16_t le16(std::string_view bytes, size_t at);
uint32_t le32(std::string_view bytes, size_t at);

struct BinaryHeader {
    std::string_view signature;  // the first 4 bytes
    uint32_t ps_start = 0, ps_length = 0;
    uint32_t metafile_start = 0, metafile_length = 0;
    uint32_t tiff_start = 0, tiff_length = 0;
    uint16_t header_checksum = 0;
};

// The header's fields, or nothing for a file shorter than the header.
std::optional<BinaryHeader> read_binary_header(std::string_view file);
// The file starts with the binary header's signature.
bool has_binary_header(std::string_view file);
// "" when the file starts with the header the program writes: signature,
// PostScript at 30, no metafile, the TIFF section right after the
// PostScript and up to the end of the file, no checksum (0xFFFF). Else
// every field that is off.
std::string binary_header_problem(std::string_view file);

struct Sections {
    std::string_view postscript;
    std::string_view tiff;  // empty without a preview
};

// Without a preview the whole file is PostScript. With one, the sections
// where the header puts them: the PostScript at 30 and the TIFF right after
// it up to the end of the file; nothing when the header says otherwise.
std::optional<Sections> split_sections(std::string_view file, bool preview);

struct PostScriptParts {
    std::string_view prolog;  // the header comments and prolog, up to and with "dopic"
    std::string_view rows;    // the hex samples, CR LF after each row
    std::string_view ending;  // PS_ENDING
};

// The PostScript cut after its first "dopic" line and before PS_ENDING;
// nothing when either is missing.
std::optional<PostScriptParts> split_postscript(std::string_view ps);

struct TiffEntry {
    uint16_t tag = 0, type = 0;
    uint32_t count = 0;
    uint32_t value = 0;  // the whole 4-byte field: a SHORT fills its first two bytes
};

struct TiffDirectory {
    std::vector<TiffEntry> entries;
    uint32_t next_directory = 0;  // the offset after the last entry
};

// The first directory of a little-endian TIFF section, or nothing when the
// section is not one or the directory runs past its end.
std::optional<TiffDirectory> read_tiff_directory(std::string_view tiff);

}  // namespace testkit
