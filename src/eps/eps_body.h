// SPDX-License-Identifier: MIT
// The bodies of the EPS document, one row each: how the samples are encoded
// and what the prolog says to read them. Shared by the parts of the EPS
// writer; not for the writer's users.
#pragma once

#include <cstdint>
#include <cstdio>

#include "eps.h"
#include "eps_internal.h"

// Writes the samples of the picture g in store, rows top first: each
// pixel's palette index becomes the sample sample_of_index gives it. A body
// in ASCII85 text writes lines of text_line_groups groups.
using EpsSampleWriter = void (*)(std::FILE* file, const uint8_t* store, const EpsGeometry& g,
                                 const uint8_t (&sample_of_index)[256], uint32_t text_line_groups);

enum EpsBody : uint8_t {
    EPS_BODY_HEX,      // hex digits, read with readhexstring (any PostScript level)
    EPS_BODY_COMPACT,  // LZW-compressed as ASCII85 text (PostScript Level 2)
};
inline constexpr uint32_t EPS_BODY_COUNT = 2;

// The body the options' chain names.
inline EpsBody eps_body_of(const EpsOptions& options) {
    return options.compressor == EPS_COMPRESSOR_LZW ? EPS_BODY_COMPACT : EPS_BODY_HEX;
}

struct EpsBodyRow {
    EpsBody body;                // the enum value the row belongs to
    const char* language_level;  // the %%LanguageLevel the body needs, or nullptr for none
    // The prolog around image: from before the dopic procedure to the
    // operands, the data source operand, and what follows image in dopic.
    const char* setup;
    const char* source;
    const char* finish;
    EpsSampleWriter write_samples;
    // Most bytes write_samples writes for the picture g; the 4 GiB rule of
    // the binary header is decided on it before the body is written.
    uint64_t (*most_size)(const EpsGeometry& g);
};

// The row of a body.
const EpsBodyRow& eps_body_row(EpsBody body);
