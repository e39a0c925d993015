// PackBits: a header byte h, then h + 1 literal bytes (h 0..127) or one byte
// repeated 1 - h times (h -1..-127). -128 is never written.

#include "packbits.h"

namespace {

struct PackBitsWriter {
    std::FILE* file;
    uint8_t literal[PACKBITS_MAX_GROUP];
    uint32_t literal_count;
    uint32_t written;
};

void flush_literals(PackBitsWriter& w) {
    if (w.literal_count == 0) return;
    std::fputc(static_cast<int>(w.literal_count - 1), w.file);
    std::fwrite(w.literal, 1, w.literal_count, w.file);
    w.written += 1 + w.literal_count;
    w.literal_count = 0;
}

void add_literal(PackBitsWriter& w, uint8_t byte) {
    w.literal[w.literal_count++] = byte;
    if (w.literal_count == PACKBITS_MAX_GROUP) flush_literals(w);
}

// A run of 2 to 128 copies of byte.
void write_run(PackBitsWriter& w, uint8_t byte, uint32_t count) {
    std::fputc(static_cast<int>(257 - count), w.file);
    std::fputc(byte, w.file);
    w.written += 2;
}

}  // namespace

uint32_t packbits_write_row(const uint8_t* row, uint32_t length, std::FILE* file) {
    PackBitsWriter w{file, {}, 0, 0};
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
    return w.written;
}
