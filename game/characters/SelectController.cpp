/*
 * Runs the character select screen: browsing, buying, discounts earned by reward ads, recolouring,
 * and leaving for the title. The character in front is playerSelectNum, made of selectModeNum (0
 * or 8) plus the carousel's item; SetPlayerParameter works it out and then shows either the
 * purchase or the select controls, so the mode and the carousel must be set before that call. The
 * footer, the purchase and the saving of colours all read this number. Sound, ads and scene
 * changes are skipped when their manager is absent, while Start needs a DataManager. Tweens and
 * the reward and fade callbacks are tied to the object's life token.
 */
#include "game/characters/SelectController.h"

#include "engine/World.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/Ui.h"
#include "game/ads/AdsManager.h"
#include "game/app/AppManager.h"
#include "game/app/SoundManager.h"
#include "game/app/TextFormat.h"
#include "game/characters/ButtonColorSelect.h"
#include "game/characters/CharacterAppearance.h"
#include "game/characters/MaterialController.h"
#include "game/characters/RouletteSelectController.h"
#include "game/profile/DataManager.h"
#include "game/screens/CurrencyButtons.h"
#include "game/training/ParameterPanelScript.h"

using namespace engine;

namespace {

// A null pointer is ignored, so callers can pass optional controls without checking them first.
void Show(GameObject* go, bool on) {
    if (go) go->SetActive(on);
}
// Switches the whole object that carries the component, not just the component.
void Show(Behaviour* b, bool on) {
    if (b) b->gameObject().SetActive(on);
}

}  // namespace

bool SelectController::IsJP() const {
    return DataManager::Instance && DataManager::Instance->IsJP();
}

void SelectController::PlaySE(int n) {
    if (SoundManager::Instance) SoundManager::Instance->PlaySE(n);
}

void SelectController::Start() {
    ControllerBase::Start();
    // The base Start can leave this object marked for destruction, and then nothing more is set
    // up.
    if (gameObject().destroyPending()) return;
    Log("SelectController Start");
    AppManager::currentGamePhase = GamePhase::SelectChar;
    DataManager& dm = *DataManager::Instance;
    playerSelectNum = dm.GetCharaSelectNum();
    // A stored character 10 gives mode 8 and carousel item 2; a stored 5 gives mode 0 and item 5.
    selectModeNum = playerSelectNum > 7 ? 8 : 0;
    Show(buttonNormalVer, playerSelectNum > 7);
    Show(buttonOtherVer, false);
    if (rouletteSelectController)
        rouletteSelectController->SetSelectItemNum(playerSelectNum - selectModeNum);
    // The carousel must already stand on the stored item, because this call reads the item back
    // from it and overwrites playerSelectNum.
    SetPlayerParameter();
    SetMaterialColorAndTexture();
    if (SoundManager::Instance) SoundManager::Instance->PlayBGM(2);
    ShowHideSpecialPlayerInfo();
    Show(panelColorPicker, false);
    if (AdsManager::Instance) {
        AdsManager::Instance->LoadReward();
        AdsManager::Instance->HideBanner();
    }
    if (rectTfRewardButton) yPosAnimeEndRwdBtn = rectTfRewardButton->anchoredPosition.y;
    if (colorPicker) {
        colorPicker->onEndPick.Add([this](Color c) { OnColorPickerEndPick(c); });
        colorPicker->onCancel.Add([this] { OnColorPicerCancel(); });
    }
}

void SelectController::LateUpdate() {
    // Once every normal character is bought, their other versions can be reached.
    if (CheckNormakCharaUnlock() && buttonOtherVer && !buttonOtherVer->activeSelf() &&
        selectModeNum == 0)
        buttonOtherVer->SetActive(true);
}

int SelectController::GetPriceDiscounted(int price, int n, int& offRate) {
    offRate = DataManager::Instance ? DataManager::Instance->GetDiscountValue(n) : 0;
    // Whole-number percentages: price × rate / 100 truncated is the exact decimal result.
    const long long off = static_cast<long long>(price) * offRate / 100;
    // The fraction is cut from the discount, not from the price: 999 at 10 percent loses 99 and
    // costs 900.
    return static_cast<int>(price - off);
}

