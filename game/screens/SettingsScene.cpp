// Builds "SettingsScene": a tap-button layout column and a switch column between the title bar
// and the bottom buttons. Every text the player reads carries both languages, so switching the
// language re-localises the whole screen at once.
#include <algorithm>

#include "engine/World.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Ui.h"
#include "engine/ui/Widgets.h"
#include "game/app/Localizers.h"
#include "game/app/UiStyle.h"
#include "game/screens/SegmentController.h"
#include "game/screens/SettingToggles.h"
#include "game/screens/SettingsController.h"

using namespace engine;
using namespace ui_style;

namespace {

// The backing of both columns; the next two colours fill the pills of a switch that is on or off.
constexpr Color kColumn{0.13f, 0.15f, 0.22f, 0.88f};
constexpr Color kOn{0.25f, 0.72f, 0.35f, 1};
constexpr Color kOff{0.55f, 0.57f, 0.62f, 1};

// Makes a text that follows the language. It is created empty because LocalizeText is given both
// wordings, and it is returned so that callers can adjust alignment or shadow.
Text* Caption(World& w, GameObject* parent, const std::string& name, const char* ja, const char* en,
              float size, Vec2 anchor, Vec2 pos, Vec2 box, Color c = kPaper, bool bold = true) {
    Text* t = MakeText(w, parent, name, "", size, anchor, pos, box, c, bold);
    LocalizeText(t, ja, en);
    return t;
}

Button* LabelledButton(World& w, GameObject* parent, const std::string& name, const char* ja,
                       const char* en, Vec2 anchor, Vec2 pos, Vec2 size, bool strong) {
    Text* label = nullptr;
    Button* b = MakeButton(w, parent, name, "", anchor, pos, size, strong, label);
    // The label scales with the button up to 28: a height of 60 gives 25.2, and the cap takes over
    // just below 67.
    label->fontSize = std::min(size.y * 0.42f, 28.0f);
    LocalizeText(label, ja, en);
    return b;
}

// A switch: one pill for on, one for off; the toggle component shows one of them.
template <class Toggle>
Toggle* Switch(World& w, GameObject* row, const std::string& name) {
    // Fully transparent, as it only catches the taps; what the player sees are the two pills on
    // top of it.
    Image* back = MakePanel(w, row, name, {1, 0.5f}, {-90, 0}, {150, 54}, Color{0, 0, 0, 0}, 27);
    auto* button = back->gameObject().AddComponent<Button>();
    button->targetGraphic = back;
    auto* toggle = back->gameObject().AddComponent<Toggle>();
    auto pill = [&](const char* pillName, Color c, const char* ja, const char* en) {
        Image* p =
            MakePanel(w, &back->gameObject(), pillName, {0.5f, 0.5f}, {0, 0}, {150, 54}, c, 27);
        // The pills let taps through to the panel behind, which carries the button.
        p->raycastTarget = false;
        Caption(w, &p->gameObject(), "Text", ja, en, 24, {0.5f, 0.5f}, {0, 0}, {140, 44});
        return &p->gameObject();
    };
    // Both pills fill the same place, and the toggle's Show activates one and hides the other.
    // They have to be set before the toggle's Start, which draws for the first time.
    toggle->imageOn = pill("ImageOn", kOn, "オン", "ON");
    toggle->imageOff = pill("ImageOff", kOff, "オフ", "OFF");
    // The toggle sits on the same object as the button, so the captured pointer lives as long as
    // the click can happen.
    button->onClick.Add([toggle] { toggle->OnClickButton(); });
    return toggle;
}

// One line of the switch column, with its label on the left and room for a switch on the right. y
// counts from the column's top edge, so lower rows have more negative values.
GameObject* Row(World& w, GameObject* column, const std::string& name, float y, const char* ja,
                const char* en) {
    GameObject* row = w.CreateObject(name, column);
    row->AddComponent<RectTransform>()->Place({0.5f, 1}, {0, y}, {540, 72});
    Caption(w, row, "Label", ja, en, 26, {0, 0.5f}, {170, 0}, {320, 40})->alignment =
        TextAlign::MiddleLeft;
    return row;
}

// Fills the left column from top to bottom and hands the controller the widgets it updates. The
// order in which the layout choices are added matters, because their index is the button type
// saved in the profile.
void BuildLayoutColumn(World& w, SettingsController* sc, GameObject* column) {
    Caption(w, column, "TitleButtonSetting", "タップボタンの配置", "Tap buttons", 26, {0.5f, 1},
            {0, -30}, {520, 40});
    // A layout's two names, and the horizontal places and the size of the two buttons drawn in its
    // small preview.
    struct Choice {
        const char *ja, *en;
        float dots[2], size;
    };
    const Choice choices[3] = {{"まんなか", "Centre", {-16, 16}, 22},
                               {"左右のはし", "Edges", {-58, 58}, 26},
                               {"大きく", "Large", {-38, 38}, 40}};
    for (int i = 0; i < 3; ++i) {
        // The choices stand at -175, 0 and 175; with frames 160 wide that leaves 15 between
        // neighbours.
        const float x = -175.0f + 175.0f * static_cast<float>(i);
        Image* frame = MakePanel(w, column, "ButtonType" + std::to_string(i), {0.5f, 1}, {x, -105},
                                 {160, 96}, Color::White(), 14);
        auto* b = frame->gameObject().AddComponent<Button>();
        b->onClick.Add([sc, i] { sc->OnClickButtonType(i); });
        Image* preview = MakePanel(w, &frame->gameObject(), "Preview", {0.5f, 0.5f}, {0, 0},
                                   {144, 80}, Color{0.85f, 0.9f, 0.97f, 1}, 10);
        preview->raycastTarget = false;
        for (int s = 0; s < 2; ++s) {
            // The height is 0.8 of the size and the centre lies 10 plus half of that up, so the
            // dots of all three previews rest 10 above the bottom edge. Size 40 gives a height of
            // 32 and a centre at 26.
            Image* dot =
                MakePanel(w, &preview->gameObject(), "Dot", {0.5f, 0},
                          {choices[i].dots[s], 10 + choices[i].size * 0.4f},
                          {choices[i].size, choices[i].size * 0.8f}, s ? kStrong : kPlainShade, 5);
            dot->raycastTarget = false;
        }
        // Frame and caption are added in the same pass, so one index colours both in
        // ChangeButtonSettingActive.
        sc->imageFrameForButtonSetting.push_back(frame);
        sc->textForButtonSetting.push_back(Caption(w, column, "Caption" + std::to_string(i),
                                                   choices[i].ja, choices[i].en, 22, {0.5f, 1},
                                                   {x, -172}, {170, 32}));
    }

    // Language: two segments, English first (the profile's language numbers).
    Caption(w, column, "TitleLanguage", "言語", "Language", 26, {0.5f, 1}, {0, -210}, {520, 36});
    GameObject* seg = w.CreateObject("SegmentLanguage", column);
    seg->AddComponent<RectTransform>()->Place({0.5f, 1}, {0, -258}, {400, 52});
    auto* segment = seg->AddComponent<SegmentController>();
    // Tapping the current language again does nothing, which spares a save and a pass over the
    // screen's texts.
    segment->isNoEventIfSelected = true;
    // Not localised: each language is named in its own words, so a player can find it whatever
    // language is showing.
    const char* names[2] = {"English", "日本語"};
    for (int i = 0; i < 2; ++i) {
        Text* label = nullptr;
        Button* b =
            MakeButton(w, seg, std::string("Segment") + (i ? "Japanese" : "English"), names[i],
                       {0.5f, 0.5f}, {i ? 100.0f : -100.0f, 0}, {190, 52}, false, label);
        label->fontSize = 24;
        // The highlight is an outline around a transparent fill, so the segment's label stays
        // readable beneath it. It ignores taps, which must reach the button.
        Image* focus = MakePanel(w, &b->gameObject(), "Focus", {0.5f, 0.5f}, {0, 0}, {190, 52},
                                 Color{0, 0, 0, 0}, 26);
        focus->outlineColor = kYellow;
        focus->outlineWidth = 5;
        focus->raycastTarget = false;
        // Button and focus share an index, and that index is passed on as the language number: 0
        // for English, 1 for Japanese.
        segment->btnSegItems.push_back(b);
        segment->objFocuses.push_back(&focus->gameObject());
    }
    sc->segLanguage = segment;

    // Leaderboard name: the name line is a see-through button over the input field.
    Caption(w, column, "TitleName", "ランキングの名前", "Leaderboard name", 26, {0.5f, 1},
            {0, -310}, {520, 36});
    InputFieldLook look;
    look.fontSize = 26;
    InputField* input =
        MakeInputField(w, column, "InputFieldYourName", {0.5f, 1}, {0, -356}, {420, 54}, "", look);
    input->characterLimit = 0;  // cut to 16 when the edit ends, as the server is told
    input->navigable = false;
    sc->inputFieldYourName = input;
    // Has the same place and size as the input field and is created after it. While a name is
    // edited it is made non-interactable, and it is enabled again when the edit ends.
    Image* line = MakePanel(w, column, "ButtonPlayerName", {0.5f, 1}, {0, -356}, {420, 54},
                            Color{0, 0, 0, 0}, 16);
    sc->btnPlayerName = line->gameObject().AddComponent<Button>();
    sc->btnPlayerName->targetGraphic = line;
    sc->btnPlayerName->onClick.Add([sc] { sc->OnClickYourNameForEdit(); });
    // A child of the see-through button, so the controller can hide the name alone while the field
    // shows the text being typed.
    sc->textPlayerName = MakeText(w, &line->gameObject(), "TextPlayerName", "", 26, {0.5f, 0.5f},
                                  {0, 0}, {396, 48}, kInk, true);
    sc->textPlayerName->wrap = false;
    sc->textPlayerName->resizeTextForBestFit = true;
    sc->objPlayerNameNote = &Caption(w, column, "PlayerNameNote", "16文字まで・Enterで決定",
                                     "Up to 16 characters, Enter to save", 20, {0.5f, 1}, {0, -402},
                                     {520, 30}, kYellow, false)
                                 ->gameObject();

    Caption(w, column, "TitleUserID", "ユーザーID", "User ID", 22, {0, 1}, {120, -454}, {200, 32},
            kPaper, false)
        ->alignment = TextAlign::MiddleLeft;
    sc->textUserID =
        MakeText(w, column, "TextUserID", "", 22, {0, 1}, {370, -454}, {300, 32}, kPaper, true);
    sc->textUserID->alignment = TextAlign::MiddleLeft;
}

void BuildSwitchColumn(World& w, SettingsController* sc, GameObject* column) {
    // Six rows go down from -44 in steps of 80, the last at -444. Being 72 high, they leave 8
    // between them and end at -480, within the column's 500.
    float y = -44;
    const float step = 80;
    Switch<BGMSettingButton>(w, Row(w, column, "RowBGM", y, "BGM", "Music"), "ButtonBGM");
    y -= step;
    Switch<SESettingButton>(w, Row(w, column, "RowSE", y, "効果音", "Sound effects"), "ButtonSE");
    y -= step;
    Switch<AdsSettingButton>(w, Row(w, column, "RowAds", y, "広告の表示", "Adverts"), "ButtonAds");
    y -= step;
    // Kept in a variable because the consent note below belongs to this row as well as the switch.
    GameObject* reward = Row(w, column, "RowRewardAds", y, "動画広告の提案", "Video offers");
    Switch<RewardAdsSettingButton>(w, reward, "ButtonRewardAds");
    Text* note =
        Caption(w, reward, "NoteOfRewardButton", "広告の同意が必要です", "Needs advert consent", 17,
                {0, 0.5f}, {170, -27}, {320, 22}, kYellow, false);
    note->alignment = TextAlign::MiddleLeft;
    // The controller shows this note only while the consent form is on offer and adverts cannot be
    // shown.
    sc->objNoteOfRewardButton = &note->gameObject();
    y -= step;
    Switch<GoSupportSettingButton>(
        w, Row(w, column, "RowGoSupport", y, "ゴーサポートを使う", "Use go support"),
        "ButtonGoSupport");
    y -= step;
    Switch<TrainingAlertSettingButton>(
        w, Row(w, column, "RowTrainingAlert", y, "トレーニング終了の通知", "Training alert"),
        "ButtonTrainingAlert");
}

// In a portrait window the two columns side by side would shrink to the window's width; there
// they stack, one above the other, as large as the height between the title bar and the bottom
// buttons allows. Desktop windows change shape at any time, so this follows every frame.
class SettingsColumnLayout : public Behaviour {
  public:
    RectTransform* left = nullptr;
    RectTransform* right = nullptr;
    // The size of one column, which must match the panels made in RegisterSettingsScene. Inside
    // this class the name hides the colour kColumn declared above.
    static constexpr Vec2 kColumn{580, 500};
    // Side by side, the columns' centres lie 310 from the middle; at a width of 580 that leaves 20
    // on each side of it. kGap is the space between stacked columns before scaling.
    static constexpr float kSideBySideX = 310, kCentreY = -10, kGap = 20;
    static constexpr float kBars = 240;  // the title bar and the bottom buttons, with margins

