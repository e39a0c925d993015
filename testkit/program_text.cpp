// SPDX-License-Identifier: MIT
// The program's banner and closing text, learnt by running it.
#include "testkit/program_text.h"

#include "testkit/test_env.h"
#include "testkit/work_files.h"

namespace testkit {

const ProgramText& tamsel_program_text() {
    static const ProgramText text = [] {
        TempDir dir;
        return program_text_from(run_tamsel({}, dir.path()).output,
                                 run_tamsel({"no-such-file"}, dir.path()).output);
    }();
    return text;
}

}  // namespace testkit
