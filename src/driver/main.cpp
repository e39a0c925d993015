// SPDX-License-Identifier: MIT
// tamsel: converts GIF files named on the command line into EPS files.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "eps/eps.h"
#include "gif/gif.h"

namespace {

constexpr const char* banner =
    "        TAMSEL version 1.1\n"
    "______________________________________________________________________________\n"
    "This program creates an encapsulated PostScript file from a GIF image of up to\n"
    "256 colours. The PostScript file will contain an accurate grey scale halftone\n"
    "of the GIF file, suitable for printing or importation into any desktop pub-\n"
    "lishing package which accepts EPS files (such as Ventura Publisher).\n"
    "\n";

constexpr const char* version_text =
    "tamsel " TAMSEL_VERSION "\n"
    "Copyright (c) 2026 the tamsel developers. MIT License: see LICENSE.\n";

constexpr const char* help_text =
    "Usage: tamsel [/P] [/C] [/R] [/T] NAME...\n"
    "  or:  tamsel [/P] [/C] [/R] [/T] -o FILE NAME\n"
    "  or:  tamsel [/P] [/C] [/R] [/T] [-o FILE] - < GIF > EPS\n"
    "Converts each GIF file NAME into Encapsulated PostScript: reads\n"
    "NAME.GIF, or NAME.gif, or else NAME exactly as given, and writes NAME.EPS with\n"
    "NAME in capitals (any extension given is replaced).\n"
    "\n"
    "Switches, anywhere on the line, in either case:\n"
    "  /P                   no TIFF preview and no binary header: plain PostScript\n"
    "  /C                   compact body: LZW and ASCII85 (PostScript Level 2)\n"
    "  /R                   the GIF's colours rather than grey (PostScript Level 2)\n"
    "  /T                   transparent pixels left unpainted (PostScript Level 3)\n"
    "\n"
    "Options:\n"
    "  -o FILE, --output=FILE\n"
    "                       write the EPS to FILE, exactly as named; one NAME only\n"
    "  -o -                 write the EPS to standard output\n"
    "  -                    as NAME: read the GIF from standard input; the EPS goes\n"
    "                       to standard output unless -o names a file\n"
    "  --                   end of the options: every later word is a NAME\n"
    "  -h, --help           print this help and exit\n"
    "  -V, --version        print the version and exit\n"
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
    "  3  \"Error code 3\": a malformed GIF file, or one that holds no image\n";

// With no NAME, standard output stays as it always was; this goes beside it.
constexpr const char* usage_line = "Usage: tamsel [/P] [/C] NAME...  (tamsel --help for more)\n";

constexpr const char* closing_text =
    "\n"
    "GIF and `Graphics Interchange Format' are trademarks of CompuServe, an\n"
    "H&R Block Company: your taxes prepared in full colour while you wait.\n";

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_ascii_letter(char c) { return ascii_upper(c) >= 'A' && ascii_upper(c) <= 'Z'; }

// Windows separates path components with either slash, and a drive prefix
// such as d: belongs to the directory part.
#ifdef _WIN32
constexpr std::string_view path_separators = "/\\";
constexpr bool drive_prefixes = true;
#else
constexpr std::string_view path_separators = "/";
constexpr bool drive_prefixes = false;
#endif

// Where the last path component begins.
size_t last_component_start(std::string_view path) {
    const size_t separator = path.find_last_of(path_separators);
    if (separator != std::string_view::npos) return separator + 1;
    if (drive_prefixes && path.size() >= 2 && path[1] == ':' && is_ascii_letter(path[0])) return 2;
    return 0;
}

// A switch begins with '/' and holds no other separator, so absolute paths
// are file names.
bool is_switch(std::string_view word) {
    return !word.empty() && word[0] == '/' &&
           word.find_first_of(path_separators, 1) == std::string_view::npos;
}

// The switches that mean something: the whole word, in either case.
bool is_switch_letter(std::string_view word, char letter) {
    return word.size() == 2 && word[0] == '/' && ascii_upper(word[1]) == letter;
}

// The directory part is kept; the extension given, whatever follows the
// last full stop of the last component, is replaced. Only the last full
// stop counts, so photo.2024.gif names photo.2024 and not photo.
void make_file_name(std::string& dest, std::string_view argument, std::string_view extension) {
    size_t stop = argument.rfind('.');
    if (stop == std::string_view::npos || stop < last_component_start(argument)) stop = argument.size();
    dest.assign(argument.substr(0, stop));
    dest += '.';
    dest += extension;
}

// Capitals for the last component only; bytes from 128 up stay as they are.
void upper_case_name(std::string& path) {
    for (size_t i = last_component_start(path); i < path.size(); ++i) path[i] = ascii_upper(path[i]);
}

// The switches, each a handler that sets its option in the record.
struct SwitchRow {
    char letter;
    void (*apply)(EpsOptions& options);
};

void switch_no_preview(EpsOptions& options) { options.preview = false; }
void switch_compact(EpsOptions& options) {
    options.compressor = EPS_COMPRESSOR_LZW;
    options.text = EPS_TEXT_ASCII85;
}
void switch_colour(EpsOptions& options) { options.colour = true; }
void switch_transparency(EpsOptions& options) { options.transparency = true; }

constexpr SwitchRow switch_table[] = {
    {'P', switch_no_preview},  // no preview
    {'C', switch_compact},     // a compressed body
    {'R', switch_colour},      // the GIF's colours
    {'T', switch_transparency},  // transparent pixels kept
};

// Where the console lines go: standard output, unless the EPS goes there.
std::FILE* console = stdout;

// The name of standard input and output on the command line, and in reasons.
constexpr std::string_view standard_stream = EPS_STANDARD_OUTPUT;

// The NAME being converted, for the reasons of failures found inside it.
std::string reason_name;

void print_reason(std::string_view name, const std::string& reason) {
    std::fflush(console);
    std::fprintf(stderr, "tamsel: %.*s: %s\n", static_cast<int>(name.size()), name.data(), reason.c_str());
}

// The decoder's account of a fault: the system's reason, or the rule the
// file broke and where.
std::string decoder_reason(const GifOutcome& o, const char* what) {
    if (o.system_error != 0) {
        std::string text = std::strerror(o.system_error);
        if (o.offset > 0) text += " at byte offset " + std::to_string(o.offset);
        return text;
    }
    std::string text = what;
    if (what[0] != '\0') text += " at byte offset " + std::to_string(o.offset) + ": ";
    return text + (o.reason != nullptr ? o.reason : "no reason given");
}

[[noreturn]] void usage_error(const std::string& what) {
    std::fprintf(stderr, "tamsel: %s\nTry 'tamsel --help' for more information.\n", what.c_str());
    std::exit(1);
}

[[noreturn]] void fatal_error_handler(const char* message) {
    std::fprintf(console, "\a\a\aFatal error - %s.\n", message);
    print_reason(reason_name, decoder_reason(gif_outcome, "broken image data"));
    std::exit(1);
}

// The writer's stops: after its message, the reason, about the GIF or the
// EPS file.
[[noreturn]] void stop_handler(int status) {
    print_reason(eps_failure.about_input ? reason_name : output_name, eps_failure.reason);
    std::exit(status);
}

void register_handlers() {
    gif_set_line_handler(eps_line_handler);
    gif_set_palette_handler(eps_palette_handler);
    gif_set_end_handler(eps_end_handler);
    gif_set_error_handler(fatal_error_handler);
    gif_set_start_handler(eps_start_handler);
    eps_set_stop_handler(stop_handler);
}

// What the command line asks for.
struct CommandLine {
    std::vector<std::string_view> names;
    const char* output = nullptr;  // -o FILE
    EpsOptions options;            // as the switches set them
};

// Options are read in order: help and version act where they stand, and a
// usage error stops the reading. The switches act wherever they stand.
CommandLine read_command_line(int argc, char** argv) {
    CommandLine line;
    bool options_ended = false;
    auto take_output = [&](const char* file, std::string_view option) {
        if (file == nullptr || file[0] == '\0') usage_error("option " + std::string(option) + " needs a FILE");
        if (line.output != nullptr) usage_error("-o FILE may be given only once");
        line.output = file;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (is_switch(word)) {
            for (const SwitchRow& row : switch_table)
                if (is_switch_letter(word, row.letter)) row.apply(line.options);
            continue;
        }
        if (!options_ended) {
            if (word == "--") {
                options_ended = true;
                continue;
            }
            if (word == "-h" || word == "--help") {
                std::fputs(help_text, stdout);
                std::exit(0);
            }
            if (word == "-V" || word == "--version") {
                std::fputs(version_text, stdout);
                std::exit(0);
            }
            if (word == "-o" || word == "--output") {
                take_output(i + 1 < argc ? argv[++i] : nullptr, word);
                continue;
            }
            constexpr std::string_view output_option = "--output=";
            if (word.starts_with(output_option)) {
                take_output(argv[i] + output_option.size(), "--output");
                continue;
            }
        }
        // Standard input holds one GIF.
        if (word == standard_stream)
            for (const std::string_view name : line.names)
                if (name == standard_stream) usage_error("- (standard input) may be named only once");
        line.names.push_back(word);
    }
    if (line.output != nullptr && line.names.size() != 1)
        usage_error("-o FILE takes exactly one NAME, not " + std::to_string(line.names.size()));
    return line;
}

// Whether two names are one existing file, such as the GIF and the EPS on
// a file system that ignores case.
bool same_file(const std::string& a, const std::string& b) {
    std::error_code ignored;
    return std::filesystem::equivalent(a, b, ignored);
}

// The account of the last file that failed, kept apart from the decoder's
// record so that a later attempt does not overwrite it.
GifOutcome failure;

// An input that opens is decoded, unless writing the EPS would overwrite it.
GifResult decode_unless_output(const std::string& input_name) {
    if (same_file(input_name, output_name)) {
        failure = {};
        failure.reason = "it is the output file too, and is not overwritten";
        return GIF_OPEN_FAILED;
    }
    const GifResult result = gif_decode(input_name.c_str());
    failure = gif_outcome;
    return result;
}

// GIFs here usually carry a lower-case extension: fall back to NAME.gif
// when NAME.GIF cannot be opened, and then to the argument exactly as
// given, so that photo.Gif or a file with no extension is converted too.
// When none opens, the reason given is the first one that is not a missing
// file, or else NAME.GIF's.
GifResult convert_file(std::string_view argument) {
    std::string candidates[3];
    make_file_name(candidates[0], argument, "GIF");
    make_file_name(candidates[1], argument, "gif");
    candidates[2] = argument;
    std::string failed_name;
    GifOutcome failed{};
    for (int i = 0; i < 3; ++i) {
        if (i == 2 && (candidates[2] == candidates[0] || candidates[2] == candidates[1])) continue;
        reason_name = candidates[i];
        const GifResult result = decode_unless_output(candidates[i]);
        if (result != GIF_OPEN_FAILED) return result;
        if (i == 0 || (failed.system_error == ENOENT && failure.system_error != ENOENT)) {
            failed_name = candidates[i];
            failed = failure;
        }
    }
    reason_name = failed_name;
    failure = failed;
    return GIF_OPEN_FAILED;
}

// Standard input is read in binary mode on Windows as well.
GifResult convert_standard_input() {
    reason_name = std::string(standard_stream);  // moved: GCC 12's -Wrestrict misreads a copy here
#ifdef _WIN32
    _setmode(0, _O_BINARY);
#endif
    const GifResult result = gif_decode_descriptor(0);
    failure = gif_outcome;
    return result;
}

// Converts one NAME; a failure is explained on standard error.
GifResult convert(std::string_view argument, const char* output) {
    // The title is the name the file is written under; on standard output,
    // the name it would have had, and for standard input "-".
    output_title.clear();
    if (argument == standard_stream) {
        output_name = output != nullptr ? output : EPS_STANDARD_OUTPUT;
    } else {
        make_file_name(output_name, argument, "EPS");
        upper_case_name(output_name);
        if (output != nullptr) {
            if (output == standard_stream) output_title = output_name;
            output_name = output;
        }
    }
    GifResult result = argument == standard_stream ? convert_standard_input() : convert_file(argument);
    if (output_name == EPS_STANDARD_OUTPUT) eps_send_standard_output();
    switch (result) {
        case GIF_OK:
            // Nothing written is not a success.
            if (failure.images != 0) break;
            result = GIF_BAD_FORMAT;
            if (failure.trailer) {
                print_reason(reason_name, "the GIF holds no image");
            } else {
                failure.reason = "the file ends before its first image";
                print_reason(reason_name, decoder_reason(failure, "malformed GIF"));
            }
            break;
        case GIF_OPEN_FAILED:
            print_reason(reason_name, failure.system_error != 0 ? std::strerror(failure.system_error)
                                                                : failure.reason);
            break;
        case GIF_NOT_GIF:
            print_reason(reason_name, decoder_reason(failure, ""));
            break;
        case GIF_BAD_FORMAT:
            print_reason(reason_name, decoder_reason(failure, "malformed GIF"));
            break;
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line = read_command_line(argc, argv);
    // The EPS and the console lines never share standard output.
    const bool eps_to_standard_output =
        line.output != nullptr
            ? line.output == standard_stream
            : std::find(line.names.begin(), line.names.end(), standard_stream) != line.names.end();
    if (eps_to_standard_output) console = stderr;
    line.options.console = console;
    std::fputs(banner, console);
    register_handlers();
    eps_options = line.options;
    if (line.names.empty()) std::fputs(usage_line, stderr);

    GifResult result = GIF_OK;
    for (size_t i = 0; i < line.names.size() && result == GIF_OK; ++i) result = convert(line.names[i], line.output);

    if (result != GIF_OK) std::fprintf(console, "Error code %d", static_cast<int>(result));
    std::fputs(closing_text, console);
    return static_cast<int>(result);
}
