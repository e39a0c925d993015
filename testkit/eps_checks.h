// SPDX-License-Identifier: MIT
// The shape of the EPS files and console lines a conversion leaves, judged
// by what the writer documents, and the samples of a finished file against
// the picture when it is known. Each check returns "" when all is as
// documented, or what is wrong.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "eps/eps.h"

namespace testkit {

// A file whose image stopped before its body: only what the writer put
// there, the room for the binary header (all zero) and the prolog.
std::string check_unfinished_file(const std::string& file, const EpsOptions& options);

// A finished file: header, prolog, the body of the options, trailer, then
// with a preview the TIFF that the header points at. A hex body is height
// rows of 2 * width upper-case hex digits and CR LF; a compact one is
// ASCII85 text in lines that DSC allows, of LZW codes from a Clear to EOD
// or of one zlib stream, of width * height samples. When levels is given (height rows of width
// samples: grey levels, or palette indices) the samples must be those.
std::string check_finished_file(const std::string& file, const EpsOptions& options, uint32_t width,
                                uint32_t height, const std::vector<uint8_t>* levels = nullptr);

// Every console line is one the writer documents for the file name.
std::string check_messages(const std::string& text, const std::string& name);

}  // namespace testkit
