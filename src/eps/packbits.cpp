// SPDX-License-Identifier: MIT
// PackBits: a header byte h, then h + 1 literal bytes (h 0..127) or one byte
// repeated 1 - h times (h -1..-127). -128 is never written.

#include "packbits.h"

#include <cstring>

namespace {

// The packed row collects here and goes to the file in few blocks rather
// than a call per group header.
constexpr uint32_t PACKBITS_OUTPUT_BUFFER = 2048;
// The most one group adds: a header and PACKBITS_MAX_GROUP literals.
constexpr uint32_t PACKBITS_LARGEST_GROUP = 1 + PACKBITS_MAX_GROUP;

struct PackBitsWriter {
    std::FILE* file;  // null: count the bytes only
    uint8_t literal[PACKBITS_MAX_GROUP];
    uint32_t literal_count;
    uint32_t written;
    uint32_t buffered;
    uint8_t output[PACKBITS_OUTPUT_BUFFER];
};

void flush_output(PackBitsWriter& w) {
    if (w.file != nullptr) std::fwrite(w.output, 1, w.buffered, w.file);
    w.buffered = 0;
}

// Room for one more group in the output buffer.
void make_room(PackBitsWriter& w) {
    if (w.buffered + PACKBITS_LARGEST_GROUP > PACKBITS_OUTPUT_BUFFER) flush_output(w);
}

void flush_literals(PackBitsWriter& w) {
    if (w.literal_count == 0) return;
    make_room(w);
    w.output[w.buffered] = static_cast<uint8_t>(w.literal_count - 1);
    std::memcpy(w.output + w.buffered + 1, w.literal, w.literal_count);
    w.buffered += 1 + w.literal_count;
    w.written += 1 + w.literal_count;
    w.literal_count = 0;
}

void add_literal(PackBitsWriter& w, uint8_t byte) {
    w.literal[w.literal_count++] = byte;
    if (w.literal_count == PACKBITS_MAX_GROUP) flush_literals(w);
}

// A run of 2 to 128 copies of byte.
void write_run(PackBitsWriter& w, uint8_t byte, uint32_t count) {
    make_room(w);
    w.output[w.buffered] = static_cast<uint8_t>(257 - count);
    w.output[w.buffered + 1] = byte;
    w.buffered += 2;
    w.written += 2;
}

// Packs the row into file, or only counts when file is null.
uint32_t pack_row(const uint8_t* row, uint32_t length, std::FILE* file) {
    PackBitsWriter w;
    w.file = file;
    w.literal_count = 0;
    w.written = 0;
    w.buffered = 0;
    uint32_t p = 0;
    while (p < length) {
        uint32_t run = 1;
        while (p + run < length && row[p + run] == row[p]) ++run;
        if (run == 1) {
            add_literal(w, row[p]);
            ++p;
            continue;
        }
        // Any two equal neighbours form a run. A long run is cut into runs
        // of 128; a single byte left over joins the literals.
        flush_literals(w);
        p += run;
        while (run > PACKBITS_MAX_GROUP) {
            write_run(w, row[p - 1], PACKBITS_MAX_GROUP);
            run -= PACKBITS_MAX_GROUP;
        }
        if (run >= 2)
            write_run(w, row[p - 1], run);
        else
            add_literal(w, row[p - 1]);
    }
    flush_literals(w);
    flush_output(w);
    return w.written;
}

}  // namespace

uint32_t packbits_write_row(const uint8_t* row, uint32_t length, std::FILE* file) {
    return pack_row(row, length, file);
}

uint32_t packbits_row_size(const uint8_t* row, uint32_t length) { return pack_row(row, length, nullptr); }
