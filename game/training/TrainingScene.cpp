// The training screen's scene: the practice ground with the selected character, and the two
// panels (choose a length; the running training) with the drink counter and the alert switch.
#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/app/AttentionPulse.h"
#include "game/app/UiStyle.h"
#include "game/profile/DataManager.h"
#include "game/race/RunnerFigure.h"
#include "game/screens/CurrencyButtons.h"
#include "game/screens/PopAnimation.h"
#include "game/training/TrainingController.h"
#include "game/training/TrainingGround.h"

using namespace engine;
using namespace ui_style;

namespace {

Image* Card(World& w, GameObject* parent, const std::string& name, Vec2 anchor, Vec2 pos,
            Vec2 size) {
    Image* box = MakePanel(w, parent, name, anchor, pos, size, kPanel, 24);
    box->outlineColor = kPanelEdge;
    box->outlineWidth = 4;
    return box;
}

// Returns the button it was given, so a MakeButton call can be wrapped directly.
Button* Bind(Button* b, std::function<void()> fn) {
    b->onClick.Add(std::move(fn));
    return b;
}

// Builds the panel with the four lengths. It is left active; the controller's Start decides which
// of the two panels stays visible.
void BuildStartPanel(World& w, TrainingController* tc, GameObject* canvas, Lang L) {
    Image* box = Card(w, canvas, "PanelTrainingStart", {0.5f, 0}, {0, 200}, {1080, 300});
    GameObject* p = &box->gameObject();
    MakeText(w, p, "Title", L("トレーニングの時間をえらぼう", "Choose how long to train"), 36,
             {0.5f, 1}, {0, -40}, {1000, 50}, kInk, true);
    MakeText(w, p, "Hint",
             L("ゲームを閉じていてもトレーニングは進みます",
               "Training goes on even while the game is closed"),
             22, {0.5f, 1}, {0, -84}, {1000, 32}, Color{0.35f, 0.38f, 0.45f, 1});
    struct Length {
        int minutes;
        const char *ja, *en;
    };
    // The rate per minute falls as the length grows, 39, 26, 17 and 14, while the full reward
    // rises: 1170, 1560, 3060 and 6720 XP. The texts are separate from the minutes, so change both
    // together.
    const Length lengths[] = {{30, "30分", "30 min"},
                              {60, "1時間", "1 hour"},
                              {180, "3時間", "3 hours"},
                              {480, "8時間", "8 hours"}};
    // The count has to match the table above.
    for (int i = 0; i < 4; ++i) {
        // Centres at -390, -130, 130 and 390; with buttons 230 wide this leaves gaps of 30 and
        // fits the 1080 card.
        const float x = -390.0f + 260.0f * static_cast<float>(i);
        Text* lbl = nullptr;
        Button* b = MakeButton(w, p, "ButtonTraining" + std::to_string(lengths[i].minutes),
                               L(lengths[i].ja, lengths[i].en), {0.5f, 0}, {x, 110}, {230, 110},
                               i == 0, lbl);
        lbl->fontSize = 34;
        // Lifts the length above the middle to make room for the XP line below it.
        lbl->gameObject().GetComponent<RectTransform>()->anchoredPosition.y = 16;
        auto* tb = b->gameObject().AddComponent<TrainingButton>();
        // Must be set before TrainingButton::Start runs, which computes the XP text from it; the
        // text is created empty for that reason.
        tb->trainingMinutes = lengths[i].minutes;
        tb->trainingCtrl = tc;
        tb->textMaxXP = MakeText(w, &b->gameObject(), "MaxXP", "", 22, {0.5f, 0.5f}, {0, -26},
                                 {220, 30}, i == 0 ? kYellow : kStrong, true);
        // Capturing the bare pointer works because the component sits on the very button that
        // holds the callback.
        Bind(b, [tb] { tb->OnClickTraining(); });
    }
    tc->panelTrainingStart = p;
}

void BuildNowPanel(World& w, TrainingController* tc, GameObject* canvas, Lang L) {
    GameObject* now = w.CreateObject("PanelTrainingNow", canvas);
    // Stretched over the whole canvas, so the anchors of its children refer to the screen's edges
    // and not to a small box.
    now->AddComponent<RectTransform>()->Stretch();
    tc->panelTrainingNow = now;

    Image* clock = Card(w, now, "PanelRemaining", {0.5f, 1}, {0, -150}, {440, 130});
    MakeText(w, &clock->gameObject(), "Label", L("のこり時間", "Time left"), 26, {0.5f, 1},
             {0, -28}, {400, 34}, kInk, true);
    tc->textRemainingTime = MakeText(w, &clock->gameObject(), "TextRemainingTime", "00:00:00", 56,
                                     {0.5f, 0}, {0, 40}, {420, 70}, kStrong, true);

    // One variable serves all the buttons here: MakeButton overwrites it each time, so a label has
    // to be styled or stored before the next call.
    Text* lbl = nullptr;
    Button* get =
        MakeButton(w, now, "ButtonPointGet", "", {0.5f, 0}, {0, 90}, {420, 104}, true, lbl);
    lbl->fontSize = 38;
    // The label is created blank and gets its text from CalculateRemainingTime.
    tc->textXPonGetButton = lbl;
    Bind(get, [tc] { tc->OnClickPointGet(); });

    Button* drink = MakeButton(w, now, "ButtonUseDrink", L("ドリンク（1時間）", "Drink (1 hour)"),
                               {0.5f, 0}, {-390, 90}, {300, 84}, false, lbl);
    lbl->fontSize = 26;
    drink->colors.disabled = Color{0.6f, 0.6f, 0.65f, 0.55f};
    tc->buttonUseDrink = drink;
    // DrinkButtonStep plays and stops this pulse together with the button's interactable state.
    tc->animUseDrink = drink->gameObject().AddComponent<AttentionPulse>();
    Bind(drink, [tc] { tc->OnClickUseDrinkButton(); });

    Button* reward =
        MakeButton(w, now, "ButtonReward", L("動画でドリンク1本", "Free drink (video)"), {0.5f, 0},
                   {390, 90}, {300, 84}, false, lbl);
    lbl->fontSize = 26;
    tc->buttonReward = &reward->gameObject();
    Bind(reward, [tc] { tc->OnClickRewardButton(); });
    GameObject* rewardObj = &reward->gameObject();
    // The controller calls this only when an advert gift is on offer. It switches the object on
    // first, because the button may be hidden, and shrinks it before the tween begins so that it
    // does not flash at full size. OutBack overshoots 1 slightly before settling, and the owner
    // token ties the tween to the button's life.
    tc->animRewardButton = [&w, rewardObj] {
        rewardObj->SetActive(true);
        rewardObj->transform().localScale = {0.2f, 0.2f, 1};
        w.tweens()
            .Value(0.2f, 1, 0.35f,
                   [rewardObj](float v) {
                       rewardObj->transform().localScale = {v, v, 1};
                   })
            .SetEase(Ease::OutBack)
            .SetOwner(rewardObj->lifeToken());
    };

    // The 20 here is only text; the tests that count are in the controller's Start and
    // OnClickDrinkToXP, so keep all three equal.
    Button* exchange = MakeButton(w, now, "ButtonDrinkToXP",
                                  L("ドリンク20本 → 30,000 XP", "20 drinks → 30,000 XP"), {0.5f, 0},
                                  {0, 210}, {420, 70}, false, lbl);
    lbl->fontSize = 26;
    tc->objButtonDrinkToXP = &exchange->gameObject();
    Bind(exchange, [tc] { tc->OnClickDrinkToXP(); });
}

}  // namespace

