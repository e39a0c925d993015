// SPDX-License-Identifier: MIT
// The whole conversion in this process, as the program runs it, with the
// writer's fatal stops and on_error returning; a model of which stops the
// writer may make judges each run.
#pragma once

#include <cstdint>
#include <string>

#include "eps/eps.h"
#include "gif/gif.h"

namespace testkit {

struct ConversionOutcome {
    GifResult result = GIF_OK;
    uint32_t images = 0;      // images handed to the writer
    uint32_t stops = 0;       // writer stops (their handler returned)
    std::string messages;     // everything the writer printed
    std::string problem;      // empty: a documented outcome
};

// Converts the GIF at input into the EPS file output with the writer's
// options, from the state a run of the program starts in (grey levels all
// 0), and leaves that state behind: the options, the grey map, the output
// name and every handler back at their defaults. Images larger than
// max_area pixels (0: no limit) are decoded but not written, to keep
// fuzzing fast. Checks the console text and the file left behind, and the
// last image's samples against its picture.
ConversionOutcome check_conversion(const std::string& input, const std::string& output, const EpsOptions& options,
                                   uint64_t max_area = 0);

}  // namespace testkit
