// The status-up button and dialog as a screen shows them.
#include "engine/Animator.h"
#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/app/AttentionPulse.h"
#include "game/app/DialogPopup.h"
#include "game/app/DialogScript.h"
#include "game/app/UiStyle.h"
#include "game/profile/DataManager.h"
#include "game/training/LevelUpController.h"
#include "game/training/ParameterPanelScript.h"

using namespace engine;
using namespace ui_style;

namespace {

// Returns the button, so that creating, wiring and storing it fit in one expression.
Button* Bind(Button* b, std::function<void()> fn) {
    b->onClick.Add(std::move(fn));
    return b;
}

}  // namespace

// Creates the controller first, then fills its pointers as each widget is made, and last wires
// opening and closing. The handlers capture raw pointers to the controller and the dialog, so
// these must live as long as the buttons.
LevelUpController* BuildLevelUpDialog(World& w, GameObject* canvas, GameObject* buttonParent,
                                      Vec2 buttonAnchor, Vec2 buttonPos) {
    // Read once here: a later change of language does not reach texts already built. Without a
    // DataManager the texts are English.
    const bool jp = DataManager::Instance && DataManager::Instance->IsJP();
    auto L = [jp](const char* ja, const char* en) { return jp ? ja : en; };
    auto* lc = canvas->AddComponent<LevelUpController>();
    // MakeButton hands its label back through this variable. It is reused, so a label must be
    // styled before the next MakeButton call.
    Text* lbl = nullptr;

    // Outside the dialog: the button with the buyable points, and the XP left.
    Button* open = MakeButton(w, buttonParent, "ButtonStatusUp", L("パワーアップ", "Status Up"),
                              buttonAnchor, buttonPos, {250, 84}, true, lbl);
    // The label keeps clear of the points badge on the right, in both languages.
    lbl->fontSize = jp ? 28 : 32;
    lbl->gameObject().GetComponent<RectTransform>()->anchoredPosition.x = -26;
    Image* badge =
        MakePanel(w, &open->gameObject(), "Badge", {1, 0.5f}, {-34, 0}, {54, 54}, kYellow, 27);
    // The badge lies over the button and must not take its taps.
    badge->raycastTarget = false;
    lc->textAvailablePoints = MakeText(w, &badge->gameObject(), "AvailablePoints", "0", 26,
                                       {0.5f, 0.5f}, {0, 0}, {54, 54}, kInk, true);
    lc->buttonStatusUp = open;
    // Pulses from the start until OnClickStatusUp stops it.
    lc->animStatusUp = open->gameObject().AddComponent<AttentionPulse>();
    lc->animStatusUp->playOnStart = true;
    Image* xpCard = MakePanel(w, buttonParent, "XpCard", buttonAnchor, buttonPos + Vec2{210, 0},
                              {150, 64}, Color{0, 0, 0, 0.5f}, 20);
    xpCard->raycastTarget = false;
    MakeText(w, &xpCard->gameObject(), "XpLabel", L("のこりXP", "XP left"), 18, {0.5f, 1}, {0, -14},
             {150, 24}, kYellow, true);
    lc->textXp = MakeText(w, &xpCard->gameObject(), "TextXp", "0", 26, {0.5f, 0}, {0, 18},
                          {146, 32}, kPaper, true);

    // The dialog: a dimmer over the screen and the card with its four rows.
    GameObject* root = w.CreateObject("DialogStatusUp", canvas);
    root->AddComponent<RectTransform>()->Stretch();
    root->AddComponent<Image>()->color = Color{0, 0, 0, 0.5f};
    auto* group = root->AddComponent<CanvasGroup>();
    auto* dialog = root->AddComponent<DialogScript>();
    dialog->dialogAnimator = root->AddComponent<Animator>();
    lc->dialog = dialog;
    Image* card = MakePanel(w, root, "Body", {0.5f, 0.5f}, {0, 0}, {860, 600}, kPanel, 28);
    card->outlineColor = kPanelEdge;
    card->outlineWidth = 4;
    GameObject* body = &card->gameObject();

    MakeText(w, body, "Title", L("ステータスアップ", "STATUS UP"), 40, {0.5f, 1}, {0, -44},
             {800, 54}, kInk, true);
    // Empty until LevelUpController::Start writes the price.
    lc->textXpPt = MakeText(w, body, "TextXpPt", "", 24, {0, 1}, {130, -96}, {220, 32},
                            Color{0.35f, 0.38f, 0.45f, 1}, true);
    MakeText(w, body, "PointsLabel", L("使えるポイント", "Points to spend"), 24, {1, 1},
             {-210, -96}, {260, 32}, kInk);
    lc->textAvailablePointInDialog = MakeText(w, body, "AvailablePointInDialog", "0", 34, {1, 1},
                                              {-60, -96}, {60, 40}, kStrong, true);

    // The statistics panel on the left (stored values and caps), the pending additions with
    // their minus and plus on the right of each of its rows.
    const float panelY = 20, panelH = 300, rowH = panelH / 4;
    // Offset and height are shared with the loop below, which relies on the panel dividing its
    // height into four equal rows.
    lc->pps = ParameterPanelScript::Build(w, body, {0.5f, 0.5f}, {-150, panelY}, {500, panelH});
    for (int i = 0; i < 4; ++i) {
        // Centre of row i, matching the panel's own rows: row 0 lies at 20 + 150 - 37.5 = 132.5
        // and row 3 at 20 + 150 - 262.5 = -92.5.
        const float y = panelY + panelH * 0.5f - rowH * (static_cast<float>(i) + 0.5f);
        GameObject* row = w.CreateObject("Parameter" + std::to_string(i), body);
        row->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {255, y}, {290, rowH});
        auto* ps = row->AddComponent<ParameterScript>();
        ps->btnMinus = Bind(MakeButton(w, row, "ButtonMinus" + std::to_string(i), "−", {0.5f, 0.5f},
                                       {-95, 0}, {64, 56}, false, lbl),
                            [lc, i] { lc->OnClickParameterMin(i); });
        lbl->fontSize = 36;
        ps->textParaPoint =
            MakeText(w, row, "Point", "0", 34, {0.5f, 0.5f}, {0, 0}, {90, 44}, kStrong, true);
        // HeadlessTraining looks this button up by its name with the statistic's number, so the
        // name must keep that form. The handler captures i by value, as the loop variable moves
        // on.
        ps->btnPlus = Bind(MakeButton(w, row, "ButtonPlus" + std::to_string(i), "+", {0.5f, 0.5f},
                                      {95, 0}, {64, 56}, true, lbl),
                           [lc, i] { lc->OnClickParameterAdd(i); });
        lbl->fontSize = 36;
        ps->btnMinus->colors.disabled = ps->btnPlus->colors.disabled =
            Color{0.6f, 0.6f, 0.65f, 0.45f};
        // The position in the array is the ParameterType that the controller reads and writes for
        // this row.
        lc->parameterScripts[static_cast<std::size_t>(i)] = ps;
    }

    lc->objTutorialStatusUpNote =
        &MakeText(w, body, "TutorialStatusUpNote",
                  L("＋でポイントを振って「決定」！", "Add points with + and press OK!"), 24,
                  {0.5f, 0}, {0, 128}, {800, 34}, kStrong, true)
             ->gameObject();
    // OnClickStatusUp shows it only when tutorialMode is 3.
    lc->objTutorialStatusUpNote->SetActive(false);
    // Clears the pending additions and leaves the dialog open.
    Bind(MakeButton(w, body, "ButtonLevelUpCancel", L("リセット", "Reset"), {0.5f, 0}, {-270, 60},
                    {200, 70}, false, lbl),
         [lc] { lc->OnClickLevelUpCancel(); });
    // Stored so that SetOKButton can disable it while no XP is reserved.
    lc->buttonLevelUpOK = Bind(MakeButton(w, body, "ButtonLevelUpOK", L("決定", "OK"), {0.5f, 0},
                                          {0, 60}, {260, 78}, true, lbl),
                               [lc] { lc->OnClickLevelUp(); });
    lc->buttonLevelUpOK->colors.disabled = Color{0.6f, 0.6f, 0.65f, 0.5f};
    Bind(MakeButton(w, body, "ButtonStatusUpClose", L("とじる", "Close"), {0.5f, 0}, {270, 60},
                    {200, 70}, false, lbl),
         [dialog] { dialog->CloseDialog(); });

    BindDialogPopup(w, dialog, root, group, body);
    // The controller reloads its numbers before the dialog opens, so it appears with current
    // values and no old additions.
    Bind(open, [lc, dialog] {
        lc->OnClickStatusUp();
        dialog->OpenDialog();
    });
    // Without this the flag set on opening would stay, and OnClickStatusUp would return early on
    // the next click without reloading anything.
    dialog->DialogCloseEvent.Add([lc] {
        lc->PlaySE(1);
        lc->OnCloseDialog();
    });
    return lc;
}
