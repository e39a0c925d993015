// SPDX-License-Identifier: MIT
// The chain: the samples of the picture, mapped a piece at a time, go
// through the compressor row, whose bytes go through the text row.

#include "eps_chain.h"

#include <algorithm>


namespace {

// The samples of all rows, top first, as one stream (the store holds the
// rows one after another), mapped a piece at a time.
constexpr size_t SAMPLE_PIECE = 4096;
uint8_t samples[SAMPLE_PIECE];

}  // namespace

EpsChain eps_chain_of(const EpsOptions& options, const EpsPictureRow& picture, const EpsGeometry& g) {
    EpsChain chain{&eps_compressor_row(options.compressor), &eps_text_row(options.text), {}};
    chain.layout = chain.text->layout(picture, g, chain.compressor->decode_filter != nullptr);
    return chain;
}

void eps_chain_write(const EpsChain& chain, std::FILE* file, const uint8_t* store, const EpsGeometry& g,
                     const uint8_t (&sample_of_index)[256]) {
    chain.text->begin(file, chain.layout);
    chain.compressor->begin(chain.text->write);
    const uint64_t total = static_cast<uint64_t>(g.width) * g.height * g.samples_per_pixel;
    for (uint64_t done = 0; done < total;) {
        const auto n = static_cast<size_t>(std::min<uint64_t>(SAMPLE_PIECE, total - done));
        for (size_t i = 0; i < n; ++i) samples[i] = sample_of_index[store[done + i]];
        chain.compressor->write(samples, n);
        done += n;
    }
    chain.compressor->end();
    chain.text->end();
}

uint64_t eps_chain_most_size(const EpsChain& chain, const EpsGeometry& g) {
    const uint64_t samples_total = static_cast<uint64_t>(g.width) * g.height * g.samples_per_pixel;
    const uint64_t most = chain.text->most_size(chain.compressor->most_size(samples_total), chain.layout);
    const EpsTextLayout rows{g.width * g.samples_per_pixel, false};
    return std::max(most, eps_text_row(EPS_TEXT_HEX).most_size(samples_total, rows));
}

void eps_chain_reset() {
    for (uint32_t i = 0; i < EPS_COMPRESSOR_COUNT; ++i) eps_compressor_row(static_cast<EpsCompressor>(i)).reset();
    for (uint32_t i = 0; i < EPS_TEXT_COUNT; ++i) eps_text_row(static_cast<EpsText>(i)).reset();
}
