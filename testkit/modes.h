// SPDX-License-Identifier: MIT
// The writer's modes: every combination of the values of its options, each
// with the record that selects it in this process and the switches that
// select it on the command line. Each switch of the program's table is one
// axis of values; a switch added there is one more axis, and every test and
// harness that runs each mode takes it up. The EPS's modes come first; each
// option that selects another container (--pdf) adds that container's
// modes after them, over the axes whose switches mean something there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "eps/eps.h"

namespace testkit {

struct Mode {
    std::string name;                   // the values' names joined by '_': "no_preview_compact", "pdf_grey"
    EpsOptions options;
    std::vector<std::string> switches;  // those of the options away from their defaults: {"/P", "/C"}, {"--pdf", "/R", "/T"}
};

// Every combination, the program's default (no switch) first.
const std::vector<Mode>& every_mode();

// The mode of that name; throws std::invalid_argument for another name.
const Mode& mode_named(const std::string& name);

// Whether the mode's files carry the preview, as its progress lines say:
// not where the preview is off, nor in a container that has none.
bool mode_writes_preview(const Mode& mode);

// Its name, in GoogleTest's messages.
inline void PrintTo(const Mode& mode, std::ostream* out) { *out << mode.name; }

// For sweeps over many damaged copies of a file in every mode, at a cost
// that does not grow with the number of modes: the first mode takes every
// copy, and each other mode a share, the copies whose number falls to it,
// spread over the whole sweep; the shares together hold every copy once.
bool mode_takes_copy(const Mode& mode, size_t copy);

// The mode a byte selects, the byte taken modulo the number of modes: how
// the conversion fuzz harness reads the first byte of its input.
const Mode& mode_of_byte(uint8_t byte);
// The byte that selects the mode: its place in every_mode().
uint8_t byte_of_mode(const Mode& mode);

}  // namespace testkit
