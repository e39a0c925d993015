// The banner and closing text of the program under test, learnt from the
// program itself, for the checks that classify how a run ended; and the
// environment those runs need.
#pragma once

#include <gtest/gtest.h>

#include "../fuzz/process_outcome.h"

const robust::ProgramText& tamsel_program_text();

// Lets allocations fail under ASan in the processes this test program
// starts, so that a failed allocation ends in "Error allocating memory" as
// in a plain build. Test programs whose runs are classified register it:
//   ::testing::AddGlobalTestEnvironment(new AllocationsMayFail);
class AllocationsMayFail : public ::testing::Environment {
public:
    void SetUp() override;
};
