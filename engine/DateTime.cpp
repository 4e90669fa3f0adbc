/*
 * Converts between ticks and calendar fields, and between ticks and text. Everything goes through
 * a day count from 0001-01-01: DaysFromCivil and CivilFromDays are inverses on valid dates, and
 * the tick functions add the time of day. The formatters split ticks into fields first;
 * ParseDateTime converts its fields to ticks and back to find dates that do not exist.
 */
#include "engine/DateTime.h"

#include <cstdio>

namespace engine {

namespace {
// Days from 0001-01-01 to y-m-d (civil), after Howard Hinnant's days_from_civil.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the very end; January and February
    // belong to the year before.
    y -= m <= 2;
    // An era is 400 years, or 146097 days, after which the calendar repeats. Subtracting 399 makes
    // the division round down for negative years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0. The 153 is the length of five months from March: 1
    // April gives (153 * 1 + 2) / 5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t daysFrom1970 = era * 146097 + static_cast<std::int64_t>(doe) - 719468;
    return daysFrom1970 + 719162;  // 0001-01-01 is 719162 days before 1970-01-01
}
void CivilFromDays(std::int64_t days, int& y, int& m, int& d) {
    // The net shift of 306 days moves the origin back to 0000-03-01, where the March-based years
    // start.
    std::int64_t z = days - 719162 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days, so that the last day of a leap year does not spill
    // into the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp is 0 for March, so 10 and 11 are January and February, which fall in the next calendar
    // year.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}
}  // namespace

std::int64_t TicksFromCivil(const CivilTime& c) {
    std::int64_t days =
        DaysFromCivil(c.year, static_cast<unsigned>(c.month), static_cast<unsigned>(c.day));
    return days * kTicksPerDay +
           (static_cast<std::int64_t>(c.hour) * 3600 + c.minute * 60 + c.second) * kTicksPerSecond +
           c.subSecondTicks;
}

CivilTime CivilFromTicks(std::int64_t ticks) {
    std::int64_t days = ticks / kTicksPerDay;
    std::int64_t rest = ticks % kTicksPerDay;
    // Division truncates towards zero, so ticks before year 1 need a borrow: -1 becomes day -1 and
    // the last tick of that day.
    if (rest < 0) {
        rest += kTicksPerDay;
        --days;
    }
    CivilTime c;
    CivilFromDays(days, c.year, c.month, c.day);
    std::int64_t secs = rest / kTicksPerSecond;
    c.subSecondTicks = rest % kTicksPerSecond;
    c.hour = static_cast<int>(secs / 3600);
    c.minute = static_cast<int>((secs / 60) % 60);
    c.second = static_cast<int>(secs % 60);
    return c;
}

int DayOfYear(std::int64_t ticks) {
    CivilTime c = CivilFromTicks(ticks);
    std::int64_t jan1 = DaysFromCivil(c.year, 1, 1);
    return static_cast<int>(ticks / kTicksPerDay - jan1) + 1;
}

std::string FormatYYYYMMDD(std::int64_t ticks) {
    CivilTime c = CivilFromTicks(ticks);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", c.year, c.month, c.day);
    return buf;
}

std::string FormatDateTime(std::int64_t ticks) {
    CivilTime c = CivilFromTicks(ticks);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour,
                  c.minute, c.second);
    return buf;
}

bool ParseDateTime(const std::string& text, std::int64_t& ticks) {
    CivilTime c;
    char tail = 0;
    // A character after the seconds lands in tail and makes n 7, which is refused.
    int n = std::sscanf(text.c_str(), "%4d/%2d/%2d %2d:%2d:%2d%c", &c.year, &c.month, &c.day,
                        &c.hour, &c.minute, &c.second, &tail);
    if (n != 6 && n != 3) return false;
    if (n == 3) c.hour = c.minute = c.second = 0;
    if (c.year < 1 || c.year > 9999 || c.month < 1 || c.month > 12 || c.day < 1 || c.day > 31 ||
        c.hour < 0 || c.hour > 23 || c.minute < 0 || c.minute > 59 || c.second < 0 || c.second > 60)
        return false;
    ticks = TicksFromCivil(c);
    // Reject dates like 2023/02/31 that roll over into the next month.
    CivilTime back = CivilFromTicks(ticks);
    // 2023/02/31 comes back as 3 March. ticks is already overwritten here, so callers may use it
    // only when the result is true.
    if (back.day != c.day || back.month != c.month) return false;
    return true;
}

}  // namespace engine
