// SPDX-License-Identifier: MIT
// Sizes as the numbers PostScript and PDF files write.
#include <cstdint>
#include <string>

#include "eps_internal.h"

std::string eps_decimal_text(uint64_t numerator, uint64_t denominator) {
    uint64_t whole = numerator / denominator;
    // Rounded to the nearest millionth; the remainder is below the
    // denominator, so the product stays far inside 64 bits.
    uint64_t fraction =
        ((numerator % denominator) * EPS_DECIMAL_SCALE * 2 + denominator) / (denominator * 2);
    if (fraction == EPS_DECIMAL_SCALE) {
        ++whole;
        fraction = 0;
    }
    std::string text = std::to_string(whole);
    if (fraction == 0) return text;
    std::string digits = std::to_string(fraction);
    digits.insert(0, EPS_DECIMALS - digits.size(), '0');
    digits.erase(digits.find_last_not_of('0') + 1);
    return text + '.' + digits;
}
