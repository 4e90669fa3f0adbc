/*
 * Builds the whole title screen in code and hands its parts to TitleController. The widgets form
 * two groups under the canvas, the normal hub and the notice for a flagged profile, and the
 * controller's Start decides which one stays visible. Pointers to the parts are stored in the
 * controller's fields, and clicks and animation ends are wired to its methods through lambdas that
 * hold the raw controller pointer. The build has to be finished before Start runs, because Start
 * skips fields that are still null. Logo, menu and status are created in their state before the
 * intro, which the controller then animates or skips.
 */
#include "game/screens/TitleHub.h"

#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/app/AppManager.h"
#include "game/app/UiStyle.h"
#include "game/profile/DataManager.h"
#include "game/screens/CurrencyButtons.h"
#include "game/screens/PBoxButton.h"
#include "game/screens/PanelAnimation.h"
#include "game/screens/PopAnimation.h"
#include "game/screens/TitleController.h"

using namespace engine;
using namespace ui_style;
namespace tb = title_buttons;

namespace {

Button* MenuButton(World& w, GameObject* parent, const char* name, const char* label, float y,
                   bool strong, std::function<void()> fn) {
    Text* text = nullptr;
    // MakeButton hands its label back through the last argument, so the font can be adjusted
    // afterwards. A strong button is larger in both box and text.
    Button* b = MakeButton(w, parent, name, label, {0.5f, 0.5f}, {0, y},
                           strong ? Vec2{380, 100} : Vec2{360, 74}, strong, text);
    text->fontSize = strong ? 40 : 30;
    text->bold = true;
    b->onClick.Add(std::move(fn));
    return b;
}

// A counter: a round badge, the count and its pulse.
template <class Counter>
Counter* MakeCounter(World& w, GameObject* parent, const char* name, const char* tag, Vec2 pos,
                     Color badge, const char* mark, Text*& textOut) {
    Image* box = MakePanel(w, parent, name, {1, 1}, pos, {200, 56}, Color{1, 1, 1, 0.85f}, 28);
    GameObject* go = &box->gameObject();
    // The tag lets a counter be looked up without a pointer to it.
    go->SetTag(tag);
    Image* icon = MakePanel(w, go, "Icon", {0, 0.5f}, {28, 0}, {44, 44}, badge, 22);
    icon->shape = ImageShape::Circle;
    MakeText(w, &icon->gameObject(), "Mark", mark, 24, {0.5f, 0.5f}, {0, 0}, {44, 44}, kPaper,
             true);
    // Anchored to the right edge and right-aligned, so a longer number grows to the left, towards
    // the icon. The text is handed back through textOut because each counter type keeps it in a
    // field of a different name.
    textOut = MakeText(w, go, "Count", "0", 30, {1, 0.5f}, {-80, 0}, {140, 50}, kInk, true);
    textOut->alignment = TextAlign::MiddleRight;
    // The pulse sits on the number's own object, so the badge and the box keep still while the
    // count pops.
    textOut->gameObject().AddComponent<PopAnimation>()->fromScale = 1.5f;
    return go->AddComponent<Counter>();
}

// An arrow with a short line, pointing left (the tip on the left) or right at a button.
GameObject* TutorialArrow(World& w, GameObject* parent, const std::string& name, Vec2 anchor,
                          Vec2 pos, const char* line, bool pointsRight = false) {
    GameObject* go = w.CreateObject(name, parent);
    go->AddComponent<RectTransform>()->Place(anchor, pos, {270, 80});
    // Chooses the edge that carries the tip; the offsets of tip and bubble change sign with it, so
    // one layout serves both directions.
    const float side = pointsRight ? 1.0f : 0.0f;
    Text* tip = MakeText(w, go, "Arrow", pointsRight ? "▶" : "◀", 54, {side, 0.5f},
                         {pointsRight ? -26.0f : 26.0f, 0}, {56, 70}, kYellow, true);
    tip->shadowColor = Color{0.6f, 0.3f, 0.05f, 0.9f};
    Image* bubble = MakePanel(w, go, "Bubble", {side, 0.5f}, {pointsRight ? -160.0f : 160.0f, 0},
                              {210, 64}, kYellow, 20);
    bubble->outlineColor = kPanelEdge;
    bubble->outlineWidth = 3;
    MakeText(w, &bubble->gameObject(), "Text", line, 24, {0.5f, 0.5f}, {0, 0}, {200, 58}, kInk,
             true);
    // A gentle bob towards the button so the eye finds it.
    auto* rt = go->GetComponent<RectTransform>();
    // The bob is computed from this fixed start and not from the current position, so it cannot
    // drift. An arrow pointing right at x -672 swings to -658 and back; one pointing left at 589
    // swings to 575.
    const float x0 = pos.x;
    const float towards = pointsRight ? 14.0f : -14.0f;
    w.tweens()
        .Value(0, 1, 0.5f,
               [rt, x0, towards](float v) { rt->anchoredPosition.x = x0 + towards * v; })
        .SetEase(Ease::InOutSine)
        .SetLoopPingPong()
        .SetOwner(go->lifeToken());
    return go;
}

}  // namespace

