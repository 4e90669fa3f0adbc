// The runner model's rules on their own, where the simulator takes a shortcut the race scene's
// runner does not: the computer's taps of one step added without a branch.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "engine/Time.h"
#include "game/race/RunnerModel.h"

namespace {

// Both overrides pass the fixed step's length, the same value the test gives TapGain, so a tap
// made singly and one added in bulk work from the same time.
struct Runner final : RunnerModel {
    void ButtonTapSuccese() override { TapSuccess(engine::Time::kFixedDeltaTime); }
    void ButtonTapMiss() override { TapMiss(engine::Time::kFixedDeltaTime); }
};

// Compares bit patterns, because a tolerance would hide a last-bit rounding difference, and float
// equality takes 0.0 and -0.0 as the same.
std::uint32_t Bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

}  // namespace

TEST(RunnerModel, TapsOfOneStepAddUpAsSingleTapsDo) {
    constexpr float kDf = engine::Time::kFixedDeltaTime;
    const float accelerations[] = {0.05f, 0.2f, 0.5f, 0.73f, 1.0f, 1.37f};
    const float speeds[] = {5.0f, 5.5f, 6.5f, 8.123f, 11.0f, 13.99f};
    struct State {
        bool started, goal;
    };
    // In order: running, not yet started, already finished. The last two check that the bulk path
    // ignores or applies taps just as the single path does.
    const State states[] = {{true, false}, {false, false}, {true, true}};
    for (float a : accelerations)
        for (float v : speeds)
            for (State st : states)
                for (int n = 0; n <= 2; ++n) {
                    Runner one, both;
                    for (Runner* r : {&one, &both}) {
                        r->acceleration = a;
                        r->mySpeed = v;
                        r->isStarted = st.started;
                        r->isGoal = st.goal;
                    }
                    for (int i = 0; i < n; ++i) one.ButtonTapSuccese();
                    // The gain is worked out once, before any tap is added, while the loop above
                    // goes through the whole tap each time.
                    both.TapSuccesses(n, both.TapGain(kDf));
                    EXPECT_EQ(Bits(both.mySpeed), Bits(one.mySpeed))
                        << "acceleration " << a << " speed " << v << " taps " << n << " started "
                        << st.started << " goal " << st.goal;
                }
}
