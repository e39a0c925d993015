// SPDX-License-Identifier: MIT
// The table of the program's switches and options: each row's spelling,
// its argument, its help and the handler that does what it asks. The
// parser, --help, the usage line and the test kit's modes all read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "eps/eps.h"

// What the command line asks for.
struct CommandLine {
    std::vector<std::string_view> names;
    const char* output = nullptr;  // -o FILE
    EpsOptions options;            // as the switches set them
    std::vector<const struct SwitchRow*> switches_given;  // in the order given, each as often as given
    bool keep_going = false;       // -k: a failure does not end the run
    bool quiet = false;            // -q: no console lines
    bool keep_case = false;        // --keep-case: NAME as typed, with a lower-case extension
    // Words written as switches that name none, in the order given.
    std::vector<std::string_view> unknown_switches;
};

// What a row's handler tells the parser to do next.
enum SwitchStep : uint8_t {
    SWITCH_READ_ON,         // go on with the next word
    SWITCH_END_OF_OPTIONS,  // every later word is a NAME
    SWITCH_HELP,            // print the help; nothing is converted
    SWITCH_VERSION,         // print the version; nothing is converted
    SWITCH_GIVEN_TWICE,     // a usage error: the option may be given once
    SWITCH_BAD_ARGUMENT,    // a usage error: the argument is not one the option takes
    SWITCH_BAD_COUNT,       // a usage error: the argument is not a whole number from 1
};

enum SwitchKind : uint8_t {
    SWITCH_KIND_SWITCH,  // /LETTER, in either case, anywhere before --
    SWITCH_KIND_OPTION,  // a short or long option word, with its argument if it takes one
    SWITCH_KIND_FORM,    // a way of writing a NAME or an argument, shown in the help only
};

struct SwitchRow {
    SwitchKind kind;
    char letter;             // a switch's letter, in capitals; '\0' for the others
    const char* name;        // a switch's option, as in mode names ("no_preview"); an option's short word ("-o"), or null
    const char* long_name;   // an option's long word ("--output"), or null
    const char* argument;    // the name of the option's argument ("FILE"), or null
    const char* form;        // a form's text ("-o -"); null for the others
    const char* help;        // the help text; each '\n' begins another line of it
    SwitchStep (*apply)(CommandLine& line, const char* argument);  // null for a form
    const char* page = nullptr;  // its label on the web page, which offers the rows that have one
};

// Every row, in the order of the help.
std::span<const SwitchRow> switch_rows();

// The row a word on the command line names: a switch row for /LETTER in
// either case, an option row for its short or long word, or for
// --long=ARGUMENT, whose argument is then set; null for any other word.
const SwitchRow* find_switch_row(std::string_view word, const char** attached_argument);

// The row's words as the help shows them: "/P", "-o FILE, --output=FILE",
// "-h, --help", "-o -".
std::string switch_label(const SwitchRow& row);
// An option row's short word with its argument, as usage errors name it: "-o FILE".
std::string switch_usage_form(const SwitchRow& row);

// Whether a switch means anything in the container's files; one that does
// not is passed over with a note.
bool switch_applies(const SwitchRow& row, EpsContainer container);

// Whether -o names a file of the container: its name ends in the
// container's extension, in any case.
bool output_names_container(std::string_view file, EpsContainer container);

// The rows the driver's own texts name.
const SwitchRow& output_row();
const SwitchRow& help_row();
const SwitchRow& dpi_row();

// The switches one after another, as the not-a-switch line lists them: "/P /C /R /T".
std::string switch_list();

// The switches in brackets, as the usage forms show them: "[/P] [/C]".
std::string switch_brackets();

// The whole --help text, and the line printed on standard error when no
// NAME is given.
std::string help_text();
std::string usage_line();
