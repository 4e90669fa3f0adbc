/*
 * Drives one time attack race from launch to result by tapping the game's own buttons, with no
 * person at the screen. Each pass of the main loop runs one frame, then looks at the active scene
 * and acts for it: consent, title hub, level choice, race, result. Because taps go through the UI
 * system, a step that doesn't take effect is simply tried again on a later frame. Progress goes
 * out through the emit callback as one JSON string per event.
 */
#include "game/app/HeadlessPlayer.h"

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/Http.h"
#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiSystem.h"
#include "game/app/AppManager.h"
#include "game/profile/DataManager.h"
#include "game/race/CharaController.h"
#include "game/race/GameController.h"
#include "game/race/HeadlessRace.h"
#include "game/race/PlayerInputScript.h"
#include "game/race/ReplayRun.h"

using nlohmann::json;

HeadlessPlayer::HeadlessPlayer(engine::World& world, HeadlessPlayerOptions o, Emit emit)
    : world_(world), o_(o), emit_(std::move(emit)) {}

namespace {
engine::GameObject* FindTimeAttackButton(engine::World& w) {
    return w.Find("ButtonTimeAttack");
}

// Both the name and the active state must match, so a hidden button yields null and the caller
// drops that touch.
engine::GameObject* VisibleTapButton(engine::World& w, const char* name) {
    for (auto* b : w.FindObjectsOfType<engine::Button>())
        if (b->gameObject().name() == name && b->gameObject().activeInHierarchy())
            return &b->gameObject();
    return nullptr;
}
}  // namespace

