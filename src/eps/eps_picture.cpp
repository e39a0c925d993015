// SPDX-License-Identifier: MIT
// The picture table. The grey picture's samples are the levels; the others
// are palette indices, looked up in a table of all 256 entries, so that an
// index beyond the GIF's colour table draws as the decoder holds it.

#include "eps_picture.h"

namespace {

// In the order of EpsPicture.
constexpr EpsPictureRow picture_table[] = {
    {EPS_PICTURE_GREY, 1, EpsDeviceSpace::grey, EpsLookup::none, false, 1, false},
    {EPS_PICTURE_COLOUR, 2, EpsDeviceSpace::rgb, EpsLookup::palette, false, 1, false},
    {EPS_PICTURE_MASKED_COLOUR, 3, EpsDeviceSpace::rgb, EpsLookup::palette, true, 1, false},
    {EPS_PICTURE_MASKED_GREY, 3, EpsDeviceSpace::grey, EpsLookup::levels, true, 1, false},
    {EPS_PICTURE_RGB, 2, EpsDeviceSpace::rgb, EpsLookup::none, false, 3, false},
    {EPS_PICTURE_MASK_RGB, 3, EpsDeviceSpace::rgb, EpsLookup::none, true, 4, true},
    {EPS_PICTURE_MASK_GREY, 3, EpsDeviceSpace::grey, EpsLookup::none, true, 2, true},
};

constexpr bool rows_in_enum_order() {
    for (uint32_t i = 0; i < EPS_PICTURE_COUNT; ++i)
        if (picture_table[i].picture != i) return false;
    return true;
}
static_assert(sizeof picture_table / sizeof picture_table[0] == EPS_PICTURE_COUNT && rows_in_enum_order());

// Entries of the lookup table: every index a sample of 8 bits can hold.
constexpr uint32_t LOOKUP_ENTRIES = 256;

struct IdentitySamples {
    uint8_t sample[LOOKUP_ENTRIES];
    constexpr IdentitySamples() : sample() {
        for (uint32_t i = 0; i < LOOKUP_ENTRIES; ++i) sample[i] = static_cast<uint8_t>(i);
    }
};
constexpr IdentitySamples index_samples;

}  // namespace

const EpsPictureRow& eps_picture_row(EpsPicture picture) {
    return picture_table[picture < EPS_PICTURE_COUNT ? picture : EPS_PICTURE_GREY];
}

EpsPicture eps_picture_of(const EpsOptions& options, const EpsCapture& capture) {
    // A file without any colour table draws with the grey levels in force,
    // as the grey picture does.
    const bool colour = options.colour && capture.palette_count != 0;
    if (options.transparency && capture.transparent) return colour ? EPS_PICTURE_MASKED_COLOUR : EPS_PICTURE_MASKED_GREY;
    return colour ? EPS_PICTURE_COLOUR : EPS_PICTURE_GREY;
}

EpsColourSpace eps_picture_colours(const EpsPictureRow& picture, const EpsCapture& capture) {
    EpsColourSpace space{};
    space.device = picture.space;
    space.indexed = picture.lookup != EpsLookup::none;
    space.masked = picture.masked;
    space.masked_index = picture.masked && !picture.mask_sample ? capture.transparent_index : 0;
    space.mask_sample = picture.mask_sample;
    space.components = picture.space == EpsDeviceSpace::rgb && picture.lookup == EpsLookup::none ? 3 : 1;
    if (!space.indexed) return space;
    space.lookup_entries = LOOKUP_ENTRIES;
    space.bytes_per_entry = picture.lookup == EpsLookup::palette ? 3 : 1;
    space.lookup = picture.lookup == EpsLookup::palette ? &capture.palette[0][0] : capture.levels;
    // Up to the last entry that is not black, and at least one.
    space.entries_given = 1;
    for (uint32_t i = 0; i < LOOKUP_ENTRIES * space.bytes_per_entry; ++i)
        if (space.lookup[i] != 0) space.entries_given = i / space.bytes_per_entry + 1;
    return space;
}

const uint8_t (&eps_picture_samples(const EpsPictureRow& picture, const EpsCapture& capture))[256] {
    return picture.lookup == EpsLookup::none ? capture.levels : index_samples.sample;
}

const uint8_t (&eps_identity_samples())[256] { return index_samples.sample; }

void eps_picture_paint(const EpsColourSpace& space, const uint8_t (&samples)[256], const uint8_t* pixels,
                       const uint8_t* mask_row, uint32_t width, uint8_t* rgba) {
    const uint32_t colour_samples = space.indexed ? 1 : space.components;
    const uint32_t stride = colour_samples + (space.mask_sample ? 1 : 0);
    const bool rgb = space.device == EpsDeviceSpace::rgb;
    for (uint32_t x = 0; x < width; ++x, rgba += 4, pixels += stride) {
        const uint8_t* colour = space.mask_sample ? pixels + 1 : pixels;
        const bool unpainted = (mask_row != nullptr && mask_row[x] == 0) || (space.mask_sample && pixels[0] == 0) ||
                               (space.masked && !space.mask_sample && pixels[0] == space.masked_index);
        if (unpainted) {
            rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
            continue;
        }
        if (space.indexed) {
            const uint8_t* entry = space.lookup + size_t{samples[colour[0]]} * space.bytes_per_entry;
            rgba[0] = entry[0];
            rgba[1] = rgb ? entry[1] : entry[0];
            rgba[2] = rgb ? entry[2] : entry[0];
        } else {
            rgba[0] = samples[colour[0]];
            rgba[1] = samples[colour[rgb ? 1 : 0]];
            rgba[2] = samples[colour[rgb ? 2 : 0]];
        }
        rgba[3] = 255;
    }
}
