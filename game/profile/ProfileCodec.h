#pragma once
// Text layouts of the profile's list values: "," inside a group or flat list, "/" between the
// sixteen statistic groups and between the colours of an appearance entry, "|" between the
// appearance entries. Every read splits and parses one element; every write splits, replaces
// one element and joins again, so the other elements keep their text exactly.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace profile {

std::vector<std::string> Split(std::string_view text, char sep);
std::string Join(const std::vector<std::string>& parts, char sep);
// Signed 32-bit decimal; false for anything else (empty, spaces, overflow, trailing text).
bool ParseInt(std::string_view text, int& out);
// Element n of a flat list as an integer; 0 when it is missing or does not parse.
int ElementInt(std::string_view list, std::size_t n, char sep = ',');
// The list with element n replaced by the decimal text of value. An index past the end
// leaves the text unchanged.
std::string ReplaceElement(std::string_view list, std::size_t n, std::string_view value,
                           char sep = ',');
std::string ReplaceElementInt(std::string_view list, std::size_t n, int value, char sep = ',');
// Number of elements equal to the given text.
int CountEqual(std::string_view list, std::string_view value, char sep = ',');
// True when the text is `count` integers joined by ",".
bool IsIntList(std::string_view list, std::size_t count);
// True when the text is `groups` groups of `perGroup` integers, groups joined by "/".
bool IsIntTable(std::string_view table, std::size_t groups, std::size_t perGroup);

// Statistic tables.
std::string GroupString(std::string_view table, std::size_t group);
int TableInt(std::string_view table, std::size_t group, std::size_t index);
std::string ReplaceTableInt(std::string_view table, std::size_t group, std::size_t index,
                            int value);

// A colour channel 0..1 with exactly three decimals and a "." point ("1.000").
std::string FormatChannel(float v);

// The 64-bit date-time form of a local time: bit 63 set, bits 0..61 the instant in universal
// ticks. `utcTicks` is the local time minus the offset in force at that moment.
std::int64_t EncodeLocalBinary(std::int64_t utcTicks);
// The universal ticks held in the form; false when bit 63 is not set or bit 62 is.
bool DecodeLocalBinary(std::int64_t binary, std::int64_t& utcTicks);

}  // namespace profile
