/*
 * Pure functions without state, so the same times give the same answer in the display, the payout
 * and the notification.
 */
#include "game/training/TrainingRules.h"

#include <algorithm>
#include <cstdio>

#include "engine/DateTime.h"

namespace training_rules {

int BasePoint(int minutes) {
    // A length of 0 would divide by zero. For 30 minutes, 800 / 30 is 26, giving 39.
    return minutes == 0 ? 13 : 800 / minutes + 13;
}

int FullReward(int minutes) {
    return minutes * BasePoint(minutes);
}

Elapsed ElapsedSince(std::int64_t start, std::int64_t now, int usedDrinks) {
    const std::int64_t ticks =
        now + static_cast<std::int64_t>(usedDrinks) * 3600 * engine::kTicksPerSecond - start;
    Elapsed e;
    e.seconds = ticks / engine::kTicksPerSecond;  // C++ division truncates toward zero
    e.minutes = static_cast<int>(ticks / (60 * engine::kTicksPerSecond));
    return e;
}

int OfferedPoints(int sel, int e) {
    const int base = BasePoint(sel);
    int points;
    // With 30 minutes at rate 39, minute 10 offers 195, minute 45 offers 1170 and minute 75 offers
    // 15 × 39 = 585.
    if (e < sel)
        points = e * base / 2;
    else if (e <= 2 * sel)
        points = sel * base;
    else if (e < 3 * sel)
        points = (3 * sel - e) * base;
    else
        points = 0;
    return std::max(points, 0);
}

bool IsTrainingSuccess(int sel, int e) {
    return sel <= e && e < 2 * sel;
}

std::int64_t RemainingSeconds(int sel, std::int64_t elapsedSeconds) {
    const std::int64_t length = static_cast<std::int64_t>(sel) * 60;
    // The upper bound is kept at 0 or more because std::clamp requires it not to be below the
    // lower one.
    return std::clamp<std::int64_t>(length - elapsedSeconds, 0, std::max<std::int64_t>(length, 0));
}

std::string FormatRemaining(std::int64_t r) {
    if (r < 0) r = 0;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(r / 3600),
                  static_cast<long long>(r % 3600 / 60), static_cast<long long>(r % 60));
    return buf;
}

}  // namespace training_rules
