// SPDX-License-Identifier: MIT
// Prints the page's controls, one line for each row of the program's table
// of switches and options that has a label for the page, in the table's
// order, for web/make_page.cmake to turn into the form:
//   KIND <tab> WORD <tab> ARGUMENT <tab> LABEL
// KIND is "switch" (WORD "/P") or "option" (its long word, "--dpi", else
// its short one); ARGUMENT is the option's argument ("N"), empty for none.
// Built for node by the page's build, which runs it; never shipped.
#include <cstdio>

#include "driver/switches.h"

int main() {
    for (const SwitchRow& row : switch_rows()) {
        if (row.page == nullptr) continue;
        if (row.kind == SWITCH_KIND_SWITCH) {
            std::printf("switch\t/%c\t\t%s\n", row.letter, row.page);
            continue;
        }
        const char* word = row.long_name != nullptr ? row.long_name : row.name;
        // The page passes an argument as --word=ARGUMENT, which only a long word takes.
        if (row.kind != SWITCH_KIND_OPTION || word == nullptr || (row.argument != nullptr && row.long_name == nullptr)) {
            std::fprintf(stderr, "page_controls: the page cannot offer the row of %s\n", word != nullptr ? word : "a form");
            return 1;
        }
        std::printf("option\t%s\t%s\t%s\n", word, row.argument != nullptr ? row.argument : "", row.page);
    }
    return 0;
}
