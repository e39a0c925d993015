// SPDX-License-Identifier: MIT
// The containers, one row each: the file around the picture, in the
// container's own syntax. A row lays the file out, introduces the picture
// and closes it, names its extension and MIME type, and bounds the file's
// size. Shared by the parts of the EPS writer; not for its users.
#pragma once

#include <cstdint>
#include <cstdio>

#include "eps.h"
#include "eps_chain.h"
#include "eps_internal.h"
#include "eps_picture.h"

// One row of each table joined for the image in hand.
struct EpsDocument {
    const EpsOptions* options;
    const char* title;            // what the file names itself
    const EpsCapture* capture;
    const EpsPictureRow* picture;
    EpsColourSpace colours;
    EpsChain chain;
    EpsGeometry geometry;
};

struct EpsContainerRow {
    EpsContainer container;  // the enum value the row belongs to
    const char* extension;   // in capitals, without its full stop
    const char* mime_type;
    bool has_preview;  // whether the preview option means anything in it
    // A container that holds its samples in one form of its own names the
    // chain here; own_chain false: the options' chain.
    bool own_chain;
    EpsCompressor compressor;
    EpsText text;
    // The picture's size and place in the file's units.
    EpsGeometry (*lay_out)(uint32_t width, uint32_t height, const EpsOptions& options);
    // At image start: the file up to the samples, the picture introduced.
    void (*begin)(std::FILE* file, const EpsDocument& document);
    // Whether the whole file fits what it can describe, once the samples
    // are stored and before they are written, with at most body_most bytes
    // of body from the current position; store is the image's.
    bool (*fits)(const EpsDocument& document, const uint8_t* store, uint64_t body_most);
    const char* too_large_reason;  // why a file that does not fit is refused
    // After the samples: the picture closed and the file ended. False when
    // a call failed.
    bool (*end)(std::FILE* file, const EpsDocument& document, const uint8_t* store);
};

const EpsContainerRow& eps_container_row(EpsContainer container);

// The PDF row's parts (eps_pdf.cpp).
EpsGeometry pdf_lay_out(uint32_t width, uint32_t height, const EpsOptions& options);
void pdf_begin(std::FILE* file, const EpsDocument& document);
bool pdf_fits(const EpsDocument& document, const uint8_t* store, uint64_t body_most);
bool pdf_end(std::FILE* file, const EpsDocument& document, const uint8_t* store);
