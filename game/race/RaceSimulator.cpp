#include "game/race/RaceSimulator.h"

#include <bit>
#include <cmath>
#include <string>

#include "engine/Animator.h"
#include "engine/World.h"
#include "game/race/CharaController.h"
#include "game/race/EnemyAIScript.h"
#include "game/race/PlayerInputScript.h"

namespace {

constexpr float kLaneSpacing = 1.5f;

// The race scene's share of a race, without its pictures, in one behaviour so that the world
// has little to walk each step:
// - the ready sequence: 0.6 s, the two-second countdown counted down by frame time, 0.01 s,
//   then every runner starts in the same loop;
// - the scripted human, tapping at a steady rhythm from its first touch on;
// - the finish: after every fixed step, runners at or past the line get their place in lane
//   order (the order in which trigger entries of one step are reported), and the step's
//   positions go into the race hash.
// It is created after the runners and before the human's tap input, so its fixed step comes
// after the runners' and its taps land before the input's per-frame clock moves on, as
// on-screen taps do.
class SimRace : public engine::Behaviour {
  public:
    std::array<CharaController*, 4> runners{};
    float finishX = 100;
    bool useTrigger = false;
    ScriptedTapper script;
    CharaController* human = nullptr;
    PlayerInputScript* input = nullptr;
    engine::Random rnd;

    float plannedStart = 0;
    bool raceStarted = false;
    int resultNum = 1;
    std::uint64_t hash = 1469598103934665603ull;
    long stepsSinceStart = 0;
    int maxCombo = 0;

  protected:
    void Start() override {
        plannedStart = Now() + 0.6f + 2.0f + 0.01f;
        StartRoutine(Sequence());
    }

    void FixedUpdate() override {
        if (!useTrigger)
            for (CharaController* c : runners)
                if (!c->isGoal && c->transform().localPosition.x >= finishX) c->Goal(resultNum++);
        if (raceStarted) ++stepsSinceStart;
        for (CharaController* c : runners)
            Mix(std::bit_cast<std::uint32_t>(c->transform().localPosition.x));
    }

    // The finish as the race scene has it: a trigger box across the track, entered by the
    // runners' boxes (the engine reports the entries of one step in collider order).
    void OnTriggerEnter(engine::Collider& other) override {
        if (!useTrigger || other.gameObject().name().find("Chara") == std::string::npos) return;
        if (auto* c = other.gameObject().GetComponent<CharaController>()) c->Goal(resultNum++);
    }

    void Update() override {
        if (!human || script.tapsPerSecond <= 0 || human->isGoal) return;
        const double now = world().time().time;
        if (!touching_) {
            if (script.firstTouchDelay < 0)
                nextTap_ = plannedStart + script.firstTouchDelay;
            else if (human->isStarted)
                nextTap_ = static_cast<double>(human->startTime) + script.firstTouchDelay;
            else
                return;
            touching_ = true;
        }
        const double gap = 1.0 / script.tapsPerSecond;
        while (now + 1e-6 >= nextTap_) {
            Tap();
            nextTap_ += gap;
        }
        if (input->combo > maxCombo) maxCombo = input->combo;
    }

  private:
    engine::Routine Sequence() {
        co_await engine::WaitSeconds(0.6f);
        float timeLeftForStart = 2.0f;
        while (timeLeftForStart > 0) {
            co_await engine::NextFrame();
            timeLeftForStart -= world().time().deltaTime;
        }
        co_await engine::WaitSeconds(0.01f);
        for (CharaController* c : runners) c->RaceStart();
        raceStarted = true;
    }

    void Tap() {
        int side = 0;
        if (script.alternate) {
            side = lastSide_ == 0 ? 1 : 0;
            if (lastSide_ >= 0 && script.missProbability > 0 &&
                rnd.Value() < script.missProbability)
                side = lastSide_;
        }
        lastSide_ = side;
        if (script.useKeyboard)
            world().input().QueueKeyDown(side == 0 ? engine::Key::A : engine::Key::D);
        else if (side == 0)
            input->OnClickButtonL();
        else
            input->OnClickButtonR();
    }

