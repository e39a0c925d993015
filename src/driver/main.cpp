// SPDX-License-Identifier: MIT
// tamsel: converts GIF files named on the command line into EPS files.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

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
void switch_compact(EpsOptions& options) { options.body = EPS_BODY_COMPACT; }
void switch_colour(EpsOptions& options) { options.colour = true; }
void switch_transparency(EpsOptions& options) { options.transparency = true; }

constexpr SwitchRow switch_table[] = {
    {'P', switch_no_preview},  // no preview
    {'C', switch_compact},     // a compressed body
    {'R', switch_colour},      // the GIF's colours
    {'T', switch_transparency},  // transparent pixels kept
};

[[noreturn]] void fatal_error_handler(const char* message) {
    std::printf("\a\a\aFatal error - %s.\n", message);
    std::exit(1);
}

void register_handlers() {
    gif_set_line_handler(eps_line_handler);
    gif_set_palette_handler(eps_palette_handler);
    gif_set_end_handler(eps_end_handler);
    gif_set_error_handler(fatal_error_handler);
    gif_set_start_handler(eps_start_handler);
}

// GIFs here usually carry a lower-case extension: fall back to NAME.gif
// when NAME.GIF cannot be opened.
GifResult convert(std::string_view argument) {
    std::string input_name;
    make_file_name(input_name, argument, "GIF");
    make_file_name(output_name, argument, "EPS");
    upper_case_name(output_name);
    GifResult result = gif_decode(input_name.c_str());
    if (result == GIF_OPEN_FAILED) {
        make_file_name(input_name, argument, "gif");
        result = gif_decode(input_name.c_str());
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    std::fputs(banner, stdout);
    register_handlers();

    EpsOptions options;
    for (int i = 1; i < argc; ++i)
        for (const SwitchRow& row : switch_table)
            if (is_switch_letter(argv[i], row.letter)) row.apply(options);
    eps_options = options;

    GifResult result = GIF_OK;
    for (int i = 1; i < argc && result == GIF_OK; ++i) {
        if (is_switch(argv[i])) continue;
        result = convert(argv[i]);
    }

    if (result != GIF_OK) std::printf("Error code %d", static_cast<int>(result));
    std::fputs(closing_text, stdout);
    return static_cast<int>(result);
}
