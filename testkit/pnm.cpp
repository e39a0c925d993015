// SPDX-License-Identifier: MIT
// The netpbm reader: concatenated PBM, PGM, PPM and PAM images as RGB.
#include "testkit/pnm.h"

#include <cctype>

#include "testkit/work_files.h"

namespace testkit {

// Reads netpbm images laid end to end into RGB pixels, with one cursor, at, moving through the
// whole data. The lambdas share that cursor: each header reader leaves it on the byte right after
// the last header token, the main loop steps over that one byte, and the raster is then taken by
// its computed size. An empty stream is well formed and adds no image. On failure, images read
// before the bad one stay in the vector. read_pnm_file builds on this for a file of one image.
bool parse_pnm_stream(const std::string& data, std::vector<RgbImage>& images) {
    size_t at = 0;
    auto skip_space = [&] {
        while (at < data.size() && (std::isspace(static_cast<unsigned char>(data[at])) || data[at] == '#')) {
            // A '#' comment stops on its newline, which the outer loop then skips as white space.
            if (data[at] == '#')
                while (at < data.size() && data[at] != '\n') ++at;
            else
                ++at;
        }
    };
    // Leaves the cursor on the first byte after the digits. Skipping white space here as well
    // could eat raster bytes that happen to look like it.
    auto number = [&](uint32_t& value) {
        skip_space();
        if (at >= data.size() || !std::isdigit(static_cast<unsigned char>(data[at]))) return false;
        value = 0;
        while (at < data.size() && std::isdigit(static_cast<unsigned char>(data[at])))
            value = value * 10 + static_cast<uint32_t>(data[at++] - '0');
        return true;
    };
    // A PAM header: "TOKEN value" lines up to ENDHDR.
    auto pam_header = [&](RgbImage& image, uint32_t& maxval) {
        uint32_t depth = 0;
        std::string tuple_type;
        for (;;) {
            skip_space();
            const size_t end = data.find('\n', at);
            if (end == std::string::npos) return false;
            const std::string line = data.substr(at, end - at);
            // The newline stays unread: the next skip_space takes it, or after ENDHDR the single
            // step before the raster does.
            at = end;
            const size_t space = line.find(' ');
            const std::string token = line.substr(0, space);
            // Without the npos test, space + 1 would wrap to 0 and a bare token would become its
            // own value.
            const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
            if (token == "ENDHDR") break;
            if (token == "TUPLTYPE") tuple_type = value;
            if (token == "WIDTH") image.width = static_cast<uint32_t>(std::stoul(value));
            if (token == "HEIGHT") image.height = static_cast<uint32_t>(std::stoul(value));
            if (token == "DEPTH") depth = static_cast<uint32_t>(std::stoul(value));
            if (token == "MAXVAL") maxval = static_cast<uint32_t>(std::stoul(value));
        }
        return tuple_type == "RGB_ALPHA" && depth == 4;
    };
    while (at < data.size()) {
        if (data.size() - at < 2 || data[at] != 'P') return false;
        const char kind = data[at + 1];
        at += 2;
        RgbImage image;
        // Stays 1 for P4, whose header has no such field. A PAM without a MAXVAL line also keeps 1
        // and is refused below.
        uint32_t maxval = 1;
        if (kind == '7') {
            if (!pam_header(image, maxval)) return false;
        } else {
            if (!number(image.width) || !number(image.height)) return false;
            if (kind != '4' && !number(maxval)) return false;
        }
        if (maxval != (kind == '4' ? 1u : 255u)) return false;
        ++at;  // the one whitespace byte before the raster
        const size_t count = size_t{image.width} * image.height;
        // PBM rows are padded to whole bytes: a width of 10 takes 2 bytes in P4, 10 in P5, 30 in
        // P6 and 40 in P7.
        const size_t row_bytes = kind == '4'   ? (image.width + 7) / 8
                                 : kind == '5' ? image.width
                                 : kind == '7' ? 4 * size_t{image.width}
                                               : 3 * size_t{image.width};
        if (kind != '4' && kind != '5' && kind != '6' && kind != '7') return false;
        if (kind == '7') image.alpha.resize(count);
        // A header that ends the data leaves the cursor one past the end, so the first test keeps
        // the unsigned subtraction from wrapping.
        if (data.size() < at || data.size() - at < row_bytes * image.height) return false;
        image.pixels.resize(count);
        for (uint32_t y = 0; y < image.height; ++y) {
            const auto* row = reinterpret_cast<const uint8_t*>(data.data() + at + y * row_bytes);
            for (uint32_t x = 0; x < image.width; ++x) {
                Rgb& p = image.pixels[size_t{y} * image.width + x];
                if (kind == '4') {
                    // The leftmost pixel is the top bit: x = 10 reads row[1] shifted right by 5.
                    const uint8_t v = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;  // 1 is black
                    p = {v, v, v};
                } else if (kind == '5') {
                    p = {row[x], row[x], row[x]};
                } else if (kind == '7') {
                    p = {row[4 * x], row[4 * x + 1], row[4 * x + 2]};
                    image.alpha[size_t{y} * image.width + x] = row[4 * x + 3];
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
    // The caller's image is assigned only after both tests pass, so a failure leaves it as it was.
    if (!parse_pnm_stream(read_file(path), images) || images.size() != 1) return false;
    image = std::move(images[0]);
    return true;
}

}  // namespace testkit
