// SPDX-License-Identifier: MIT
// The pictures of the EPS document, one row each: what image makes of the
// body's samples (grey levels, or palette indices through an indexed colour
// space, with or without a colour left unpainted) and the PostScript level
// that needs. Shared by the parts of the EPS writer; not for its users.
#pragma once

#include <cstdint>
#include <cstdio>

#include "eps.h"
#include "eps_body.h"

enum EpsPicture : uint8_t {
    EPS_PICTURE_GREY,           // grey levels, image's operator form
    EPS_PICTURE_COLOUR,         // indices into the GIF's palette over DeviceRGB
    EPS_PICTURE_MASKED_COLOUR,  // the same, the transparent index unpainted
    EPS_PICTURE_MASKED_GREY,    // indices into the grey levels, the transparent index unpainted
};
inline constexpr uint32_t EPS_PICTURE_COUNT = 4;

// What an indexed picture looks its samples up in.
enum class EpsLookup : uint8_t { none, palette, grey_levels };

struct EpsPictureRow {
    EpsPicture picture;          // the enum value the row belongs to
    const char* language_level;  // the %%LanguageLevel the picture needs, or nullptr for none
    EpsLookup lookup;            // none: the samples are grey levels; else palette indices
    bool masked;                 // an ImageType 4 dictionary with MaskColor
    uint32_t text_line_groups;   // ASCII85 groups a line of a compact body holds
};

const EpsPictureRow& eps_picture_row(EpsPicture picture);

// The picture of the current image (gif_image) under the options: colour
// for a file that has a colour table, masked for an image that has a
// transparent index.
EpsPicture eps_picture_of(const EpsOptions& options);

// The higher of two %%LanguageLevel values, nullptr being the lowest.
const char* eps_higher_level(const char* a, const char* b);

// Writes the dopic procedure from the body's setup through its finish: the
// colour space, then image with its operands. transparent is the masked
// index.
void write_picture_procedure(std::FILE* file, const EpsPictureRow& picture, const EpsBodyRow& body,
                             uint8_t transparent);

// The sample that each palette index puts into the body: its grey level,
// or the index itself.
const uint8_t (&eps_picture_samples(const EpsPictureRow& picture))[256];
