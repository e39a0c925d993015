// SPDX-License-Identifier: MIT
// The shape of the EPS files and console lines a conversion leaves, judged
// without knowing the picture: what the writer documents and nothing else.
// Each check returns "" when all is as documented, or what is wrong.
#pragma once

#include <cstdint>
#include <string>

namespace testkit {

// A file whose image stopped before its body: only what the writer put
// there, the room for the binary header (all zero) and the prolog.
std::string check_unfinished_file(const std::string& file, bool preview);

// A finished file: header, prolog, height rows of 2 * width hex digits and
// CR LF, trailer, then with a preview the TIFF that the header points at.
std::string check_finished_file(const std::string& file, bool preview, uint32_t width, uint32_t height);

// Every console line is one the writer documents for the file name.
std::string check_messages(const std::string& text, const std::string& name);

}  // namespace testkit
