#pragma once
// The daily login bonus on the title: one reward per calendar day from a cycle of seven slots
// (coins, go-support items, drinks); every completed cycle adds ten percent of the base to all
// amounts, up to ten times the base. The reward is granted before the dialog shows it.
#include <array>

#include "engine/Behaviour.h"
#include "engine/Math.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

class DialogScript;
class PopAnimation;

class DailyBonusController : public engine::Behaviour {
  public:
    static constexpr int kSlots = 7;
    // 0 coins, 1 drinks, 2 go-support items.
    static constexpr std::array<int, kSlots> typeOfBonus = {0, 2, 1, 0, 2, 1, 0};
    static constexpr std::array<int, kSlots> numOfBonus = {2000, 1, 1, 4000, 2, 2, 7000};

    // Scene values.
    DialogScript* dialog = nullptr;
    engine::Color colorNormal{0.88f, 0.90f, 0.95f, 1};
    engine::Color colorFinished{0.70f, 0.72f, 0.78f, 1};
    engine::Color colorCurrent{1, 0.92f, 0.02f, 1};
    std::array<engine::Image*, kSlots> imageFrames{};
    std::array<PopAnimation*, kSlots> imageChecks{};
    std::array<engine::Text*, kSlots> textValues{};
    engine::Text* textRound = nullptr;

    void ShowDailyBonusDialog();
    void HideDailyBonusDialog();
    void PlayLevelUpSE();

    static float CalcBonusRate(int numLogin);
    static int ValueOfLoginBonus(int numLogin, int index);
    // The cycle text: empty in the first cycle, then "2周目" or "round 2".
    static std::string RoundText(int numLogin, bool jp);
    void AddBonus(int numLogin);
    void SetItem(int numLogin);
};
