// SPDX-License-Identifier: MIT
// The environment that runs of the program under test need when the test
// classifies how they end.
#pragma once

#include <gtest/gtest.h>

#include "testkit/process_outcome.h"

namespace testkit {

// Lets allocations fail under ASan in the processes this test program
// starts, so that a failed allocation ends in "Error allocating memory" as
// in a plain build. Test programs whose runs are classified register it:
//   ::testing::AddGlobalTestEnvironment(new testkit::AllocationsMayFail);
class AllocationsMayFail : public ::testing::Environment {
public:
    void SetUp() override { let_allocations_fail_under_asan(); }
};

}  // namespace testkit
