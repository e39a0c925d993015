// SPDX-License-Identifier: MIT
// The driver's reasons, printed on standard error as "tamsel: NAME: reason",
// and its usage errors, each in one place.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

inline constexpr char DRIVER_REASON_OUTPUT_IS_INPUT[] = "it is the output file too, and is not overwritten";
inline constexpr char DRIVER_REASON_NO_IMAGE[] = "the GIF holds no image";
inline constexpr char DRIVER_REASON_ENDS_BEFORE_IMAGE[] = "the file ends before its first image";
// Not found under any of the names tried: " (tried NAME.GIF, NAME.gif)".
inline constexpr char DRIVER_REASON_TRIED[] = " (tried %s)";
inline constexpr char DRIVER_NAMES_BETWEEN[] = ", ";
// Added when that NAME begins with -: the word and the help option's long word.
inline constexpr char DRIVER_REASON_NOT_AN_OPTION[] = " (%s is not an option; tamsel %s lists them)";
// A word written as a switch that names none, with the switches listed.
inline constexpr char DRIVER_NOTE_NOT_A_SWITCH[] = "not a switch, ignored (the switches are %s)";
// About an EPS file written a second time in one run, with the NAME it was
// first written for.
inline constexpr char DRIVER_NOTE_REPLACES[] = "replaces the file written for %s earlier in this run";
// The end of a run that went on after failures: how many failed, of how
// many, and the NAMEs that failed.
inline constexpr char DRIVER_NOTE_FAILED[] = "%s of %s files failed: %s";
inline constexpr char DRIVER_NOTE_FAILED_OF_ONE[] = "%s of %s file failed: %s";
// The decoder gave no reason with a failure.
inline constexpr char DRIVER_REASON_NONE_GIVEN[] = "no reason given";

// What a reason of the decoder is about, and where: "malformed GIF at byte
// offset 12: " before the decoder's own words.
inline constexpr char DRIVER_ABOUT_IMAGE_DATA[] = "broken image data";
inline constexpr char DRIVER_ABOUT_FILE[] = "malformed GIF";
inline constexpr char DRIVER_AT_OFFSET[] = " at byte offset ";

// A switch given that means nothing in the files written, with the
// switch and the files' extension.
inline constexpr char DRIVER_NOTE_DOES_NOT_APPLY[] = "%s has nothing to do in a %s file, and is passed over";

// Usage errors, with %s for the words they name, and the line after them.
enum DriverUsageError : uint8_t {
    DRIVER_USAGE_NEEDS_ARGUMENT,     // the option as written, its argument's name
    DRIVER_USAGE_GIVEN_TWICE,        // the option's form
    DRIVER_USAGE_STANDARD_INPUT_TWICE,  // the name of standard input
    DRIVER_USAGE_OUTPUT_NAMES,       // the option's form, the number of NAMEs
    DRIVER_USAGE_BAD_NUMBER,         // the option as written, the largest number, the argument
};
inline constexpr const char* DRIVER_USAGE_TEXTS[] = {
    "option %s needs a %s",
    "%s may be given only once",
    "%s (standard input) may be named only once",
    "%s takes exactly one NAME, not %s",
    "option %s takes a whole number from 1 to %s, not %s",
};
inline constexpr char DRIVER_TRY_HELP[] = "Try 'tamsel %s' for more information.";

// The text with each %s replaced by the next of words.
inline std::string driver_format(std::string_view text, std::initializer_list<std::string_view> words) {
    std::string out;
    const std::string_view* word = words.begin();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's' && word != words.end()) {
            out += *word++;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}
