/*
 * Builds the lobby and the online race room in code. Registering a scene only stores a builder;
 * when the scene loads, the builder creates the objects and widgets, hands their pointers to
 * LobbyController or RoomController, and ties the buttons to that controller's methods. From then
 * on the controllers drive the screen through those pointers. The button handlers hold the
 * controller as a raw pointer, which works because both live in the same scene.
 */
#include "game/online/OnlineScenes.h"

#include "engine/Animator.h"
#include "engine/NetView.h"
#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/app/UiStyle.h"
#include "game/online/LobbyController.h"
#include "game/online/OnlineController.h"
#include "game/online/PlayerController.h"
#include "game/online/RoomController.h"
#include "game/profile/DataManager.h"
#include "game/race/PanelRank.h"
#include "game/race/RaceHud.h"
#include "game/race/RaceStage.h"
#include "game/race/RunnerFigure.h"
#include "game/screens/CurrencyButtons.h"

using namespace engine;
using namespace ui_style;

namespace {

// The race panel: clock, gauges, combo, start verdicts, the ready banner, the wait countdown,
// the four players' wins, the mini-map and the tap buttons.
void BuildHud(World& w, RoomController* rc, GameObject* hud, Lang L) {
    // Placement in these calls reads as anchor, offset from it, then size. The anchor runs from 0
    // to 1 across the parent, so {0, 1} is the top left corner, and a negative y offset moves down
    // from it.
    Image* clock =
        MakePanel(w, hud, "ClockPanel", {0, 1}, {150, -50}, {260, 70}, Color{0, 0, 0, 0.45f}, 16);
    // Keeps the panel from catching touches meant for the buttons; the banner below does the same.
    clock->raycastTarget = false;
    rc->TextRaceTime =
        MakeShadowLabel(w, &clock->gameObject(), "0.00", 44, {0.5f, 0.5f}, {0, 0}, {250, 60});

    MakeMiniMap(w, hud, L, rc->sliderMiniMap, rc->imageHandelMiniMap);

    // The gauge and label pointers are filled in by this call, so it has to come before the line
    // that empties the HP gauge.
    MakeGauges(w, hud, L, rc->sliderSpeed, rc->textCurrentSpeed, rc->sliderHP, rc->textCurrentHP);
    rc->sliderHP->fillAmount = 0;

    rc->textComboBonus = MakeShadowLabel(w, hud, "0%", 40, {0.5f, 1}, {0, -178}, {300, 50});
    rc->textComboBonus->gameObject().SetActive(false);
    // The two verdicts are kept as objects because their words are fixed and only their visibility
    // changes. They share one spot on the screen and both start hidden.
    rc->textGreat = &MakeShadowLabel(w, hud, L("ロケットスタート！", "ROCKET START!"), 46,
                                     {0.5f, 0.5f}, {0, 200}, {800, 70}, kYellow)
                         ->gameObject();
    rc->textBad = &MakeShadowLabel(w, hud, L("フライング…", "FALSE START..."), 46, {0.5f, 0.5f},
                                   {0, 200}, {800, 70}, Color{1, 0.4f, 0.35f, 1})
                       ->gameObject();
    rc->textGreat->SetActive(false);
    rc->textBad->SetActive(false);

    // One line per player, 30 units apart: y is -110, -140, -170 and -200, which ends above the
    // leave button at -255.
    for (std::size_t i = 0; i < 4; ++i)
        rc->textPlayerInfo[i] = MakeShadowLabel(
            w, hud, "", 22, {0, 1}, {150, -110 - 30 * static_cast<float>(i)}, {280, 28});

    Image* banner = MakePanel(w, hud, "DialogStartText", {0.5f, 0.5f}, {0, 40}, {1280, 120},
                              Color{0, 0, 0, 0.5f}, 0);
    banner->raycastTarget = false;
    // The ready text and its line are children of the banner, so hiding the banner below hides
    // them as well without switching them off themselves.
    rc->dialogStartText = &banner->gameObject();
    rc->imageReady =
        &MakeShadowLabel(w, &banner->gameObject(), L("位置について…", "ON YOUR MARKS..."), 56,
                         {0.5f, 0.5f}, {0, 14}, {900, 80})
             ->gameObject();
    rc->imageReadyLine = MakeFillBar(w, &banner->gameObject(), "ReadyLine", {0.5f, 0.5f}, {0, -40},
                                     {600, 10}, kYellow, false);
    banner->gameObject().SetActive(false);
    // Parented to the panel rather than the banner, so it can show after the banner has been
    // hidden.
    rc->imageGo = &MakeShadowLabel(w, hud, "GO!", 120, {0.5f, 0.5f}, {0, 40}, {600, 160}, kYellow)
                       ->gameObject();

    Image* wait = MakePanel(w, hud, "PanelWaitTime", {0.5f, 0.5f}, {0, 120}, {420, 90},
                            Color{0, 0, 0, 0.55f}, 16);
    rc->panelWaitTime = &wait->gameObject();
    rc->textWaitTime =
        MakeShadowLabel(w, rc->panelWaitTime, "6.0", 52, {0.5f, 0.5f}, {0, 0}, {400, 80});
    // Takes the same position as the wait countdown above, so the two are not meant to show
    // together; this one starts hidden.
    Image* waiting = MakePanel(w, hud, "DialogWaitingPlayers", {0.5f, 0.5f}, {0, 120}, {640, 110},
                               Color{0, 0, 0, 0.55f}, 16);
    MakeShadowLabel(w, &waiting->gameObject(),
                    L("対戦相手を待っています…", "Waiting for opponents..."), 36, {0.5f, 0.5f},
                    {0, 0}, {620, 90});
    rc->dialogWaitingPlayers = &waiting->gameObject();
    rc->dialogWaitingPlayers->SetActive(false);

    // MakeButton returns the caption through this argument. The captions here do not change, so
    // one variable is reused and its value ignored.
    Text* lbl = nullptr;
    Button* leave = MakeButton(w, hud, "ButtonLeaveRoom", L("退出", "LEAVE"), {0, 1}, {85, -255},
                               {130, 56}, false, lbl);
    leave->onClick.Add([rc] { rc->OnClickLeaveRoom(); });

    // One tap layout: the anchors and offsets of the left and right buttons, which share a size
    // and mirror each other.
    struct Layout {
        Vec2 anchorL, posL, anchorR, posR, size;
    };
    // By index: a close pair at the bottom centre, a medium pair in the bottom corners, and a
    // large pair in the corners for the widest touch area.
    const Layout layouts[3] = {{{0.5f, 0}, {-130, 110}, {0.5f, 0}, {130, 110}, {230, 180}},
                               {{0, 0}, {170, 140}, {1, 0}, {-170, 140}, {280, 230}},
                               {{0, 0}, {320, 170}, {1, 0}, {-320, 170}, {620, 300}}};
    for (int i = 0; i < 3; ++i) {
        // All three layouts are built with the same button names inside, so a search by name must
        // also check which one is active.
        GameObject* layout = MakeGroup(w, hud, "ButtonType" + std::to_string(i));
        const Layout& l = layouts[i];
        Button* left =
            MakeButton(w, layout, "ButtonL", "◀ L", l.anchorL, l.posL, l.size, false, lbl);
        Button* right =
            MakeButton(w, layout, "ButtonR", "R ▶", l.anchorR, l.posR, l.size, true, lbl);
        for (Button* b : {left, right}) {
            // Fires on touch down instead of release, which suits fast alternate tapping. Leaving
            // the buttons out of navigation keeps the focus from moving onto them.
            b->clickOnPress = true;
            b->navigable = false;
        }
        left->onClick.Add([rc] { rc->OnClickButtonL(); });
        right->onClick.Add([rc] { rc->OnClickButtonR(); });
        // The position in buttonType must match the layout number, so the push stays in loop
        // order.
        rc->buttonType.push_back(layout);
    }
}

void BuildResult(World& w, RoomController* rc, GameObject* result, Lang L) {
    // At the right edge, clear of the podium's fourth place.
    Image* board = MakePanel(w, result, "ResultBoard", {1, 0.5f}, {-215, 40}, {400, 380},
                             Color{0, 0, 0, 0.55f}, 18);
    GameObject* b = &board->gameObject();
    // Row i stands for place i + 1, and rows sit 62 units apart: y is -50, -112, -174 and -236.
    // RoomController reaches them by the same index.
    for (std::size_t i = 0; i < 4; ++i) {
        Image* row =
            MakePanel(w, b, "PanelRank" + std::to_string(i + 1), {0.5f, 1},
                      {0, -50 - 62 * static_cast<float>(i)}, {370, 54}, Color{1, 1, 1, 0.92f}, 12);
        // The place number below is fixed text and is not stored. The component keeps just the
        // background and the time, which reads "--.--" until a time is written.
        auto* pr = row->gameObject().AddComponent<PanelRank>();
        pr->imageBG = row;
        MakeShadowLabel(w, &row->gameObject(), std::to_string(i + 1), 30, {0, 0.5f}, {40, 0},
                        {60, 50}, kInk);
        pr->textTime = MakeShadowLabel(w, &row->gameObject(), "--.--", 30, {1, 0.5f}, {-100, 0},
                                       {180, 50}, kInk);
        rc->panelRankforResult[i] = pr;
    }
    MakeShadowLabel(w, b, L("経験値", "XP"), 24, {0, 0}, {80, 60}, {140, 30});
    rc->textXPEarned = MakeShadowLabel(w, b, "0", 30, {1, 0}, {-100, 60}, {180, 34}, kYellow);
    MakeShadowLabel(w, b, L("コイン", "COINS"), 24, {0, 0}, {80, 24}, {140, 30});
    rc->textCoinEarned = MakeShadowLabel(w, b, "0", 30, {1, 0}, {-100, 24}, {180, 34}, kYellow);
    Text* lbl = nullptr;
    Button* back = MakeButton(w, result, "ButtonBackToLobby", L("ロビーへ", "LOBBY"), {1, 0},
                              {-215, 80}, {260, 80}, true, lbl);
    back->onClick.Add([rc] { rc->OnClickLeaveRoom(); });
    // Starts hidden and is listed in endOfResultButtons, so RoomController can bring it up once
    // the result is done. It runs the same handler as the leave button in the race panel.
    back->gameObject().SetActive(false);
    rc->endOfResultButtons.push_back(&back->gameObject());
}

}  // namespace

