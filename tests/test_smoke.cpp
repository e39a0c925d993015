// The program starts and ends as a user sees it with no work to do.
#include "support/test_env.h"

TEST(Smoke, NoArgumentsPrintsBannerAndClosingText) {
    test_env::TempDir dir;
    const auto run = test_env::run_tamsel({}, dir.path());
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.errors, "");
    const std::string banner = "        TAMSEL version 1.1\n" + std::string(78, '_') +
                               "\n"
                               "This program creates an encapsulated PostScript file from a GIF image of up to\n"
                               "256 colours. The PostScript file will contain an accurate grey scale halftone\n"
                               "of the GIF file, suitable for printing or importation into any desktop pub-\n"
                               "lishing package which accepts EPS files (such as Ventura Publisher).\n"
                               "\n";
    const std::string closing_text =
        "\n"
        "GIF and `Graphics Interchange Format' are trademarks of CompuServe, an\n"
        "H&R Block Company: your taxes prepared in full colour while you wait.\n";
    EXPECT_EQ(run.output, banner + closing_text);
}
