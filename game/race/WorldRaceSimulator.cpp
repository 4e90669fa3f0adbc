#include "game/race/WorldRaceSimulator.h"

#include <string>

#include "engine/Animator.h"
#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiSystem.h"
#include "game/race/CharaController.h"
#include "game/race/EnemyAIScript.h"
#include "game/race/HeadlessRace.h"
#include "game/race/PlayerInputScript.h"
#include "game/race/StartSequence.h"

using namespace headless_race;

namespace {

// The race scene's share of a race, without its pictures, in one behaviour so that the world
// has little to walk each step:
// - the ready sequence (StartSequence) as a routine that starts every runner in one loop;
// - the finish: after every fixed step, runners at or past the line get their place in lane
//   order (the order in which trigger entries of one step are reported), and the step's
//   positions go into the race hash.
// It is created after the runners, so its fixed step comes after theirs. The scripted human taps
// the buttons or keys between frames.
class SimRace : public engine::Behaviour {
  public:
    std::array<CharaController*, 4> runners{};
    float finishX = 100;
    bool useTrigger = false;
    ScriptedHuman human;
    CharaController* humanRunner = nullptr;
    PlayerInputScript* input = nullptr;

    StartSequence sequence;
    bool raceStarted = false;
    int resultNum = 1;
    RaceHash hash;
    long stepsSinceStart = 0;
    int maxCombo = 0;

    std::array<engine::GameObject*, 2> buttons{};  // the on-screen tap buttons, left and right

    // Between frames the human decides; its touches and keys arrive with the next frame, as in
    // the race scene.
    void HumanTaps() {
        if (!humanRunner) return;
        const bool tapping = human.Update(world().time().time, *humanRunner,
                                          sequence.plannedStart(), [this](int side) { Tap(side); });
        if (tapping && input->combo > maxCombo) maxCombo = input->combo;
    }

  protected:
    // The first frame's start stands for the tap on the level's button, which begins the
    // sequence in the race scene.
    void Start() override { StartRoutine(Sequence()); }

    void FixedUpdate() override {
        if (!useTrigger)
            for (CharaController* c : runners)
                if (!c->isGoal && c->transform().localPosition.x >= finishX) c->Goal(resultNum++);
        if (raceStarted) ++stepsSinceStart;
        for (CharaController* c : runners) hash.Mix(c->transform().localPosition.x);
    }

    // The finish as the race scene has it: a trigger box across the track, entered by the
    // runners' boxes (the engine reports the entries of one step in collider order).
    void OnTriggerEnter(engine::Collider& other) override {
        if (!useTrigger || other.gameObject().name().find("Chara") == std::string::npos) return;
        if (auto* c = other.gameObject().GetComponent<CharaController>()) c->Goal(resultNum++);
    }

  private:
    engine::Routine Sequence() {
        sequence.Begin(world().time());
        while (!sequence.signalGiven()) {
            co_await engine::NextFrame();
            if (sequence.Frame(world().time()) != StartSequence::Step::Start) continue;
            for (CharaController* c : runners) c->RaceStart();
            raceStarted = true;
        }
    }

    void Tap(int side) {
        if (human.script().useKeyboard)
            world().input().QueueKeyDown(side == 0 ? engine::Key::A : engine::Key::D);
        else
            world().ui().Tap(buttons[static_cast<std::size_t>(side)]);
    }
};

// The two on-screen tap buttons, side by side on a canvas of their own, pressed on touch down as
// in the race scene.
std::array<engine::GameObject*, 2> MakeTapButtons(engine::World& w, PlayerInputScript* input) {
    engine::GameObject* canvas = w.CreateObject("TapCanvas");
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::GraphicRaycaster>();
    std::array<engine::GameObject*, 2> out{};
    for (int side = 0; side < 2; ++side) {
        engine::GameObject* go = w.CreateObject(side == 0 ? "ButtonL" : "ButtonR", canvas);
        go->AddComponent<engine::RectTransform>()->Place(
            {0.5f, 0.5f}, {side == 0 ? -300.0f : 300.0f, 0}, {200, 200});
        auto* b = go->AddComponent<engine::Button>();
        b->targetGraphic = go->AddComponent<engine::Image>();
        b->clickOnPress = true;
        b->onClick.Add([input, side] {
            if (side == 0)
                input->OnClickButtonL();
            else
                input->OnClickButtonR();
        });
        out[static_cast<std::size_t>(side)] = go;
    }
    return out;
}

}  // namespace

