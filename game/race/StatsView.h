#pragma once
// The result's "Stats" view: speed and stamina against distance for this race and the level's
// best run, drawn as lines of small rectangles by the UI renderer, with the start reaction time,
// the top speed, the longest combo, taps per second and misses. The headless player's result
// line carries the same figures (StatsFigures).
#include <optional>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "game/race/RaceStats.h"

namespace engine {
class Image;
class Text;
class RectTransform;
}  // namespace engine

// The figures as the view shows them (and the headless player prints them), rounded alike.
struct StatsFigures {
    std::optional<float> reaction;  // seconds, two decimals; negative: a false start
    float topSpeed = 0;             // as the race's speed display reads (×3.57), one decimal
    int maxCombo = 0;
    float tapsPerSecond = 0;  // one decimal
    int misses = 0;
    static StatsFigures Of(const RaceStats& s);
};

class StatsView : public engine::Behaviour {
  public:
    // The two charts' plotting areas, the figures' texts and the legend; set by the builder.
    engine::RectTransform* speedChart = nullptr;
    engine::RectTransform* staminaChart = nullptr;
    engine::Text* textReaction = nullptr;
    engine::Text* textTopSpeed = nullptr;
    engine::Text* textCombo = nullptr;
    engine::Text* textTapRate = nullptr;
    engine::Text* textMisses = nullptr;
    engine::GameObject* legendBest = nullptr;
    engine::GameObject* openButton = nullptr;  // "Stats" on the result
    bool jp = false;

    // What the charts span: distance 0 to the course length across, and these values up.
    static constexpr float kCourse = 100.0f;
    static constexpr float kSpeedMin = 4.0f, kSpeedMax = 13.0f;
    // One segment of a line per this many canvas units across.
    static constexpr float kSegment = 3.0f;
    static constexpr float kThickness = 3.0f;
    static constexpr engine::Color kThisRace{0.90f, 0.28f, 0.12f, 1};
    static constexpr engine::Color kBestRun{0.15f, 0.45f, 0.90f, 1};

    // Draws this race (and the best run, when there is one).
    void Fill(const RaceStats& race, const RaceStats* best);
    // The value a line shows at a distance: the sample that reached it (the last one past it).
    static float SpeedAt(const RaceStats& s, float distance);
    static float StaminaAt(const RaceStats& s, float distance);

  private:
    void Plot(engine::RectTransform* chart, const RaceStats& s, bool speed, engine::Color c,
              const std::string& name);
    std::vector<engine::GameObject*> lines_;
};

// Builds the view (hidden) under `parent` with its open button on the result panel.
StatsView* BuildStatsView(engine::World& w, engine::GameObject* result, engine::GameObject* overlay,
                          bool jp);