void SelectController::SetPlayerParameter() {
    DataManager& dm = *DataManager::Instance;
    const int item = rouletteSelectController ? rouletteSelectController->GetSelectItemNum() : 0;
    // Item 3 is character 3 in mode 0 and character 11 in mode 8. Everything below works on this
    // new number.
    playerSelectNum = selectModeNum + item;
    if (parameterPanelScript)
        for (int i = 0; i < 4; ++i) {
            const auto t = static_cast<ParameterType>(i);
            parameterPanelScript->SetSliderParameter(playerSelectNum,
                                                     dm.GetCharaParameter(playerSelectNum, t), t);
        }
    if (dm.CheckCharaDataLock(playerSelectNum)) {
        Show(buttonSelect, false);
        Show(buttonPurchase, true);
        Show(objPrice, true);
        Show(panelColorSelect, false);
        int off = 0;
        const int d = GetPriceDiscounted(dm.GetCharaPrice(playerSelectNum), playerSelectNum, off);
        // The rate just read also decides whether an ad can still raise the discount.
        CheckAndShowDiscountRewardButton(off);
        if (buttonPurchase) {
            // With too few coins the button stays visible but takes no taps. Having exactly the
            // price is enough.
            if (dm.coin < d) {
                buttonPurchase->interactable = false;
            } else {
                buttonPurchase->interactable = true;
                if (textPurchase)
                    textPurchase->text =
                        FormatGrouped(dm.coin) + " → " + FormatGrouped(dm.coin - d);
            }
        }
    } else {
        Show(buttonSelect, true);
        Show(buttonPurchase, false);
        Show(objPrice, false);
        if (selectModeNum == 8) {
            Show(panelColorSelect, true);
            // The buttons hold pointers to the parts of the model in front, so they are rebuilt
            // for the character now shown.
            MakeColorSelectButtons();
        } else {
            Show(panelColorSelect, false);
        }
        Show(rectTfRewardButton, false);
    }
}

// Offers the next discount step: a rate of 0 advertises 10 percent, a rate from 1 to 19 advertises
// 20, and from 20 on there is no offer. CallbackDiscountReward grants the same steps, so the two
// must change together.
void SelectController::CheckAndShowDiscountRewardButton(int r) {
    Log("CheckAndShowDiscountRewardButton:" + std::to_string(r));
    const bool ready = AdsManager::Instance && AdsManager::Instance->IsRewardAdsReady();
    if (r >= 20 || !ready) {
        Show(rectTfRewardButton, false);
        return;
    }
    if (textOffValueRwdBtn) textOffValueRwdBtn->text = std::to_string(r == 0 ? 10 : 20) + "% OFF";
    if (!rectTfRewardButton) return;
    Show(rectTfRewardButton, true);
    // Once a slide-in has finished, later calls just show the button. A call during an unfinished
    // slide cancels it and starts again from the start height.
    if (isEndAnimeRwdBtn) return;
    rectTfRewardButton->anchoredPosition.y = yPosAnimeStartRwdBtn;
    world().tweens().Cancel(idTweenCommon);
    RectTransform* rt = rectTfRewardButton;
    idTweenCommon = world()
                        .tweens()
                        .Value(yPosAnimeStartRwdBtn, yPosAnimeEndRwdBtn, duringTimeMoveRwdBtn,
                               [rt](float y) { rt->anchoredPosition.y = y; })
                        .SetEase(Ease::OutBack)
                        .SetOwner(gameObject().lifeToken())
                        .OnComplete([this] { isEndAnimeRwdBtn = true; });
}

