// SPDX-License-Identifier: MIT
// The netpbm reader: concatenated PBM, PGM and PPM images as RGB.
#include "testkit/pnm.h"

#include <cctype>

#include "testkit/work_files.h"

namespace testkit {

bool parse_pnm_stream(const std::string& data, std::vector<RgbImage>& images) {
    size_t at = 0;
    auto skip_space = [&] {
        while (at < data.size() && (std::isspace(static_cast<unsigned char>(data[at])) || data[at] == '#')) {
            if (data[at] == '#')
                while (at < data.size() && data[at] != '\n') ++at;
            else
                ++at;
        }
    };
    auto number = [&](uint32_t& value) {
        skip_space();
        if (at >= data.size() || !std::isdigit(static_cast<unsigned char>(data[at]))) return false;
        value = 0;
        while (at < data.size() && std::isdigit(static_cast<unsigned char>(data[at])))
            value = value * 10 + static_cast<uint32_t>(data[at++] - '0');
        return true;
    };
    while (at < data.size()) {
        if (data.size() - at < 2 || data[at] != 'P') return false;
        const char kind = data[at + 1];
        at += 2;
        RgbImage image;
        uint32_t maxval = 1;
        if (!number(image.width) || !number(image.height)) return false;
        if (kind != '4' && !number(maxval)) return false;
        if (maxval != (kind == '4' ? 1u : 255u)) return false;
        ++at;  // the one whitespace byte before the raster
        const size_t count = size_t{image.width} * image.height;
        const size_t row_bytes = kind == '4' ? (image.width + 7) / 8 : kind == '5' ? image.width : 3 * size_t{image.width};
        if (kind != '4' && kind != '5' && kind != '6') return false;
        if (data.size() < at || data.size() - at < row_bytes * image.height) return false;
        image.pixels.resize(count);
        for (uint32_t y = 0; y < image.height; ++y) {
            const auto* row = reinterpret_cast<const uint8_t*>(data.data() + at + y * row_bytes);
            for (uint32_t x = 0; x < image.width; ++x) {
                Rgb& p = image.pixels[size_t{y} * image.width + x];
                if (kind == '4') {
                    const uint8_t v = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;  // 1 is black
                    p = {v, v, v};
                } else if (kind == '5') {
                    p = {row[x], row[x], row[x]};
                } else {
                    p = {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
                }
            }
        }
        at += row_bytes * image.height;
        images.push_back(std::move(image));
    }
    return true;
}

bool read_pnm_file(const std::string& path, RgbImage& image) {
    std::vector<RgbImage> images;
    if (!parse_pnm_stream(read_file(path), images) || images.size() != 1) return false;
    image = std::move(images[0]);
    return true;
}

}  // namespace testkit
