/*
 * Builds the race scene when the world runs the builder registered under "GameScene". One
 * GameController is created first; what the stage and the UI builders make is stored in its
 * fields, and button handlers capture the controller, or the share component, and call its OnClick
 * methods. Groups made later on the canvas lie over earlier ones, so the order of the calls
 * decides what covers what: race display, result, level select, tutorial, confetti, statistics,
 * share. Texts are picked in Japanese or English while building. Some objects start hidden,
 * several of them through TweenIn, whose returned Play brings them in.
 */
#include "game/race/GameScene.h"

#include "engine/Animator.h"
#include "engine/World.h"
#include "engine/render3d/Camera.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Ui.h"
#include "game/ads/MyAdVideoArea.h"
#include "game/app/UiStyle.h"
#include "game/profile/DataManager.h"
#include "game/race/CharaController.h"
#include "game/race/GameController.h"
#include "game/race/GhostSwitch.h"
#include "game/race/GoalColliderScript.h"
#include "game/race/PanelRank.h"
#include "game/race/RaceHud.h"
#include "game/race/RaceStage.h"
#include "game/race/ResultShare.h"
#include "game/race/StatsView.h"

using namespace engine;
using namespace ui_style;

namespace {

// A button that calls `fn` when tapped; `press` acts on touch-down (race taps).
Button* Bind(Button* b, std::function<void()> fn, bool press = false) {
    // The L and R tap buttons pass true here; the other calls in this file leave it false.
    b->clickOnPress = press;
    b->onClick.Add(std::move(fn));
    // Handed back so that a caller can chain a setting, as the back and resume buttons do with
    // cancel.
    return b;
}

// A dim over the whole canvas, whatever the window's shape.
Image* Dim(World& w, GameObject* parent, const std::string& name, float alpha) {
    // Made with no size of its own, because Stretch() below ties it to the parent's edges.
    Image* img = MakePanel(w, parent, name, {0.5f, 0.5f}, {0, 0}, {0, 0}, Color{0, 0, 0, alpha}, 0);
    img->gameObject().GetComponent<RectTransform>()->Stretch();
    return img;
}

// Stretches a panel across its parent's width, keeping its height and vertical place.
void Stretch(Image* img, float y, float height) {
    // With anchors at 0 and 1 the width follows the parent, and sizeDelta.x of 0 adds nothing to
    // it. The vertical anchor becomes the middle, so a panel keeps its place only if it was
    // anchored at 0.5 before.
    auto* rt = img->gameObject().GetComponent<RectTransform>();
    rt->anchorMin = {0, 0.5f};
    rt->anchorMax = {1, 0.5f};
    rt->sizeDelta = {0, height};
    // A y of 0 means "leave it": the ready banner is made at 40, passes 0 and stays at 40. A panel
    // therefore can't be moved to exactly 0 through this parameter.
    rt->anchoredPosition.y = y == 0 ? rt->anchoredPosition.y : y;
}

// Hides the target and returns a tween whose Play activates it, then fades it in while it rises 40
// units to its rest place in 0.3 seconds. The rest place is read when Play starts, not here, so a
// move made before that counts; for the same reason Play should not be started again while it is
// still running. The lambda keeps a reference to the world, which has to outlive it.
SceneTween TweenIn(World& w, GameObject* target) {
    target->SetActive(false);
    auto* group = target->AddComponent<CanvasGroup>();
    auto* rt = target->GetComponent<RectTransform>();
    return {target, [&w, target, group, rt] {
                target->SetActive(true);
                group->alpha = 0;
                float y0 = rt ? rt->anchoredPosition.y : 0;
                // The lambdas hold plain pointers to the target's components, which is why the
                // tween is given the target's life token as its owner.
                w.tweens()
                    .Value(0, 1, 0.3f,
                           [group, rt, y0](float v) {
                               // OutBack overshoots 1 before it settles, so the alpha is capped
                               // while the position is not: v = 0 puts the object 40 below its
                               // place, v = 1.1 puts it 4 above.
                               group->alpha = std::min(1.0f, v);
                               if (rt) rt->anchoredPosition.y = y0 - (1 - v) * 40;
                           })
                    .SetEase(Ease::OutBack)
                    .SetOwner(target->lifeToken())
                    .OnComplete([rt, y0] {
                        // Sets the exact rest place, whatever the last eased step left behind.
                        if (rt) rt->anchoredPosition.y = y0;
                    });
            }};
}

// Makes the race display under `hud` and hands the parts that change during a race to the
// controller. The banner, the combo group and the two start ratings are hidden here; the GO text,
// the three tap layouts and the pause panel are left active, so their first state is for the
// controller to set.
void BuildRaceHud(World& w, GameController* gc, GameObject* hud, Lang L) {
    // Race clock.
    Image* clockBg =
        MakePanel(w, hud, "ClockPanel", {0, 1}, {150, -50}, {260, 70}, Color{0, 0, 0, 0.45f}, 16);
    // Decoration: it must not catch a tap meant for something else.
    clockBg->raycastTarget = false;
    gc->TextRaceTime =
        MakeShadowLabel(w, &clockBg->gameObject(), "0.00", 44, {0.5f, 0.5f}, {0, 0}, {250, 60});
    // MakeShadowLabel takes no name, so the object gets its name afterwards.
    gc->TextRaceTime->gameObject().SetName("TextRaceTime");

    // Mini-map: one bar per lane, the player's handle in yellow.
    MakeMiniMap(w, hud, L, gc->sliderMiniMap, gc->imageHandelMiniMap);

    // Speed and stamina gauges.
    MakeGauges(w, hud, L, gc->sliderSpeed, gc->textCurrentSpeed, gc->sliderHP, gc->textCurrentHP);

    // Combo bonus.
    GameObject* combo = MakeGroup(w, hud, "ComboBonus");
    MakeShadowLabel(w, combo, L("コンボボーナス", "COMBO BONUS"), 22, {0.5f, 1}, {0, -140},
                    {300, 30}, kYellow);
    gc->textComboBonus = MakeShadowLabel(w, combo, "0%", 40, {0.5f, 1}, {0, -178}, {300, 50});
    combo->SetActive(false);

    // Ready banner, countdown bar and go.
    Image* banner = MakePanel(w, hud, "DialogStartText", {0.5f, 0.5f}, {0, 40}, {0, 120},
                              Color{0, 0, 0, 0.5f}, 0);
    // The 0 keeps the banner at its height of 40; only the width and the anchors change.
    Stretch(banner, 0, 120);
    banner->raycastTarget = false;
    gc->dialogStartText = &banner->gameObject();
    gc->imageReady =
        &MakeShadowLabel(w, &banner->gameObject(), L("位置について…", "ON YOUR MARKS..."), 56,
                         {0.5f, 0.5f}, {0, 14}, {900, 80})
             ->gameObject();
    gc->imageReadyLine = MakeFillBar(w, &banner->gameObject(), "ReadyLine", {0.5f, 0.5f}, {0, -40},
                                     {600, 10}, kYellow, false);
    // A child of the display and not of the banner, so it can stay in view after the banner is
    // hidden.
    gc->imageGo = &MakeShadowLabel(w, hud, "GO!", 120, {0.5f, 0.5f}, {0, 40}, {600, 160}, kYellow)
                       ->gameObject();
    banner->gameObject().SetActive(false);

    // Start ratings, over the ready banner and the go band so that they read.
    gc->textGreat = &MakeShadowLabel(w, hud, L("ロケットスタート！", "ROCKET START!"), 46,
                                     {0.5f, 0.5f}, {0, 175}, {800, 70}, kYellow)
                         ->gameObject();
    gc->textBad = &MakeShadowLabel(w, hud, L("フライング…", "FALSE START..."), 46, {0.5f, 0.5f},
                                   {0, 175}, {800, 70}, Color{1, 0.4f, 0.35f, 1})
                       ->gameObject();
    gc->textGreat->SetActive(false);
    gc->textBad->SetActive(false);

    // Tap buttons: three layouts, chosen in the tutorial or the settings.
    struct Layout {
        Vec2 anchorL, posL, anchorR, posR, size;
    };
    // The first layout hangs from the bottom centre: its buttons are 260 apart and 230 wide, which
    // leaves a gap of 30. The other two hang from the bottom corners, so they keep their distance
    // to the window's sides however wide it is.
    const Layout layouts[3] = {{{0.5f, 0}, {-130, 110}, {0.5f, 0}, {130, 110}, {230, 180}},
                               {{0, 0}, {170, 140}, {1, 0}, {-170, 140}, {280, 230}},
                               {{0, 0}, {320, 170}, {1, 0}, {-320, 170}, {620, 300}}};
    for (int i = 0; i < 3; ++i) {
        GameObject* layout = MakeGroup(w, hud, "ButtonType" + std::to_string(i));
        Text* lbl = nullptr;
        const Layout& l = layouts[i];
        Button* left =
            MakeButton(w, layout, "ButtonL", "◀ L", l.anchorL, l.posL, l.size, false, lbl);
        // MakeButton points lbl at the text of the button it has just made, so the size has to be
        // set before the next call moves lbl on.
        lbl->fontSize = 44;
        Button* right =
            MakeButton(w, layout, "ButtonR", "R ▶", l.anchorR, l.posR, l.size, true, lbl);
        lbl->fontSize = 44;
        for (Button* b : {left, right}) {
            auto* img = b->gameObject().GetComponent<Image>();
            img->color.a = 0.8f;
            img->cornerRadius = 28;
            b->colors.pressed = Color{0.7f, 0.7f, 0.7f, 1};
            b->navigable = false;  // Return must not tap for the runner
        }
        Bind(
            left, [gc] { gc->OnClickButtonL(); }, true);
        Bind(
            right, [gc] { gc->OnClickButtonR(); }, true);
        // The place in this list is the layout's number. The tutorial sends the same 0 to 2 to
        // OnClickButtonType, so this table, the tutorial's names and its miniatures have to keep
        // one order.
        gc->buttonType.push_back(layout);
    }

    // Pause.
    Text* lbl = nullptr;
    Button* pause =
        MakeButton(w, hud, "ButtonPause", "II", {0, 1}, {330, -50}, {70, 70}, false, lbl);
    Bind(pause, [gc] { gc->OnClickPause(); });
    pause->cancel = true;  // Escape pauses
    gc->objButtonPause = &pause->gameObject();
    // Made after the tap layouts and the pause button, so that its dim lies over them and takes
    // their taps.
    Image* pausePanel = Dim(w, hud, "PausePanel", 0.6f);
    MakeShadowLabel(w, &pausePanel->gameObject(), L("ポーズ", "PAUSED"), 64, {0.5f, 0.5f}, {0, 90},
                    {600, 90});
    Bind(MakeButton(w, &pausePanel->gameObject(), "ButtonRestart", L("再開", "RESUME"),
                    {0.5f, 0.5f}, {0, -40}, {280, 84}, true, lbl),
         [gc] { gc->OnClickRestart(); })
        ->cancel = true;  // and Escape resumes
    Bind(MakeButton(w, &pausePanel->gameObject(), "ButtonQuit", L("タイトルへ", "TITLE"),
                    {0.5f, 0.5f}, {0, -150}, {280, 72}, false, lbl),
         [gc] { gc->OnClickTitleScene(); });
    gc->objPausePanel = &pausePanel->gameObject();
}

// Makes the level dialog. The six numbered buttons send 0 to 5 to OnClickLevelSelect and the final
// level sends 6, so a label is one higher than the level number behind it. Which levels are locked
// is not decided here; the buttons get just the colour for it.
void BuildLevelSelect(World& w, GameController* gc, GameObject* canvas, Lang L) {
    Image* dim = Dim(w, canvas, "DialogLevelSelect", 0.45f);
    gc->dialogLevelSelect = &dim->gameObject();
    Image* box = MakePanel(w, &dim->gameObject(), "LevelPanel", {0.5f, 0.5f}, {0, 10}, {900, 520},
                           kPanel, 26);
    box->outlineColor = kPanelEdge;
    box->outlineWidth = 4;
    MakeText(w, &box->gameObject(), "Title", L("タイムアタック", "TIME ATTACK"), 44, {0.5f, 1},
             {0, -50}, {800, 60}, kInk, true);
    MakeText(w, &box->gameObject(), "Hint", L("レベルを選んでね", "Choose a level"), 24, {0.5f, 1},
             {0, -96}, {800, 34}, kInk);
    Text* lbl = nullptr;
    for (int i = 0; i < 6; ++i) {
        // Runs from -300 for the first button to 300 for the sixth. Steps of 120 with buttons 104
        // wide leave gaps of 16.
        float x = -300.0f + 120.0f * static_cast<float>(i);
        Button* b =
            MakeButton(w, &box->gameObject(), "ButtonLevel" + std::to_string(i),
                       "Lv." + std::to_string(i + 1), {0.5f, 0.5f}, {x, 40}, {104, 104}, true, lbl);
        lbl->fontSize = 30;
        // A locked level reads as locked: grey, not a dimmed orange.
        b->colors.disabled = Color{0.5f, 0.5f, 0.55f, 0.7f};
        Bind(b, [gc, i] { gc->OnClickLevelSelect(i); });
        // The index in this list equals the level number. The final level's button is not in it
        // and is reached through objPanelFinalLevel.
        gc->buttonLevelSelect.push_back(b);
    }
    Image* finalPanel = MakePanel(w, &box->gameObject(), "PanelFinalLevel", {0.5f, 0.5f}, {0, -90},
                                  {420, 110}, Color{0.15f, 0.12f, 0.25f, 1}, 20);
    Button* fb = MakeButton(w, &finalPanel->gameObject(), "ButtonLevelFinal",
                            L("ファイナル", "FINAL"), {0.5f, 0.5f}, {0, 0}, {300, 80}, true, lbl);
    Bind(fb, [gc] { gc->OnClickLevelSelect(6); });
    gc->objPanelFinalLevel = &finalPanel->gameObject();
    // The house video takes the final level's place until that level opens.
    gc->myAdMng = BuildMyAdVideoArea(w, &box->gameObject(), {0, -95}, {240, 135}, L.jp);
    // A child of the final panel, so it vanishes with it. It sits in the strip of 60 that the 300
    // wide button leaves free at the right of the 420 wide panel.
    gc->objCrownIcon = &MakeText(w, &finalPanel->gameObject(), "Crown", "★", 52, {1, 0.5f},
                                 {-36, 0}, {60, 60}, kYellow)
                            ->gameObject();
    Bind(MakeButton(w, &box->gameObject(), "ButtonBack", L("もどる", "BACK"), {0.5f, 0}, {0, 50},
                    {220, 64}, false, lbl),
         [gc] { gc->OnClickTitleScene(); })
        ->cancel = true;

    BuildGhostSwitch(w, &box->gameObject(), L.jp);

    // Points at the first level: it shares that button's x of -300, and its lower edge, 122 - 30 =
    // 92, meets the button's upper edge, 40 + 52. Moving the row of levels means moving this too.
    Text* arrow = MakeText(w, &box->gameObject(), "TutorialArrowSelect", "▼", 54, {0.5f, 0.5f},
                           {-300, 122}, {80, 60}, kStrong, true);
    gc->objTutorialArrow_Select = &arrow->gameObject();
    arrow->gameObject().SetActive(false);
}

// Makes two panels of the same size on the same spot under one dim: the choice of tap buttons and
// the instructions. Neither is hidden here, and the instructions lie on top while both are active,
// so the controller has to show them one at a time through its two pointers.
void BuildTutorial(World& w, GameController* gc, GameObject* canvas, Lang L) {
    Image* dim = Dim(w, canvas, "DialogTutorial", 0.45f);
    gc->dialogTutorial = &dim->gameObject();
    Text* lbl = nullptr;

    Image* setting = MakePanel(w, &dim->gameObject(), "PanelTutorialButtonSetting", {0.5f, 0.5f},
                               {0, 0}, {980, 520}, kPanel, 26);
    setting->outlineColor = kPanelEdge;
    setting->outlineWidth = 4;
    MakeText(w, &setting->gameObject(), "Title", L("ボタンの配置を選ぼう", "Pick your tap buttons"),
             40, {0.5f, 1}, {0, -54}, {900, 56}, kInk, true);
    const char* names[3] = {L("まんなか", "Centre"), L("左右のはし", "Edges"),
                            L("大きく", "Large")};
    for (int i = 0; i < 3; ++i) {
        float x = -310.0f + 310.0f * static_cast<float>(i);
        Image* preview =
            MakePanel(w, &setting->gameObject(), "Preview" + std::to_string(i), {0.5f, 0.5f},
                      {x, 30}, {260, 150}, Color{0.85f, 0.9f, 0.97f, 1}, 14);
        // A miniature of where the two buttons sit.
        const float px[3][2] = {{-22, 22}, {-100, 100}, {-64, 64}};
        // Width of a dot in each miniature; the height is 0.8 of it. The first layout gets dots of
        // 30 by 24 at -22 and 22, so 14 apart; the third gets 60 by 48 at -64 and 64. These
        // numbers are not worked out from the layouts table in BuildRaceHud, so a change there has
        // to be repeated here by hand.
        const float sz[3] = {30, 34, 60};
        for (int s = 0; s < 2; ++s)
            MakePanel(w, &preview->gameObject(), "Dot", {0.5f, 0}, {px[i][s], 30 + sz[i] * 0.3f},
                      {sz[i], sz[i] * 0.8f}, s ? kStrong : kPlainShade, 6)
                ->outlineWidth = 0;
        // The ending "Choice" keeps the name apart from the display's layout groups, which are
        // called ButtonType0 to ButtonType2.
        Bind(MakeButton(w, &setting->gameObject(), "ButtonType" + std::to_string(i) + "Choice",
                        names[i], {0.5f, 0.5f}, {x, -110}, {240, 72}, true, lbl),
             [gc, i] { gc->OnClickButtonType(i); });
    }
    gc->panelTutorialButtonSetting = &setting->gameObject();

    Image* help = MakePanel(w, &dim->gameObject(), "PanelTutorialHelpStart", {0.5f, 0.5f}, {0, 0},
                            {980, 520}, kPanel, 26);
    help->outlineColor = kPanelEdge;
    help->outlineWidth = 4;
    MakeText(w, &help->gameObject(), "Title", L("遊び方", "How to Play"), 40, {0.5f, 1}, {0, -54},
             {900, 56}, kInk, true);
    MakeText(w, &help->gameObject(), "Body",
             L("左と右のボタンを交互にタップ！\n同じ側を続けて押すと減速するよ。\nスタートの合図に"
               "合わせてタップするとロケットスタート！",
               "Tap the left and right buttons in turn!\nThe same side twice slows you down.\nTap "
               "right on the "
               "start signal for a rocket start!"),
             28, {0.5f, 0.5f}, {0, 30}, {860, 220}, kInk);
    Bind(MakeButton(w, &help->gameObject(), "ButtonIamReady", L("準備OK！", "I'm ready!"),
                    {0.5f, 0}, {130, 70}, {260, 80}, true, lbl),
         [gc] { gc->OnClickIamReady(); });
    // Escape goes back from the instructions rather than starting the race, so a stray key press
    // does not count as being ready.
    Bind(MakeButton(w, &help->gameObject(), "ButtonTutorialBack", L("もどる", "Back"), {0.5f, 0},
                    {-170, 70}, {200, 70}, false, lbl),
         [gc] { gc->OnClickTutorialBack(); })
        ->cancel = true;
    gc->panelTutorialHelpStart = &help->gameObject();
}

// The result picture's share: the button and the area cut out sit on the result; the picture
// that grows into the enlarged frame with its confirm and cancel buttons, and the desktop's
// share sheet, sit on `overlay` (drawn over everything else) above a dim that keeps the result's
// buttons out of reach until the player confirms, cancels or closes the sheet.
void BuildShare(World& w, GameController* gc, GameObject* result, GameObject* overlay, Lang L) {
    // The share button and the cut-out area hang under the result, so they come and go with it,
    // while the parts on the overlay have to be shown and hidden on their own.
    GameObject* layer = MakeGroup(w, result, "ShareLayer");
    auto* share = layer->AddComponent<ResultShare>();
    gc->resultShare = share;
    GameObject* area = w.CreateObject("ShareContentArea", layer);
    share->rectShareContentArea = area->AddComponent<RectTransform>();
    share->rectShareContentArea->Stretch(0, 120, 0, 0);  // all but the buttons along the bottom

    Text* lbl = nullptr;
    Button* button = MakeButton(w, layer, "ButtonShare", L("シェア", "Share"), {1, 1}, {-200, -545},
                                {300, 70}, false, lbl);
    button->onClick.Add([share] { share->OnClickShare(); });
    share->objShareButton = &button->gameObject();

    // First on the overlay, so the frame, the picture and the sheet made below all lie over it. It
    // and the sheet start hidden; the frame and the picture are not hidden here.
    Image* backdrop = Dim(w, overlay, "ShareBackdrop", 0.55f);
    share->objShareBackdrop = &backdrop->gameObject();
    backdrop->gameObject().SetActive(false);

    Image* frame = MakePanel(w, overlay, "ShareImageExpand", {0.5f, 0.5f}, {0, 40}, {860, 480},
                             Color{0, 0, 0, 0.6f}, 0);
    share->rectShareImageExpand = frame->gameObject().GetComponent<RectTransform>();
    gc->rectShareImageExpand = &frame->gameObject();
    // Anchored to the frame's lower edge with a negative y, so both buttons hang below the frame
    // and leave its inside to the picture: the centre is 50 below the edge and the height 72,
    // which puts their tops 14 under it.
    Button* ok = MakeButton(w, &frame->gameObject(), "ButtonShareOK", L("シェアする", "Share it"),
                            {0.5f, 0}, {140, -50}, {240, 72}, true, lbl);
    ok->onClick.Add([share] { share->OnClickShareOK(); });
    Button* cancel = MakeButton(w, &frame->gameObject(), "ButtonShareCancel", L("やめる", "Cancel"),
                                {0.5f, 0}, {-140, -50}, {240, 72}, false, lbl);
    cancel->onClick.Add([share] { share->OnClickShareCancel(); });
    cancel->cancel = true;

    // The picture starts small over the share button, so it reads as growing out of it.
    GameObject* picture = w.CreateObject("RawImageShare", overlay);
    // Same anchor and offset as ButtonShare above; if one moves, the other has to follow or the
    // picture grows out of the wrong place.
    picture->AddComponent<RectTransform>()->Place({1, 1}, {-200, -545}, {120, 68});
    share->rawImageShare = picture->AddComponent<RawImage>();
    gc->rawImageShare = picture;

    Image* sheet =
        MakePanel(w, overlay, "ShareSheet", {0.5f, 0.5f}, {0, 0}, {900, 300}, kPanel, 24);
    sheet->outlineColor = kPanelEdge;
    sheet->outlineWidth = 4;
    share->objShareSheet = &sheet->gameObject();
    share->textShareSheet =
        MakeText(w, &sheet->gameObject(), "Text", "", 24, {0.5f, 1}, {0, -90}, {840, 140}, kInk);
    Button* folder =
        MakeButton(w, &sheet->gameObject(), "ButtonOpenShareFolder",
                   L("フォルダを開く", "Open folder"), {0.5f, 0}, {-140, 56}, {260, 70}, true, lbl);
    folder->onClick.Add([share] { share->OnClickOpenShareFolder(); });
    Button* close = MakeButton(w, &sheet->gameObject(), "ButtonCloseShareSheet",
                               L("とじる", "Close"), {0.5f, 0}, {140, 56}, {260, 70}, false, lbl);
    close->onClick.Add([share] { share->OnClickCloseShareSheet(); });
    close->cancel = true;
    sheet->gameObject().SetActive(false);
}

// Makes the four rank rows, the reward card, the row of buttons along the bottom and the tutorial
// arrows. The card and the four entries of animGameEndButtons go through TweenIn and stay hidden
// until the controller plays them, whereas the rank rows are left active under the result panel.
void BuildResult(World& w, GameController* gc, GameObject* result, Lang L) {
    const char* places[4] = {L("1位", "1st"), L("2位", "2nd"), L("3位", "3rd"), L("4位", "4th")};
    const Color placeColours[4] = {{1, 0.84f, 0.2f, 1},
                                   {0.85f, 0.88f, 0.92f, 1},
                                   {0.86f, 0.6f, 0.36f, 1},
                                   {0.7f, 0.75f, 0.82f, 1}};
    for (int i = 0; i < 4; ++i) {
        // Narrow enough that the podium between the rows and the reward panel stays in view.
        Image* row = MakePanel(w, result, "PanelRank" + std::to_string(i + 1), {0, 1},
                               {195, -150.0f - 74.0f * i}, {330, 64}, Color::White(), 16);
        row->raycastTarget = false;
        row->gameObject().AddComponent<CanvasGroup>();
        auto* pr = row->gameObject().AddComponent<PanelRank>();
        pr->imageBG = row;
        pr->colorNormal = Color{1, 1, 1, 0.9f};
        pr->colorMe = kYellow;
        Image* badge = MakePanel(w, &row->gameObject(), "Place", {0, 0.5f}, {46, 0}, {76, 50},
                                 placeColours[i], 12);
        MakeText(w, &badge->gameObject(), "Text", places[i], 28, {0.5f, 0.5f}, {0, 0}, {76, 50},
                 kInk, true);
        pr->textTime = MakeText(w, &row->gameObject(), "Time", "0.00", 34, {0.5f, 0.5f}, {10, 0},
                                {150, 50}, kInk, true);
        Text* nr = MakeText(w, &row->gameObject(), "NewRecord", "NEW!", 24, {1, 0.5f}, {-46, 0},
                            {80, 40}, kStrong, true);
        // Hidden in every row at first; the PanelRank keeps the pointer for switching it on.
        pr->objNewRecord = &nr->gameObject();
        nr->gameObject().SetActive(false);
        // Index 0 is first place, so a rank counted from 1 needs one taken off.
        gc->panelRankforResult[static_cast<std::size_t>(i)] = pr;
    }

    Image* reward =
        MakePanel(w, result, "PanelReward", {1, 1}, {-200, -240}, {350, 300}, kPanel, 24);
    reward->outlineColor = kPanelEdge;
    reward->outlineWidth = 4;
    GameObject* rw = &reward->gameObject();
    MakeText(w, rw, "Title", L("リザルト", "RESULT"), 34, {0.5f, 1}, {0, -36}, {330, 44}, kInk,
             true);
    MakeText(w, rw, "XPLabel", L("トレーニングXP", "Training XP"), 24, {0, 1}, {100, -92},
             {180, 34}, kInk);
    gc->textXPEarned = MakeText(w, rw, "XP", "0", 34, {1, 1}, {-80, -92}, {140, 40}, kInk, true);
    MakeText(w, rw, "CoinLabel", L("コイン", "Coins"), 24, {0, 1}, {100, -142}, {180, 34}, kInk);
    gc->textCoinEarned =
        MakeText(w, rw, "Coins", "0", 34, {1, 1}, {-80, -142}, {140, 40}, kInk, true);
    gc->textCoinPlusEarned =
        MakeText(w, rw, "CoinsPlus", "", 26, {1, 1}, {-80, -180}, {140, 34}, kStrong, true);
    // The factors in this label and the next are plain text and are not read from the point and
    // coin rules, so a change to those has to be made here as well.
    gc->objNewRecordBonus =
        &MakeText(w, rw, "NewRecordBonus", L("新記録！ XP×2.2", "New record! XP ×2.2"), 22,
                  {0.5f, 0}, {0, 62}, {330, 30}, kStrong, true)
             ->gameObject();
    gc->objFirstClearBonus =
        &MakeText(w, rw, "FirstClearBonus", L("初クリア！ コイン×4", "First clear! Coins ×4"), 22,
                  {0.5f, 0}, {0, 30}, {330, 30}, Color{0.1f, 0.55f, 0.2f, 1}, true)
             ->gameObject();
    // Hides the card with its labels, the two bonus lines included. Those are not switched off one
    // by one, so the ones that don't apply must be hidden before the card is played.
    gc->animPanelReward = TweenIn(w, rw);

    Text* lbl = nullptr;
    Button* title = MakeButton(w, result, "ButtonTitle", L("タイトル", "TITLE"), {0.5f, 0},
                               {-330, 70}, {250, 84}, false, lbl);
    Bind(title, [gc] { gc->OnClickTitleScene(); });
    title->cancel = true;
    // The slots are fixed by position: 0 is the title button, 1 the best time card, 2 retry and 3
    // the video bonus. Code that plays or skips one of them depends on this order.
    gc->animGameEndButtons[0] = TweenIn(w, &title->gameObject());
    // Fills the middle between the title and retry buttons: it reaches from -150 to 150, and they
    // begin 55 further out on either side.
    Image* best = MakePanel(w, result, "BestTimeCard", {0.5f, 0}, {0, 70}, {300, 84},
                            Color{0, 0, 0, 0.45f}, 20);
    Text* bestText =
        MakeShadowLabel(w, &best->gameObject(), "", 26, {0.5f, 0.5f}, {0, 0}, {290, 70});
    bestText->gameObject().SetName("BestTimeText");
    gc->animGameEndButtons[1] = TweenIn(w, &best->gameObject());
    Button* retry = MakeButton(w, result, "ButtonRetry", L("もう一度", "RETRY"), {0.5f, 0},
                               {330, 70}, {250, 84}, true, lbl);
    Bind(retry, [gc] { gc->OnClickRetry(); });
    // Both this mark and the next one are children of the retry button and are left active, so
    // they fade in with it unless the controller switches one off.
    gc->imageRetry = &MakeText(w, &retry->gameObject(), "RetryMark", "↻", 34, {0, 0.5f}, {34, 2},
                               {40, 40}, kPaper, true)
                          ->gameObject();
    gc->imageNextArrow = &MakeText(w, &retry->gameObject(), "NextMark", L("つぎへ ▶", "NEXT ▶"), 18,
                                   {0.5f, 1}, {0, 16}, {200, 24}, kYellow, true)
                              ->gameObject();
    gc->animGameEndButtons[2] = TweenIn(w, &retry->gameObject());
    // Part of a column at the right that has little room to spare: measured from the top, the card
    // ends at 390, this button takes 400 to 500 and the share button 510 to 580.
    Button* rewardBtn = MakeButton(w, result, "ButtonReward", L("動画でコイン", "Video bonus"),
                                   {1, 1}, {-200, -450}, {300, 100}, true, lbl);
    Bind(rewardBtn, [gc] { gc->OnClickRewardButton(); });
    // The label sits in the upper half, the coins it brings in the lower half.
    lbl->fontSize = 30;
    lbl->gameObject().GetComponent<RectTransform>()->anchoredPosition.y = 16;
    gc->textCoinMovieReward = MakeText(w, &rewardBtn->gameObject(), "Amount", "0", 26, {0.5f, 0.5f},
                                       {0, -22}, {280, 32}, kYellow, true);
    gc->textCoinMovieReward->shadowColor = Color{0.5f, 0.2f, 0.05f, 0.8f};
    gc->buttonReward = &rewardBtn->gameObject();
    gc->animGameEndButtons[3] = TweenIn(w, &rewardBtn->gameObject());

    // The arrows share the x of the title and retry buttons, -330 and 330, but are children of the
    // result and not of the buttons. The buttons' tweens don't hide them, so that is done below.
    gc->objTutorialArrow_PowerUp =
        &MakeText(w, result, "TutorialArrowPowerUp",
                  L("▼ タイトルでパワーアップ！", "▼ Power up at the title!"), 26, {0.5f, 0},
                  {-330, 150}, {420, 40}, kYellow, true)
             ->gameObject();
    gc->objTutorialArrow_Next =
        &MakeText(w, result, "TutorialArrowNext", L("▼ 次のレースへ！", "▼ On to the next race!"),
                  26, {0.5f, 0}, {330, 150}, {420, 40}, kYellow, true)
             ->gameObject();
    gc->objTutorialArrow_PowerUp->SetActive(false);
    gc->objTutorialArrow_Next->SetActive(false);

    // The best time card reads the profile when it comes into view.
    struct BestCard : Behaviour {
        Text* text = nullptr;
        bool jp = false;
        // Runs when the card is activated, which TweenIn's Play does, so the text shows the best
        // time held at that moment and not the one from when the scene was built. text is set only
        // after the component has been added, hence the check for null; without a profile the card
        // stays as it is.
        void OnEnable() override {
            if (!text || !DataManager::Instance) return;
            float b = DataManager::Instance->bestTime;
            char buf[64];
            std::snprintf(buf, sizeof buf, jp ? "ベスト %.2f 秒" : "Best %.2f s",
                          static_cast<double>(b));
            // Anything under one second counts as no best time yet: 0 gives "Best --.--", while
            // 9.876 gives "Best 9.88 s".
            text->text =
                b < 1.0f ? std::string(jp ? "ベスト --.--" : "Best --.--") : std::string(buf);
        }
    };
    auto* card = best->gameObject().AddComponent<BestCard>();
    card->text = bestText;
    card->jp = L.jp;
}

}  // namespace