// Returns 0 once a result has been emitted, 3 if the level is closed in the profile, 4 when the
// time limit passes and 5 if the title hub gives nothing to tap. The error text is set just for
// the nonzero codes.
int HeadlessPlayer::Run(const std::function<void(double)>& advanceClock, std::string& error) {
    enum class Stage { Boot, Title, Race, Done } stage = Stage::Boot;
    std::string lastScene;
    GameController* gc = nullptr;
    bool levelChosen = false, verdictSent = false, humanReady = false;
    // The same scripted human as the race simulators', so a seed and a tapper give one race.
    headless_race::ScriptedHuman human;
    ScriptedTapper script;
    script.tapsPerSecond = o_.tapsPerSecond;
    script.firstTouchDelay = o_.firstTouchDelay;
    // Place already reported for each lane; 0 means that lane has not been reported yet.
    std::array<int, 4> finished{};
    // Negative until the title is first seen without a fade; after that, the moment the
    // five-second wait counts from.
    double titleSince = -1;
    bool resultSeen = false;
    GameController::ResultSummary result;

    auto frame = [&] {
        // The outside clock moves by the same step before the world runs, so the two stay level
        // within the frame.
        if (advanceClock) advanceClock(o_.frameSeconds);
        world_.RunFrame(o_.frameSeconds);
        if (onFrame) onFrame();
    };

    while (world_.time().unscaledTime < o_.maxSeconds) {
        frame();
        engine::Scene* active = world_.GetActiveScene();
        std::string scene = active ? active->name() : "";
        // lastScene starts empty, so frames without a named scene emit nothing at the start.
        if (scene != lastScene) {
            lastScene = scene;
            emit_(json{{"event", "scene"}, {"name", scene}, {"t", world_.time().unscaledTime}}
                      .dump());
        }
        // A first launch in the consent region asks first; the headless player agrees.
        if (engine::GameObject* accept = world_.Find("ConsentAccept");
            accept && world_.ui().Tap(accept)) {
            emit_(json{{"event", "consent"}, {"choice", "accept"}}.dump());
            continue;
        }
        bool fading = AppManager::Instance && AppManager::Instance->IsFading();
        // Once the race stage is reached, a return to the title is not played again; the loop then
        // idles until the time limit.
        if (scene == "TitleScene" && stage != Stage::Race) {
            stage = Stage::Title;
            if (fading) continue;
            if (titleSince < 0) titleSince = world_.time().unscaledTime;
            // The day's login bonus comes first: take it, then the menu is free again.
            if (engine::GameObject* bonus = world_.Find("ButtonDailyBonusClose");
                bonus && world_.ui().Tap(bonus)) {
                // Restarts the wait one second ahead: a bonus closed at t = 3 sets 4, so the
                // failure can come only after t = 9.
                titleSince = world_.time().unscaledTime + 1.0;
                continue;
            }
            engine::GameObject* b = FindTimeAttackButton(world_);
            if (b && world_.ui().Tap(b)) {
                // With so large a start the elapsed time stays far below 5, so a slow load can't
                // trip the error below.
                titleSince = 1e9;  // tapped; wait for the load
            } else if (world_.time().unscaledTime - titleSince > 5.0) {
                error = "the title hub offers no time attack button to tap";
                return 5;
            }
            continue;
        }
        if (scene != "GameScene") continue;
        stage = Stage::Race;
        if (!gc) gc = world_.FindObjectOfType<GameController>();
        if (!gc || fading) continue;
        DataManager& dm = *DataManager::Instance;
        if (!levelChosen) {
            // The tutorial replaces the level choice: a button setting is picked while its panel
            // is open, then the ready tap counts as the choice, which skips the open check and the
            // level button.
            if (gc->dialogTutorial && gc->dialogTutorial->activeInHierarchy()) {
                if (gc->panelTutorialButtonSetting &&
                    gc->panelTutorialButtonSetting->activeInHierarchy()) {
                    world_.ui().Tap(world_.Find("ButtonType1Choice"));
                } else if (auto* ready = world_.Find("ButtonIamReady")) {
                    if (world_.ui().Tap(ready)) levelChosen = true;
                }
                continue;
            }
            // Checked before tapping, so a closed level ends the run at once instead of using up
            // the time limit.
            if (!dm.CheckTimeAttackDataOpen(o_.level)) {
                error = "level " + std::to_string(o_.level) + " is not open in this profile";
                return 3;
            }
            // Level 3 gives "ButtonLevel3"; 6 and above share the final button.
            std::string name =
                o_.level >= 6 ? "ButtonLevelFinal" : "ButtonLevel" + std::to_string(o_.level);
            if (world_.ui().Tap(world_.Find(name))) levelChosen = true;
            continue;
        }
        // Lanes index the four slots of `finished`, so nothing below runs until exactly four
        // runners exist.
        if (gc->charaList.size() != 4) continue;
        CharaController* me = gc->PlayerRunner();
        // Reset happens once per run, since a second one would restart the tapper in mid-race.
        if (!humanReady) {
            human.Reset(script, gc->raceSeed);
            humanReady = true;
            emit_(json{{"event", "race"}, {"seed", gc->raceSeed}, {"lane", gc->playerNum}}.dump());
        }
        // Between frames, as touches come.
        if (me)
            human.Update(world_.time().time, *me, gc->startSequence.plannedStart(), [&](int side) {
                if (engine::GameObject* b =
                        VisibleTapButton(world_, side == 0 ? "ButtonL" : "ButtonR"))
                    world_.ui().Tap(b);
            });
        // Waits for both the player's first touch and the race start, then reports once.
        if (!verdictSent && gc->playerInputScript && gc->playerInputScript->isFirstTouch &&
            gc->flagRaceStarted) {
            verdictSent = true;
            PlayerInputScript* p = gc->playerInputScript;
            // The false start is tested first, so it wins even when the rocket flag is set too.
            const char* verdict = p->isFlying || me->startValue < 0 ? "false start"
                                  : p->isRocketStarted              ? "rocket start"
                                                                    : "start";
            emit_(json{{"event", "start"}, {"verdict", verdict}, {"lane", gc->playerNum}}.dump());
        }
        for (std::size_t i = 0; i < gc->charaList.size(); ++i) {
            CharaController* c = gc->charaList[i];
            // A nonzero resultNum marks a finished runner; storing it keeps later frames from
            // repeating the event. The time is rounded to hundredths, so 12.346 is sent as 12.35.
            if (finished[i] == 0 && c->resultNum != 0) {
                finished[i] = c->resultNum;
                emit_(json{{"event", "finish"},
                           {"lane", i},
                           {"place", c->resultNum},
                           {"time", std::round(c->raceTime * 100.0f) / 100.0},
                           {"player", c->isPlayer}}
                          .dump());
            }
        }
        if (gc->lastResult.shown && !resultSeen) {
            resultSeen = true;
            result = gc->lastResult;
            int chara = gc->playerSelectNum;
            // The figures of the result's Stats view.
            const json stats = gc->raceStats ? StatsJson(*gc->raceStats) : json(nullptr);
            emit_(json{{"event", "result"},
                       {"stats", stats},
                       {"place", result.rank},
                       {"time", result.time},
                       {"xp", result.points},
                       {"coins", result.coins},
                       {"newRecord", result.isBest},
                       {"firstClear", result.isFirstClear},
                       {"level", gc->levelNum},
                       {"profile",
                        {{"coin", dm.coin},
                         {"xp", dm.GetTrainingPoints(chara)},
                         {"bestTime", dm.bestTime},
                         {"timeAttackClearData", dm.timeAttackClearData},
                         {"finalLevelFlag", dm.finalLevelFlag}}}}
                      .dump());
            stage = Stage::Done;
            // Frames run faster than the network answers: let the requests in flight (a new
            // identity, the score report) complete before the run ends, for a few seconds at most.
            for (int i = 0; i < 300 && world_.http().InFlight() > 0; ++i) {
                // Up to 300 sleeps of 10 ms make about 3 s of real waiting, and the frame after
                // each keeps the world running meanwhile.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                frame();
            }
            // The end is taken after the network wait, so the linger is counted in full from here;
            // 0 runs no extra frames.
            for (double end = world_.time().unscaledTime + o_.lingerSeconds;
                 world_.time().unscaledTime < end;)
                frame();
            return 0;
        }
    }
    // The cast drops the fraction, so a limit of 90.5 reads as 90.
    error = "no result within " + std::to_string(static_cast<int>(o_.maxSeconds)) +
            " s (last scene " + lastScene + ")";
    return 4;
}
