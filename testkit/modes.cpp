// SPDX-License-Identifier: MIT
// The writer's modes, from the program's table of switches and options.
#include "testkit/modes.h"

#include <span>
#include <stdexcept>
#include <string_view>

#include "driver/switches.h"

namespace testkit {

namespace {

// The switch table's rows make the axes: each switch is an axis of two
// values, its default and the switch, named by the row's option. The
// default values' names are the tests' own.
//
// Colour and transparency share one axis of two values, grey and both: with
// both, a file takes each of the pictures by what it holds (in colour where
// it has a colour table, grey where it has none, masked where an image has
// a transparent index), which covers every path of the two options at half
// the runs of two axes. The tests of each option alone are their own.
//
// The compressors are one axis of three values, hex, /C and /F: a switch
// that chooses another compressor is one more value of that axis, since
// the two together are the one that wins.
struct AxisDefault {
    const char* first_row;     // the switch row that opens the axis
    const char* default_name;  // the axis's value without its switches
};
constexpr AxisDefault axis_defaults[] = {{"no_preview", "preview"}, {"compact", "hex"}, {"colour", "grey"}};
// Rows that join the value of the axis before them.
constexpr const char* joins_previous_axis[] = {"transparency"};
// Rows that are one more value of the axis before them.
constexpr const char* extends_previous_axis[] = {"flate"};

struct Axis {
    std::string default_name;
    // Each value away from the default: the rows that select it.
    std::vector<std::vector<const SwitchRow*>> values;
};

bool named_in(const char* name, std::span<const char* const> names) {
    for (const char* n : names)
        if (std::string_view(n) == name) return true;
    return false;
}

std::vector<Axis> axes() {
    std::vector<Axis> found;
    for (const SwitchRow& row : switch_rows()) {
        if (row.kind != SWITCH_KIND_SWITCH) continue;
        if (named_in(row.name, joins_previous_axis) && !found.empty()) {
            found.back().values.back().push_back(&row);
            continue;
        }
        if (named_in(row.name, extends_previous_axis) && !found.empty()) {
            found.back().values.push_back({&row});
            continue;
        }
        Axis axis{"without_", {{&row}}};
        axis.default_name += row.name;
        for (const AxisDefault& d : axis_defaults)
            if (std::string_view(d.first_row) == row.name) axis.default_name = d.default_name;
        found.push_back(std::move(axis));
    }
    return found;
}

// Whether every switch of the value means something in the container's files.
bool applies(const std::vector<const SwitchRow*>& value, EpsContainer container) {
    for (const SwitchRow* row : value)
        if (!switch_applies(*row, container)) return false;
    return true;
}

// The modes of one container: base, with its option set, times each axis
// whose values all mean something in it. An axis with a switch the
// container passes over is a choice the container makes itself (a PDF has
// no preview and one compression of its own), so all its values would give
// the same file.
std::vector<Mode> combinations(const Mode& base) {
    std::vector<Mode> modes = {base};
    for (const Axis& axis : axes()) {
        bool kept = true;
        for (const std::vector<const SwitchRow*>& value : axis.values) kept = kept && applies(value, base.options.container);
        if (!kept) continue;
        std::vector<Mode> longer;
        for (const Mode& mode : modes) {
            Mode plain = mode;
            if (!plain.name.empty()) plain.name += '_';
            plain.name += axis.default_name;
            longer.push_back(plain);
            for (const std::vector<const SwitchRow*>& value : axis.values) {
                Mode m = mode;
                if (!m.name.empty()) m.name += '_';
                CommandLine line;
                line.options = m.options;
                for (size_t i = 0; i < value.size(); ++i) {
                    const SwitchRow& row = *value[i];
                    if (i != 0) m.name += '_';
                    m.name += row.name;
                    row.apply(line, nullptr);
                    m.switches.push_back(switch_label(row));
                }
                m.options = line.options;
                longer.push_back(std::move(m));
            }
        }
        modes = std::move(longer);
    }
    return modes;
}

// The default container's modes, then those of each option row that
// selects another container, named by the option's word.
std::vector<Mode> every_container() {
    std::vector<Mode> modes = combinations(Mode{});
    for (const SwitchRow& row : switch_rows()) {
        if (row.kind != SWITCH_KIND_OPTION || row.argument != nullptr || row.apply == nullptr) continue;
        CommandLine line;
        row.apply(line, nullptr);
        if (line.options.container == EpsOptions{}.container) continue;
        Mode base;
        base.options.container = line.options.container;
        base.switches = {switch_usage_form(row)};
        base.name = base.switches[0].substr(base.switches[0].find_first_not_of('-'));
        for (Mode& mode : combinations(base)) modes.push_back(std::move(mode));
    }
    return modes;
}

}  // namespace

const std::vector<Mode>& every_mode() {
    static const std::vector<Mode> modes = every_container();
    return modes;
}

const Mode& mode_named(const std::string& name) {
    for (const Mode& mode : every_mode())
        if (mode.name == name) return mode;
    throw std::invalid_argument("no mode named " + name);
}

bool mode_writes_preview(const Mode& mode) {
    if (!mode.options.preview) return false;
    // The preview is there unless the container passes over the switch
    // that would leave it out.
    for (const SwitchRow& row : switch_rows()) {
        if (row.kind != SWITCH_KIND_SWITCH) continue;
        CommandLine line;
        row.apply(line, nullptr);
        if (!line.options.preview && !switch_applies(row, mode.options.container)) return false;
    }
    return true;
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
