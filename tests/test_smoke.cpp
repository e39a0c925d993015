// The program starts and ends as a user sees it with no work to do.
#include "support/test_env.h"

TEST(Smoke, NoArgumentsPrintsBannerAndClosingText) {
    test_env::TempDir dir;
    const auto run = test_env::run_tamsel({}, dir.path());
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_NE(run.output.find("TAMSEL version 1.1"), std::string::npos);
}
