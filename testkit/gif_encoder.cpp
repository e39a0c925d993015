// SPDX-License-Identifier: MIT
// The test GIF encoder: LZW codes, sub-blocks, blocks and files, with quirks on request.
#include "testkit/gif_encoder.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "lzw/lzw_limits.h"
#include "testkit/work_files.h"

namespace testkit {

namespace {

// Builds GIF files as byte vectors from plain structs. encode_gif writes the blocks in file order
// and sends each frame's indices through stored_order, then lzw_codes, which pairs every code with
// its bit width, then pack_codes, which packs the bits and cuts them into sub-blocks. The helpers
// append to the caller's vector, with 16-bit fields low byte first. Nothing is kept between calls:
// random content comes from a generator seeded afresh in each call, so equal arguments give equal
// bytes.
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Each piece is preceded by its length: 600 bytes at chunk 255 become pieces of 255, 255 and 90.
// Empty data gives no piece, just the terminator if asked for.
void split_blocks(std::vector<uint8_t>& out, const std::vector<uint8_t>& data, size_t chunk,
                  bool terminator) {
    // A length of 0 would read as the terminator, and more than 255 does not fit the length byte.
    if (chunk < 1 || chunk > 255) throw std::invalid_argument("sub-block size must be 1..255");
    for (size_t pos = 0; pos < data.size(); pos += chunk) {
        const size_t n = std::min(chunk, data.size() - pos);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
                   data.begin() + static_cast<std::ptrdiff_t>(pos + n));
    }
    if (terminator) out.push_back(0);
}

// Size field of a colour table: smallest b >= 1 with 2^b >= entries.
int table_bits(size_t entries) {
    if (entries > 256) throw std::invalid_argument("a colour table holds at most 256 entries");
    // The size field cannot express fewer than two entries, so even one colour takes 1 bit. Five
    // colours take 3 bits, a table of 8.
    int bits = 1;
    while ((size_t{1} << bits) < entries) ++bits;
    return bits;
}

void put_table(std::vector<uint8_t>& out, const std::vector<Rgb>& palette, int bits) {
    const size_t size = size_t{1} << bits;
    if (palette.size() > size) throw std::invalid_argument("palette larger than its size field");
    // A reader takes 2^bits entries from the size field alone, so the unused ones must be written
    // too, or the blocks that follow would be read as colours.
    for (size_t i = 0; i < size; ++i) {
        const Rgb c = i < palette.size() ? palette[i] : Rgb{0, 0, 0};
        out.insert(out.end(), c.begin(), c.end());
    }
}

// splitmix64: small, and the same sequence on every platform.
struct Rng {
    uint64_t state;
    explicit Rng(uint32_t seed) : state(0x9E3779B97F4A7C15ull ^ seed) {}
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // n must not be 0, as it is the divisor. Each call advances the state once, so adding or
    // reordering calls changes everything drawn later from the same seed.
    uint32_t below(uint64_t n) { return static_cast<uint32_t>(next() % n); }
};

}  // namespace

// The width must hold the largest index itself: 3 gives 2 bits, 4 gives 3. No indices at all give
// the minimum of 2.
int min_code_size_for(const std::vector<uint8_t>& indices) {
    unsigned largest = 0;
    for (uint8_t v : indices) largest = std::max<unsigned>(largest, v);
    int bits = 2;
    while ((1u << bits) <= largest) ++bits;
    return bits;
}

