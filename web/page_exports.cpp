// SPDX-License-Identifier: MIT
// What the page's worker asks of the program besides running it. Built
// into the page's module only.
#include <emscripten/emscripten.h>

#include "eps/eps.h"

// The MIME type of the files that the run just ended wrote, from the
// writer's container for the options its switches set: the worker labels
// the files it hands back with it.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tamsel_mime_type() { return eps_mime_type(eps_options); }
