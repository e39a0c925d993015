// SPDX-License-Identifier: MIT
// Huffman codes are decoded bit by bit against the canonical code's first
// code and count per length (RFC 1951, 3.2.2): slow, and plain to check.
// The length and distance tables are worked out from the rule of 3.2.5
// (each group of four codes takes one more extra bit) rather than copied.
#include "testkit/deflate_blocks.h"

#include <stdexcept>

namespace testkit {
namespace {

// Unpacks a zlib stream into its bytes and, beside them, a record of its blocks and matches. One
// bit cursor is shared by reference through every stage, so each reader must take exactly its own
// bits. Stored blocks are copied in read_zlib_stream; fixed and dynamic ones build a
// literal/length code and a distance code and hand both to read_block_data. Faults are thrown from
// any depth and become the result's error text at a single catch, which keeps the output decoded
// so far.
struct Bits {
    const std::vector<uint8_t>& data;
    size_t at = 0;  // in bits
    // The first bit read becomes bit 0 of the result: from a byte 0xB4, get(3) gives 4. With n of
    // 0 it reads nothing and returns 0, which symbols without extra bits rely on.
    uint32_t get(uint32_t n) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < n; ++i, ++at) {
            if (at / 8 >= data.size()) throw std::runtime_error("the data ends inside the stream");
            v |= ((data[at / 8] >> (at % 8)) & 1u) << i;
        }
        return v;
    }
    // A cursor already on a byte boundary stays: 16 gives 16, 17 gives 24.
    void to_byte() { at = (at + 7) / 8 * 8; }
};

struct Huffman {
    uint32_t count[16] = {};
    std::vector<uint32_t> symbols;  // by length, then by value

    explicit Huffman(const std::vector<uint8_t>& lengths) {
        for (uint8_t len : lengths) ++count[len];
        count[0] = 0;
        // Codes still free at each length. Lengths 1, 1, 2 leave 1, 0, then -1, and are refused. A
        // remainder above 0 is accepted; decode throws if the data uses an unassigned code.
        int64_t left = 1;
        for (int len = 1; len < 16; ++len) {
            left = left * 2 - count[len];
            if (left < 0) throw std::runtime_error("a code with more codes than its lengths allow");
        }
        for (uint32_t len = 1; len < 16; ++len)
            for (uint32_t s = 0; s < lengths.size(); ++s)
                if (lengths[s] == len) symbols.push_back(s);
    }
    uint32_t decode(Bits& bits) const {
        uint32_t code = 0, first = 0, index = 0;
        for (uint32_t len = 1; len < 16; ++len) {
            // Huffman codes arrive highest bit first, unlike the numbers get assembles, so they
            // are taken one bit at a time.
            code |= bits.get(1);
            // With lengths 1, 2, 2 and bits 1, 0: code 1 is past the single 1-bit code, so index
            // becomes 1 and first 2; code 2 then selects symbols[1]. A code that fails this test
            // is at least first + count, so the subtraction never wraps.
            if (code - first < count[len]) return symbols[index + code - first];
            index += count[len];
            first = (first + count[len]) << 1;
            code <<= 1;
        }
        throw std::runtime_error("a code that no symbol has");
    }
};

struct Range {
    uint32_t base[30];
    uint32_t extra[30];
};

Range lengths_range() {
    Range r{};
    uint32_t base = 3;
    for (uint32_t c = 0; c < 28; ++c) {
        r.extra[c] = c < 8 ? 0 : c / 4 - 1;
        r.base[c] = base;
        base += 1u << r.extra[c];
    }
    // Length 258 has a symbol of its own without extra bits, outside the rule of the loop, whose
    // last group starts at 227.
    r.base[28] = 258;
    r.extra[28] = 0;
    return r;
}

Range distances_range() {
    Range r{};
    uint32_t base = 1;
    for (uint32_t c = 0; c < 30; ++c) {
        r.extra[c] = c < 4 ? 0 : c / 2 - 1;
        r.base[c] = base;
        base += 1u << r.extra[c];
    }
    return r;
}

void read_block_data(Bits& bits, const Huffman& litlen, const Huffman& dist, ZlibStream& out, DeflateBlock& block) {
    static const Range LENGTHS = lengths_range();
    static const Range DISTANCES = distances_range();
    for (;;) {
        const uint32_t s = litlen.decode(bits);
        if (s < 256) {
            out.bytes.push_back(static_cast<uint8_t>(s));
            ++block.literals;
            ++block.bytes;
            continue;
        }
        if (s == 256) return;
        // The fixed code assigns 286 and 287 too, and they would index past the 29 lengths filled
        // in.
        if (s > 285) throw std::runtime_error("length code 286 or 287");
        const uint32_t lc = s - 257;
        const uint32_t length = LENGTHS.base[lc] + bits.get(LENGTHS.extra[lc]);
        const uint32_t dc = dist.decode(bits);
        if (dc > 29) throw std::runtime_error("distance code 30 or 31");
        const uint32_t distance = DISTANCES.base[dc] + bits.get(DISTANCES.extra[dc]);
        if (distance > 32768 || distance > out.bytes.size()) throw std::runtime_error("a distance before the data");
        // Byte by byte, because a match may overlap its own output: distance 1 and length 5 repeat
        // the last byte five times.
        for (uint32_t i = 0; i < length; ++i) out.bytes.push_back(out.bytes[out.bytes.size() - distance]);
        out.matches.push_back({length, distance});
        ++block.matches;
        block.bytes += length;
    }
}

