#pragma once
// Calendar arithmetic on 100-nanosecond ticks since 0001-01-01 00:00 (the proleptic Gregorian
// calendar), the unit the profile and the server records use.
#include <cstdint>
#include <string>

namespace engine {

constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
// Ticks of 1970-01-01 00:00.
constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;

struct CivilTime {
    int year = 1, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
    std::int64_t subSecondTicks = 0;
};

std::int64_t TicksFromCivil(const CivilTime& c);
CivilTime CivilFromTicks(std::int64_t ticks);
// 1..366
int DayOfYear(std::int64_t ticks);
inline std::int64_t TicksFromUnixSeconds(double s) {
    return kUnixEpochTicks + static_cast<std::int64_t>(s * kTicksPerSecond);
}
inline double UnixSecondsFromTicks(std::int64_t t) {
    return static_cast<double>(t - kUnixEpochTicks) / kTicksPerSecond;
}
// "yyyyMMdd"
std::string FormatYYYYMMDD(std::int64_t ticks);
// "yyyy/MM/dd HH:mm:ss"
std::string FormatDateTime(std::int64_t ticks);
// Parses "yyyy/MM/dd HH:mm:ss" or "yyyy/MM/dd"; false when the text is not such a date.
bool ParseDateTime(const std::string& text, std::int64_t& ticks);

}  // namespace engine
