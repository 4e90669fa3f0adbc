/*
 * Builds the character select screen in two layers: a 3D stage with the carousel of eight runners,
 * and a canvas of buttons, panels and texts over it. Nothing is decided here: widgets are created,
 * their pointers are stored in the SelectController, and their clicks are bound to its methods.
 * Input goes from the arrows, drags and keys to the controller, and the carousel answers with
 * start and stop events that hide the footer, then refresh the statistics and show it again.
 * Construction order matters, because later steps use pointers made by earlier ones and siblings
 * created later lie in front.
 */
#include "game/characters/SelectScene.h"

#include <cmath>
#include <vector>

#include "engine/Animator.h"
#include "engine/Input.h"
#include "engine/World.h"
#include "engine/render3d/Camera.h"
#include "engine/render3d/Mesh.h"
#include "engine/render3d/MeshRenderer.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/Ui.h"
#include "game/app/UiStyle.h"
#include "game/characters/ButtonColorSelect.h"
#include "game/characters/RouletteSelectController.h"
#include "game/characters/SelectController.h"
#include "game/profile/DataManager.h"
#include "game/race/RunnerFigure.h"
#include "game/screens/CurrencyButtons.h"
#include "game/training/ParameterPanelScript.h"

using namespace engine;
using ui_style::Lang;
using ui_style::MakeButton;
using ui_style::MakePanel;
using ui_style::MakeText;

namespace {

// The footer's backdrop shows only while the footer has something to say.
class FooterBackdrop : public Behaviour {
  public:
    Image* backdrop = nullptr;
    // Null entries are skipped, and an empty list counts as nothing to say.
    std::vector<Text*> texts;

  protected:
    // Polls the texts each frame, so whoever writes them need not notify the backdrop. Only the
    // image is switched, not its object: the texts are children of that object and this behaviour
    // lives on it, so deactivating it would leave nothing running to bring it back.
    void LateUpdate() override {
        bool any = false;
        for (Text* t : texts) any = any || (t && !t->text.empty());
        if (backdrop) backdrop->SetEnabled(any);
    }
};

// Drags across the stage and the arrow keys turn the carousel, one item per step.
class CarouselInput : public Selectable {
  public:
    // Not owned. Until it is set, drags and keys do nothing.
    SelectController* screen = nullptr;
    GameObject* blocker = nullptr;  // while it shows (the colour picker), keys are its own
    bool HandlesDrag() const override { return true; }
    void OnPointerDown(Vec2 p) override { dragFrom_ = p.x; }
    void OnDrag(Vec2 p) override {
        // Movement counts only while this area holds the press, so dragFrom_ has been set by
        // OnPointerDown first.
        if (!screen || !isPointerDown()) return;
        const float step = 90;
        // Pulling to the right asks for the left turn, and the reverse below. The test is strict:
        // from a press at x = 300, reaching 390 does nothing, while 395 turns once.
        if (p.x - dragFrom_ > step) {
            screen->OnClickRouletteButtonLeft();
            // Measuring restarts at the current position, not at the threshold, so extra distance
            // is dropped: after the turn at 395 the next one needs more than 485. One large jump
            // in a single event therefore gives one turn, not several.
            dragFrom_ = p.x;
        } else if (dragFrom_ - p.x > step) {
            screen->OnClickRouletteButtonRight();
            dragFrom_ = p.x;
        }
    }

  protected:
    void Update() override {
        // The base update runs before the early return, so ordinary widget handling continues even
        // while the blocker suspends the keys.
        Selectable::Update();
        if (!screen || (blocker && blocker->activeInHierarchy())) return;
        const Input& in = world().input();
        // The key-down test gives one turn per press; holding the key does not repeat it. If both
        // arrows go down in the same frame, both calls are made.
        if (in.GetKeyDown(Key::Left)) screen->OnClickRouletteButtonLeft();
        if (in.GetKeyDown(Key::Right)) screen->OnClickRouletteButtonRight();
    }

