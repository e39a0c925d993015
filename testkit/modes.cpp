// SPDX-License-Identifier: MIT
// The table of the writer's options and their values, and its combinations.
#include "testkit/modes.h"

#include <stdexcept>

namespace testkit {

namespace {

struct OptionValue {
    const char* name;                       // in mode and test names
    std::vector<const char*> switch_texts;  // none for the default, which no switch asks for
    void (*select)(EpsOptions& options);
};

// One row per option, its default value first.
//
// Colour and transparency share one axis of two values, grey and both: with
// both, a file takes each of the pictures by what it holds (in colour where
// it has a colour table, grey where it has none, masked where an image has
// a transparent index), which covers every path of the two options at half
// the runs of two axes. The tests of each option alone are their own.
const std::vector<std::vector<OptionValue>> option_values = {
    {{"preview", {}, [](EpsOptions& o) { o.preview = true; }},
     {"no_preview", {"/P"}, [](EpsOptions& o) { o.preview = false; }}},
    {{"hex", {}, [](EpsOptions& o) { o.compressor = EPS_COMPRESSOR_NONE;
                     o.text = EPS_TEXT_HEX; }},
     {"compact", {"/C"}, [](EpsOptions& o) { o.compressor = EPS_COMPRESSOR_LZW;
                     o.text = EPS_TEXT_ASCII85; }}},
    {{"grey", {}, [](EpsOptions& o) { o.colour = o.transparency = false; }},
     {"colour_transparency", {"/R", "/T"}, [](EpsOptions& o) { o.colour = o.transparency = true; }}},
};

std::vector<Mode> combinations() {
    std::vector<Mode> modes = {Mode{}};
    for (const auto& values : option_values) {
        std::vector<Mode> longer;
        for (const Mode& mode : modes)
            for (const OptionValue& value : values) {
                Mode m = mode;
                if (!m.name.empty()) m.name += '_';
                m.name += value.name;
                value.select(m.options);
                for (const char* text : value.switch_texts) m.switches.push_back(text);
                longer.push_back(std::move(m));
            }
        modes = std::move(longer);
    }
    return modes;
}

}  // namespace

const std::vector<Mode>& every_mode() {
    static const std::vector<Mode> modes = combinations();
    return modes;
}

const Mode& mode_named(const std::string& name) {
    for (const Mode& mode : every_mode())
        if (mode.name == name) return mode;
    throw std::invalid_argument("no mode named " + name);
}

bool mode_takes_copy(const Mode& mode, size_t copy) {
    const uint8_t index = byte_of_mode(mode);
    return index == 0 || copy % (every_mode().size() - 1) == index - 1u;
}

const Mode& mode_of_byte(uint8_t byte) { return every_mode()[byte % every_mode().size()]; }

uint8_t byte_of_mode(const Mode& mode) {
    const std::vector<Mode>& modes = every_mode();
    for (size_t i = 0; i < modes.size(); ++i)
        if (modes[i].name == mode.name) return static_cast<uint8_t>(i);
    throw std::invalid_argument("no mode named " + mode.name);
}

}  // namespace testkit