std::vector<Code> lzw_codes(const std::vector<uint8_t>& indices, int min_code_size,
                            const LzwOptions& opt) {
    const int mcs = min_code_size == 0 ? min_code_size_for(indices) : min_code_size;
    if (mcs < 1 || mcs > 11) throw std::invalid_argument("LZW minimum code size must be 1..11");
    for (uint8_t v : indices)
        if ((unsigned{v} >> mcs) != 0)
            throw std::invalid_argument("pixel index does not fit the minimum code size");
    if (opt.clear_every < 0) throw std::invalid_argument("clear_every must be >= 0");

    // With minimum code size 2 the indices are 0 to 3, clear is 4, end is 5, the first table entry
    // is 6 and codes start 3 bits wide.
    const unsigned clear = 1u << mcs;
    const unsigned end = clear + 1;
    std::vector<Code> out;

    // The width of each code is what the decoder will read it with, so track
    // the decoder's table: it adds an entry one code later than we do and
    // none for the first code after a clear.
    unsigned dec_next = 0, dec_width = 0;
    bool dec_first = true;

    // Encoder table: (prefix code, next index) -> code; 0 means absent, since
    // no real entry is below clear + 2. 'used' makes resets cheap.
    std::vector<uint16_t> table(static_cast<size_t>(LZW_TABLE_SIZE) << mcs, 0);
    std::vector<size_t> used;
    unsigned enc_next = 0;
    int since_clear = 0;

    // Puts both the encoder's table and the model of the decoder's back to their state after a
    // clear. It also runs once before any code, so the widths are right even when the initial
    // clear is left out.
    auto reset = [&] {
        dec_next = clear + 2;
        dec_width = static_cast<unsigned>(mcs) + 1;
        dec_first = true;
        for (size_t key : used) table[key] = 0;
        used.clear();
        enc_next = clear + 2;
        since_clear = 0;
    };
    // Clear and end codes go through here directly: they take the current width but add no table
    // entry and do not count towards clear_every.
    auto emit = [&](unsigned value) {
        out.push_back({static_cast<uint16_t>(value), static_cast<uint8_t>(dec_width)});
    };
    auto emit_data = [&](unsigned value) {
        emit(value);
        // With minimum code size 2, dec_next stays 6 after the first data code, is 7 after the
        // second and 8 after the third. Since 8 needs a fourth bit, the next code is written 4
        // bits wide.
        if (!dec_first && dec_next < LZW_TABLE_SIZE) ++dec_next;
        // Once the next free code needs another bit, the decoder reads wider
        // codes; with minimum code size 1 that is so from the first code on,
        // whose entry is still to come (giflib's reading).
        if (dec_next == (1u << dec_width) && dec_width < LZW_MAX_CODE_BITS) ++dec_width;
        dec_first = false;
        ++since_clear;
    };

    reset();
    if (opt.initial_clear) emit(clear);
    // Greedy matching: prefix is the code of the longest string matched so far. Indices 1 1 1 1 at
    // minimum code size 2 give clear 4, then 1, 6, 1, then end 5: the first miss makes 6 stand for
    // "1 1", which the next two indices match. The end code is already 4 bits wide. Empty input
    // leaves only the clear and end codes.
    if (!indices.empty()) {
        unsigned prefix = indices[0];
        for (size_t i = 1; i < indices.size(); ++i) {
            const unsigned k = indices[i];
            // prefix is below the table size and k below 2^mcs, so each pair has its own slot
            // within the table. For mcs 2, prefix 6 and k 1 give 25.
            const size_t key = (static_cast<size_t>(prefix) << mcs) | k;
            if (table[key] != 0) {
                prefix = table[key];
                continue;
            }
            emit_data(prefix);
            // Once the table is full and no clear is sent, matching goes on with the entries
            // already there.
            if (enc_next < LZW_TABLE_SIZE) {
                table[key] = static_cast<uint16_t>(enc_next++);
                used.push_back(key);
            }
            const bool full = enc_next == LZW_TABLE_SIZE && !opt.deferred_clear;
            // Tested only inside the loop, where index k is still to be coded, so a clear made
            // here is always followed by data.
            const bool periodic = opt.clear_every > 0 && since_clear >= opt.clear_every;
            if (full || periodic) {
                // The clear must be emitted before the reset, because the decoder still reads it
                // at the old width.
                emit(clear);
                reset();
            }
            // The index that broke the match has not been emitted yet, so it starts the next
            // string.
            prefix = k;
        }
        // The last match is still pending when the indices run out.
        emit_data(prefix);
    }
    if (opt.end_code) emit(end);
    return out;
}

std::vector<uint8_t> pack_codes(const std::vector<Code>& codes, const LzwOptions& opt) {
    std::vector<uint8_t> bytes;
    uint64_t acc = 0;
    int nbits = 0;
    for (const Code& c : codes) {
        if (c.width < 1 || c.width > 16 || (c.value >> c.width) != 0)
            throw std::invalid_argument("code does not fit its width");
        // New bits go above those left over. At most 7 remain from earlier codes, so the
        // accumulator cannot overflow. Codes 4, 1 and 6 at 3 bits each make 396: byte 0x8C goes
        // out and a single 1 bit stays.
        acc |= static_cast<uint64_t>(c.value) << nbits;
        nbits += c.width;
        while (nbits >= 8) {
            bytes.push_back(static_cast<uint8_t>(acc & 0xFF));
            acc >>= 8;
            nbits -= 8;
        }
    }
    // The final partial byte is filled with zero bits, so the trailing bytes start on a byte
    // boundary.
    if (nbits > 0) bytes.push_back(static_cast<uint8_t>(acc & 0xFF));
    append(bytes, opt.trailing_bytes);

    std::vector<uint8_t> out;
    if (opt.sub_block_size < 1 || opt.sub_block_size > 255)
        throw std::invalid_argument("sub_block_size must be 1..255");
    split_blocks(out, bytes, static_cast<size_t>(opt.sub_block_size), opt.terminator);
    return out;
}