    // FNV-1a over 32-bit words: cheap enough to run on every step.
    void Mix(std::uint32_t v) {
        hash ^= v;
        hash *= 1099511628211ull;
    }

    bool touching_ = false;
    double nextTap_ = 0;
    int lastSide_ = -1;
};

}  // namespace

struct RaceSimulator::Parts {
    SimRace* race = nullptr;
};

RaceSimulator::RaceSimulator(const RaceSetup& setup) : setup_(setup) {}

RaceSimulator::~RaceSimulator() = default;

void RaceSimulator::Build() {
    world_ = std::make_unique<engine::World>();
    parts_ = std::make_unique<Parts>();
    frames_ = 0;
    input_ = nullptr;
    engine::World& w = *world_;
    w.log().SetEnabled(false);
    w.random().Seed(setup_.seed);

    playerLane_ = -1;
    if (setup_.hasHuman)
        playerLane_ = setup_.playerLane >= 0 ? setup_.playerLane % 4 : w.random().Range(0, 4);

    {
        engine::World::BuildScope scope(w);
        engine::GameObject* humanGo = nullptr;
        for (int lane = 0; lane < 4; ++lane) {
            engine::GameObject* go = w.CreateObject("Chara" + std::to_string(lane));
            go->transform().localPosition = {0, 0, static_cast<float>(lane) * kLaneSpacing};
            auto* c = go->AddComponent<CharaController>();
            if (setup_.finishTrigger) {
                // A unit box: its front edge is half a unit ahead of the runner's position.
                go->AddComponent<engine::Collider>();
            }
            if (setup_.animators) c->myAnimator = go->AddComponent<engine::Animator>();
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
        if (setup_.finishTrigger) {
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
            race->script = setup_.tapper;
            race->human = runners_[static_cast<std::size_t>(playerLane_)];
            race->input = input_;
            race->rnd.Seed(setup_.seed ^ 0x9e3779b97f4a7c15ull);
        }
    }
    for (CharaController* c : runners_) c->SetGameLevel(setup_.level);
}

bool RaceSimulator::started() const {
    return parts_ && parts_->race->raceStarted;
}

bool RaceSimulator::done() const {
    if (!world_) return false;
    bool all = true;
    for (CharaController* c : runners_) all = all && c->isGoal;
    return all || world_->time().time >= setup_.timeLimit;
}

long RaceSimulator::fixedSteps() const {
    return parts_ ? parts_->race->stepsSinceStart : 0;
}

bool RaceSimulator::StepFrame() {
    if (!world_) Build();
    if (done()) return false;
    world_->RunFrame(setup_.frameSeconds);
    ++frames_;
    return !done();
}

RaceResult RaceSimulator::Run() {
    Build();
    while (StepFrame()) {
    }
    return Result();
}

RaceResult RaceSimulator::Result() const {
    RaceResult r;
    if (!world_) return r;
    r.playerLane = playerLane_;
    r.finished = true;
    for (std::size_t i = 0; i < 4; ++i) {
        const CharaController* c = runners_[i];
        LaneResult& l = r.lanes[i];
        l.isPlayer = static_cast<int>(i) == playerLane_;
        l.place = c->resultNum;
        l.raceTime = c->raceTime;
        l.statMaxSpeed = c->maxSpeed;
        l.statAcceleration = c->acceleration;
        l.statDeceleration = c->deceleration;
        l.statHp = c->Hp;
        r.finished = r.finished && c->isGoal;
    }
    r.fixedSteps = parts_->race->stepsSinceStart;
    r.frames = frames_;
    r.positionHash = parts_->race->hash;
    if (input_) {
        r.rocketStart = input_->isRocketStarted;
        r.falseStart = runners_[static_cast<std::size_t>(playerLane_)]->startValue < 0;
        r.maxCombo = parts_->race->maxCombo;
    }
    return r;
}
