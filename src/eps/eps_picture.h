// SPDX-License-Identifier: MIT
// The pictures, one row each: what the samples are (grey levels, or palette
// indices looked up in a colour table, with or without one index left
// unpainted), as data that a container writes in its own syntax. Shared by
// the parts of the EPS writer; not for its users.
#pragma once

#include <cstdint>

#include "eps.h"
#include "eps_internal.h"

enum EpsPicture : uint8_t {
    EPS_PICTURE_GREY,           // grey levels
    EPS_PICTURE_COLOUR,         // indices into the GIF's palette, in RGB
    EPS_PICTURE_MASKED_COLOUR,  // the same, the transparent index unpainted
    EPS_PICTURE_MASKED_GREY,    // indices into the grey levels, the transparent index unpainted
    // Composed screens, whose pixels come from several colour tables:
    EPS_PICTURE_RGB,            // red, green and blue samples
    EPS_PICTURE_MASK_RGB,       // a mask sample, then red, green and blue: unpainted where the mask is 0
    EPS_PICTURE_MASK_GREY,      // a mask sample, then the grey level: unpainted where the mask is 0
};
inline constexpr uint32_t EPS_PICTURE_COUNT = 7;

// The device colour space the samples, or the lookup table's entries, lie in.
enum class EpsDeviceSpace : uint8_t { grey, rgb };

// What an indexed picture looks its samples up in.
enum class EpsLookup : uint8_t {
    none,    // not indexed: the samples are the levels themselves
    palette, // the captured colour table
    levels,  // the captured grey levels
};

struct EpsPictureRow {
    EpsPicture picture;      // the enum value the row belongs to
    uint8_t language_level;  // the PostScript level the picture needs; 1 for any
    EpsDeviceSpace space;
    EpsLookup lookup;
    bool masked;             // the transparent index is left unpainted
    uint32_t samples_per_pixel;
    // The mask travels as the first sample of each pixel (an ImageType 3
    // dictionary with interleaved samples) rather than as one colour: exact
    // whatever colours the opaque pixels use.
    bool mask_sample;
};

const EpsPictureRow& eps_picture_row(EpsPicture picture);

// The picture of the captured image under the options: colour for a file
// that has a colour table, masked for an image that has a transparent index.
EpsPicture eps_picture_of(const EpsOptions& options, const EpsCapture& capture);

// The picture's colours as data: an indexed space's lookup table, and the
// index a masked picture leaves unpainted.
struct EpsColourSpace {
    EpsDeviceSpace device;
    bool indexed;
    uint32_t lookup_entries;   // entries the table has: every index of an 8-bit sample
    uint32_t bytes_per_entry;  // 1 grey, 3 red, green, blue
    // The entries up to the last that is not black, bytes_per_entry bytes
    // each; the others are black.
    uint32_t entries_given;
    const uint8_t* lookup;
    bool masked;
    uint8_t masked_index;
    bool mask_sample;     // the mask is each pixel's first sample, not masked_index
    uint32_t components;  // colour samples a pixel: 1 grey, 3 red, green, blue
};

EpsColourSpace eps_picture_colours(const EpsPictureRow& picture, const EpsCapture& capture);

// The sample that each palette index puts into the body: its grey level,
// or the index itself.
const uint8_t (&eps_picture_samples(const EpsPictureRow& picture, const EpsCapture& capture))[256];

// Each index's sample is the index itself: for planes whose bytes are the
// samples.
const uint8_t (&eps_identity_samples())[256];

// The colours that width pixels of the picture paint through the samples
// and the space: red, green, blue and 255 each, or 0 0 0 0 where the file
// leaves the page unpainted (the masked index, a mask sample of 0, or a 0
// in mask_row, the row of a mask kept apart, when not null). Each pixel is
// its samples in the picture's form: one palette index or grey level, or a
// mask sample first, then its colour's samples.
void eps_picture_paint(const EpsColourSpace& space, const uint8_t (&samples)[256], const uint8_t* pixels,
                       const uint8_t* mask_row, uint32_t width, uint8_t* rgba);
