// SPDX-License-Identifier: MIT
// A --frame=N conversion through the driver, judged against the decoder's
// account of the file: the images up to the N-th decoded cleanly convert
// into one picture of the screen, whatever follows them; fewer images
// give the reason and no file; damage before the N-th image ends as the
// decoder says, with no file.
#pragma once

#include <cstdint>
#include <string>

#include "testkit/conversion_check.h"
#include "testkit/modes.h"

namespace testkit {

// Converts the GIF at input into output (tamsel --frame=N SWITCHES -o
// output input) in the mode. A file whose screen or images are larger
// than max_area pixels (0: no limit) is decoded and not converted.
ConversionOutcome check_frame_conversion(const std::string& input, const std::string& output, const Mode& mode,
                                         uint32_t frame, uint64_t max_area = 0);

}  // namespace testkit
