/*
 * Builds the consent dialog once, hidden, and reuses it at each Open. The first page offers
 * accept, reject or manage; the second flips one switch per purpose, held in chosen_ until saved.
 * Accept, reject and save all end in Decide, which writes the choice to the consent store, hides
 * the canvas and then tells the owner.
 */
#include "game/ads/ConsentForm.h"

#include "engine/Device.h"
#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/ads/UmpManager.h"
#include "game/app/UiStyle.h"
#include "game/profile/DataManager.h"

using namespace engine;

namespace {
constexpr int kConsentSortingOrder = 1150;  // above the splash of the first start

struct PurposeName {
    const char* ja;
    const char* en;
};
// The index is the purpose number minus 1, the same as in chosen_ and purposeLabels, so the order
// must not change on its own.
constexpr PurposeName kPurposeNames[tcf::kPurposes] = {
    {"端末への情報の保存・アクセス", "Store and/or access information on a device"},
    {"限られたデータを使った広告の選択", "Use limited data to select advertising"},
    {"パーソナライズ広告のためのプロファイル作成", "Create profiles for personalised advertising"},
    {"プロファイルを使ったパーソナライズ広告の選択",
     "Use profiles to select personalised advertising"},
    {"パーソナライズコンテンツのためのプロファイル作成", "Create profiles to personalise content"},
    {"プロファイルを使ったパーソナライズコンテンツの選択",
     "Use profiles to select personalised content"},
    {"広告の効果測定", "Measure advertising performance"},
    {"コンテンツの効果測定", "Measure content performance"},
    {"統計やデータの組み合わせによる利用者の理解", "Understand audiences through statistics"},
    {"サービスの開発と改善", "Develop and improve services"}};

// Without a DataManager the answer is false, which selects the English texts.
bool IsJP() {
    return DataManager::Instance && DataManager::Instance->IsJP();
}
}  // namespace

// The component sits on the canvas itself, so switching its own game object on or off shows or
// hides the whole form.
ConsentForm* ConsentForm::Build(World& w, GameObject* parent, UmpManager* owner) {
    const ui_style::Lang L{IsJP()};
    World::BuildScope scope(w);
    GameObject* canvas = ui_style::MakeCanvas(w, "ConsentCanvas", kConsentSortingOrder);
    canvas->SetParent(parent);
    GameObject* dim = w.CreateObject("ConsentDim", canvas);
    dim->AddComponent<RectTransform>()->Stretch();
    dim->AddComponent<Image>()->color = Color{0, 0, 0, 0.6f};
    GameObject* safe = ui_style::MakeSafeAreaPanel(w, canvas);
    Image* panel = ui_style::MakePanel(w, safe, "ConsentPanel", {0.5f, 0.5f}, {0, 0}, {1100, 660},
                                       ui_style::kPanel);
    GameObject* p = &panel->gameObject();
    ui_style::MakeText(w, p, "ConsentTitle",
                       L("プライバシーと広告について", "Your privacy and adverts"), 40, {0.5f, 1},
                       {0, -50}, {1000, 60}, ui_style::kInk, true);

    // Added before the buttons, because their click handlers capture this pointer.
    auto* form = canvas->AddComponent<ConsentForm>();
    form->owner = owner;

    // The first page: what the data is for, and the three choices.
    GameObject* main = ui_style::MakeGroup(w, p, "ConsentMain");
    std::string list;
    // Numbers start at 1, so i = 0 gives "1. " and the text of the first purpose.
    for (int i = 0; i < tcf::kPurposes; ++i)
        list += std::to_string(i + 1) + ". " + L(kPurposeNames[i].ja, kPurposeNames[i].en) + "\n";
    ui_style::MakeText(
        w, main, "ConsentIntro",
        L("Zipfoot は広告で運営しています。同意いただくと、私たちと広告パートナーが"
          "次の目的でデータを利用します。",
          "Zipfoot is paid for by adverts. With your consent, we and our advertising "
          "partner use data for these purposes:"),
        24, {0.5f, 1}, {0, -118}, {1000, 70});
    Text* purposes =
        ui_style::MakeText(w, main, "ConsentPurposes", list, 21, {0.5f, 1}, {0, -330}, {1000, 330});
    purposes->alignment = TextAlign::UpperLeft;
    // Only receives the button texts that are not changed later; the purpose buttons keep theirs
    // in purposeLabels.
    Text* label = nullptr;
    ui_style::MakeButton(w, main, "ConsentAccept", L("同意する", "Accept all"), {0.5f, 0},
                         {300, 70}, {300, 80}, true, label)
        ->onClick.Add([form] { form->OnClickAccept(); });
    ui_style::MakeButton(w, main, "ConsentReject", L("同意しない", "Reject all"), {0.5f, 0},
                         {-20, 70}, {300, 80}, false, label)
        ->onClick.Add([form] { form->OnClickReject(); });
    ui_style::MakeButton(w, main, "ConsentManage", L("オプションを管理", "Manage options"),
                         {0.5f, 0}, {-340, 70}, {300, 80}, false, label)
        ->onClick.Add([form] { form->OnClickManage(); });

    // The second page: one switch per purpose.
    GameObject* manage = ui_style::MakeGroup(w, p, "ConsentManagePage");
    for (int i = 0; i < tcf::kPurposes; ++i) {
        // Two columns of five: purpose 8 has i = 7, so col 1 and row 2, which puts it at x = -260
        // + 520 = 260 and y = -150 - 168 = -318.
        const int col = i / 5, row = i % 5;
        Text* t = nullptr;
        Button* b = ui_style::MakeButton(w, manage, "ConsentPurpose" + std::to_string(i + 1), "",
                                         {0.5f, 1}, {-260.0f + 520.0f * col, -150.0f - 84.0f * row},
                                         {500, 72}, false, t);
        t->fontSize = 20;
        // The button is made with an empty text; RedrawPurposes fills it through this pointer when
        // the form opens.
        form->purposeLabels[static_cast<std::size_t>(i)] = t;
        // Passes the number counted from 1, as OnClickPurpose expects.
        b->onClick.Add([form, i] { form->OnClickPurpose(i + 1); });
    }
    ui_style::MakeButton(w, manage, "ConsentSave", L("選択を保存", "Save choices"), {0.5f, 0},
                         {0, 60}, {340, 80}, true, label)
        ->onClick.Add([form] { form->OnClickSave(); });

    form->mainPage = main;
    form->managePage = manage;
    canvas->SetActive(false);
    return form;
}

