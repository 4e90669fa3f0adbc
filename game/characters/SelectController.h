#pragma once
// The character select screen: browse the sixteen characters on the carousel with their four
// statistics, switch between the normal characters and their other versions, buy a locked one
// with coins (cheaper after watching rewarded adverts), recolour or re-texture the other
// versions, and choose the character every race, training and online match uses.
#include <functional>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Routine.h"
#include "game/app/ControllerBase.h"

namespace engine {
class Button;
class CanvasGroup;
class ColorPicker;
class GameObject;
class RectTransform;
class Text;
}  // namespace engine
class ButtonColorSelect;
class ParameterPanelScript;
class RouletteSelectController;

class SelectController : public ControllerBase {
  public:
    // Scene values.
    RouletteSelectController* rouletteSelectController = nullptr;
    ParameterPanelScript* parameterPanelScript = nullptr;
    engine::Button* buttonSelect = nullptr;
    engine::Button* buttonPurchase = nullptr;
    engine::Text* textPurchase = nullptr;
    engine::GameObject* objPrice = nullptr;
    engine::Text* textPrice = nullptr;
    engine::CanvasGroup* footterPanel = nullptr;
    engine::Text* textOffValue = nullptr;
    engine::Text* textCustomInfo = nullptr;
    engine::GameObject* buttonOtherVer = nullptr;
    engine::GameObject* buttonNormalVer = nullptr;
    engine::GameObject* panelColorSelect = nullptr;
    // Makes one appearance button under the panel (the button template).
    std::function<ButtonColorSelect*(engine::GameObject* panel)> colorSelectButtonTemplate;
    engine::ColorPicker* colorPicker = nullptr;
    engine::GameObject* panelColorPicker = nullptr;
    engine::GameObject* objSpecialPlayerInfo = nullptr;
    engine::RectTransform* rectTfRewardButton = nullptr;
    engine::Text* textOffValueRwdBtn = nullptr;
    float yPosAnimeStartRwdBtn = -160;
    float duringTimeMoveRwdBtn = 0.45f;

    // Run-time.
    int playerSelectNum = 0;
    int selectModeNum = 0;
    ButtonColorSelect* targetButtonColorSelect = nullptr;
    bool isEndAnimeRwdBtn = false;
    bool isLockedRewardBtn = false;
    float yPosAnimeEndRwdBtn = 0;
    bool isChangeScene = false;

    void SetPlayerParameter();
    void ShowFooterPanel();
    void HideFooterPanel();
    void OnClickRouletteButtonLeft();
    void OnClickRouletteButtonRight();
    void OnClickOtherVer();
    void OnClickNormalVer();
    void OnClickPurchace();
    void OnClickDiscountRewardButton();
    void OnClickCharaSelect();
    void OnClickTitle();
    void PlaySE(int n);
    bool CheckNormakCharaUnlock() const;
    void ShowHideSpecialPlayerInfo();
    static int GetPriceDiscounted(int price, int n, int& offRate);

    // Appearance editing.
    void SetMaterialColorAndTexture();
    void MakeColorSelectButtons();
    void OnClickColorSelectDecision();
    void OnClickColorSelect(ButtonColorSelect* button);
    void OnPickerColorChanged();
    void OnColorPickerEndPick(engine::Color colour);
    void OnColorPicerCancel();
    void HideColorPicker();
    void SaveCharacterColorAndTexture(engine::GameObject& model);
    // The carousel's model now at the stop point.
    engine::GameObject* CurrentModel() const;
    // Completion of the discount advert: watched to the reward or not.
    void CallbackDiscountReward(bool completed);

  protected:
    void Start() override;
    void LateUpdate() override;

  private:
    void CheckAndShowDiscountRewardButton(int offRate);
    void ShowCanvasGroup(engine::CanvasGroup* c);
    void HideCanvasGroup(engine::CanvasGroup* c);
    engine::Routine FadeIn(engine::CanvasGroup* c);
    engine::Routine FadeOut(engine::CanvasGroup* c);
    bool IsJP() const;
    int footerRoutine_ = 0;
};
