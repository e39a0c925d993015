// SPDX-License-Identifier: MIT
// The program starts and ends as a user sees it with no work to do. The
// exact text of such runs is checked in test_driver.cpp.
#include <gtest/gtest.h>

#include "testkit/test_env.h"
#include "testkit/work_files.h"

TEST(Smoke, NoArgumentsPrintsBannerAndClosingText) {
    testkit::TempDir dir;
    const auto run = testkit::run_tamsel({}, dir.path());
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output.rfind("        TAMSEL version 1.1\n", 0), 0u) << run.output;
    EXPECT_TRUE(run.output.ends_with("\nH&R Block Company: your taxes prepared in full colour while you wait.\n"))
        << run.output;
}