std::vector<uint8_t> lzw_encode(const std::vector<uint8_t>& indices, int min_code_size,
                                const LzwOptions& opt) {
    return pack_codes(lzw_codes(indices, min_code_size, opt), opt);
}

std::vector<uint8_t> sub_blocks(const std::vector<uint8_t>& data, size_t chunk) {
    std::vector<uint8_t> out;
    split_blocks(out, data, chunk, true);
    return out;
}

// Four passes visit each row once. Height 10 gives 0 8, then 4, then 2 6, then 1 3 5 7 9. A pass
// that starts beyond a small height adds nothing.
std::vector<uint32_t> interlaced_row_order(uint32_t height) {
    static constexpr uint32_t PASS_START[4] = {0, 4, 2, 1};
    static constexpr uint32_t PASS_STEP[4] = {8, 8, 4, 2};
    std::vector<uint32_t> order;
    order.reserve(height);
    for (int pass = 0; pass < 4; ++pass)
        for (uint32_t row = PASS_START[pass]; row < height; row += PASS_STEP[pass]) order.push_back(row);
    return order;
}

std::vector<uint8_t> stored_order(const std::vector<uint8_t>& pixels, uint32_t width,
                                  uint32_t height, bool interlaced) {
    if (!interlaced) return pixels;
    const size_t w = width;
    // Whole rows are copied by their position below, so a short vector would be read past its end.
    if (pixels.size() != w * height)
        throw std::invalid_argument("an interlaced frame needs exactly width*height pixels");
    std::vector<uint8_t> out;
    out.reserve(pixels.size());
    for (uint32_t row : interlaced_row_order(height)) {
        const auto first = pixels.begin() + static_cast<std::ptrdiff_t>(row * w);
        out.insert(out.end(), first, first + static_cast<std::ptrdiff_t>(w));
    }
    return out;
}

std::vector<uint8_t> image_descriptor(uint16_t width, uint16_t height, uint8_t flags, uint16_t left, uint16_t top) {
    std::vector<uint8_t> out = {0x2C};
    // In the file the position comes before the size, the reverse of the parameter order.
    put16(out, left);
    put16(out, top);
    put16(out, width);
    put16(out, height);
    out.push_back(flags);
    return out;
}

void write_gif(const std::string& path, const Gif& gif) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent path, and then there is no directory to make.
    if (!parent.empty()) std::filesystem::create_directories(parent);
    write_file(path, encode_gif(gif));
}

std::vector<uint8_t> encode_gif(const Gif& gif) {
    std::vector<uint8_t> out(gif.signature.begin(), gif.signature.end());

    const Frame* first = gif.frames.empty() ? nullptr : &gif.frames.front();
    // Width and height fall back separately: an explicit size wins, then the first frame's, then 0
    // when there are no frames.
    put16(out, gif.screen_width != 0 ? gif.screen_width : first ? first->width : uint16_t{0});
    put16(out, gif.screen_height != 0 ? gif.screen_height : first ? first->height : uint16_t{0});

    if (gif.global_bits < 0 || gif.global_bits > 8)
        throw std::invalid_argument("global_bits must be 0..8");
    int gbits = gif.global_bits;
    if (gbits == 0 && !gif.global_palette.empty()) gbits = table_bits(gif.global_palette.size());
    unsigned flags = 0;
    if (!gif.global_palette.empty()) flags |= 0x80;
    // Both fields hold the bit count less one. Five colours need 3 bits, so the flags are 0x80 |
    // 0x20 | 0x02 = 0xA2.
    if (gbits > 0) flags |= static_cast<unsigned>(gbits - 1) << 4 | static_cast<unsigned>(gbits - 1);
    out.push_back(static_cast<uint8_t>(flags));
    out.push_back(gif.background);
    out.push_back(gif.aspect);
    if (!gif.global_palette.empty()) put_table(out, gif.global_palette, gbits);

    for (const Frame& f : gif.frames) {
        for (const auto& ext : f.extensions_before) append(out, ext);
        unsigned fflags = f.interlaced ? 0x40 : 0;
        int lbits = 0;
        if (!f.local_palette.empty()) {
            lbits = table_bits(f.local_palette.size());
            // The size is stored less one here too: an interlaced frame with four local colours
            // has flags 0xC1.
            fflags |= 0x80 | static_cast<unsigned>(lbits - 1);
        }
        append(out, image_descriptor(f.width, f.height, static_cast<uint8_t>(fflags), f.left, f.top));
        if (lbits > 0) put_table(out, f.local_palette, lbits);

        // Settled once and used for both the byte in the file and the codes. The two must agree,
        // or a decoder would start with the wrong width and clear code.
        const int mcs = f.lzw.min_code_size != 0 ? f.lzw.min_code_size : min_code_size_for(f.pixels);
        out.push_back(static_cast<uint8_t>(mcs));
        append(out, lzw_encode(stored_order(f.pixels, f.width, f.height, f.interlaced), mcs, f.lzw));
    }
    for (const auto& ext : gif.extensions_after) append(out, ext);
    if (gif.trailer) out.push_back(0x3B);
    append(out, gif.after_trailer);
    return out;
}

