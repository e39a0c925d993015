// SPDX-License-Identifier: MIT
// The banner and closing text of the program under test, learnt from the
// program itself, for the checks that classify how a run ended.
#pragma once

#include "testkit/process_outcome.h"

namespace testkit {

const ProgramText& tamsel_program_text();

}  // namespace testkit
