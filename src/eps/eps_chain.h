// SPDX-License-Identifier: MIT
// The body's encoding as a chain: the samples go through a compressor row,
// whose bytes go through a text row into the file. Each row names the
// decode filter that reads its form back and the PostScript level that
// needs; the container turns those names into its own syntax. Shared by the
// parts of the EPS writer; not for its users.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "eps.h"
#include "eps_internal.h"
#include "eps_picture.h"

// The next stage of the chain: takes n bytes.
using EpsBytesOut = void (*)(const uint8_t* bytes, size_t n);

struct EpsCompressorRow {
    EpsCompressor compressor;   // the enum value the row belongs to
    uint8_t language_level;     // the PostScript level its filter needs; 1 for any
    const char* decode_filter;  // the filter that reads it back, or nullptr: the bytes are the samples
    // One stream: begin, any number of writes, end; the compressed bytes
    // go to next as they are made.
    void (*begin)(EpsBytesOut next);
    void (*write)(const uint8_t* bytes, size_t n);
    void (*end)();
    // Most bytes the stream of n bytes in gives.
    uint64_t (*most_size)(uint64_t n);
    void (*reset)();  // the encoder as a process starts
};

const EpsCompressorRow& eps_compressor_row(EpsCompressor compressor);

// How a text lays out its lines, decided once for the picture in hand.
struct EpsTextLayout {
    uint32_t line_bytes;   // bytes in that a line holds (0: the text has no lines)
    bool filtered;         // read through the text's decode filter, which needs its end marker
};

struct EpsTextRow {
    EpsText text;               // the enum value the row belongs to
    uint8_t language_level;     // the PostScript level its filter needs; 1 for any
    const char* decode_filter;  // the filter that reads it, or nullptr for the bytes themselves
    // The operator that reads the text straight into a string, when no filter
    // is needed (the samples uncompressed), or nullptr when the filter is.
    const char* string_reader;
    EpsTextLayout (*layout)(const EpsPictureRow& picture, const EpsGeometry& g, bool compressed);
    // One stream: begin, any number of writes, end.
    void (*begin)(std::FILE* file, const EpsTextLayout& layout);
    void (*write)(const uint8_t* bytes, size_t n);
    void (*end)();
    // Most characters the stream of n bytes in gives, for any layout.
    uint64_t (*most_size)(uint64_t n, const EpsTextLayout& layout);
    void (*reset)();  // the encoder as a process starts
};

const EpsTextRow& eps_text_row(EpsText text);

// One compressor and one text, joined for the picture in hand.
struct EpsChain {
    const EpsCompressorRow* compressor;
    const EpsTextRow* text;
    EpsTextLayout layout;
};

EpsChain eps_chain_of(const EpsOptions& options, const EpsPictureRow& picture, const EpsGeometry& g);

// Whether the body is read through decode filters rather than by the
// text's string reader: it is compressed, or its text has no such reader.
inline bool eps_chain_filtered(const EpsChain& chain) {
    return chain.compressor->decode_filter != nullptr || chain.text->string_reader == nullptr;
}

// Writes the samples of the picture g in store, rows top first: each
// pixel's palette index becomes the sample sample_of_index gives it.
void eps_chain_write(const EpsChain& chain, std::FILE* file, const uint8_t* store, const EpsGeometry& g,
                     const uint8_t (&sample_of_index)[256]);

// Most bytes eps_chain_write writes for the picture g; the 4 GiB rule is
// decided on it before the body is written. Never below the figure of the
// hex text, so that a picture near the limit is refused at the same size
// with any chain.
uint64_t eps_chain_most_size(const EpsChain& chain, const EpsGeometry& g);

// Puts every row's encoder back as a process starts.
void eps_chain_reset();
