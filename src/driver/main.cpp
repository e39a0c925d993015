// SPDX-License-Identifier: MIT
// tamsel: converts GIF files named on the command line into EPS files.
#include "driver/driver.h"

int main(int argc, char** argv) { return driver_main(argc, argv); }