void BuildTitleHub(World& w, GameObject* canvas, TitleController* tc) {
    // The language is picked once per build; labels keep it until the hub is built again.
    const Lang L{DataManager::Instance && DataManager::Instance->IsJP()};
    GameObject* all = MakeGroup(w, canvas, "PanelTitleAll");
    tc->panelTitleAll = all;

    // Logo: placed to the right of where it ends, and slid in on the first visit of a run.
    Text* logo = MakeText(w, all, "Logo", "ZIPFOOT", 100, {1, 1}, {-330 + 900, -145}, {600, 120},
                          kPaper, true);
    logo->shadowColor = Color{0.1f, 0.2f, 0.45f, 0.8f};
    tc->rectTitle = logo->gameObject().GetComponent<RectTransform>();
    tc->animTitleLogo = logo->gameObject().AddComponent<PanelAnimation>();
    // Has to cancel the extra 900 in the starting position: -330 + 900 = 570, and 570 - 900 =
    // -330. SetGUINoAnimation adds the same value when the intro is skipped, so change the two
    // numbers together.
    tc->animTitleLogo->moveBy = {-900, 0};
    tc->animTitleLogo->fade = false;
    tc->animTitleLogo->duration = 0.8f;
    tc->animTitleLogo->ease = Ease::OutBack;
    // First link of the intro: without this callback the menu would stay invisible and locked
    // after the logo has arrived.
    tc->animTitleLogo->onComplete.Add([tc] { tc->OnCompleteTitleLogoAnimation(); });
    Text* sub = MakeText(w, &logo->gameObject(), "Line",
                         L("左右交互にタップして100メートルを駆け抜けよう！",
                           "Tap left and right in turn to sprint 100 metres!"),
                         L.jp ? 26 : 24, {0.5f, 0}, {0, -20}, {620, 40}, kInk, true);
    sub->shadowColor = Color{1, 1, 1, 0.7f};
    FitOneLine(sub);

    // Menu.
    GameObject* menu = w.CreateObject("PanelMenu", all);
    menu->AddComponent<RectTransform>()->Place({0, 0.5f}, {240, -10}, {420, 640});
    tc->panelMenuGroup = menu->AddComponent<CanvasGroup>();
    // Hidden and locked from the start. Either the intro or SetGUINoAnimation opens the menu.
    tc->panelMenuGroup->alpha = 0;
    tc->panelMenuGroup->interactable = false;
    tc->animPanelMenu = menu->AddComponent<PanelAnimation>();
    // Unlike the logo, the menu is placed where it ends and only starts from an offset, so
    // skipping the intro needs no move here, just the alpha.
    tc->animPanelMenu->slideFrom = {-160, 0};
    tc->animPanelMenu->duration = 0.45f;
    tc->animPanelMenu->onComplete.Add([tc] { tc->OnCompleteMenuAnimation(); });

    // The menu's own y of -10 plus this 240 gives 230, the height at which the first tutorial
    // arrow is placed. Move one and the other has to follow.
    Button* timeAttack = MenuButton(w, menu, tb::kTimeAttack, L("タイムアタック", "Time Attack"),
                                    240, true, [tc] { tc->OnClickTimeAttack(); });
    // From here down the buttons are 88 apart and 74 high, which leaves a gap of 14 between them.
    Button* online = MenuButton(w, menu, tb::kOnline, L("オンライン対戦", "Online Race"), 130,
                                false, [tc] { tc->OnClickNetworkPlay(); });
    Button* training = MenuButton(w, menu, tb::kTraining, L("トレーニング", "Training"), 42, false,
                                  [tc] { tc->OnClickTrainingScene(); });
    Button* chara = MenuButton(w, menu, tb::kCharacters, L("キャラクター", "Characters"), -46,
                               false, [tc] { tc->OnClickCharaSelect(); });
    Button* board = MenuButton(w, menu, tb::kLeaderboard, L("ランキング", "Leaderboard"), -134,
                               false, [tc] { tc->OnClickLeaderBoard(); });
    MenuButton(w, menu, tb::kSettings, L("設定", "Settings"), -222, false,
               [tc] { tc->OcClickSettings(); });
    // Start disables these while a training runs. Training, leaderboard and settings are left out
    // and stay usable then.
    tc->buttonGame = {timeAttack, online, chara};
    tc->buttonMultiPlay = online;
    {
        // A small tag on the button's upper corner.
        Image* lock = MakePanel(w, &online->gameObject(), "LockMultiPlay", {1, 1}, {-46, -2},
                                {84, 28}, Color{0.2f, 0.22f, 0.3f, 0.92f}, 14);
        // Lets a tap on the tag fall through to the button beneath it.
        lock->raycastTarget = false;
        MakeText(w, &lock->gameObject(), "Text", L("ロック中", "LOCKED"), 18, {0.5f, 0.5f}, {0, 0},
                 {84, 28}, kPaper, true);
        tc->objLockMultiPlay = &lock->gameObject();
    }
    tc->animTrainingButton = training->gameObject().AddComponent<PopAnimation>();
    tc->animTrainingButton->fromScale = 1.15f;
    tc->animTrainingButton->duration = 0.6f;
    // Start hides these completely during the tutorial, leaving Time Attack, Training and Settings
    // in the menu. The present button is appended further down, so this assignment has to come
    // first or it would drop that entry.
    tc->HiddenObjectForTutorial_1 = {&online->gameObject(), &chara->gameObject(),
                                     &board->gameObject()};

    // Status: best time and rank beside the runner.
    Image* status =
        MakePanel(w, all, "PanelStatus", {1, 0}, {-230, 190}, {400, 160}, Color{1, 1, 1, 0.85f});
    status->outlineColor = kPanelEdge;
    status->outlineWidth = 3;
    GameObject* st = &status->gameObject();
    tc->panelStatusGroup = st->AddComponent<CanvasGroup>();
    // Revealed only when there is a runner to stand beside, so it remains invisible during a
    // training.
    tc->panelStatusGroup->alpha = 0;
    tc->animPanelStatus = st->AddComponent<PanelAnimation>();
    tc->animPanelStatus->slideFrom = {120, 0};
    tc->animPanelStatus->duration = 0.45f;
    // The delay of 0.15 and the duration of 0.45 add up to 0.6 seconds, the same wait
    // PlaceRunnerRoutine uses before the runner appears.
    tc->animPanelStatus->delay = 0.15f;
    FitOneLine(MakeText(w, st, "LabelBest", L("ベストタイム", "Best time"), 24, {0, 1}, {100, -36},
                        {180, 40}, kInk));
    // The dashes match what Start writes when there is no record yet.
    tc->textBest =
        MakeText(w, st, "TextBest", "--.---", 44, {1, 1}, {-110, -40}, {200, 56}, kStrong, true);
    FitOneLine(MakeText(w, st, "LabelRank", L("ランキング", "Time ranking"), 24, {0, 0}, {100, 42},
                        {190, 40}, kInk));
    tc->textRank = MakeText(w, st, "TextRank", "", 34, {1, 0}, {-110, 42}, {200, 50}, kInk, true);

    // Counters and the present box along the top.
    Text* coins = nullptr;
    Text* drinks = nullptr;
    tc->coinButton = MakeCounter<CoinButton>(w, all, "CoinButton", "CoinButton", {-340, -40},
                                             Color{0.98f, 0.76f, 0.10f, 1}, "C", coins);
    tc->coinButton->textCoins = coins;
    tc->drinkButton = MakeCounter<DrinkButton>(w, all, "DrinkButton", "DrinkButton", {-120, -40},
                                               Color{0.25f, 0.62f, 0.95f, 1}, "D", drinks);
    tc->drinkButton->textDrinks = drinks;
    {
        Text* label = nullptr;
        Button* pbox = MakeButton(w, all, tb::kPresentBox, L("プレゼント", "Present"), {1, 1},
                                  {-560, -40}, {190, 56}, true, label);
        label->fontSize = 26;
        auto* box = pbox->gameObject().AddComponent<PBoxButton>();
        box->buttonPBox = pbox;
        // The pointers are copied at this moment, so both counters must have been made before the
        // present button.
        box->coinButton = tc->coinButton;
        box->drinkButton = tc->drinkButton;
        box->images.push_back(pbox->gameObject().GetComponent<Image>());
        box->images.push_back(label);
        pbox->onClick.Add([box] { box->OnClickPBox(); });
        tc->HiddenObjectForTutorial_1.push_back(&pbox->gameObject());
    }

    // Help in the corner: how to race, for anyone who asks.
    {
        Text* label = nullptr;
        Button* help = MakeButton(w, all, tb::kHelp, L("遊び方", "How to Play"), {0, 1}, {110, -40},
                                  {180, 56}, false, label);
        label->fontSize = 26;
        // L is captured by value because it is a local of this function and the click comes long
        // after the function has returned.
        help->onClick.Add([L] {
            if (!AppManager::Instance) return;
            AppManager::Instance->ShowCommonMessageDialog(
                L("左右のボタンを交互にタップして加速！\n同じ側を続けて押すと減速します。",
                  "Tap left and right in turn to speed up!\nThe same side twice slows you down."),
                "OK", false, nullptr, L("遊び方", "How to Play"));
        });
    }

    // Tutorial.
    tc->objTutorialAroow_1 = TutorialArrow(w, all, "TutorialArrow1", {0, 0.5f}, {589, 230},
                                           L("まずはレース！", "Race first!"));
    // The second points at the status-up button in the status corner.
    tc->objTutorialAroow_2 = TutorialArrow(w, all, "TutorialArrow2", {1, 0}, {-672, 56},
                                           L("能力を上げよう！", "Raise your stats!"), true);
    {
        Text* label = nullptr;
        Button* skip =
            MakeButton(w, all, tb::kSkipTutorial, L("チュートリアルをスキップ", "Skip tutorial"),
                       {0, 0}, {240, 40}, {340, 52}, false, label);
        label->fontSize = 24;
        skip->onClick.Add([tc] { tc->OnClickSkipTutorial(); });
        // Kept so ShowTutorial can show the button in modes 0 to 3 and hide it afterwards.
        tc->objSkipTutorial = &skip->gameObject();
    }

    // The notice that replaces everything above for a profile whose clock was set back.
    GameObject* cheat = MakeGroup(w, canvas, "PanelForCheat");
    cheat->AddComponent<Image>()->color = Color{0.08f, 0.09f, 0.14f, 0.94f};
    MakeText(w, cheat, "Message",
             L("端末の時刻が巻き戻されたため、\nゲームをプレイできません。\nお問い合わせの際は下のI"
               "Dをお知らせください。",
               "The device clock was set back,\nso the game cannot be played.\nPlease quote the "
               "ID below when you contact us."),
             34, {0.5f, 0.5f}, {0, 60}, {1000, 220}, kPaper, true);
    // Empty until Start fills in the id for a flagged profile, or "---" if the profile has none.
    tc->textUserID =
        MakeText(w, cheat, "TextUserID", "", 44, {0.5f, 0.5f}, {0, -110}, {800, 70}, kYellow, true);
    tc->panelForCheat = cheat;
}