std::vector<uint8_t> comment_extension(const std::string& text, size_t chunk) {
    std::vector<uint8_t> out{0x21, 0xFE};
    split_blocks(out, std::vector<uint8_t>(text.begin(), text.end()), chunk, true);
    return out;
}

std::vector<uint8_t> graphic_control_extension(uint16_t delay, int transparent, uint8_t block_size, uint8_t disposal) {
    if (transparent > 255) throw std::invalid_argument("transparent index must be < 256");
    if (block_size == 0) throw std::invalid_argument("a sub-block holds at least one byte");
    if (disposal > 7) throw std::invalid_argument("the disposal method has 3 bits");
    // Bit 0 says whether the transparent index counts. Index 5 with disposal 2 gives 1 | 8 = 9.
    // Without an index the bit is clear and the index field is 0.
    std::vector<uint8_t> fields{static_cast<uint8_t>((transparent >= 0 ? 1 : 0) | disposal << 2)};
    put16(fields, delay);
    fields.push_back(static_cast<uint8_t>(transparent >= 0 ? transparent : 0));
    fields.resize(block_size, 0);  // cut, or padded with zeros
    // Appended byte by byte: GCC's array-bounds check at -O2 takes an
    // insert into a vector made from three bytes for an overflow.
    std::vector<uint8_t> out{0x21, 0xF9, block_size};
    for (const uint8_t b : fields) out.push_back(b);
    out.push_back(0);
    return out;
}

std::vector<uint8_t> insert_before_first_image(const std::vector<uint8_t>& gif, const std::vector<uint8_t>& block) {
    // Every read of the walk goes through this check, so a file cut short throws instead of being
    // read past its end.
    const auto byte = [&gif](size_t at) {
        if (at >= gif.size()) throw std::invalid_argument("the GIF ends before its first image");
        return gif[at];
    };
    const uint8_t flags = byte(10);
    // The signature and screen descriptor take 13 bytes, with the flags at offset 10. A global
    // table adds 3 bytes an entry: size field 2 means 8 entries, so the blocks start at 13 + 24 =
    // 37.
    size_t at = 13 + ((flags & 0x80) ? 3 * (size_t{2} << (flags & 7)) : 0);
    while (byte(at) == 0x21) {  // an extension: label, then sub-blocks through the terminator
        // Steps over the 0x21 and the label to the first length byte. Each sub-block then moves on
        // by its length plus one, and the last step passes the terminator.
        at += 2;
        while (byte(at) != 0) at += size_t{byte(at)} + 1;
        ++at;
    }
    if (byte(at) != 0x2C) throw std::invalid_argument("no image descriptor where a block begins");
    std::vector<uint8_t> out(gif.begin(), gif.begin() + static_cast<std::ptrdiff_t>(at));
    out.insert(out.end(), block.begin(), block.end());
    out.insert(out.end(), gif.begin() + static_cast<std::ptrdiff_t>(at), gif.end());
    return out;
}

