// The arithmetic of a timed training against hand-computed cases.
#include <gtest/gtest.h>

#include "engine/DateTime.h"
#include "game/training/TrainingRules.h"

using namespace training_rules;

namespace {
constexpr std::int64_t kMin = 60 * engine::kTicksPerSecond;
const std::int64_t kStart = engine::TicksFromCivil({2024, 4, 1, 12, 0, 0});
}  // namespace

TEST(TrainingRules, BaseRateAndFullRewardOfEachLength) {
    struct Case {
        int minutes, base, full;
    };
    const Case cases[] = {{30, 39, 1170}, {60, 26, 1560}, {180, 17, 3060}, {480, 14, 6720},
                          {0, 13, 0},     {1, 813, 813},  {801, 13, 10413}};
    for (const Case& c : cases) {
        EXPECT_EQ(BasePoint(c.minutes), c.base) << c.minutes;
        EXPECT_EQ(FullReward(c.minutes), c.full) << c.minutes;
    }
}

TEST(TrainingRules, OfferAlongASixtyMinuteTraining) {
    struct Case {
        int elapsedMinutes, points;
        bool success;
    };
    const Case cases[] = {
        {0, 0, false},     {1, 13, false},    {30, 390, false},   {59, 767, false},
        {60, 1560, true},  {119, 1560, true}, {120, 1560, false}, {121, 59 * 26, false},
        {150, 780, false}, {179, 26, false},  {180, 0, false},    {600, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OfferedPoints(60, c.elapsedMinutes), c.points) << c.elapsedMinutes;
        EXPECT_EQ(IsTrainingSuccess(60, c.elapsedMinutes), c.success) << c.elapsedMinutes;
    }
}

TEST(TrainingRules, ElapsedTimeTruncatesAndCountsDrinksAsHours) {
    Elapsed e = ElapsedSince(kStart, kStart + 30 * kMin + 59 * engine::kTicksPerSecond, 0);
    EXPECT_EQ(e.minutes, 30);
    EXPECT_EQ(e.seconds, 30 * 60 + 59);
    // Two drinks ten minutes into a 180-minute training: 130 minutes done, 50 to go.
    e = ElapsedSince(kStart, kStart + 10 * kMin, 2);
    EXPECT_EQ(e.minutes, 130);
    EXPECT_EQ(RemainingSeconds(180, e.seconds), 50 * 60);
    // A clock 90 s before the start truncates toward zero: minus one minute, nothing offered.
    e = ElapsedSince(kStart, kStart - 90 * engine::kTicksPerSecond, 0);
    EXPECT_EQ(e.minutes, -1);
    EXPECT_EQ(e.seconds, -90);
    EXPECT_EQ(OfferedPoints(60, e.minutes), 0);
    EXPECT_EQ(OfferedPoints(60, -500), 0);
    EXPECT_FALSE(IsTrainingSuccess(60, e.minutes));
}

TEST(TrainingRules, RemainingTimeDisplay) {
    EXPECT_EQ(FormatRemaining(RemainingSeconds(60, 30 * 60)), "00:30:00");
    EXPECT_EQ(FormatRemaining(RemainingSeconds(480, 0)), "08:00:00");
    EXPECT_EQ(FormatRemaining(RemainingSeconds(60, 3599)), "00:00:01");
    // In the reward window and after it the display stays at zero.
    EXPECT_EQ(FormatRemaining(RemainingSeconds(60, 3600)), "00:00:00");
    EXPECT_EQ(FormatRemaining(RemainingSeconds(60, 99999)), "00:00:00");
    // A clock moved back never shows more than the training's length.
    EXPECT_EQ(FormatRemaining(RemainingSeconds(60, -600)), "01:00:00");
    // Hours may pass 99.
    EXPECT_EQ(FormatRemaining(360000 + 61), "100:01:01");
}