void RegisterTrainingScene(World& world) {
    // The builder runs when the scene is built, not at registration, so the language is read from
    // the profile at that moment and stays fixed for the visit.
    world.RegisterScene("TrainingScene", [](World& w, Scene&) {
        Lang L{DataManager::Instance && DataManager::Instance->IsJP()};
        GameObject* root = w.CreateObject("TrainingController");
        // Added before anything it refers to; the fields are filled in below and have to be
        // complete by the time its Start runs.
        auto* tc = root->AddComponent<TrainingController>();

        TrainingGround ground = BuildTrainingGround(w);
        // `ground` is a local that ends with this function. Copying its pointers is enough,
        // because the objects behind them belong to the world.
        tc->playerSpawnPoint = ground.playerSpawnPoint;
        tc->runningPoint1 = ground.runningPoint1;
        tc->runningPoint2 = ground.runningPoint2;
        tc->myCameraController = ground.camera;
        // Called from CreateRunner with a model from 0 to 7, after the texture offset has been
        // taken off. It captures nothing, so it does not depend on this builder's locals.
        tc->characterTemplate = [](World& world, int model) {
            return &RunnerFigure::Create(world, model, "Chara" + std::to_string(model))
                        ->gameObject();
        };

        GameObject* canvas = MakeCanvas(w, "TrainingCanvas", 10);
        Text* title = MakeText(w, canvas, "Title", L("トレーニング", "TRAINING"), 44, {0, 1},
                               {200, -50}, {360, 60}, kPaper, true);
        title->shadowColor = Color{0.1f, 0.2f, 0.45f, 0.8f};
        Text* lbl = nullptr;
        Bind(MakeButton(w, canvas, "ButtonTitle", L("タイトルへ", "TITLE"), {0, 1}, {130, -122},
                        {200, 64}, false, lbl),
             [tc] { tc->OnClickTitle(); });

        // The drink counter, as the title shows it.
        Image* drinks = MakePanel(w, canvas, "DrinkButton", {1, 1}, {-150, -50}, {200, 56},
                                  Color{1, 1, 1, 0.85f}, 28);
        drinks->gameObject().SetTag("DrinkButton");
        Image* mark = MakePanel(w, &drinks->gameObject(), "Icon", {0, 0.5f}, {28, 0}, {44, 44},
                                Color{0.25f, 0.62f, 0.95f, 1}, 22);
        mark->shape = ImageShape::Circle;
        MakeText(w, &mark->gameObject(), "Mark", "D", 24, {0.5f, 0.5f}, {0, 0}, {44, 44}, kPaper,
                 true);
        auto* counter = drinks->gameObject().AddComponent<DrinkButton>();
        counter->textDrinks = MakeText(w, &drinks->gameObject(), "Count", "0", 30, {1, 0.5f},
                                       {-80, 0}, {140, 50}, kInk, true);
        counter->textDrinks->alignment = TextAlign::MiddleRight;
        // Makes the number start its pop at one and a half times its size.
        counter->textDrinks->gameObject().AddComponent<PopAnimation>()->fromScale = 1.5f;
        tc->drinkButton = &drinks->gameObject();

        Button* alert = MakeButton(w, canvas, "ButtonTrainingAlert", "", {1, 1}, {-180, -120},
                                   {260, 60}, false, lbl);
        lbl->fontSize = 24;
        lbl->text = L("完了を通知", "Notify me");
        // Moves the text left of centre, clear of the switch, which takes up the right end of the
        // button.
        lbl->gameObject().GetComponent<RectTransform>()->anchoredPosition.x = -30;
        Image* icon = MakePanel(w, &alert->gameObject(), "ImageIconNotification", {1, 0.5f},
                                {-40, 0}, {64, 40}, kPlain, 20);
        // Lets a click on the switch reach the button beneath it.
        icon->raycastTarget = false;
        tc->imageIconNotification = icon;
        // The OFF glyph is a starting value; SetNotificationIcon replaces it from the profile
        // during Start.
        tc->textIconNotification = MakeText(w, &icon->gameObject(), "Glyph", "OFF", 20,
                                            {0.5f, 0.5f}, {0, 0}, {64, 40}, kPaper, true);
        // Grey for off comes first and green for on second, in the order SetNotificationIcon
        // indexes them.
        tc->onOffNotificationIconColors = {Color{0.55f, 0.58f, 0.65f, 1},
                                           Color{0.2f, 0.7f, 0.3f, 1}};
        Bind(alert, [tc] { tc->OnClickTrainingAlert(); });

        BuildStartPanel(w, tc, canvas, L);
        BuildNowPanel(w, tc, canvas, L);
    });
}