    // The columns' scale when stacked in a panel of this size, or 0 when side by side fits better.
    static float StackedScale(Vec2 panel) {
        // The smallest of three limits: a cap of 2, the height left for two columns and their gap,
        // and the width less a margin. A panel of 1080 by 1920 gives 1680 / 1020, about 1.65,
        // against 1.79 for the width, so it stacks at 1.65.
        const float s = std::min(
            {2.0f, (panel.y - kBars) / (2 * kColumn.y + kGap), (panel.x - 40) / kColumn.x});
        // Stacking has to make the columns clearly larger to be worth it. A panel of 1280 by 720
        // gives only 480 / 1020, about 0.47, and stays side by side.
        return s >= 1.15f ? s : 0;
    }

  protected:
    // Applied at start as well, so the layout does not wait for the first LateUpdate.
    void Start() override { Apply(); }
    void LateUpdate() override { Apply(); }

  private:
    void Apply() {
        // The two columns are assigned after the component is added, so it does nothing until both
        // are there.
        if (!left || !right) return;
        auto* panel = gameObject().GetComponent<RectTransform>();
        if (!panel) return;
        const float s = StackedScale(panel->size());
        auto place = [](RectTransform* c, Vec2 pos, float scale) {
            c->anchoredPosition = pos;
            c->transform().localScale = {scale, scale, 1};
        };
        if (s > 0) {
            // Half the distance between the two centres. At scale 1.5 it is 390: the centres are
            // 780 apart, the columns 750 high, and the gap of 20 has grown to 30.
            const float y = (kColumn.y + kGap) * 0.5f * s;
            place(left, {0, kCentreY + y}, s);
            place(right, {0, kCentreY - y}, s);
        } else {
            // The scale goes back to 1 here, or a window widened after stacking would keep the
            // enlarged columns.
            place(left, {-kSideBySideX, kCentreY}, 1);
            place(right, {kSideBySideX, kCentreY}, 1);
        }
    }
};

}  // namespace

