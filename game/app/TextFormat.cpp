/*
 * Turns numbers into display text by plain string work and snprintf, keeping no state between
 * calls.
 */
#include "game/app/TextFormat.h"

#include <cstdio>

std::string FormatGrouped(long long v) {
    bool neg = v < 0;
    // Negating as unsigned keeps the most negative long long defined; its magnitude does not fit
    // the signed type.
    unsigned long long u =
        neg ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    std::string digits = std::to_string(u);
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        out.push_back(digits[static_cast<std::size_t>(i)]);
        // Digits still to come: 1234 gets its comma after the 1, with 3 left.
        int left = n - 1 - i;
        if (left > 0 && left % 3 == 0) out.push_back(',');
    }
    return neg ? "-" + out : out;
}

std::string FormatFloat(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}
