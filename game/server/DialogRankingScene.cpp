// The "DialogRanking" scene: a dimmed background, the body with the title, the two tabs, the
// scrolled list with its waiting and error notes, and the close button.
#include "engine/World.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Ui.h"
#include "engine/ui/Widgets.h"
#include "game/app/UiStyle.h"
#include "game/profile/DataManager.h"
#include "game/server/RankingDialogController.h"
#include "game/server/RankingRow.h"
#include "game/server/TabButton.h"

using namespace engine;
using namespace ui_style;

namespace {

// Serves both as the height of a row and as the controller's step between rows; two different
// values would make rows overlap or leave gaps.
constexpr float kRowHeight = 60;

// Builds one empty row under the scroll content. The controller calls this through rowTemplate,
// then sets the vertical position, the texts and the verified mark itself.
RankingRow* MakeRow(World& w, GameObject* parent) {
    GameObject* go = w.CreateObject("RankingRow", parent);
    auto* rt = go->AddComponent<RectTransform>();
    // Stretched across the parent and hung from its top edge, so a width delta of 0 means full
    // width and the controller can place rows with y = 0, -60, -120 and so on.
    rt->anchorMin = {0, 1};
    rt->anchorMax = {1, 1};
    rt->pivot = {0.5f, 1};
    rt->sizeDelta = {0, kRowHeight};
    auto* line = go->AddComponent<Image>();
    line->color = Color{1, 1, 1, 0.55f};
    line->shape = ImageShape::Rounded;
    line->cornerRadius = 10;
    // The row's background takes no pointer input, leaving drags to the scroll view.
    line->raycastTarget = false;
    auto* row = go->AddComponent<RankingRow>();
    row->textRank = MakeText(w, go, "Rank", "", 30, {0, 0.5f}, {70, 0}, {120, 52}, kInk, true);
    row->textPlayerName = MakeText(w, go, "Name", "", 28, {0, 0.5f}, {400, 0}, {500, 52}, kInk);
    row->textPlayerName->alignment = TextAlign::MiddleLeft;
    // A long name stays on one line and shrinks to fit its box.
    row->textPlayerName->wrap = false;
    row->textPlayerName->resizeTextForBestFit = true;
    row->textScore = MakeText(w, go, "Score", "", 30, {1, 0.5f}, {-110, 0}, {200, 52}, kInk, true);
    row->textScore->alignment = TextAlign::MiddleRight;
    // The verified mark, just left of the time.
    Text* mark = MakeText(w, go, "Verified", "★", 30, {1, 0.5f}, {-230, 0}, {40, 52},
                          Color{0.10f, 0.62f, 0.25f, 1}, true);
    row->objVerified = &mark->gameObject();
    // Hidden until the controller calls SetVerified with the entry's flag.
    row->objVerified->SetActive(false);
    return row;
}

// Makes a button that also carries a TabButton, which gets the caption and the focus bar to redraw
// on selection. The tab does not know its index yet: the controller's Draw gives it the index and
// the callback.
TabButton* MakeTab(World& w, GameObject* parent, const std::string& name, const char* caption,
                   float x) {
    // Filled in by MakeButton, so it can be used only after that call.
    Text* label = nullptr;
    Button* b = MakeButton(w, parent, name, caption, {0.5f, 1}, {x, -130}, {300, 58}, false, label);
    label->fontSize = 28;
    label->bold = true;
    auto* tab = b->gameObject().AddComponent<TabButton>();
    tab->textCaptions.push_back(label);
    Image* focus =
        MakePanel(w, &b->gameObject(), "Focus", {0.5f, 0}, {0, 3}, {260, 6}, tab->colorDefault, 3);
    focus->raycastTarget = false;
    tab->imageFocus = focus;
    b->onClick.Add([tab] { tab->OnClick(); });
    return tab;
}

}  // namespace

// Builds the dialog and hands its parts to the RankingDialogController. The list starts empty; the
// controller requests and fills it once the dialog is shown.
void RegisterRankingDialogScene(World& world) {
    world.RegisterScene("DialogRanking", [](World& w, Scene&) {
        // Read once per build: the captions and notes made here keep this language until the scene
        // is built again. Without a DataManager they are English.
        const bool jp = DataManager::Instance && DataManager::Instance->IsJP();
        // 500 against the title canvas's 0 puts the dialog above the title.
        GameObject* canvas = MakeCanvas(w, "RankingCanvas", 500);
        auto* dlg = canvas->AddComponent<RankingDialogController>();
        dlg->graphicRaycaster = canvas->GetComponent<GraphicRaycaster>();

        GameObject* bg = w.CreateObject("RankingBG", canvas);
        bg->AddComponent<RectTransform>()->Stretch();
        bg->AddComponent<Image>()->color = Color{0, 0, 0, 0.55f};
        // The background and the body have separate groups, so their opacity can be changed
        // independently.
        dlg->canvGpBG = bg->AddComponent<CanvasGroup>();

        Image* body = MakePanel(w, canvas, "RankingBody", {0.5f, 0.5f}, {0, 0}, {940, 660}, kPanel);
        body->outlineColor = kPanelEdge;
        body->outlineWidth = 4;
        GameObject* b = &body->gameObject();
        dlg->canvGpDialogBase = b->AddComponent<CanvasGroup>();

        // Left empty because the controller's Draw writes the time or wins title.
        dlg->textTitle =
            MakeText(w, b, "RankingTitle", "", 40, {0.5f, 1}, {0, -52}, {700, 60}, kInk, true);
        // The order matters: index 0 is requested as the top 100 and index 1 as the players around
        // the user, so swapping the entries would put the wrong caption on each list.
        dlg->tabTop100OrMyRankButtons = {
            MakeTab(w, b, "TabTop100", jp ? "トップ100" : "Top 100", -160),
            MakeTab(w, b, "TabAroundMe", jp ? "自分の順位" : "Around Me", 160)};

        ScrollRect* scroll = MakeScrollView(w, b, "RankingScroll", {0.5f, 0}, {0, 280}, {860, 400},
                                            Color{0.90f, 0.92f, 0.96f, 1});
        dlg->rectScrollView = scroll;
        // DestroyRows removes every child of this object, so parent nothing but rows here.
        dlg->scrollContent = scroll->content;
        dlg->rowHeight = kRowHeight;
        dlg->rowTemplate = [&w](GameObject* parent) { return MakeRow(w, parent); };
        dlg->colorNormal = kInk;
        dlg->colorMe = kStrong;

        // This note and the error note sit where the list is; the controller switches them on and
        // off.
        dlg->objConnecting = &MakeText(w, b, "RankingConnecting", jp ? "通信中…" : "Connecting…",
                                       32, {0.5f, 0}, {0, 280}, {600, 60}, kInk)
                                  ->gameObject();
        dlg->objError =
            &MakeText(w, b, "RankingError",
                      jp ? "ランキングを取得できませんでした。\n通信環境をご確認ください。"
                         : "The ranking could not be loaded.\nPlease check your "
                           "connection.",
                      30, {0.5f, 0}, {0, 280}, {700, 120}, kStrong)
                 ->gameObject();

        Text* label = nullptr;
        Button* close = MakeButton(w, b, "ButtonRankingClose", jp ? "とじる" : "Close", {0.5f, 0},
                                   {0, 40}, {260, 56}, true, label);
        label->fontSize = 28;
        close->onClick.Add([dlg] { dlg->OnClickClose(); });
    });
}
