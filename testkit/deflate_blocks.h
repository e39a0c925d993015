// SPDX-License-Identifier: MIT
// A zlib stream (RFC 1950) read block by block, written from RFC 1951 for
// checks of a stream's form: the kind of each block, and every match with
// its length and distance. Strict: a header, code or distance RFC 1951
// does not allow, or a wrong Adler-32, is an error. zlib's inflate stays
// the outside oracle for the bytes; this tells how they were coded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

enum class DeflateBlockKind { stored, fixed, dynamic };

struct DeflateMatch {
    uint32_t length = 0;
    uint32_t distance = 0;
};

struct DeflateBlock {
    DeflateBlockKind kind = DeflateBlockKind::stored;
    bool final = false;
    size_t bytes = 0;     // bytes of data the block gives
    size_t literals = 0;
    size_t matches = 0;
};

struct ZlibStream {
    std::vector<uint8_t> bytes;
    std::vector<DeflateBlock> blocks;
    std::vector<DeflateMatch> matches;  // every block's, in order
    std::string error;                  // empty when the stream was well formed to its Adler-32
    size_t used = 0;                    // bytes read, with the Adler-32
};

ZlibStream read_zlib_stream(const std::vector<uint8_t>& data);

}  // namespace testkit
