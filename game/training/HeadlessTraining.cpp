/*
 * Plays the training flow by tapping named buttons, driven by a small state machine. Each loop
 * turn of Run advances a frame, reports a change of scene, waits out fades and its own pauses, and
 * then acts on the current step: reach the training screen, start, collect, return to the title,
 * spend. The steps share the profile in DataManager, read before and after a tap to report what it
 * changed. A tap needs a further frame before its result is read.
 */
#include "game/training/HeadlessTraining.h"

#include <nlohmann/json.hpp>

#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiSystem.h"
#include "game/app/AppManager.h"
#include "game/profile/DataManager.h"
#include "game/training/LevelUpController.h"
#include "game/training/TrainingController.h"

using nlohmann::json;

namespace {
// Indexed by the statistic option, the same number that is cast to ParameterType, so the order
// here must follow that enum.
const char* kStatNames[4] = {"MaxSpeed", "Accele", "Brake", "HP"};

// True only when the object exists, carries a Button, is interactable and the UI accepts a tap on
// it. A missing object leaves b null, so CanTap is reached only with a real object.
bool Usable(engine::World& w, const std::string& name) {
    engine::GameObject* go = w.Find(name);
    auto* b = go ? go->GetComponent<engine::Button>() : nullptr;
    return b && b->IsInteractable() && w.ui().CanTap(go);
}
}  // namespace

// The world is held by reference and must outlive this object. Run calls emit_ without testing it,
// so it has to be callable.
HeadlessTraining::HeadlessTraining(engine::World& world, HeadlessTrainingOptions o, Emit emit)
    : world_(world), o_(o), emit_(std::move(emit)) {}