// Gives the network layer a recipe for each of the eight runner models, named
// NetCharacter/Character0 to Character7. Both scene builders call it, so the names are known in
// the lobby and in the room. The model number is captured by value, because the recipe runs long
// after the loop has ended.
void RegisterNetCharacterTemplates(World& world) {
    for (int m = 0; m < 8; ++m)
        world.netObjects().RegisterTemplate(
            "NetCharacter/Character" + std::to_string(m), [m](World& w, const NetObject&) {
                RunnerFigure* figure = RunnerFigure::Create(w, m, "Chara");
                GameObject* go = &figure->gameObject();
                auto* col = go->AddComponent<Collider>();
                col->size = {0.5f, 1.8f, 0.5f};
                // Half of the 1.8 height, so the box stands on the figure's origin, from 0 up to
                // 1.8, rather than sinking halfway below it.
                col->center = {0, 0.9f, 0};
                go->AddComponent<PlayerController>();
                return go;
            });
}

namespace {
void RegisterRoomScene(World& world) {
    world.RegisterScene("RoomScene", [](World& w, Scene&) {
        // Read each time the scene is built, so a language change takes effect on the next load.
        Lang L{DataManager::Instance && DataManager::Instance->IsJP()};
        RegisterNetCharacterTemplates(w);
        GameObject* root = w.CreateObject("GameController");
        root->SetTag("GameController");
        // The id is a constant, so every game in the room gives its own copy of this object the
        // same network id.
        w.netObjects().AddRoomView(root, RoomController::kRoomViewId);
        auto* rc = root->AddComponent<RoomController>();
        // The stage builder returns its objects in one struct, and the lines below hand them to
        // the controller, which does no searching for them here.
        RaceStage stage = BuildRaceStage(w);
        rc->startPoints = stage.startPoints;
        rc->transformMaxX = stage.transformMaxX;
        rc->podiumPoints = stage.podiumPoints;
        rc->cameras = stage.cameras;
        rc->cameraController = stage.cameraController;
        rc->dummyTarget = stage.dummyTarget;
        rc->arrowTemplate = stage.arrowTemplate;
        rc->lightCameraFlush = stage.flashLight;
        GameObject* canvas = MakeCanvas(w, "RoomCanvas", 10);
        GameObject* hud = MakeGroup(w, canvas, "RacePanel");
        BuildHud(w, rc, hud, L);
        GameObject* result = MakeGroup(w, canvas, "ResultPanel");
        BuildResult(w, rc, result, L);
        // The order is the contract: index 0 is the race panel and index 1 the result.
        rc->uiPanels = {hud, result};
    });
}

// Makes a button anchored at its parent's centre, so `pos` is measured from there, and drops the
// caption pointer, as the lobby's captions stay fixed.
Button* LobbyButton(World& w, GameObject* parent, const std::string& name, const std::string& label,
                    Vec2 pos, Vec2 size, bool strong, std::function<void()> fn) {
    Text* lbl = nullptr;
    Button* b = MakeButton(w, parent, name, label, {0.5f, 0.5f}, pos, size, strong, lbl);
    b->onClick.Add(std::move(fn));
    return b;
}

void RegisterLobbyScene(World& world, const std::string& roomServer) {
    // The address is captured by value, since the builder runs after this function has returned
    // and again on each visit to the lobby.
    world.RegisterScene("LobbyScene", [roomServer](World& w, Scene&) {
        Lang L{DataManager::Instance && DataManager::Instance->IsJP()};
        RegisterNetCharacterTemplates(w);
        GameObject* root = w.CreateObject("LobbyController");
        auto* online = root->AddComponent<OnlineController>();
        // OnlineController connects with this address; left empty, it falls back to the default of
        // RoomSettings.
        online->serverAddress = roomServer;
        auto* lc = root->AddComponent<LobbyController>();
        lc->onlineController = online;

        GameObject* canvas = MakeCanvas(w, "LobbyCanvas", 10);
        Image* bg = MakePanel(w, canvas, "Background", {0.5f, 0.5f}, {0, 0}, {0, 0},
                              Color{0.12f, 0.2f, 0.36f, 1}, 0);
        // The size of 0 by 0 above does not matter, as the image is stretched over its parent. It
        // hangs on the canvas and not on the safe area panel, so the colour also fills the
        // screen's edges.
        bg->gameObject().GetComponent<RectTransform>()->Stretch();
        GameObject* ui = MakeSafeAreaPanel(w, canvas);
        MakeShadowLabel(w, ui, L("オンライン対戦", "Online Race"), 54, {0.5f, 1}, {0, -60},
                        {900, 70});
        MakeShadowLabel(w, ui, L("対戦成績", "Versus record"), 24, {0, 1}, {170, -140}, {300, 30});
        lc->textVersusRecord =
            MakeShadowLabel(w, ui, "", 34, {0, 1}, {170, -180}, {300, 40}, kYellow);
        MakeShadowLabel(w, ui, L("勝数ランキング", "Wins rank"), 24, {0, 1}, {170, -230},
                        {300, 30});
        lc->textRank = MakeShadowLabel(w, ui, "", 34, {0, 1}, {170, -270}, {300, 40}, kYellow);
        MakeShadowLabel(w, ui, L("接続中のプレイヤー", "Players online"), 24, {1, 1}, {-170, -140},
                        {300, 30});
        // A placeholder until the connection is up; from then on LateUpdate writes the number each
        // frame.
        lc->textPlayersOnline =
            MakeShadowLabel(w, ui, "---", 34, {1, 1}, {-170, -180}, {300, 40}, kYellow);

        // Currency counters the purchases redraw: the coins at the top right, the go supports
        // owned over the three packs that sell them.
        Image* coins = MakePanel(w, ui, "CoinCounter", {1, 1}, {-170, -250}, {300, 50},
                                 Color{0, 0, 0, 0.35f}, 14);
        coins->gameObject().SetTag("CoinButton");
        MakeShadowLabel(w, &coins->gameObject(), L("コイン", "Coins"), 24, {0, 0.5f}, {70, 0},
                        {120, 40});
        // This counter hangs on the lobby panel itself, so the coins stay visible on failure,
        // while the go support counter is part of the success panel and disappears with it.
        coins->gameObject().AddComponent<CoinButton>()->textCoins = MakeShadowLabel(
            w, &coins->gameObject(), "0", 28, {1, 0.5f}, {-90, 0}, {160, 40}, kYellow);
        GameObject* success = MakeGroup(w, ui, "PanelSuccess");
        lc->panelSuccess = success;
        lc->buttonRandomMatching =
            LobbyButton(w, success, "ButtonRandomMatching", L("ランダムマッチ", "Random Match"),
                        {0, 20}, {420, 110}, true, [lc] { lc->OnClickRandomMatching(); });
        // Stays off until LobbyController learns that the service is connected, because a request
        // sent earlier could not be matched.
        lc->buttonRandomMatching->interactable = false;
        lc->textMessage = MakeShadowLabel(w, success, "", 30, {0.5f, 0.5f}, {0, -60}, {700, 40});
        Image* go = MakePanel(w, success, "GoSupportCounter", {0.5f, 0.5f}, {0, -108}, {420, 44},
                              Color{0, 0, 0, 0.35f}, 14);
        go->gameObject().SetTag("GoSupportButton");
        MakeShadowLabel(w, &go->gameObject(), L("ゴーサポ所持数", "Go supports owned"), 22,
                        {0, 0.5f}, {130, 0}, {250, 36});
        go->gameObject().AddComponent<GoSupportButton>()->textGoSupports =
            MakeShadowLabel(w, &go->gameObject(), "0", 26, {1, 0.5f}, {-70, 0}, {120, 36}, kYellow);

        // The caption repeats the price held in the click handler, and so do the two packs below;
        // keep them in step.
        lc->buttonGoSupport1x =
            LobbyButton(w, success, "ButtonGoSupport1x", L("ゴーサポ×1  3,000", "Go x1  3,000"),
                        {-300, -170}, {270, 70}, false, [lc] { lc->OnClickBuyGoSupport1x(); });
        lc->buttonGoSupport5x =
            LobbyButton(w, success, "ButtonGoSupport5x", L("ゴーサポ×5  14,250", "Go x5  14,250"),
                        {0, -170}, {270, 70}, false, [lc] { lc->OnClickBuyGoSupport5x(); });
        lc->buttonGoSupport20x = LobbyButton(
            w, success, "ButtonGoSupport20x", L("ゴーサポ×20  54,000", "Go x20  54,000"),
            {300, -170}, {270, 70}, false, [lc] { lc->OnClickBuyGoSupport20x(); });

        // Narrow enough to leave the counters at the top right uncovered.
        Image* failed = MakePanel(w, ui, "PanelFailed", {0.5f, 0.5f}, {0, -40}, {640, 260},
                                  Color{0, 0, 0, 0.6f}, 18);
        lc->panelFailed = &failed->gameObject();
        lc->textFailed =
            MakeShadowLabel(w, lc->panelFailed, "", 24, {0.5f, 0.5f}, {0, 50}, {600, 120});
        LobbyButton(w, lc->panelFailed, "ButtonTryAgain", L("再接続", "Try again"), {0, -70},
                    {300, 80}, true, [lc] { lc->OnClickConnectTryAgain(); });
        // Both panels start hidden; the first LateUpdate shows one of them according to
        // connectFailed.
        lc->panelFailed->SetActive(false);
        success->SetActive(false);

        // Title and ranking sit outside both panels, so the player can still leave or look at the
        // ranking when the connection has failed.
        LobbyButton(w, ui, "ButtonTitle", L("タイトルへ", "Title"), {-480, -300}, {220, 70}, false,
                    [lc] { lc->OnClickTitle(); });
        LobbyButton(w, ui, "ButtonLeaderBoard", L("ランキング", "Ranking"), {480, -300}, {220, 70},
                    false, [lc] { lc->OnClickLeaderBoard(); });
    });
}
}  // namespace

void RegisterOnlineScenes(World& world, const std::string& roomServer) {
    // The address goes to the lobby alone, because the OnlineController that connects is created
    // there; the room scene uses the connection already made.
    RegisterLobbyScene(world, roomServer);
    RegisterRoomScene(world);
}
