// SPDX-License-Identifier: MIT
// tamsel's driver: converts GIF files named on the command line into EPS files.
#include "driver/driver.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "driver/reasons.h"
#include "eps/eps.h"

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

constexpr const char* closing_text =
    "\n"
    "GIF and `Graphics Interchange Format' are trademarks of CompuServe, an\n"
    "H&R Block Company: your taxes prepared in full colour while you wait.\n";

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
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

// Where the console lines go: standard output, unless the EPS goes there;
// null when they are not wanted.
std::FILE* console = stdout;

void say(const char* text) {
    if (console != nullptr) std::fputs(text, console);
}

// The EPS named from NAME as typed, with the extension in lower case,
// rather than in capitals.
bool keep_case;

// The name of standard input and output on the command line, and in reasons.
constexpr std::string_view standard_stream = EPS_STANDARD_OUTPUT;

// The NAME being converted, for the reasons of failures found inside it.
std::string reason_name;
// What follows the reason of a file that cannot be opened: the names tried.
std::string reason_tail;

// The account of the last file that failed, kept apart from the decoder's
// record so that a later attempt does not overwrite it.
GifOutcome failure;

// The exit status of a fatal stop in the current conversion, 0 while none.
// After a stop nothing more is written: the run ends where it stands.
int stop_status;

void print_reason(std::string_view name, const std::string& reason) {
    if (console != nullptr) std::fflush(console);
    std::fprintf(stderr, "tamsel: %.*s: %s\n", static_cast<int>(name.size()), name.data(), reason.c_str());
}

// The decoder's account of a fault: the system's reason, or the rule the
// file broke and where.
std::string decoder_reason(const GifOutcome& o, const char* what) {
    if (o.system_error != 0) {
        std::string text = std::strerror(o.system_error);
        if (o.offset > 0) text += DRIVER_AT_OFFSET + std::to_string(o.offset);
        return text;
    }
    std::string text = what;
    if (what[0] != '\0') text += DRIVER_AT_OFFSET + std::to_string(o.offset) + ": ";
    return text + (o.reason != nullptr ? o.reason : DRIVER_REASON_NONE_GIVEN);
}

// The decoder's on_error: it returns, and decoding stops there.
void fatal_error_handler(const char* message) {
    if (stop_status != 0) return;
    if (console != nullptr) std::fprintf(console, "\a\a\aFatal error - %s.\n", message);
    print_reason(reason_name, decoder_reason(gif_outcome, DRIVER_ABOUT_IMAGE_DATA));
    stop_status = 1;
}

// The writer's stops: after its message, the reason, about the GIF or the
// EPS file. The writer stays idle afterwards.
void stop_handler(int status) {
    if (stop_status != 0) return;
    print_reason(eps_failure.about_input ? reason_name : output_name, eps_failure.reason);
    stop_status = status;
}

// After a stop the decoder reads on to its end, but no image reaches the
// writer again.
void start_handler() {
    if (stop_status == 0) eps_start_handler();
}

void register_handlers() {
    gif_set_line_handler(eps_line_handler);
    gif_set_palette_handler(eps_palette_handler);
    gif_set_end_handler(eps_end_handler);
    gif_set_error_handler(fatal_error_handler);
    gif_set_start_handler(start_handler);
    eps_set_stop_handler(stop_handler);
}

std::string usage_error(DriverUsageError error, std::initializer_list<std::string_view> words) {
    return driver_format(DRIVER_USAGE_TEXTS[error], words);
}

// Whether two names are one existing file, such as the GIF and the EPS on
// a file system that ignores case.
bool same_file(const std::string& a, const std::string& b) {
    std::error_code ignored;
    return std::filesystem::equivalent(a, b, ignored);
}

