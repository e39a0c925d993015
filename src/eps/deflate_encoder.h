// SPDX-License-Identifier: MIT
// Deflate compression (RFC 1951) in the zlib wrapper (RFC 1950), the form
// that the FlateDecode filter of PostScript Level 3 and of PDF reads: a
// two-byte header, deflate blocks, and the Adler-32 of the data, most
// significant byte first.
//
// Each block is stored, fixed-Huffman or dynamic-Huffman, whichever is
// smallest. Matches are found with hash chains over a 32 KiB window and
// chosen lazily: a match is put off by one byte when the next byte starts a
// longer one. All state is fixed-size module storage and every choice is
// made on byte values alone, so every platform and compiler writes the same
// bytes.
//
// One stream at a time: deflate_encode_begin, any number of deflate_encode
// calls, deflate_encode_end. Each call writes the whole bytes it completes
// into out and returns their count; the input of blocks not yet complete,
// and the bits of a byte not yet full, wait in the encoder's state.
#pragma once

#include <cstddef>
#include <cstdint>

// Distances reach back over the whole window RFC 1951 allows.
inline constexpr uint32_t DEFLATE_WINDOW = 32768;
// The most symbols (literals and matches) a block holds. At 16 K the dithered
// photographs pay for twice the code tables, about 0.1 % of the stream.
inline constexpr uint32_t DEFLATE_BLOCK_SYMBOLS = 32768;

// The most bytes a call can write for input that earlier calls handed over:
// the block in hand (at most DEFLATE_BLOCK_SYMBOLS symbols of at most 31
// bits each as fixed codes, plus 7 bits each of slack the encoder allows
// when it gives up the block's raw bytes), the two windows of raw bytes a
// stored block may copy, and headers.
inline constexpr uint64_t DEFLATE_CARRY_MOST = 5 * uint64_t{DEFLATE_BLOCK_SYMBOLS} + 2 * uint64_t{DEFLATE_WINDOW} + 1024;

// Most bytes one deflate_encode call of n bytes writes: no block is larger
// than its bytes stored, in pieces of up to 65535 bytes with 5 bytes of
// header each, and a block other than the last holds at least 16 KiB, so
// headers take less than n / 1024; plus what earlier calls left in hand.
inline constexpr uint64_t deflate_encoded_most(uint64_t n) { return n + n / 1024 + DEFLATE_CARRY_MOST; }
// Most bytes deflate_encode_begin writes: the zlib header.
inline constexpr size_t DEFLATE_BEGIN_MOST = 2;
// Most bytes deflate_encode_end writes: the blocks of what is in hand, an
// empty last block, the padding and the Adler-32.
inline constexpr size_t DEFLATE_END_MOST = static_cast<size_t>(DEFLATE_CARRY_MOST) + 8;

// Starts a stream: the zlib header, and an empty window.
size_t deflate_encode_begin(uint8_t* out);
// Adds n bytes to the stream; writes at most deflate_encoded_most(n) bytes.
size_t deflate_encode(const uint8_t* in, size_t n, uint8_t* out);
// Ends the stream: the blocks of the input in hand, the last one marked
// final, the last bits padded with zeros to a whole byte, and the Adler-32.
size_t deflate_encode_end(uint8_t* out);
