#pragma once
// Version texts as an iPhone reports them ("iOS 13.1.2"), compared part by part: the store
// sheet inside the app needs iOS 13.1 or later.
#include <string_view>

// Compares two dotted version texts: each part is read as an integer (0 when it is not a
// number), the first differing part decides, and when one text runs out first the longer is
// the later version. Returns -1, 0 or 1.
int CompareVersionText(std::string_view a, std::string_view b);

// Whether the operating-system text ("iOS " and a version) names `target` or a later version.
bool IsIOSVersionOrLater(std::string_view osText, std::string_view target);
