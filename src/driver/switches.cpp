// SPDX-License-Identifier: MIT
// The switch table, its handlers, and the help and usage texts built from it.
#include "driver/switches.h"

#include <stdexcept>

namespace {

// The switches' handlers: set_NAME for the row NAME of switches.def.
SwitchStep set_no_preview(CommandLine& line, const char*) {
    line.options.preview = false;
    return SWITCH_READ_ON;
}
// /C and /F both ask for a compact body; /F's Flate wins wherever each stands.
SwitchStep set_compact(CommandLine& line, const char*) {
    // With "/F /C" the compressor is already Flate here, so this test keeps LZW from replacing it;
    // with "/C /F" set_flate assigns over the LZW without a test. Both parts are needed for the
    // order not to matter.
    if (line.options.compressor != EPS_COMPRESSOR_FLATE) line.options.compressor = EPS_COMPRESSOR_LZW;
    line.options.text = EPS_TEXT_ASCII85;
    return SWITCH_READ_ON;
}
SwitchStep set_flate(CommandLine& line, const char*) {
    line.options.compressor = EPS_COMPRESSOR_FLATE;
    line.options.text = EPS_TEXT_ASCII85;
    return SWITCH_READ_ON;
}
SwitchStep set_colour(CommandLine& line, const char*) {
    line.options.colour = true;
    return SWITCH_READ_ON;
}
SwitchStep set_transparency(CommandLine& line, const char*) {
    line.options.transparency = true;
    return SWITCH_READ_ON;
}

// The options' handlers. An argument reaches them present and not empty.
SwitchStep set_pdf(CommandLine& line, const char*) {
    line.options.container = EPS_CONTAINER_PDF;
    return SWITCH_READ_ON;
}
SwitchStep set_output(CommandLine& line, const char* file) {
    // A null output stands for "not given yet". The pointer itself is kept, not a copy of the
    // text, so the argument's characters must outlive line.
    if (line.output != nullptr) return SWITCH_GIVEN_TWICE;
    line.output = file;
    return SWITCH_READ_ON;
}
// A whole number from 1, in decimal digits only.
SwitchStep set_frame(CommandLine& line, const char* number) {
    // 0 can stand for "not given" because the check after the loop refuses 0 as a number.
    if (line.options.frame != 0) return SWITCH_GIVEN_TWICE;
    uint64_t n = 0;
    for (const char* c = number; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return SWITCH_BAD_COUNT;
        n = n * 10 + static_cast<uint64_t>(*c - '0');
        // Checked after each digit, so n is at most 4294967295 before the next multiplication and
        // the 64-bit sum cannot overflow, however long the word is. "4294967296" is refused at its
        // last digit.
        if (n > UINT32_MAX) return SWITCH_BAD_COUNT;
    }
    // Catches "0" and "000". Leading zeros before another digit do no harm: "007" is 7.
    if (n == 0) return SWITCH_BAD_COUNT;
    line.options.frame = static_cast<uint32_t>(n);
    return SWITCH_READ_ON;
}
SwitchStep set_keep_going(CommandLine& line, const char*) {
    line.keep_going = true;
    return SWITCH_READ_ON;
}
SwitchStep set_quiet(CommandLine& line, const char*) {
    line.quiet = true;
    return SWITCH_READ_ON;
}
SwitchStep set_keep_case(CommandLine& line, const char*) {
    line.keep_case = true;
    return SWITCH_READ_ON;
}
// Digits only, so that 0x12, 1e3 and -5 are refused rather than read as
// something else.
SwitchStep set_dpi(CommandLine& line, const char* number) {
    if (line.options.dpi != 0) return SWITCH_GIVEN_TWICE;
    uint32_t value = 0;
    for (const char* c = number; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return SWITCH_BAD_ARGUMENT;
        value = value * 10 + static_cast<uint32_t>(*c - '0');
        // Stopping at the first value over the limit also keeps the 32-bit arithmetic in range:
        // with the limit of 65535 that the help states, the largest value formed is 655359.
        if (value > EPS_DPI_MOST) return SWITCH_BAD_ARGUMENT;
    }
    if (value == 0) return SWITCH_BAD_ARGUMENT;
    line.options.dpi = value;
    return SWITCH_READ_ON;
}
// These three leave line as it is and answer through the returned step alone. Each needs a
// function of its own, since row_of tells rows apart by their handler.
SwitchStep end_options(CommandLine&, const char*) { return SWITCH_END_OF_OPTIONS; }
SwitchStep ask_help(CommandLine&, const char*) { return SWITCH_HELP; }
SwitchStep ask_version(CommandLine&, const char*) { return SWITCH_VERSION; }

// Turns one row of switches.def into a SwitchRow: #letter[0] is the first character of the letter
// as text, and set_##name ties the row to its handler, so a new row needs a set_ function of that
// name above. The letter must be a capital, because find_switch_row raises only the typed
// character before comparing.
#define TAMSEL_SWITCH(letter, name, help, page) \
    {SWITCH_KIND_SWITCH, #letter[0], #name, nullptr, nullptr, nullptr, help, set_##name, page},

// The order here is the order in which the help lists the rows. An option with a null name must
// have a long name, since switch_label and switch_usage_form then read it untested. Form rows
// exist for the help alone: they have no handler, and find_switch_row passes over them.
constexpr SwitchRow rows[] = {
#include "driver/switches.def"
    {SWITCH_KIND_OPTION, '\0', "--pdf", nullptr, nullptr, nullptr,
     "write a PDF, NAME.PDF, rather than an EPS: one page\n"
     "the picture's size, every pixel kept (Flate); so does\n"
     "-o FILE with a FILE ending in .pdf",
     set_pdf,
     "PDF: a PDF file (NAME.PDF) instead of the EPS, one page the picture's size with every pixel kept, which pdflatex, LibreOffice and Scribus place as it is (/P and /C do nothing there)"},
    {SWITCH_KIND_OPTION, '\0', "-o", "--output", "FILE", nullptr,
     "write the EPS to FILE, exactly as named; one NAME only", set_output},
    {SWITCH_KIND_FORM, '\0', nullptr, nullptr, nullptr, "-o -", "write the EPS to standard output", nullptr},
    {SWITCH_KIND_OPTION, '\0', nullptr, "--keep-case", nullptr, nullptr,
     "name the EPS as NAME is typed, with .eps: pics/Sun.gif\nwrites pics/Sun.eps, not pics/SUN.EPS", set_keep_case,
     "keep the name's case: the file is named as the GIF is, with .eps (sun.gif gives sun.eps, not SUN.EPS)"},
    {SWITCH_KIND_OPTION, '\0', nullptr, "--dpi", "N", nullptr,
     "draw N pixels to the inch, with or without the preview;\nthe preview states N too", set_dpi,
     "pixels to the inch, from 1 to 65535, that the picture is drawn at (left empty, a pixel is 1.25 points with the preview and 1 point without)"},
    {SWITCH_KIND_OPTION, '\0', "-k", "--keep-going", nullptr, nullptr,
     "go on after a failure with the next NAME; at the end\nname the files that failed", set_keep_going},
    {SWITCH_KIND_OPTION, '\0', "-q", "--quiet", nullptr, nullptr,
     "no banner, progress or closing text; reasons still go to\nstandard error", set_quiet},
    {SWITCH_KIND_FORM, '\0', nullptr, nullptr, nullptr, EPS_STANDARD_OUTPUT,
     "as NAME: read the GIF from standard input; the EPS goes\nto standard output unless -o names a file", nullptr},
    {SWITCH_KIND_OPTION, '\0', nullptr, "--frame", "N", nullptr,
     "the GIF's screen as viewers show it once images 1 to N\nare drawn, in one file; N from 1", set_frame,
     "the picture as a browser shows it once images 1 to N are drawn, the GIF's whole screen in one file: 1 for the first picture of an animation (left empty, each image is written by itself, the file holding the last)"},
    {SWITCH_KIND_OPTION, '\0', "--", nullptr, nullptr, nullptr,
     "end of switches and options: every later word is a NAME", end_options},
    {SWITCH_KIND_OPTION, '\0', "-h", "--help", nullptr, nullptr, "print this help and exit", ask_help},
    {SWITCH_KIND_OPTION, '\0', "-V", "--version", nullptr, nullptr, "print the version and exit", ask_version},
};

#undef TAMSEL_SWITCH

// The switches a container's files have no use for: a PDF has no preview,
// and its samples have one compression of its own.
struct NotApplying {
    EpsContainer container;
    // Compared with the name the macro makes from switches.def, not with the letter typed, so the
    // spelling must be the same in both places. A name that matches no row has no effect.
    const char* row_name;
};
constexpr NotApplying not_applying[] = {{EPS_CONTAINER_PDF, "no_preview"}, {EPS_CONTAINER_PDF, "compact"}};

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Finding a row by its handler lets the option's words change in the table without touching the
// callers. A handler must stand in one row only, as the first match is returned.
const SwitchRow& row_of(SwitchStep (*apply)(CommandLine&, const char*)) {
    for (const SwitchRow& row : rows)
        if (row.apply == apply) return row;
    throw std::logic_error("a handler without its row");
}

// The help's texts around the rows.
constexpr const char* help_usage_forms[] = {
    "Usage: tamsel %S NAME...\n",
    "  or:  tamsel %S %O NAME\n",
    "  or:  tamsel %S [%O] - < GIF > EPS\n",
};
// help_text appends this text, the headings and the closing without expand, so a %S or %H written
// in them would be printed as it stands.
constexpr const char* help_description =
    "Converts each GIF file NAME into Encapsulated PostScript: reads\n"
    "NAME.GIF, or NAME.gif, or else NAME exactly as given, and writes NAME.EPS with\n"
    "NAME in capitals (any extension given is replaced).\n"
    "\n";
constexpr const char* help_switches_heading = "Switches, anywhere on the line, in either case:\n";
constexpr const char* help_options_heading = "\nOptions:\n";
constexpr const char* help_closing =
    "Any other word that begins with - is a NAME.\n"
    "\n"
    "Messages go to standard output, or to standard error when the EPS goes to\n"
    "standard output. Each failure also gets a reason on standard error:\n"
    "  tamsel: NAME: reason\n"
    "\n"
    "Exit status:\n"
    "  0  every file was converted\n"
    "  1  \"Error code 1\": a file could not be opened; a fatal error (the image\n"
    "     data, the EPS file or memory); or a usage error\n"
    "  2  \"Error code 2\": a file does not begin like a GIF file\n"
    "  3  \"Error code 3\": a malformed GIF file, or one that holds no image, or\n"
    "     fewer images than --frame names\n"
    "With -k, the status of the first file that failed.\n";
constexpr const char* usage_line_text = "Usage: tamsel %S NAME...  (tamsel %H for more)\n";

// Where a row's help text begins on its line; a longer label has a line
// of its own.
constexpr size_t HELP_TEXT_COLUMN = 23;
constexpr size_t HELP_INDENT = 2;

// The text with %S as the switches in brackets, %O as the output option's
// form and %H as the help option's long word.
std::string expand(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A % at the very end has no key after it and is copied, which also keeps text[++i] within
        // the text.
        if (text[i] != '%' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        // The key is consumed together with its %. An unknown one is put back with the sign, so
        // "%d" comes out unchanged.
        const char key = text[++i];
        if (key == 'S') out += switch_brackets();
        else if (key == 'O') out += switch_usage_form(output_row());
        else if (key == 'H') out += help_row().long_name;
        else out += {'%', key};
    }
    return out;
}

// Writes the label and then the help text, every line of which starts at the same column.
void append_row(std::string& out, const SwitchRow& row) {
    const std::string label = switch_label(row);
    out.append(HELP_INDENT, ' ');
    out += label;
    // At least one space must remain between label and text. "-k, --keep-going" ends at column 18
    // and gets 5 spaces; "-o FILE, --output=FILE" would end at 24, so its text starts on the next
    // line.
    if (HELP_INDENT + label.size() < HELP_TEXT_COLUMN) {
        out.append(HELP_TEXT_COLUMN - HELP_INDENT - label.size(), ' ');
    } else {
        out += '\n';
        out.append(HELP_TEXT_COLUMN, ' ');
    }
    for (const char* c = row.help; *c != '\0'; ++c) {
        out += *c;
        // The padding follows each line break at once, so a help text must not end with one: the
        // last break is added below.
        if (*c == '\n') out.append(HELP_TEXT_COLUMN, ' ');
    }
    out += '\n';
}

}  // namespace

std::span<const SwitchRow> switch_rows() { return rows; }

// Returns a pointer into the static table, or null when the word is no switch or option.
// attached_argument is set only for the "--dpi=300" form, where it points at "300" inside word; it
// is cleared first, so null tells the caller that no argument was attached. "--dpi=" gives an
// empty string, not null.
const SwitchRow* find_switch_row(std::string_view word, const char** attached_argument) {
    *attached_argument = nullptr;
    for (const SwitchRow& row : rows) {
        if (row.kind == SWITCH_KIND_SWITCH) {
            if (word.size() == 2 && word[0] == '/' && ascii_upper(word[1]) == row.letter) return &row;
            continue;
        }
        if (row.kind != SWITCH_KIND_OPTION) continue;
        if ((row.name != nullptr && word == row.name) || (row.long_name != nullptr && word == row.long_name)) return &row;
        // Only a long name that takes an argument can have one attached, so "--quiet=x" and "-o=x"
        // match no row.
        if (row.long_name == nullptr || row.argument == nullptr) continue;
        const std::string_view long_name = row.long_name;
        // The size test comes first so that the character after the name exists. Asking for '='
        // there keeps "--frames" from being taken for "--frame". The pointer set below has no
        // length, so word must run to the end of a null-terminated string.
        if (word.size() > long_name.size() && word.starts_with(long_name) && word[long_name.size()] == '=') {
            *attached_argument = word.data() + long_name.size() + 1;
            return &row;
        }
    }
    return nullptr;
}

std::string switch_label(const SwitchRow& row) {
    switch (row.kind) {
        case SWITCH_KIND_SWITCH: return {'/', row.letter};
        case SWITCH_KIND_FORM: return row.form;
        case SWITCH_KIND_OPTION: break;
    }
    // Without a short name the argument is shown once, joined to the long name: "--dpi=N".
    if (row.name == nullptr) {
        std::string label = row.long_name;
        if (row.argument != nullptr) {
            label += '=';
            label += row.argument;
        }
        return label;
    }
    // With both names the argument is shown in both manners: "-o FILE, --output=FILE".
    std::string label = switch_usage_form(row);
    if (row.long_name != nullptr) {
        label += ", ";
        label += row.long_name;
        if (row.argument != nullptr) {
            label += '=';
            label += row.argument;
        }
    }
    return label;
}

// The short name is preferred, with the argument as a separate word: "-o FILE", but "--dpi N" for
// a row that has only a long name.
std::string switch_usage_form(const SwitchRow& row) {
    std::string form = row.name != nullptr ? row.name : row.long_name;
    if (row.argument != nullptr) {
        form += ' ';
        form += row.argument;
    }
    return form;
}

bool switch_applies(const SwitchRow& row, EpsContainer container) {
    // The kind is tested before the name is read, because form rows and some options have a null
    // name, from which a string_view must not be made.
    for (const NotApplying& n : not_applying)
        if (n.container == container && row.kind == SWITCH_KIND_SWITCH && std::string_view(row.name) == n.row_name)
            return false;
    return true;
}

bool output_names_container(std::string_view file, EpsContainer container) {
    const std::string_view extension = eps_file_extension(EpsOptions{.container = container});
    // The size test guards the subtraction, which would wrap round for a shorter name. For
    // "out.pdf" and the extension PDF, the character looked at is file[3], the dot.
    if (file.size() <= extension.size() || file[file.size() - extension.size() - 1] != '.') return false;
    const std::string_view end = file.substr(file.size() - extension.size());
    // Only the file's characters are raised, so the extension must itself be in capitals for "pdf"
    // or "Pdf" to match it.
    for (size_t i = 0; i < end.size(); ++i)
        if (ascii_upper(end[i]) != extension[i]) return false;
    return true;
}

const SwitchRow& output_row() { return row_of(set_output); }
const SwitchRow& help_row() { return row_of(ask_help); }
const SwitchRow& dpi_row() { return row_of(set_dpi); }

std::string switch_list() {
    std::string out;
    for (const SwitchRow& row : rows) {
        if (row.kind != SWITCH_KIND_SWITCH) continue;
        if (!out.empty()) out += ' ';
        out += switch_label(row);
    }
    return out;
}

std::string switch_brackets() {
    std::string out;
    for (const SwitchRow& row : rows) {
        if (row.kind != SWITCH_KIND_SWITCH) continue;
        if (!out.empty()) out += ' ';
        out += '[';
        out += switch_label(row);
        out += ']';
    }
    return out;
}

std::string help_text() {
    std::string out;
    for (const char* form : help_usage_forms) out += expand(form);
    out += help_description;
    out += help_switches_heading;
    for (const SwitchRow& row : rows)
        if (row.kind == SWITCH_KIND_SWITCH) append_row(out, row);
    out += help_options_heading;
    // Takes form rows as well as options, so "-o -" is listed right after the -o row, where it
    // stands in the table.
    for (const SwitchRow& row : rows)
        if (row.kind != SWITCH_KIND_SWITCH) append_row(out, row);
    out += help_closing;
    return out;
}

// Built from the table at each call, so a new switch shows up here by itself; %H becomes "--help".
std::string usage_line() { return expand(usage_line_text); }
