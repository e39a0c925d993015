// SPDX-License-Identifier: MIT
// The program's banner and closing text, learnt by running it.
#include "testkit/program_text.h"

#include "testkit/test_env.h"

const robust::ProgramText& tamsel_program_text() {
    static const robust::ProgramText text = [] {
        test_env::TempDir dir;
        return robust::program_text_from(test_env::run_tamsel({}, dir.path()).output,
                                         test_env::run_tamsel({"no-such-file"}, dir.path()).output);
    }();
    return text;
}