int HeadlessTraining::Run(const std::function<void(double)>& advanceClock, std::string& error) {
    enum class Step { ToTraining, Start, Collect, ToStatusUp, Spend } step = Step::ToTraining;
    std::string lastScene;
    double waitUntil = 0;
    int from = 0;
    auto frame = [&] {
        // The device clock moves first, so the world's frame already sees the new time.
        if (advanceClock) advanceClock(o_.frameSeconds);
        world_.RunFrame(o_.frameSeconds);
        if (onFrame) onFrame();
    };
    auto now = [&] { return world_.time().unscaledTime; };
    auto tap = [&](const std::string& name) { return world_.ui().Tap(world_.Find(name)); };

    // The limit counts world time, not the device clock: the jump goes only to advanceClock, while
    // RunFrame still gets frameSeconds. A skip of 30 minutes is 1800 s on the device clock and one
    // frame here.
    while (now() < o_.maxSeconds) {
        frame();
        engine::Scene* active = world_.GetActiveScene();
        const std::string scene = active ? active->name() : "";
        if (scene != lastScene) {
            lastScene = scene;
            emit_(json{{"event", "scene"}, {"name", scene}, {"t", now()}}.dump());
        }
        // Nothing is tapped during a fade or a pause. Scene changes above are still reported, and
        // the time limit still runs.
        if ((AppManager::Instance && AppManager::Instance->IsFading()) || now() < waitUntil)
            continue;
        DataManager* dm = DataManager::Instance;
        if (!dm) continue;
        const int chara = dm->charaSelectNum;
        switch (step) {
            case Step::ToTraining:
                if (scene == "TrainingScene") {
                    step = dm->trainingFlag ? Step::Collect : Step::Start;
                    waitUntil = now() + 0.5;
                } else if (scene == "TitleScene" && dm->flagCheat) {
                    error = "the title shows the clock notice (the clock was set back)";
                    return 6;
                } else if (scene == "TitleScene" && Usable(world_, "ButtonDailyBonusClose")) {
                    tap("ButtonDailyBonusClose");  // the day's login bonus comes first
                    waitUntil = now() + 0.6;
                } else if (scene == "TitleScene") {
                    tap("ButtonTraining");
                    waitUntil = now() + 0.2;
                }
                break;
            case Step::Start:
                if (!tap("ButtonTraining" + std::to_string(o_.minutes))) {
                    error = "the training screen offers no " + std::to_string(o_.minutes) +
                            "-minute training";
                    return 3;
                }
                // One frame lets the tap reach the profile before trainingTime is read back.
                frame();
                emit_(json{{"event", "training_started"},
                           {"minutes", dm->trainingTime},
                           {"fullReward", TrainingController::CalcuBasePoint(dm->trainingTime) *
                                              dm->trainingTime},
                           {"character", chara}}
                          .dump());
                if (o_.stopAfterStart) {
                    for (int i = 0; i < 60; ++i) frame();  // through the fade
                    return 0;
                }
                step = Step::Collect;
                waitUntil = now() + 0.5;
                break;
            case Step::Collect: {
                // Reached once per run, since each path below returns or moves to another step, so
                // the clock jumps only once.
                if (advanceClock && o_.skipMinutes > 0) advanceClock(o_.skipMinutes * 60);
                // The controller needs a frame at the new time before its remaining time and offer
                // are reported.
                frame();
                auto* tc = world_.FindObjectOfType<TrainingController>();
                if (!tc) {
                    error = "no training controller on the training screen";
                    return 4;
                }
                const int before = dm->GetTrainingPoints(chara);
                emit_(json{{"event", "training_clock"},
                           {"skippedMinutes", o_.skipMinutes},
                           {"remaining", tc->textRemainingTime ? tc->textRemainingTime->text : ""},
                           {"offered", tc->points},
                           {"inRewardWindow", tc->isTrainingSuccess}}
                          .dump());
                if (!tap("ButtonPointGet")) {
                    error = "the collect button cannot be tapped";
                    return 4;
                }
                frame();
                emit_(json{{"event", "training_collected"},
                           {"xp", dm->GetTrainingPoints(chara) - before},
                           {"profileXp", dm->GetTrainingPoints(chara)},
                           {"trainingFlag", dm->trainingFlag}}
                          .dump());
                if (o_.statistic < 0) return 0;
                step = Step::ToStatusUp;
                break;
            }
            case Step::ToStatusUp:
                if (scene != "TitleScene") break;
                if (!Usable(world_, "ButtonStatusUp")) {
                    error = "the title offers no status-up (no point affordable)";
                    return 5;
                }
                // Declared outside the loop, because the level_up line that reports it is written
                // in a later turn.
                from = dm->GetCharaParameter(chara, static_cast<ParameterType>(o_.statistic));
                tap("ButtonStatusUp");
                step = Step::Spend;
                waitUntil = now() + 0.6;  // the dialog pops up
                break;
            case Step::Spend: {
                const std::string plus = "ButtonPlus" + std::to_string(o_.statistic);
                // One tap per turn: the row's LateUpdate switches plus off when points run out or
                // the cap is reached, and only a new frame shows that. With 3 points and room for
                // them, three turns add and the fourth confirms.
                if (Usable(world_, plus)) {
                    tap(plus);
                    break;
                }
                tap("ButtonLevelUpOK");
                frame();
                const auto type = static_cast<ParameterType>(o_.statistic);
                emit_(json{{"event", "level_up"},
                           {"statistic", kStatNames[o_.statistic]},
                           {"from", from},
                           {"to", dm->GetCharaParameter(chara, type)},
                           {"cap", dm->GetCharaParameterMax(chara, type)},
                           {"xpLeft", dm->GetTrainingPoints(chara)},
                           {"parameter", dm->GetCharaParameterString(chara)}}
                          .dump());
                for (int i = 0; i < 60; ++i) frame();
                return 0;
            }
        }
    }
    error = "the training was not finished within " +
            std::to_string(static_cast<int>(o_.maxSeconds)) + " s (last scene " + lastScene + ")";
    return 4;
}