void ConsentForm::Open() {
    // Each opening starts with every purpose off, so saving without touching a switch grants none
    // of them and an earlier choice is not carried over.
    chosen_ = {};
    mainPage->SetActive(true);
    managePage->SetActive(false);
    RedrawPurposes();
    gameObject().SetActive(true);
}

bool ConsentForm::isOpen() const {
    return gameObject().activeSelf();
}

void ConsentForm::OnClickAccept() {
    Decide(tcf::AcceptAll());
}

void ConsentForm::OnClickReject() {
    Decide(tcf::RejectAll());
}

void ConsentForm::OnClickManage() {
    mainPage->SetActive(false);
    managePage->SetActive(true);
}

void ConsentForm::OnClickPurpose(int purpose) {
    // Keeps the index inside the array: purpose 0 would otherwise turn into a huge unsigned index.
    if (purpose < 1 || purpose > tcf::kPurposes) return;
    chosen_[static_cast<std::size_t>(purpose - 1)] =
        !chosen_[static_cast<std::size_t>(purpose - 1)];
    RedrawPurposes();
}

void ConsentForm::OnClickSave() {
    // The switches count only here; accepting or rejecting on the first page ignores them.
    Decide(tcf::Manage(chosen_));
}

void ConsentForm::RedrawPurposes() {
    const ui_style::Lang L{IsJP()};
    for (int i = 0; i < tcf::kPurposes; ++i) {
        Text* t = purposeLabels[static_cast<std::size_t>(i)];
        if (!t) continue;
        t->text = std::string(chosen_[static_cast<std::size_t>(i)] ? "[ON] " : "[OFF] ") +
                  L(kPurposeNames[i].ja, kPurposeNames[i].en);
    }
}

void ConsentForm::Decide(const tcf::ConsentChoice& c) {
    // Clock ticks become whole Unix seconds: the epoch is subtracted first, then the division
    // drops the fraction.
    const std::int64_t unix = (world().clock().UtcNowTicks() - kUnixEpochTicks) / kTicksPerSecond;
    // Written before the owner is told, so the store already holds the new choice when
    // OnFormDismissed runs. A form without an owner is recorded as outside the consent region.
    tcf::WriteTcfKeys(world().consentPrefs(), c, owner && owner->consentRegion, unix,
                      IsJP() ? "JA" : "EN");
    // Hidden before the owner is called, so isOpen() is already false there and a reopening by the
    // owner would not be undone.
    gameObject().SetActive(false);
    if (owner) owner->OnFormDismissed();
}