  private:
    float dragFrom_ = 0;
};

// Creates the camera, the platform and the carousel, and hands the carousel back through the
// reference parameter, which the caller needs for wiring its events.
void BuildStage(World& w, RouletteSelectController*& roulette) {
    World::BuildScope scope(w);
    GameObject* camGo = w.CreateObject("SelectCamera");
    auto* cam = camGo->AddComponent<Camera>();
    cam->fieldOfView = 36;
    cam->skyTop = Rgb(255, 214, 150);
    cam->skyHorizon = Rgb(255, 243, 222);
    cam->belowHorizon = Rgb(236, 222, 200);
    cam->fog = false;
    // The camera stands to the right, so the chosen runner stands left of the statistics.
    camGo->transform().localPosition = {0.5f, 1.45f, -6.5f};
    // The target has the camera's own x, so the view runs straight along z with a slight downward
    // tilt, and whatever stands at x = 0 appears left of centre. The target depth of -1.7 equals
    // the carousel radius set below, so change the two together.
    camGo->transform().LookAt({0.5f, 0.8f, -1.7f});

    // A round stage the carousel turns on.
    GameObject* stage = w.CreateObject("SelectStage");
    auto m = std::make_shared<Mesh>();
    // The upper disc's offset and height cancel out (-0.12 + 0.12 = 0), and the rim's add up to
    // the disc's offset (-0.32 + 0.2 = -0.12), so the two stack without a gap. The radius of 3.2
    // leaves a margin around the runners' circle of 1.7.
    mesh::AddCylinder(*m, Placement{{0, -0.12f, 0}, {}}, 3.2f, 3.2f, 0.12f, 32, Rgb(250, 250, 246));
    mesh::AddCylinder(*m, Placement{{0, -0.32f, 0}, {}}, 3.3f, 3.25f, 0.2f, 32, Rgb(240, 120, 60),
                      false);
    auto* r = stage->AddComponent<MeshRenderer>();
    r->mesh = m;
    r->layer = SortLayer::Ground;

    GameObject* carousel = w.CreateObject("Roulette");
    roulette = carousel->AddComponent<RouletteSelectController>();
    roulette->myState = RouletteState::XZ;
    roulette->myStopPoint = RouletteStopPoint::Bottom;
    roulette->rouletteRound = 1.7f;
    roulette->rouletteSpeed = 60;
    // Each template captures its own i by value, since it is called after the loop variable has
    // moved on. The phase offsets run from 0 for the first runner to 0.91 for the eighth, so no
    // two share the same one.
    for (int i = 0; i < 8; ++i)
        roulette->itemTemplates.push_back([i](World& world) -> GameObject* {
            RunnerFigure* f = RunnerFigure::Create(world, i, "SelectChara" + std::to_string(i));
            f->phaseOffset = 0.13f * static_cast<float>(i);
            return &f->gameObject();
        });
    // Comes last, once the layout values and all eight templates are in place for it to work from.
    roulette->BuildItems();
}

// The appearance button template: a row under the panel, below the rows already there.
ButtonColorSelect* MakeColorSelectButton(World& w, GameObject* panel, bool jp) {
    World::BuildScope scope(w);
    // Buttons already marked for destruction may still be children of the panel when a new set is
    // made in the same frame. Counting them would push the new rows down. Every other child
    // counts, so anything else placed in this panel would shift the rows too.
    int row = 0;  // rows already there that are not on their way out
    for (std::size_t i = 0; i < panel->ChildCount(); ++i)
        row += panel->GetChild(i)->destroyPending() ? 0 : 1;
    Text* label = nullptr;
    // Rows are 72 apart and 62 high, leaving gaps of 10: row 0 sits at y = -40, row 1 at -112 and
    // row 4 at -328. Five rows fit the panel's height of 380; a sixth, at -400, would fall outside
    // it.
    Button* b = MakeButton(w, panel, "ButtonColorSelect" + std::to_string(row), "", {0.5f, 1},
                           {0, -40.0f - 72.0f * static_cast<float>(row)}, {200, 62}, false, label);
    label->fontSize = 30;
    auto* cs = b->gameObject().AddComponent<ButtonColorSelect>();
    cs->isJP = jp;
    cs->textTex = label;
    // Each entry holds the shape, the Japanese name and the English name, in that order.
    cs->icons = {{{ImageShape::Circle, "かみ", "Hair"},
                  {ImageShape::Rounded, "はだ", "Body"},
                  {ImageShape::Rounded, "トップス", "Tops"},
                  {ImageShape::Rect, "ボトムス", "Bottoms"},
                  {ImageShape::Rounded, "くつ", "Shoes"}}};
    Image* icon =
        MakePanel(w, &b->gameObject(), "Icon", {0, 0.5f}, {36, 0}, {42, 42}, Color::White(), 10);
    icon->outlineColor = Color{0.25f, 0.27f, 0.35f, 1};
    icon->outlineWidth = 2;
    // The icon lies over the button, so it must let pointer hits through for clicks on it to reach
    // the button.
    icon->raycastTarget = false;
    cs->imageIcon = icon;
    cs->textIconName = MakeText(w, &b->gameObject(), "IconName", "", 24, {0.5f, 0.5f}, {24, 0},
                                {130, 50}, ui_style::kInk, true);
    // The raw pointer is fine to capture because cs sits on the same object as the button that
    // calls it.
    b->onClick.Add([cs] { cs->OnClick(); });
    return cs;
}

}  // namespace