// Stores the builder under the scene's name; nothing is created until the world runs it. The steps
// inside depend on their order, since later ones use objects made by earlier ones and the drawing
// order follows from it.
void RegisterGameScene(World& world) {
    world.RegisterScene("GameScene", [](World& w, Scene&) {
        // Without a profile the texts are English. The choice is passed on by value, so a change
        // of language shows the next time the scene is built.
        Lang L{DataManager::Instance && DataManager::Instance->IsJP()};
        GameObject* root = w.CreateObject("GameController");
        // Has to exist before the UI is built, because the builders write into its fields and the
        // button handlers capture this pointer.
        auto* gc = root->AddComponent<GameController>();

        RaceStage stage = BuildRaceStage(w);
        gc->startPoints = stage.startPoints;
        gc->transformMaxX = stage.transformMaxX;
        gc->podiumPoints = stage.podiumPoints;
        gc->cameras = stage.cameras;
        gc->cameraController = stage.cameraController;
        gc->dummyTarget = stage.dummyTarget;
        gc->characterTemplates = stage.characterTemplates;
        gc->arrowTemplate = stage.arrowTemplate;
        gc->applyAppearance = stage.applyAppearance;
        // A 4:3 or portrait window sees the podium as wide as a 16:9 one, with more sky.
        if (auto* cam = stage.cameras[1]->GetComponent<Camera>()) cam->minAspect = 16.0f / 9.0f;

        GameObject* canvas = MakeCanvas(w, "GameCanvas", 10);
        GameObject* hud = MakeGroup(w, canvas, "RacePanel");
        BuildRaceHud(w, gc, hud, L);
        GameObject* result = MakeGroup(w, canvas, "ResultPanel");
        BuildResult(w, gc, result, L);
        // Index 0 is the race display and index 1 the result; the controller tells them apart by
        // position alone.
        gc->uiPanels = {hud, result};
        BuildLevelSelect(w, gc, canvas, L);
        BuildTutorial(w, gc, canvas, L);

        GameObject* fx = MakeGroup(w, canvas, "Effects");
        auto* confetti = fx->AddComponent<Confetti>();
        // The controller knows a particle system just as something with a Play function, so the
        // confetti component is wrapped in one.
        gc->particleConfetti.push_back({[confetti] { confetti->Play(); }});
        // Takes two parents: the result and a group of its own above the confetti. The next line
        // reads openButton from the view, so it has to come after this one.
        gc->statsView = BuildStatsView(w, result, MakeGroup(w, canvas, "StatsOverlay"), L.jp);
        gc->buttonStats = gc->statsView->openButton;
        // Last on the canvas, so the share preview lies over the result and the confetti.
        BuildShare(w, gc, result, MakeGroup(w, canvas, "ShareOverlay"), L);
        // The podium's camera flashes light the 3D scene: their veil has a canvas of its own
        // under the game's, so the result panels and their text stay as they are.
        GameObject* flashCanvas = MakeCanvas(w, "FlashCanvas", 0, false);
        Image* veilImage = Dim(w, flashCanvas, "FlashVeil", 0);
        // Dim makes a black panel; a flash needs white, and an alpha of 0 keeps it unseen at the
        // start.
        veilImage->color = Color{1, 1, 1, 0};
        // Even fully transparent, it covers the whole window, so it must not take part in hit
        // tests.
        veilImage->raycastTarget = false;
        auto* veil = flashCanvas->AddComponent<FlashVeil>();
        veil->veil = veilImage;
        // The veil and the controller's lightCameraFlush hold the same light: the controller sets
        // its intensity and the veil turns that into the white on screen. Giving them different
        // lights would leave the flashes unseen.
        veil->light = stage.flashLight;
        gc->lightCameraFlush = stage.flashLight;
    });
}
