/*
 * Plays one online race by running frames in a loop and, after each frame, reacting to whichever
 * scene is active. The loop presses the same buttons a player would in the title, the lobby and
 * the room, and remembers in a few flags what has already been done or reported. Changes it
 * notices go out through emit_ as JSON lines. Run ends with 0 after the result, or with 4, 6, 7 or
 * 8 and an error text. Scene objects are looked up again as scenes change, because they belong to
 * the scene that built them.
 */
#include "game/online/HeadlessOnlinePlayer.h"

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/Network.h"
#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiSystem.h"
#include "game/app/AppManager.h"
#include "game/online/LobbyController.h"
#include "game/online/OnlineController.h"
#include "game/online/PlayerController.h"
#include "game/online/RoomController.h"
#include "game/profile/DataManager.h"
#include "game/race/PlayerInputScript.h"

using nlohmann::json;

HeadlessOnlinePlayer::HeadlessOnlinePlayer(engine::World& world, HeadlessOnlineOptions o, Emit emit)
    : world_(world), o_(o), emit_(std::move(emit)) {}

namespace {
// The active check matters because several buttons can share a name: the room builds three tap
// layouts, each with its own ButtonL and ButtonR. Returns null when no button of that name is
// showing, so callers test the result before tapping.
engine::GameObject* VisibleButton(engine::World& w, const char* name) {
    for (auto* b : w.FindObjectsOfType<engine::Button>())
        if (b->gameObject().name() == name && b->gameObject().activeInHierarchy())
            return &b->gameObject();
    return nullptr;
}

// Widens to double before rounding, so the JSON shows two decimals instead of a float's trailing
// digits: 12.3456 becomes 1234.56, then 1235, then 12.35.
double Round2(float v) {
    return std::round(static_cast<double>(v) * 100.0) / 100.0;
}
}  // namespace