// An input that opens is decoded, unless writing the EPS would overwrite it.
GifResult decode_unless_output(const std::string& input_name) {
    if (same_file(input_name, output_name)) {
        failure = {};
        failure.reason = DRIVER_REASON_OUTPUT_IS_INPUT;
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
// file; when every one is missing, the reason names the argument and the
// names tried.
GifResult convert_file(std::string_view argument) {
    std::string candidates[3];
    make_file_name(candidates[0], argument, "GIF");
    make_file_name(candidates[1], argument, "gif");
    candidates[2] = argument;
    std::string failed_name;
    std::string tried;
    GifOutcome failed{};
    for (int i = 0; i < 3; ++i) {
        if (i == 2 && (candidates[2] == candidates[0] || candidates[2] == candidates[1])) continue;
        if (i > 0) tried += DRIVER_NAMES_BETWEEN;
        tried += candidates[i];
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
    if (failed.system_error == ENOENT) {
        reason_name = argument;
        reason_tail = driver_format(DRIVER_REASON_TRIED, {tried});
        // A misspelt option, most likely; not one of the table's given after --.
        const char* attached = nullptr;
        if (argument.size() > 1 && argument[0] == '-' && find_switch_row(argument, &attached) == nullptr)
            reason_tail += driver_format(DRIVER_REASON_NOT_AN_OPTION, {argument, help_row().long_name});
    }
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

// The EPS files a run has written, to say so when a later NAME writes one
// again. Names are compared made absolute and normal, with ASCII letters
// folded, and two that match are taken for one file only when the file
// system says they are (std::filesystem::equivalent, once the later file
// is written): so PHOTO.EPS and photo.eps are one file where case is
// ignored and two where it is not. Other aliases, through links, are not
// looked for.
class WrittenFiles {
public:
    // After NAME has written output_name.
    void note(std::string_view name) {
        if (output_name == standard_stream) return;
        std::error_code error;
        std::string key = std::filesystem::absolute(output_name, error).lexically_normal().string();
        if (error) key = output_name;
        std::transform(key.begin(), key.end(), key.begin(), ascii_lower);
        std::vector<Written>& alike = files_[key];
        for (Written& earlier : alike) {
            if (earlier.path != output_name && !same_file(earlier.path, output_name)) continue;
            print_reason(output_name, driver_format(DRIVER_NOTE_REPLACES, {earlier.name}));
            earlier.name = name;
            return;
        }
        alike.push_back(Written{output_name, std::string(name)});
    }

private:
    struct Written {
        std::string path;  // as it was opened
        std::string name;  // the NAME it was written for
    };
    std::map<std::string, std::vector<Written>> files_;
};

}  // namespace

DriverRead driver_read_command_line(int argc, const char* const* argv, CommandLine& line, std::string& error) {
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        const char* argument = nullptr;
        const SwitchRow* row = options_ended ? nullptr : find_switch_row(word, &argument);
        if (!options_ended && is_switch(word)) {
            if (row != nullptr) {
                row->apply(line, nullptr);
                line.switches_given.push_back(row);
            } else {
                line.unknown_switches.push_back(word);  // passed over, with a note
            }
            continue;
        }
        if (row != nullptr) {
            // The option as written, for its usage error.
            const std::string_view written = argument != nullptr ? std::string_view(row->long_name) : word;
            if (row->argument != nullptr && argument == nullptr) argument = i + 1 < argc ? argv[++i] : nullptr;
            if (row->argument != nullptr && (argument == nullptr || argument[0] == '\0')) {
                error = usage_error(DRIVER_USAGE_NEEDS_ARGUMENT, {written, row->argument});
                return DRIVER_READ_USAGE_ERROR;
            }
            switch (row->apply(line, argument)) {
                case SWITCH_READ_ON: break;
                case SWITCH_END_OF_OPTIONS: options_ended = true; break;
                case SWITCH_HELP: return DRIVER_READ_HELP;
                case SWITCH_VERSION: return DRIVER_READ_VERSION;
                case SWITCH_GIVEN_TWICE:
                    error = usage_error(DRIVER_USAGE_GIVEN_TWICE, {switch_usage_form(*row)});
                    return DRIVER_READ_USAGE_ERROR;
                case SWITCH_BAD_ARGUMENT:
                    error = usage_error(DRIVER_USAGE_BAD_NUMBER, {written, std::to_string(EPS_DPI_MOST), argument});
                    return DRIVER_READ_USAGE_ERROR;
            }
            continue;
        }
        // Standard input holds one GIF.
        if (word == standard_stream && std::find(line.names.begin(), line.names.end(), standard_stream) != line.names.end()) {
            error = usage_error(DRIVER_USAGE_STANDARD_INPUT_TWICE, {standard_stream});
            return DRIVER_READ_USAGE_ERROR;
        }
        line.names.push_back(word);
    }
    if (line.output != nullptr && line.names.size() != 1) {
        error = usage_error(DRIVER_USAGE_OUTPUT_NAMES,
                            {switch_usage_form(output_row()), std::to_string(line.names.size())});
        return DRIVER_READ_USAGE_ERROR;
    }
    if (line.output != nullptr && output_names_container(line.output, EPS_CONTAINER_PDF))
        line.options.container = EPS_CONTAINER_PDF;
    return DRIVER_READ_CONVERT;
}

GifResult driver_convert(std::string_view argument, const char* output) {
    stop_status = 0;
    reason_tail.clear();
    // The title is the name the file is written under; on standard output,
    // the name it would have had, and for standard input "-".
    output_title.clear();
    if (argument == standard_stream) {
        output_name = output != nullptr ? output : EPS_STANDARD_OUTPUT;
    } else {
        std::string extension = eps_file_extension(eps_options);
        if (keep_case) std::transform(extension.begin(), extension.end(), extension.begin(), ascii_lower);
        make_file_name(output_name, argument, extension);
        if (!keep_case) upper_case_name(output_name);
        if (output != nullptr) {
            if (output == standard_stream) output_title = output_name;
            output_name = output;
        }
    }
    GifResult result = argument == standard_stream ? convert_standard_input() : convert_file(argument);
    if (stop_status != 0) {
        // What the stopped image wrote stays as far as it went; nothing is
        // sent to standard output.
        eps_abandon_image();
        return result;
    }
    if (output_name == EPS_STANDARD_OUTPUT) {
        eps_send_standard_output();
        if (stop_status != 0) return result;
    }
    switch (result) {
        case GIF_OK:
            // Nothing written is not a success.
            if (failure.images != 0) break;
            result = GIF_BAD_FORMAT;
            if (failure.trailer) {
                print_reason(reason_name, DRIVER_REASON_NO_IMAGE);
            } else {
                failure.reason = DRIVER_REASON_ENDS_BEFORE_IMAGE;
                print_reason(reason_name, decoder_reason(failure, DRIVER_ABOUT_FILE));
            }
            break;
        case GIF_OPEN_FAILED:
            print_reason(reason_name, (failure.system_error != 0 ? std::strerror(failure.system_error)
                                                                 : failure.reason) +
                                          reason_tail);
            break;
        case GIF_NOT_GIF:
            print_reason(reason_name, decoder_reason(failure, ""));
            break;
        case GIF_BAD_FORMAT:
            print_reason(reason_name, decoder_reason(failure, DRIVER_ABOUT_FILE));
            break;
    }
    return result;
}

int driver_stop_status() { return stop_status; }

int driver_run_batch(const CommandLine& line) {
    for (const std::string_view word : line.unknown_switches)
        print_reason(word, driver_format(DRIVER_NOTE_NOT_A_SWITCH, {switch_list()}));
    // The EPS and the console lines never share standard output.
    const bool eps_to_standard_output =
        line.output != nullptr
            ? line.output == standard_stream
            : std::find(line.names.begin(), line.names.end(), standard_stream) != line.names.end();
    console = line.quiet ? nullptr : eps_to_standard_output ? stderr : stdout;
    keep_case = line.keep_case;
    EpsOptions options = line.options;
    options.console = console;
    // Each switch that means nothing in these files is named once, and the
    // run goes on without it.
    std::vector<const SwitchRow*> passed_over;
    for (const SwitchRow* row : line.switches_given)
        if (!switch_applies(*row, options.container) &&
            std::find(passed_over.begin(), passed_over.end(), row) == passed_over.end()) {
            passed_over.push_back(row);
            std::fprintf(stderr, "tamsel: %s\n",
                         driver_format(DRIVER_NOTE_DOES_NOT_APPLY,
                                       {switch_label(*row), eps_file_extension(options)}).c_str());
        }
    say(banner);
    register_handlers();
    eps_options = options;
    if (line.names.empty()) std::fputs(usage_line().c_str(), stderr);

    WrittenFiles written;
    GifResult result = GIF_OK;
    int first_status = 0;
    std::vector<std::string_view> failed;
    for (const std::string_view name : line.names) {
        result = driver_convert(name, line.output);
        if (stop_status == 0 && result == GIF_OK) {
            written.note(name);
            continue;
        }
        if (!line.keep_going) {
            if (stop_status != 0) return stop_status;
            break;
        }
        // Each failure ends as a run that stops at it would, but for the
        // closing text, which comes once at the end.
        if (stop_status == 0 && console != nullptr) std::fprintf(console, "Error code %d\n", static_cast<int>(result));
        if (first_status == 0) first_status = stop_status != 0 ? stop_status : static_cast<int>(result);
        failed.push_back(name);
    }

    if (!line.keep_going) {
        if (result != GIF_OK && console != nullptr) std::fprintf(console, "Error code %d", static_cast<int>(result));
        say(closing_text);
        return static_cast<int>(result);
    }
    say(closing_text);
    if (!failed.empty()) {
        std::string names;
        for (const std::string_view name : failed) {
            if (!names.empty()) names += DRIVER_NAMES_BETWEEN;
            names += name;
        }
        const std::string count = std::to_string(failed.size());
        const std::string total = std::to_string(line.names.size());
        if (console != nullptr) std::fflush(console);
        std::fprintf(stderr, "tamsel: %s\n",
                     driver_format(line.names.size() == 1 ? DRIVER_NOTE_FAILED_OF_ONE : DRIVER_NOTE_FAILED,
                                   {count, total, names})
                         .c_str());
    }
    return first_status;
}

int driver_main(int argc, const char* const* argv) {
    CommandLine line;
    std::string error;
    switch (driver_read_command_line(argc, argv, line, error)) {
        case DRIVER_READ_CONVERT: break;
        case DRIVER_READ_HELP: std::fputs(help_text().c_str(), stdout); return 0;
        case DRIVER_READ_VERSION: std::fputs(version_text, stdout); return 0;
        case DRIVER_READ_USAGE_ERROR:
            std::fprintf(stderr, "tamsel: %s\n%s\n", error.c_str(),
                         driver_format(DRIVER_TRY_HELP, {help_row().long_name}).c_str());
            return 1;
    }
    return driver_run_batch(line);
}

const char* driver_banner() { return banner; }
const char* driver_closing_text() { return closing_text; }
const char* driver_version_text() { return version_text; }

void driver_reset() {
    console = stdout;
    keep_case = false;
    reason_name.clear();
    reason_tail.clear();
    failure = {};
    stop_status = 0;
}