// Only registers the builder. The widgets are made when the world runs the lambda, so the scene's
// own name is the key others must use to open it.
void RegisterSelectScene(World& world) {
    world.RegisterScene("SelectScene", [](World& w, Scene&) {
        // Read inside the builder, so each build takes the language current at that time. Without
        // a DataManager it falls back to English. Texts are chosen once here and do not follow a
        // later change.
        const Lang L{DataManager::Instance && DataManager::Instance->IsJP()};
        RouletteSelectController* roulette = nullptr;
        BuildStage(w, roulette);

        GameObject* canvas = ui_style::MakeCanvas(w, "SelectCanvas", 0);
        auto* sc = canvas->AddComponent<SelectController>();
        sc->rouletteSelectController = roulette;
        // The footer describes the runner at the stop point, so it goes away while the carousel
        // turns. On stopping, the statistics are refreshed before the footer is shown again; keep
        // that order so it does not return ahead of the refresh.
        roulette->RouletteStartEvent.Add([sc] { sc->HideFooterPanel(); });
        roulette->RouletteStopEvent.Add([sc] {
            sc->SetPlayerParameter();
            sc->ShowFooterPanel();
        });

        // Behind everything on the canvas: the stage takes drags and the arrow keys.
        GameObject* dragArea = w.CreateObject("StageDrag", canvas);
        dragArea->AddComponent<RectTransform>()->Stretch();
        auto* dragImg = dragArea->AddComponent<Image>();
        // The image is invisible but gives the area a surface for pointer hits across the whole
        // canvas.
        dragImg->color = Color::Clear();
        auto* drag = dragArea->AddComponent<CarouselInput>();
        drag->screen = sc;
        drag->navigable = false;

        // One variable is reused as the output of every MakeButton call below, so it refers to the
        // newest button's text only. Anything needed from it must be taken before the next call.
        Text* label = nullptr;
        Button* back = MakeButton(w, canvas, "ButtonTitle", L("もどる", "Back"), {0, 1}, {104, -50},
                                  {176, 64}, false, label);
        back->onClick.Add([sc] { sc->OnClickTitle(); });
        Text* title = MakeText(w, canvas, "SelectTitle", L("キャラクター", "Characters"), 46,
                               {0.5f, 1}, {0, -50}, {600, 70}, Color{0.45f, 0.2f, 0.05f, 1}, true);
        title->shadowColor = Color{1, 1, 1, 0.8f};

        Image* coinPanel = MakePanel(w, canvas, "CoinButton", {1, 1}, {-140, -50}, {240, 60},
                                     Color{1, 1, 1, 0.92f}, 30);
        coinPanel->gameObject().SetTag("CoinButton");
        Image* coinIcon = MakePanel(w, &coinPanel->gameObject(), "CoinIcon", {0, 0.5f}, {32, 0},
                                    {38, 38}, ui_style::kYellow, 19);
        coinIcon->shape = ImageShape::Circle;
        coinIcon->outlineColor = Color{0.8f, 0.55f, 0.05f, 1};
        coinIcon->outlineWidth = 3;
        auto* coins = coinPanel->gameObject().AddComponent<CoinButton>();
        coins->textCoins = MakeText(w, &coinPanel->gameObject(), "CoinText", "0", 30, {0.5f, 0.5f},
                                    {20, 0}, {170, 56}, ui_style::kInk, true);
        coins->textCoins->alignment = TextAlign::MiddleRight;

        // The two arrows are centred on x = -129, as (-300 + 42) / 2 shows, which is also the
        // footer's x. Move all three together if the stage's framing changes.
        Button* left = MakeButton(w, canvas, "ButtonRouletteLeft", "＜", {0.5f, 0.5f}, {-300, 10},
                                  {84, 110}, true, label);
        left->onClick.Add([sc] { sc->OnClickRouletteButtonLeft(); });
        Button* right = MakeButton(w, canvas, "ButtonRouletteRight", "＞", {0.5f, 0.5f}, {42, 10},
                                   {84, 110}, true, label);
        right->onClick.Add([sc] { sc->OnClickRouletteButtonRight(); });

        // The right column shares x = -222 and a width of 400. Its pieces stack with gaps of 8:
        // statistics from 220 to 0, price from -8 to -68, and the buy or select button from -76 to
        // -160.
        sc->parameterPanelScript =
            ParameterPanelScript::Build(w, canvas, {1, 0.5f}, {-222, 110}, {400, 220});

        GameObject* price = &MakePanel(w, canvas, "ObjPrice", {1, 0.5f}, {-222, -38}, {400, 60},
                                       Color{1, 1, 1, 0.88f}, 16)
                                 ->gameObject();
        MakeText(w, price, "PriceCaption", L("価格", "Price"), 26, {0, 0.5f}, {80, 0}, {140, 50},
                 ui_style::kInk, true);
        sc->objPrice = price;
        sc->textPrice = MakeText(w, price, "TextPrice", "", 34, {1, 0.5f}, {-110, 0}, {200, 56},
                                 ui_style::kStrong, true);
        sc->textPrice->alignment = TextAlign::MiddleRight;

        sc->buttonPurchase = MakeButton(w, canvas, "ButtonPurchase", L("購入", "Buy"), {1, 0.5f},
                                        {-222, -118}, {400, 84}, true, label);
        // Must be stored before the select button is made, since that call overwrites label.
        sc->textPurchase = label;
        label->fontSize = 32;
        sc->buttonPurchase->onClick.Add([sc] { sc->OnClickPurchace(); });
        // Takes exactly the buy button's place and size, so the two are alternatives: with both
        // active, this later one would cover the other.
        sc->buttonSelect =
            MakeButton(w, canvas, "ButtonSelect", L("このキャラで走る", "Run with this one"),
                       {1, 0.5f}, {-222, -118}, {400, 84}, true, label);
        label->fontSize = 32;
        sc->buttonSelect->onClick.Add([sc] { sc->OnClickCharaSelect(); });

        // The discount advert button rests under the buy button and slides in from below.
        Button* reward = MakeButton(w, canvas, "ButtonDiscountReward", "", {1, 0.5f}, {-222, -214},
                                    {340, 66}, false, label);
        reward->onClick.Add([sc] { sc->OnClickDiscountRewardButton(); });
        label->alignment = TextAlign::MiddleRight;
        label->text = "";
        MakeText(w, &reward->gameObject(), "RewardCaption", L("動画を見て", "Watch a video:"), 24,
                 {0, 0.5f}, {100, 0}, {180, 50}, ui_style::kInk, false);
        sc->textOffValueRwdBtn =
            MakeText(w, &reward->gameObject(), "TextOffValueRwdBtn", "", 30, {1, 0.5f}, {-80, 0},
                     {140, 56}, Color{0.85f, 0.1f, 0.1f, 1}, true);
        sc->rectTfRewardButton = reward->gameObject().GetComponent<RectTransform>();
        // Replaces the header's default of -160, which lies above this button's resting y of -214
        // and would make it drop in from the wrong side. From -420 it has 206 units to rise.
        sc->yPosAnimeStartRwdBtn = -420;
        // Starts inactive, so no discount offer is visible until the controller activates it.
        reward->gameObject().SetActive(false);

        Image* footerImg = MakePanel(w, canvas, "FooterPanel", {0.5f, 0}, {-129, 46}, {460, 64},
                                     Color{1, 0.95f, 0.82f, 0.95f}, 32);
        footerImg->outlineColor = ui_style::kPanelEdge;
        footerImg->outlineWidth = 3;
        GameObject* footer = &footerImg->gameObject();
        sc->footterPanel = footer->AddComponent<CanvasGroup>();
        sc->textOffValue = MakeText(w, footer, "TextOffValue", "", 30, {0, 0.5f}, {100, 0},
                                    {180, 56}, Color{0.85f, 0.1f, 0.1f, 1}, true);
        sc->textCustomInfo = MakeText(w, footer, "TextCustomInfo", "", 28, {1, 0.5f}, {-130, 0},
                                      {250, 56}, ui_style::kInk, true);
        // Works alongside the CanvasGroup on the same object: the group fades the footer as a
        // whole, while this removes the empty plate when both texts are blank. It is added after
        // the texts because it needs their pointers.
        auto* backdrop = footer->AddComponent<FooterBackdrop>();
        backdrop->backdrop = footerImg;
        backdrop->texts = {sc->textOffValue, sc->textCustomInfo};

        Button* other = MakeButton(w, canvas, "ButtonOtherVer", L("アナザー", "Other Ver."), {0, 0},
                                   {150, 54}, {250, 70}, false, label);
        other->onClick.Add([sc] { sc->OnClickOtherVer(); });
        sc->buttonOtherVer = &other->gameObject();
        // Shares its position and size with the other-version button, so only one of the pair
        // should be active at a time.
        Button* normal = MakeButton(w, canvas, "ButtonNormalVer", L("ノーマル", "Normal Ver."),
                                    {0, 0}, {150, 54}, {250, 70}, false, label);
        normal->onClick.Add([sc] { sc->OnClickNormalVer(); });
        sc->buttonNormalVer = &normal->gameObject();

        Image* info = MakePanel(w, canvas, "ObjSpecialPlayerInfo", {0, 1}, {230, -140}, {420, 92},
                                Color{1, 0.97f, 0.86f, 0.95f}, 18);
        info->outlineColor = ui_style::kPanelEdge;
        info->outlineWidth = 3;
        MakeText(w, &info->gameObject(), "InfoText",
                 L("８人全員そろえると\nアナザーバージョンが登場！",
                   "Unlock all eight runners\nto meet their other versions!"),
                 25, {0.5f, 0.5f}, {0, 0}, {400, 84}, ui_style::kInk, true);
        sc->objSpecialPlayerInfo = &info->gameObject();

        // The appearance panel on the left and its buttons' template.
        GameObject* colors = w.CreateObject("PanelColorSelect", canvas);
        colors->AddComponent<RectTransform>()->Place({0, 0.5f}, {130, 80}, {220, 380});
        sc->panelColorSelect = colors;
        // Copied to a plain bool because the template outlives L, which is local to this builder.
        // The template captures w by reference, which is the World itself and not a local.
        const bool jp = L.jp;
        sc->colorSelectButtonTemplate = [&w, jp](GameObject* panel) {
            return MakeColorSelectButton(w, panel, jp);
        };

        // The colour picker over the right column, so the runner being coloured stays in view.
        Image* pickerPanel = MakePanel(w, canvas, "PanelColorPicker", {1, 0.5f}, {-222, -10},
                                       {420, 470}, Color{1, 1, 1, 0.96f}, 18);
        pickerPanel->outlineColor = ui_style::kPanelEdge;
        pickerPanel->outlineWidth = 3;
        GameObject* pp = &pickerPanel->gameObject();
        MakeText(w, pp, "PickerTitle", L("色をえらぶ", "Pick a colour"), 28, {0.5f, 1}, {0, -30},
                 {380, 44}, ui_style::kInk, true);
        sc->colorPicker = MakeColorPicker(w, pp, "ColorPicker", {0.5f, 0.5f}, {0, 8}, {360, 300});
        ColorPicker* picker = sc->colorPicker;
        Button* ok = MakeButton(w, pp, "ButtonPickerOK", L("決定", "OK"), {0.5f, 0}, {90, 46},
                                {160, 62}, true, label);
        // Both buttons speak to the picker and not to the controller, so confirming and cancelling
        // go through the picker's own ending of the pick.
        ok->onClick.Add([picker] { picker->EndPick(); });
        Button* cancel = MakeButton(w, pp, "ButtonPickerCancel", L("キャンセル", "Cancel"),
                                    {0.5f, 0}, {-90, 46}, {160, 62}, false, label);
        cancel->onClick.Add([picker] { picker->Cancel(); });
        sc->panelColorPicker = pp;
        // Set only now because the panel did not exist when the drag area was made; the drag area
        // had to come first to stay behind everything. While the panel is active the arrow keys no
        // longer turn the carousel.
        drag->blocker = pp;
    });
}
