#pragma once
// Number texts as the screens show them.
#include <string>

// "#,0": whole number with group separators (1,234; -50).
std::string FormatGrouped(long long v);
// Fixed decimals ("F2" → 12.34).
std::string FormatFloat(double v, int decimals);