void read_dynamic(Bits& bits, ZlibStream& out, DeflateBlock& block) {
    static const uint8_t ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    const uint32_t hlit = bits.get(5) + 257;
    const uint32_t hdist = bits.get(5) + 1;
    const uint32_t hclen = bits.get(4) + 4;
    if (hlit > 286 || hdist > 30) throw std::runtime_error("too many codes in a dynamic header");
    std::vector<uint8_t> cl(19, 0);
    // Lengths not sent stay 0, so those symbols get no code.
    for (uint32_t i = 0; i < hclen; ++i) cl[ORDER[i]] = static_cast<uint8_t>(bits.get(3));
    const Huffman cl_code(cl);
    std::vector<uint8_t> lengths;
    // Both codes' lengths form one sequence, and a repeat may run from the first into the second;
    // they are split only afterwards.
    while (lengths.size() < hlit + hdist) {
        const uint32_t s = cl_code.decode(bits);
        if (s < 16) {
            lengths.push_back(static_cast<uint8_t>(s));
            continue;
        }
        uint32_t repeat = 0;
        uint8_t value = 0;
        if (s == 16) {
            if (lengths.empty()) throw std::runtime_error("a repeat with no length before it");
            value = lengths.back();
            repeat = 3 + bits.get(2);
        } else if (s == 17) {
            repeat = 3 + bits.get(3);
        } else {
            repeat = 11 + bits.get(7);
        }
        // Checked before inserting, so the loop ends with exactly hlit + hdist lengths, as the
        // split below needs.
        if (lengths.size() + repeat > hlit + hdist) throw std::runtime_error("code lengths past the header's count");
        lengths.insert(lengths.end(), repeat, value);
    }
    // Index 256 exists, since hlit is at least 257.
    if (lengths[256] == 0) throw std::runtime_error("no code for the end of the block");
    const Huffman litlen(std::vector<uint8_t>(lengths.begin(), lengths.begin() + hlit));
    const Huffman dist(std::vector<uint8_t>(lengths.begin() + hlit, lengths.end()));
    read_block_data(bits, litlen, dist, out, block);
}

}  // namespace

ZlibStream read_zlib_stream(const std::vector<uint8_t>& data) {
    ZlibStream out;
    Bits bits{data};
    try {
        // The size test comes first, as the others read both bytes. 0x78 0x9C passes: 30876 is 31
        // * 996. A stream that needs a preset dictionary (bit 0x20) is refused.
        if (data.size() < 2 || (data[0] & 0x0F) != 8 || (data[0] >> 4) > 7 || (data[0] * 256u + data[1]) % 31 != 0 ||
            (data[1] & 0x20) != 0)
            throw std::runtime_error("not a zlib header");
        bits.at = 16;
        for (bool final = false; !final;) {
            DeflateBlock block;
            final = block.final = bits.get(1) != 0;
            const uint32_t type = bits.get(2);
            if (type == 0) {
                block.kind = DeflateBlockKind::stored;
                bits.to_byte();
                const uint32_t len = bits.get(16);
                const uint32_t nlen = bits.get(16);
                // NLEN is LEN's complement: 5 goes with 0xFFFA.
                if ((len ^ 0xFFFFu) != nlen) throw std::runtime_error("LEN and NLEN disagree");
                for (uint32_t i = 0; i < len; ++i) out.bytes.push_back(static_cast<uint8_t>(bits.get(8)));
                block.bytes = len;
            } else if (type == 1) {
                block.kind = DeflateBlockKind::fixed;
                std::vector<uint8_t> ll(288), d(30, 5);
                for (uint32_t s = 0; s < 288; ++s) ll[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
                read_block_data(bits, Huffman(ll), Huffman(d), out, block);
            } else if (type == 2) {
                block.kind = DeflateBlockKind::dynamic;
                read_dynamic(bits, out, block);
            } else {
                throw std::runtime_error("block type 3");
            }
            // Reached only by a block read to its end; one that throws leaves its bytes in
            // out.bytes but no record here.
            out.blocks.push_back(block);
        }
        bits.to_byte();
        uint32_t a = 1, b = 0;
        for (uint8_t byte : out.bytes) {
            a = (a + byte) % 65521;
            b = (b + a) % 65521;
        }
        uint32_t adler = 0;
        // The checksum is stored high byte first, unlike LEN, so it is put together from single
        // bytes.
        for (int i = 0; i < 4; ++i) adler = adler << 8 | bits.get(8);
        if (adler != (b << 16 | a)) throw std::runtime_error("the Adler-32 differs");
    } catch (const std::runtime_error& e) {
        out.error = e.what();
    }
    // After success this counts the checksum too; data behind it is no error. After a fault it
    // counts the whole bytes passed.
    out.used = bits.at / 8;
    return out;
}

}  // namespace testkit