void SelectController::OnClickDiscountRewardButton() {
    // The lock is held from the tap until the ad reports back or the not-ready message has been
    // shown, so a second tap in between cannot ask for another ad.
    if (isLockedRewardBtn) return;
    isLockedRewardBtn = true;
    if (SoundManager::Instance) SoundManager::Instance->BGMFadeOut(0.2f);
    PlaySE(static_cast<int>(SEID::ButtonOn));
    world()
        .tweens()
        .DelayedCall(0.25f,
                     [this] {
                         AdsManager* ads = AdsManager::Instance;
                         // Asked again here, because the ad may have stopped being ready since the
                         // button was shown or tapped.
                         if (ads && ads->IsRewardAdsReady()) {
                             // The tween's owner covers only the delay, not the ad that follows.
                             // The callback therefore carries its own token and does nothing if
                             // the screen has gone by the time the ad ends.
                             auto alive = gameObject().lifeToken();
                             ads->ShowReward([this, alive](bool completed) {
                                 if (!alive.expired()) CallbackDiscountReward(completed);
                             });
                             return;
                         }
                         world()
                             .tweens()
                             .DelayedCall(0.5f,
                                          [this] {
                                              if (AdsManager::Instance)
                                                  AdsManager::Instance->ShowNotReadyVideoMessage();
                                              isLockedRewardBtn = false;
                                              if (SoundManager::Instance)
                                                  SoundManager::Instance->BGMFadeIn(0.3f, 2);
                                          })
                             .SetOwner(gameObject().lifeToken());
                     })
        .SetOwner(gameObject().lifeToken());
}

// An ad that was not completed leaves the discount alone, but the lock is still released and the
// music still brought back; otherwise the button would stay dead.
void SelectController::CallbackDiscountReward(bool completed) {
    if (completed && DataManager::Instance) {
        DataManager& dm = *DataManager::Instance;
        // The first completed ad takes the rate from 0 to 10, the next from 10 to 20.
        dm.SetDiscountValue(playerSelectNum, dm.GetDiscountValue(playerSelectNum) == 0 ? 10 : 20);
        SetPlayerParameter();
        ShowFooterPanel();
    }
    isLockedRewardBtn = false;
    if (SoundManager::Instance) SoundManager::Instance->BGMFadeIn(0.3f, 2);
}

// Prices and describes playerSelectNum as it stands, so after a change of item or mode
// SetPlayerParameter has to run first.
void SelectController::ShowFooterPanel() {
    DataManager& dm = *DataManager::Instance;
    int off = 0;
    const int d = GetPriceDiscounted(dm.GetCharaPrice(playerSelectNum), playerSelectNum, off);
    if (textPrice) textPrice->text = FormatGrouped(d);
    if (textOffValue) textOffValue->text = off > 0 ? std::to_string(off) + "% OFF" : "";
    if (textCustomInfo) {
        const bool jp = IsJP();
        switch (dm.GetCharCustomType(playerSelectNum)) {
            case 2:
                textCustomInfo->text = jp ? "２種類から選択" : "2 Types";
                break;
            case 1:
                textCustomInfo->text = jp ? "色は変更可能" : "Color Changeable";
                break;
            default:
                textCustomInfo->text.clear();
                break;
        }
    }
    ShowCanvasGroup(footterPanel);
}

void SelectController::HideFooterPanel() {
    HideCanvasGroup(footterPanel);
    Show(rectTfRewardButton, false);
}

void SelectController::ShowCanvasGroup(CanvasGroup* c) {
    if (!c) return;
    // Both fades share one routine handle. Stopping the running one first keeps a fade in and a
    // fade out from pulling alpha in opposite directions.
    StopRoutine(footerRoutine_);
    footerRoutine_ = StartRoutine(FadeIn(c));
}

void SelectController::HideCanvasGroup(CanvasGroup* c) {
    if (!c) return;
    StopRoutine(footerRoutine_);
    footerRoutine_ = StartRoutine(FadeOut(c));
}

// Input is switched on only once the panel is fully opaque, while FadeOut switches it off before
// the first step, so a half-faded panel takes no taps from either routine.
Routine SelectController::FadeIn(CanvasGroup* c) {
    co_await WaitSeconds(0.06f);
    while (c->alpha < 1) {
        co_await EndOfFrame();
        // At 60 frames per second a step is about 0.83, so a full fade takes two frames; the clamp
        // keeps the second from overshooting 1.
        c->alpha = std::min(1.0f, c->alpha + 50 * world().time().deltaTime);
    }
    c->interactable = true;
    c->blocksRaycasts = true;
}