int HeadlessOnlinePlayer::Run(const std::function<void(double)>& advanceClock, std::string& error) {
    using Clock = std::chrono::steady_clock;
    const auto wallStart = Clock::now();
    auto frame = [&] {
        // Keep game time on the wall clock: the other games and the server run in real time.
        const auto due = wallStart + std::chrono::duration<double>(world_.time().unscaledTime);
        // The due time is counted from the start of Run, not from the previous frame, so small
        // delays do not add up. A frame that is already late does not sleep, which lets the game
        // catch up.
        std::this_thread::sleep_until(due);
        if (advanceClock) advanceClock(o_.frameSeconds);
        world_.RunFrame(o_.frameSeconds);
        if (onFrame) onFrame();
    };

    std::string lastScene;
    // Negative until the title is first seen, then the game time of that moment. Once the title
    // has been acted on it becomes 1e9, which makes the elapsed time negative and keeps the 1.5
    // second fallback from firing again.
    double titleSince = -1;
    bool matchingTapped = false;
    RoomController* rc = nullptr;
    std::size_t players = 0;
    bool started = false, tapping = false, finished = false;
    double nextTap = 0;
    int side = 0;
    while (world_.time().unscaledTime < o_.maxSeconds) {
        frame();
        engine::Scene* active = world_.GetActiveScene();
        const std::string scene = active ? active->name() : "";
        if (scene != lastScene) {
            lastScene = scene;
            emit_(json{{"event", "scene"}, {"name", scene}, {"t", world_.time().unscaledTime}}
                      .dump());
            // The controller belongs to the room scene, so the pointer must be dropped on leaving
            // it; a later room looks up its own.
            if (scene != "RoomScene") rc = nullptr;
        }
        // A first launch in the consent region asks first; the headless player agrees.
        if (engine::GameObject* accept = world_.Find("ConsentAccept");
            accept && world_.ui().Tap(accept)) {
            emit_(json{{"event", "consent"}, {"choice", "accept"}}.dump());
            // One tap per pass: the next frame lets it take effect before the scene is judged
            // again.
            continue;
        }
        const bool fading = AppManager::Instance && AppManager::Instance->IsFading();
        // Nothing below runs during a fade, so no tap lands on a scene that is on its way out. The
        // time still counts towards maxSeconds.
        if (fading) continue;
        if (scene == "TitleScene") {
            if (titleSince < 0) titleSince = world_.time().unscaledTime;
            engine::GameObject* b = VisibleButton(world_, "ButtonOnline");
            if (b && world_.ui().Tap(b)) {
                titleSince = 1e9;
            } else if (world_.time().unscaledTime - titleSince > 1.5 && AppManager::Instance) {
                // A first-run title hides the online button behind its tutorial.
                AppManager::Instance->LoadScene("LobbyScene");
                titleSince = 1e9;
            }
            continue;
        }
        if (scene == "LobbyScene") {
            auto* lc = world_.FindObjectOfType<LobbyController>();
            if (!lc) continue;
            if (lc->onlineController && lc->onlineController->connectFailed) {
                error = "could not reach the room server at " + world_.network().serverAddress();
                return 6;
            }
            const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch());
            // Both sides are milliseconds since 1970, so games given the same matchAtMs start
            // matching together. With 0 the test passes at once.
            if (sinceEpoch.count() < o_.matchAtMs) continue;
            // The flag is set only when the tap lands, so the attempt repeats each frame until
            // LobbyController enables the button. After that there is no second tap: if matching
            // fails, the run goes on until maxSeconds and returns 4.
            if (!matchingTapped && lc->buttonRandomMatching &&
                lc->buttonRandomMatching->IsInteractable() &&
                world_.ui().Tap(&lc->buttonRandomMatching->gameObject()))
                matchingTapped = true;
            // Tested before `started`, because a finished race has also started. Code 7 therefore
            // means the runner had reached the goal, and 8 that the race was still on.
            if (finished) {
                error = "left the room before the result";
                return 7;
            }
            if (started) {
                // The room broke up mid-race (the master left, or this game stalled out).
                emit_(json{{"event", "left"}, {"t", world_.time().unscaledTime}}.dump());
                error = "back in the lobby during the race";
                return 8;
            }
            continue;
        }
        if (scene != "RoomScene") continue;
        if (!rc) {
            rc = world_.FindObjectOfType<RoomController>();
            if (!rc) continue;
            emit_(json{{"event", "room"},
                       {"master", world_.network().isMasterClient()},
                       {"actor", world_.network().localActor()}}
                      .dump());
        }
        if (rc->playerControllerList.size() != players) {
            players = rc->playerControllerList.size();
            json ids = json::array();
            for (PlayerController* p : rc->playerControllerList) ids.push_back(p->netViewID);
            emit_(json{{"event", "players"}, {"views", ids}}.dump());
        }
        // Asked again on each pass and possibly null, so the uses below check it first.
        PlayerController* me = rc->LocalRunner();
        if (rc->flagRaceStarted && !started) {
            started = true;
            emit_(json{{"event", "start"}, {"players", rc->playerControllerList.size()}}.dump());
        }
        const double now = world_.time().time;
        if (started && !tapping && now - rc->startTime >= o_.firstTouchDelay) {
            tapping = true;
            nextTap = now;
        }
        // The side flips only when the tap lands, so a missed press is tried again on the same
        // side at the next beat.
        if (tapping && me && !me->goalFlag && now >= nextTap) {
            engine::GameObject* b = VisibleButton(world_, side == 0 ? "ButtonL" : "ButtonR");
            if (b && world_.ui().Tap(b)) side = 1 - side;
            // Adds to the planned time rather than to `now`, so frame rounding does not slow the
            // rate: 10 taps per second at 60 frames per second is one tap every 6 frames on
            // average. At most one tap fits in a frame. A rate of 0 gives a single tap and then
            // none.
            nextTap += o_.tapsPerSecond > 0 ? 1.0 / o_.tapsPerSecond : 1e9;
        }
        if (me && me->goalFlag && !finished) {
            finished = true;
            emit_(json{{"event", "finish"},
                       {"place", me->resultNum},
                       {"time", Round2(me->raceTime)},
                       {"frames", rc->gameFrameCount}}
                      .dump());
        }
        if (!rc->lastResult.shown) continue;
        const RoomController::ResultSummary& r = rc->lastResult;
        json runners = json::array();
        for (const auto& x : r.runners)
            runners.push_back({{"view", x.viewId},
                               {"place", x.place},
                               {"time", Round2(x.time)},
                               {"me", x.isMine},
                               {"bot", x.isBot}});
        // The profile is read after the result is shown; without a DataManager its three numbers
        // are reported as 0.
        const DataManager* dm = DataManager::Instance;
        emit_(json{{"event", "result"},
                   {"place", r.rank},
                   {"time", Round2(r.time)},
                   {"xp", r.points},
                   {"coins", r.coins},
                   {"players", r.playerCount},
                   {"frames", rc->gameFrameCount},
                   {"runners", runners},
                   {"profile",
                    {{"coin", dm ? dm->coin : 0},
                     {"versus", dm ? dm->GetNetVSCount() : 0},
                     {"wins", dm ? dm->GetNetVSWinCount() : 0}}}}
                  .dump());
        // Keeps running whole frames, since the game must go on updating while the others finish.
        // This wait is not cut short by maxSeconds, because the outer loop does not get another
        // turn.
        for (double end = world_.time().unscaledTime + o_.lingerSeconds;
             world_.time().unscaledTime < end;)
            frame();
        world_.network().Disconnect();
        // Ten more frames after the disconnect, about 0.17 s at the default step, let the world
        // keep updating before Run returns.
        for (int i = 0; i < 10; ++i) frame();
        return 0;
    }
    // Reached only when maxSeconds of game time ran out; the last scene name tells how far the run
    // got.
    error = "no online result within " + std::to_string(static_cast<int>(o_.maxSeconds)) +
            " s (last scene " + lastScene + ")";
    return 4;
}
