// The banner and closing text of the program under test, learnt from the
// program itself, for the checks that classify how a run ended.
#pragma once

#include "../fuzz/process_outcome.h"

// Also lets allocations fail under ASan in the child processes, so that a
// failed allocation ends in "Error allocating memory" as in a plain build.
const robust::ProgramText& tamsel_program_text();