void RegisterSettingsScene(World& world, const std::string& storeUrl) {
    // The builder runs when the scene is loaded, which may be long after this call, so it keeps
    // its own copy of the address.
    world.RegisterScene("SettingsScene", [storeUrl](World& w, Scene&) {
        GameObject* canvas = MakeCanvas(w, "SettingsCanvas", 0);
        // The sky hangs on the canvas and fills it, while the controls go into the safe-area panel
        // made below.
        GameObject* sky = w.CreateObject("Background", canvas);
        sky->AddComponent<RectTransform>()->Stretch();
        sky->AddComponent<Image>()->color = kSky;
        GameObject* ui = MakeSafeAreaPanel(w, canvas);
        // Added before the widgets because their click handlers capture it. Its fields are filled
        // while the scene is built, and its Start then reads them.
        auto* sc = ui->AddComponent<SettingsController>();
        sc->storeUrl = storeUrl;

        Caption(w, ui, "Title", "設定", "Settings", 48, {0.5f, 1}, {0, -52}, {600, 70})
            ->shadowColor = Color{0.1f, 0.2f, 0.45f, 0.8f};
        Button* back = LabelledButton(w, ui, "ButtonTitle", "もどる", "Back", {0, 1}, {110, -52},
                                      {180, 60}, false);
        back->onClick.Add([sc] { sc->OnClickTitle(); });
        back->cancel = true;

        // Placed as for side by side; SettingsColumnLayout moves and scales both columns
        // afterwards to suit the window.
        Image* left =
            MakePanel(w, ui, "ColumnLayout", {0.5f, 0.5f}, {-310, -10}, {580, 500}, kColumn, 24);
        left->raycastTarget = false;
        BuildLayoutColumn(w, sc, &left->gameObject());
        Image* right =
            MakePanel(w, ui, "ColumnSwitches", {0.5f, 0.5f}, {310, -10}, {580, 500}, kColumn, 24);
        right->raycastTarget = false;
        BuildSwitchColumn(w, sc, &right->gameObject());
        // Sits on the safe-area panel, since it measures its own object to choose the arrangement.
        auto* columns = ui->AddComponent<SettingsColumnLayout>();
        columns->left = left->gameObject().GetComponent<RectTransform>();
        columns->right = right->gameObject().GetComponent<RectTransform>();

        LabelledButton(w, ui, "ButtonWriteReview", "レビューを書く", "Write a review", {0.5f, 0},
                       {-160, 48}, {290, 60}, false)
            ->onClick.Add([sc] { sc->OnClickWriteReview(); });
        Button* consent = LabelledButton(w, ui, "ButtonAdsConsent", "広告の同意", "Advert consent",
                                         {0.5f, 0}, {160, 48}, {290, 60}, false);
        consent->onClick.Add([sc] { sc->OnClickAdsConsent(); });
        // The controller hides this button at start unless the consent manager says it should be
        // displayed.
        sc->objAdsConsent = &consent->gameObject();
    });
}