Routine SelectController::FadeOut(CanvasGroup* c) {
    c->interactable = false;
    c->blocksRaycasts = false;
    while (c->alpha > 0) {
        co_await EndOfFrame();
        c->alpha = std::max(0.0f, c->alpha - 50 * world().time().deltaTime);
    }
}

// Adding to the circle position lowers the item number: among 8 items, item 3 is position 5, and
// position 6 is item 2. Only the turn starts here; playerSelectNum stays as it is until
// SetPlayerParameter runs.
void SelectController::OnClickRouletteButtonLeft() {
    PlaySE(static_cast<int>(SEID::ButtonOn));
    if (rouletteSelectController) rouletteSelectController->AddSelectItemNum();
}

void SelectController::OnClickRouletteButtonRight() {
    PlaySE(static_cast<int>(SEID::ButtonOn));
    if (rouletteSelectController) rouletteSelectController->MinusSelectItemNum();
}

void SelectController::OnClickOtherVer() {
    PlaySE(static_cast<int>(SEID::ButtonOn));
    if (!AppManager::Instance) return;
    // The action may run after this screen is gone, so it checks the token before touching any
    // member.
    auto alive = gameObject().lifeToken();
    AppManager::Instance->FadeInAction([this, alive] {
        if (alive.expired()) return;
        // The mode comes first, as the calls that follow read it.
        selectModeNum = 8;
        // The stored colours must be on the models before SetPlayerParameter, because the colour
        // buttons it builds copy their icon tints from the materials.
        SetMaterialColorAndTexture();
        SetPlayerParameter();
        ShowFooterPanel();
        Show(buttonNormalVer, true);
        Show(buttonOtherVer, false);
    });
}

void SelectController::OnClickNormalVer() {
    PlaySE(static_cast<int>(SEID::ButtonOn));
    if (!AppManager::Instance) return;
    auto alive = gameObject().lifeToken();
    AppManager::Instance->FadeInAction([this, alive] {
        if (alive.expired()) return;
        selectModeNum = 0;
        SetPlayerParameter();
        ShowFooterPanel();
        Show(buttonOtherVer, true);
        Show(buttonNormalVer, false);
        // Can come last here: mode 0 builds no colour buttons, so nothing before this reads the
        // materials.
        SetMaterialColorAndTexture();
    });
}

void SelectController::OnClickPurchace() {
    DataManager& dm = *DataManager::Instance;
    int off = 0;
    // Worked out afresh from the stored price and discount, by the same function as the footer
    // text, so the amount charged does not depend on what a label says.
    const int d = GetPriceDiscounted(dm.GetCharaPrice(playerSelectNum), playerSelectNum, off);
    // The button only takes taps when the coins suffice; a stray call changes nothing.
    if (!dm.CheckCharaDataLock(playerSelectNum) || dm.coin < d) return;
    dm.UseCoin(d);
    if (AppManager::Instance) AppManager::Instance->SendCoinLogCharBuy(playerSelectNum, d);
    Show(buttonSelect, true);
    Show(buttonPurchase, false);
    Show(objPrice, false);
    Show(rectTfRewardButton, false);
    dm.UnlockCharaLockData(playerSelectNum);
    // A bought character from 8 up can be recoloured at once, without waiting for another
    // SetPlayerParameter.
    if (selectModeNum == 8) {
        Show(panelColorSelect, true);
        MakeColorSelectButtons();
    }
    if (GameObject* coin = world().FindWithTag("CoinButton"))
        coin->BroadcastMessage("DrawWithAnime");
    PlaySE(static_cast<int>(SEID::Purchase));
    // Counts the unlocked characters, so it has to follow the unlock above.
    ShowHideSpecialPlayerInfo();
}