std::vector<uint8_t> application_extension(const std::string& id11,
                                           const std::vector<uint8_t>& data) {
    if (id11.size() != 11) throw std::invalid_argument("application identifier must be 11 bytes");
    // The identifier is a sub-block of its own with length 0x0B, so the data after it starts with
    // a fresh length byte.
    std::vector<uint8_t> out{0x21, 0xFF, 0x0B};
    // A plain loop: GCC 12 warns falsely (-Warray-bounds) on a range insert here.
    for (char c : id11) out.push_back(static_cast<uint8_t>(c));
    split_blocks(out, data, 255, true);
    return out;
}

std::vector<uint8_t> netscape_loop_extension(uint16_t loops) {
    // The count goes low byte first: 300 loops are written as 0x2C, 0x01.
    return application_extension("NETSCAPE2.0", {1, static_cast<uint8_t>(loops & 0xFF),
                                                 static_cast<uint8_t>(loops >> 8)});
}

std::vector<uint8_t> random_pixels(uint32_t width, uint32_t height, int colors, uint32_t seed,
                                   bool smooth) {
    if (colors < 2 || colors > 256) throw std::invalid_argument("colors must be 2..256");
    const auto ncolors = static_cast<uint64_t>(colors);
    Rng rng(seed);
    const size_t w = width;
    std::vector<uint8_t> px(w * height);
    // Must come before any drawing of positions, since a width of 0 would make below() divide by
    // zero.
    if (px.empty()) return px;
    if (!smooth) {
        for (auto& p : px) p = static_cast<uint8_t>(rng.below(ncolors));
        return px;
    }
    // Flat graphics: rows mostly repeat the one above, otherwise runs of one colour.
    const uint64_t max_run = 8 + w / 4;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = px.data() + y * w;
        // The top row has none above to copy. Later rows are copied three times in four, and half
        // of those copies get one run painted over.
        if (y > 0 && rng.below(4) != 0) {
            std::copy(row - w, row, row);
            if (rng.below(2) == 0) {
                const size_t at = rng.below(w);
                // Clamped to the space left in the row. at is below w, so the run has at least one
                // pixel.
                const size_t len = std::min<size_t>(w - at, 1 + rng.below(max_run));
                std::fill(row + at, row + at + len, static_cast<uint8_t>(rng.below(ncolors)));
            }
            continue;
        }
        for (size_t x = 0; x < w;) {
            // A run is never shorter than 1, so x always advances and the loop ends.
            const size_t len = std::min<size_t>(w - x, 1 + rng.below(max_run));
            std::fill(row + x, row + x + len, static_cast<uint8_t>(rng.below(ncolors)));
            x += len;
        }
    }
    return px;
}

std::vector<Rgb> grey_ramp_palette(int entries) {
    if (entries < 0 || entries > 256) throw std::invalid_argument("entries must be 0..256");
    std::vector<Rgb> pal;
    for (int i = 0; i < entries; ++i) {
        // Adding half the divisor rounds to the nearest grey: three entries give 0, 128 and 255. A
        // single entry is taken apart because the divisor would be 0.
        const int v = entries == 1 ? 0 : (i * 255 + (entries - 1) / 2) / (entries - 1);
        const auto g = static_cast<uint8_t>(v);
        pal.push_back({g, g, g});
    }
    return pal;
}

std::vector<Rgb> random_palette(int entries, uint32_t seed) {
    if (entries < 0 || entries > 256) throw std::invalid_argument("entries must be 0..256");
    Rng rng(seed);
    // Colours are drawn independently, so two entries may be equal.
    std::vector<Rgb> pal(static_cast<size_t>(entries));
    for (auto& c : pal)
        for (auto& ch : c) ch = static_cast<uint8_t>(rng.below(256));
    return pal;
}

Frame make_frame(uint16_t width, uint16_t height, std::vector<uint8_t> pixels,
                 std::vector<Rgb> local_palette, bool interlaced) {
    Frame f;
    f.width = width;
    f.height = height;
    f.pixels = std::move(pixels);
    f.local_palette = std::move(local_palette);
    f.interlaced = interlaced;
    return f;
}

Gif make_gif(std::vector<Rgb> global_palette, std::vector<Frame> frames) {
    Gif g;
    g.global_palette = std::move(global_palette);
    g.frames = std::move(frames);
    return g;
}

Frame random_frame(uint16_t width, uint16_t height, int colors, uint32_t seed) {
    // The frame carries no local palette, so its colours come from the global one of the Gif it is
    // put in.
    return make_frame(width, height, random_pixels(width, height, colors, seed));
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    // The parts are joined as they are, so each must bring its own length bytes and terminators.
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

}  // namespace testkit
