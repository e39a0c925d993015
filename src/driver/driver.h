// SPDX-License-Identifier: MIT
// The command-line driver as a library: reading the command line,
// converting one NAME with its fallbacks and reasons, and the batch loop.
// Nothing here ends the process; every stop becomes the status returned.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/switches.h"
#include "gif/gif.h"

// What the command line asks the program to do.
enum DriverRead : uint8_t {
    DRIVER_READ_CONVERT,      // convert the NAMEs
    DRIVER_READ_HELP,         // print the help
    DRIVER_READ_VERSION,      // print the version
    DRIVER_READ_USAGE_ERROR,  // the words do not make a command; error says why
};

// Reads the words after the program's name. Options act in order: help
// and version where they stand, and a usage error stops the reading.
// Switches act wherever they stand before --; after it every word is a NAME.
DriverRead driver_read_command_line(int argc, const char* const* argv, CommandLine& line, std::string& error);

// Converts one NAME (reading NAME.GIF, NAME.gif or NAME as given) into the
// EPS file it names, or into output, which -o gives; a failure is
// explained on standard error. Handlers and options must be in place, as
// driver_run_batch puts them. After a fatal stop (the image data, the EPS
// file or memory) driver_stop_status() is not 0.
GifResult driver_convert(std::string_view argument, const char* output);

// The exit status of the fatal stop of the last conversion, or 0 if none.
int driver_stop_status();

// The whole run over a command line that was read: banner, every NAME in
// turn up to the first failure, and the closing text unless a fatal stop
// came first. Returns the exit status.
int driver_run_batch(const CommandLine& line);

// The program: argv[0] is not looked at. Returns the exit status.
int driver_main(int argc, const char* const* argv);

// The texts the program prints around its work.
const char* driver_banner();
const char* driver_closing_text();
const char* driver_version_text();

// Puts the driver back as a process starts: the console, the names and
// the failure of the last conversion, and no stop.
void driver_reset();