void SelectController::OnClickCharaSelect() {
    // This flag is shared with OnClickTitle, so whichever button is tapped first wins and the
    // scene is requested only once.
    if (isChangeScene) return;
    isChangeScene = true;
    PlaySE(static_cast<int>(SEID::ButtonOn));
    // A character that is still locked is not stored as the choice, though the scene changes all
    // the same.
    if (DataManager::Instance && !DataManager::Instance->CheckCharaDataLock(playerSelectNum))
        DataManager::Instance->SetCharaSelectNum(playerSelectNum);
    if (AppManager::Instance) AppManager::Instance->LoadScene("TitleScene", false);
}

void SelectController::OnClickTitle() {
    if (isChangeScene) return;
    isChangeScene = true;
    PlaySE(static_cast<int>(SEID::ButtonBack));
    if (AppManager::Instance) AppManager::Instance->LoadScene("TitleScene", false);
}

// Looks only at characters 0 to 7; a missing DataManager counts as not unlocked.
bool SelectController::CheckNormakCharaUnlock() const {
    if (!DataManager::Instance) return false;
    for (int i = 0; i < 8; ++i)
        if (DataManager::Instance->CheckCharaDataLock(i)) return false;
    return true;
}

void SelectController::ShowHideSpecialPlayerInfo() {
    const int n = DataManager::Instance ? DataManager::Instance->NumberOfCharaUnlocked() : 0;
    Show(objSpecialPlayerInfo, n >= 3 && n <= 7);
}

// ---------------------------------------------------------------- appearance

GameObject* SelectController::CurrentModel() const {
    if (!rouletteSelectController) return nullptr;
    const auto& items = rouletteSelectController->GetRouletteItems();
    // With no items the index 0 is out of range, and the result is null rather than a bad access.
    const auto i = static_cast<std::size_t>(rouletteSelectController->GetSelectItemNum());
    return i < items.size() ? items[i] : nullptr;
}

// Both versions share the same models: item 2 shows character 2 in mode 0 and character 10 in mode
// 8. Dressing all of them here, not just the one in front, means that turning the carousel needs
// no further change of look.
void SelectController::SetMaterialColorAndTexture() {
    if (!rouletteSelectController || !DataManager::Instance) return;
    const auto& items = rouletteSelectController->GetRouletteItems();
    for (std::size_t i = 0; i < items.size() && i < 8; ++i) {
        if (selectModeNum == 0)
            items[i]->BroadcastMessage("SetNormalTexture");
        else
            appearance::ApplyEntry(
                *items[i], DataManager::Instance->GetColorDataString(static_cast<int>(i) + 8));
    }
}

void SelectController::MakeColorSelectButtons() {
    if (!panelColorSelect || !colorSelectButtonTemplate) return;
    World& w = world();
    for (std::size_t i = panelColorSelect->ChildCount(); i-- > 0;) {
        // Switched off first, so the old buttons are out of sight even if their destruction
        // happens later.
        panelColorSelect->GetChild(i)->SetActive(false);
        w.Destroy(panelColorSelect->GetChild(i));
    }
    GameObject* model = CurrentModel();
    if (!model) return;
    const auto parts = appearance::GetMaterialControllers(*model);
    Log("MaterialControllers : " + std::to_string(parts.size()));
    if (appearance::IsTextureChoice(parts)) {
        Log("TextureSelectButton");
        // The empty type hides the icon and leaves only the number. Button 1 picks the other
        // texture, saved as 1, and button 2 the normal one, saved as 0.
        ButtonColorSelect* one = colorSelectButtonTemplate(panelColorSelect);
        one->SetButtonIconAndText(
            "", "1",
            [this](ButtonColorSelect*) {
                PlaySE(static_cast<int>(SEID::ButtonOn));
                if (GameObject* m = CurrentModel()) m->BroadcastMessage("SetOtherTexture");
                OnClickColorSelectDecision();
            },
            nullptr);
        ButtonColorSelect* two = colorSelectButtonTemplate(panelColorSelect);
        two->SetButtonIconAndText(
            "", "2",
            [this](ButtonColorSelect*) {
                PlaySE(static_cast<int>(SEID::ButtonOn));
                if (GameObject* m = CurrentModel()) m->BroadcastMessage("SetNormalTexture");
                OnClickColorSelectDecision();
            },
            nullptr);
    } else {
        Log("ColorPickerButton");
        for (MaterialController* part : parts) {
            Log(part->type);
            ButtonColorSelect* b = colorSelectButtonTemplate(panelColorSelect);
            // One handler serves all these buttons; it learns which part is meant from the button
            // passed to it.
            b->SetButtonIconAndText(
                part->type, "", [this](ButtonColorSelect* btn) { OnClickColorSelect(btn); }, part);
            // The tint is more than decoration: OnClickColorSelect later gives the icon's colour
            // to the picker as its starting colour.
            const Color c = part->GetMaterial().color();
            b->SetColor(c.r, c.g, c.b, c.a);
        }
    }
    // Assigned rather than added, so rebuilding the buttons replaces the handler instead of
    // stacking another one.
    if (colorPicker) colorPicker->onColorChanged = [this] { OnPickerColorChanged(); };
}

