// SPDX-License-Identifier: MIT
// The whole conversion of one GIF by the program's driver, in this
// process, judged by what the program documents: how the run ended, the
// writer's stops against a model of the ones it may make, the console
// lines, and the file left behind.
#pragma once

#include <cstdint>
#include <string>

#include "gif/gif.h"
#include "testkit/modes.h"
#include "testkit/process_outcome.h"

namespace testkit {

struct ConversionOutcome {
    GifResult result = GIF_OK;   // the decoder's result for the file
    int status = 0;              // the run's exit status
    RunEnding ending = RunEnding::converted;
    uint32_t images = 0;         // images handed to the writer
    uint32_t stops = 0;          // writer stops
    std::string messages;        // the writer's console lines
    std::string errors;          // standard error
    std::string problem;         // empty: a documented outcome
};

// Converts the GIF at input into the file output, an EPS or a PDF as the
// mode's container is (tamsel SWITCHES -o output input), in the mode, from the state a run of the program starts
// in. A file with an image larger than max_area pixels (0: no limit) is
// decoded and not converted, to keep fuzzing fast. Checks that the run
// ends as the decoder's account of the file says it must, the console
// text, and the file left behind, with the last image's samples against
// its picture.
ConversionOutcome check_conversion(const std::string& input, const std::string& output, const Mode& mode,
                                   uint64_t max_area = 0);

}  // namespace testkit
