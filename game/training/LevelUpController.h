#pragma once
// The status-up dialog: the selected character's training XP turned into statistic points, one
// point for its XP-per-point price, each statistic up to its cap. Additions stay pending until
// confirmed; cancelling or closing stores nothing. Outside the dialog it shows the XP left and
// how many points can be bought, and shows the status-up button only when that is at least one.
#include <array>
#include <functional>

#include "engine/Behaviour.h"
#include "game/profile/ParameterType.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

class AttentionPulse;
class DialogScript;
class ParameterPanelScript;
class SoundManager;

// One statistic's row: its name, the value with the pending additions, minus and plus.
class ParameterScript : public engine::Behaviour {
  public:
    engine::Text* textParaName = nullptr;
    engine::Text* textParaPoint = nullptr;
    engine::Button* btnMinus = nullptr;
    engine::Button* btnPlus = nullptr;

    int paraNum = 0;
    int addNum = 0;
    int max = 0;
    bool isPlusInteractable = false;

  protected:
    void LateUpdate() override;
};

class LevelUpController : public engine::Behaviour {
  public:
    // ---- scene values
    engine::Button* buttonStatusUp = nullptr;
    AttentionPulse* animStatusUp = nullptr;  // the status-up button's attention animation
    engine::Text* textXp = nullptr;
    engine::Text* textAvailablePoints = nullptr;
    engine::Text* textAvailablePointInDialog = nullptr;
    engine::Text* textXpPt = nullptr;
    std::array<ParameterScript*, 4> parameterScripts{};
    ParameterPanelScript* pps = nullptr;
    engine::Button* buttonLevelUpOK = nullptr;
    engine::GameObject* objTutorialStatusUpNote = nullptr;
    DialogScript* dialog = nullptr;  // the dialog panel the button opens

    // ---- run-time
    int playerSelectNum = 0;
    int levelUpValue = 0;
    int useXP = 0;
    int maxPointAllParam = 0;
    int nowPointAllParam = 0;
    int points = 0;
    bool isOpenedStatusUpDialog = false;
    SoundManager* sm = nullptr;
    // Called after a confirmation that bought points (the title's runner celebrates).
    std::function<void()> onLevelUp;

    void OnClickStatusUp();
    void OnClickParameterAdd(int n);
    void OnClickParameterMin(int n);
    void OnClickLevelUp();
    void OnClickLevelUpCancel();
    void OnCloseDialog();
    void PlaySE(int n);
    void SetParameterString();
    void SetSliderValue();
    void SetTextTrainingPoints(bool isDialog);

  protected:
    void Start() override;

  private:
    void SetOKButton();
};

namespace engine {
class World;
}

// Builds the status-up button (with the buyable points on it and the XP left beside it) under
// `buttonParent` at `buttonAnchor` + `buttonPos`, and its dialog over the whole of `canvas`, wired
// to a LevelUpController on `canvas`. Texts follow the profile's language.
LevelUpController* BuildLevelUpDialog(engine::World& w, engine::GameObject* canvas,
                                      engine::GameObject* buttonParent, engine::Vec2 buttonAnchor,
                                      engine::Vec2 buttonPos);