void SelectController::OnClickColorSelectDecision() {
    PlaySE(static_cast<int>(SEID::ButtonOn));
    if (GameObject* m = CurrentModel()) SaveCharacterColorAndTexture(*m);
}

void SelectController::OnClickColorSelect(ButtonColorSelect* button) {
    PlaySE(static_cast<int>(SEID::ButtonOn));
    Show(panelColorPicker, true);
    if (colorPicker && button) colorPicker->SetCurrentColor(button->iconColor());
    targetButtonColorSelect = button;
}

// A live preview: part and icon follow the picker, but nothing is written to the profile until the
// pick is ended or cancelled.
void SelectController::OnPickerColorChanged() {
    if (!targetButtonColorSelect || !colorPicker) return;
    const Color c = colorPicker->newColor();
    targetButtonColorSelect->SetMaterialColor(c.r, c.g, c.b, c.a);
    targetButtonColorSelect->SetColor(c.r, c.g, c.b, c.a);
}

void SelectController::OnColorPickerEndPick(Color c) {
    // The colour has to reach the part before the save below, which reads it back from the model's
    // material.
    if (targetButtonColorSelect) {
        targetButtonColorSelect->SetMaterialColor(c.r, c.g, c.b, c.a);
        targetButtonColorSelect->SetColor(c.r, c.g, c.b, c.a);
    }
    HideColorPicker();
    PlaySE(static_cast<int>(SEID::ButtonOn));
    if (GameObject* m = CurrentModel()) SaveCharacterColorAndTexture(*m);
}

void SelectController::OnColorPicerCancel() {
    if (targetButtonColorSelect && colorPicker) {
        // Takes the picker's currentColor, where the preview used newColor. The result is saved
        // too, so profile and model agree after a cancel.
        const Color c = colorPicker->currentColor();
        targetButtonColorSelect->SetMaterialColor(c.r, c.g, c.b, c.a);
        targetButtonColorSelect->SetColor(c.r, c.g, c.b, c.a);
    }
    HideColorPicker();
    PlaySE(static_cast<int>(SEID::ButtonBack));
    if (GameObject* m = CurrentModel()) SaveCharacterColorAndTexture(*m);
}

void SelectController::HideColorPicker() {
    Show(panelColorPicker, false);
}

void SelectController::SaveCharacterColorAndTexture(GameObject& model) {
    // Characters 0 to 7 have no stored look, so their saves are dropped.
    if (!DataManager::Instance || playerSelectNum < 8) return;
    const auto parts = appearance::GetMaterialControllers(model);
    // The entry is read from the model itself, not from the picker or the buttons, so callers must
    // change the model first.
    const std::string entry = appearance::MakeEntry(model);
    if (!appearance::IsTextureChoice(parts))
        Log("PlayerColor : " + std::to_string(playerSelectNum) + " " + entry);
    DataManager::Instance->SetColorString(playerSelectNum, entry);
}