struct WorldRaceSimulator::Parts {
    SimRace* race = nullptr;
};

WorldRaceSimulator::WorldRaceSimulator(const RaceSetup& setup, WorldRaceOptions options)
    : setup_(setup), options_(options) {}

WorldRaceSimulator::~WorldRaceSimulator() = default;

void WorldRaceSimulator::Build() {
    world_ = std::make_unique<engine::World>();
    parts_ = std::make_unique<Parts>();
    frames_ = 0;
    input_ = nullptr;
    engine::World& w = *world_;
    w.log().SetEnabled(false);
    w.random().Seed(setup_.seed);
    playerLane_ = DrawPlayerLane(setup_, w.random());

    {
        engine::World::BuildScope scope(w);
        engine::GameObject* humanGo = nullptr;
        for (int lane = 0; lane < 4; ++lane) {
            engine::GameObject* go = w.CreateObject("Chara" + std::to_string(lane));
            go->transform().localPosition = {0, 0, static_cast<float>(lane) * kLaneSpacing};
            auto* c = go->AddComponent<CharaController>();
            if (options_.finishTrigger) {
                // A unit box: its front edge is half a unit ahead of the runner's position.
                go->AddComponent<engine::Collider>();
            }
            if (options_.animators) c->myAnimator = go->AddComponent<engine::Animator>();
            runners_[static_cast<std::size_t>(lane)] = c;
            if (lane == playerLane_) {
                const auto& p = setup_.playerParameter;
                c->SetPlayerParameter(p[0], p[1], p[2], p[3]);
                c->isPlayer = true;
                go->SetTag("Player");
                humanGo = go;
            } else {
                go->AddComponent<EnemyAIScript>();
            }
        }
        engine::GameObject* line = w.CreateObject("Goal");
        SimRace* race = line->AddComponent<SimRace>();
        race->runners = runners_;
        race->finishX = setup_.courseLength;
        if (options_.finishTrigger) {
            // Its near face sits half a unit past the line, so a runner's box enters it in the
            // step that carries the runner's position over the line.
            auto* box = line->AddComponent<engine::Collider>();
            box->isTrigger = true;
            box->center = {setup_.courseLength + 0.5f + 5.0f, 0, 1.5f * kLaneSpacing};
            box->size = {10, 10, 4 * kLaneSpacing + 2};
            race->useTrigger = true;
        }
        parts_->race = race;
        if (humanGo) {
            input_ = humanGo->AddComponent<PlayerInputScript>();
            input_->isNetworkMode = false;
            input_->playSE = [](int) {};  // a silent race
            race->human.Reset(setup_.tapper, setup_.seed);
            race->buttons = MakeTapButtons(w, input_);
            race->humanRunner = runners_[static_cast<std::size_t>(playerLane_)];
            race->input = input_;
        }
    }
    for (CharaController* c : runners_) c->SetGameLevel(setup_.level);
}

bool WorldRaceSimulator::started() const {
    return parts_ && parts_->race->raceStarted;
}

bool WorldRaceSimulator::done() const {
    if (!world_) return false;
    bool all = true;
    for (CharaController* c : runners_) all = all && c->isGoal;
    return all || world_->time().time >= setup_.timeLimit;
}

long WorldRaceSimulator::fixedSteps() const {
    return parts_ ? parts_->race->stepsSinceStart : 0;
}

bool WorldRaceSimulator::StepFrame() {
    if (!world_) Build();
    if (done()) return false;
    world_->RunFrame(setup_.frameSeconds);
    parts_->race->HumanTaps();
    ++frames_;
    return !done();
}

RaceResult WorldRaceSimulator::Run() {
    Build();
    while (StepFrame()) {
    }
    return Result();
}

RaceResult WorldRaceSimulator::Result() const {
    RaceResult r;
    if (!world_) return r;
    r.playerLane = playerLane_;
    r.finished = true;
    for (std::size_t i = 0; i < 4; ++i) {
        r.lanes[i] = ReportLane(*runners_[i], static_cast<int>(i) == playerLane_);
        r.finished = r.finished && runners_[i]->isGoal;
    }
    r.fixedSteps = parts_->race->stepsSinceStart;
    r.frames = frames_;
    r.positionHash = parts_->race->hash.value;
    if (input_) {
        r.rocketStart = input_->isRocketStarted;
        r.falseStart = runners_[static_cast<std::size_t>(playerLane_)]->startValue < 0;
        r.maxCombo = parts_->race->maxCombo;
    }
    return r;
}
