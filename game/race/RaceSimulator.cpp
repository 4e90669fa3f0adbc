#include "game/race/RaceSimulator.h"

#include "game/race/RaceReplay.h"

using namespace headless_race;

namespace {
// A routine's wait for game seconds ends in the first later frame within this of its end.
constexpr double kWaitSlack = 1e-6;
}  // namespace

RaceSimulator::RaceSimulator(const RaceSetup& setup) : setup_(setup) {}

void RaceSimulator::Build() {
    replay_ = setup_.replay;
    replayRun_ = replayTap_ = 0;
    replayInRun_ = replayFrame_ = 0;
    replayOver_ = replayMismatch_ = false;
    if (replay_) {
        // The race as recorded: its set-up, and the clock of the frame its sequence began in.
        const RaceReplay& r = *replay_;
        setup_.seed = r.seed;
        setup_.level = r.level;
        setup_.playerLane = -1;
        setup_.hasHuman = true;
        for (std::size_t i = 0; i < 4; ++i) setup_.playerParameter[i] = r.parameter[i];
        setup_.tapper = ScriptedTapper{};
        setup_.tapper.tapsPerSecond = 0;
        setup_.timeLimit = static_cast<float>(kMaxReplayGameSeconds) + 10.0f;
        engine::Time t;
        t.time = r.clockTime;
        t.frameTime = r.clockFrameTime;
        t.fixedTime = r.clockFixedTime;
        t.frameStep = r.clockFrameStep;
        t.deltaTime = static_cast<float>(r.clockFrameStep);
        t.frameCount = static_cast<long>(r.clockFrameCount);
        setup_.clock = t;
    }
    clock_ = setup_.clock ? *setup_.clock : engine::Time{};
    startClock_ = clock_.time;
    rnd_.Seed(setup_.seed);
    runners_ = {};
    tappers_ = {};
    input_ = TapInput{};
    keysQueued_ = keysPressed_ = {};
    sequence_ = StartSequence{};
    lock_ = Lock::None;
    raceStarted_ = false;
    resultNum_ = 1;
    stepsSinceStart_ = frames_ = 0;
    maxCombo_ = 0;
    hash_ = {};
    built_ = true;

    playerLane_ = DrawPlayerLane(setup_, rnd_);
    if (replay_ && playerLane_ != replay_->lane) replayMismatch_ = true;
    if (playerLane_ >= 0) human_.Reset(setup_.tapper, setup_.seed);
    // Lane by lane: the computer's rhythm, then its statistics.
    const EnemyParameterBand band = EnemyParameterBand::ForLevel(setup_.level);
    for (int lane = 0; lane < 4; ++lane) {
        Runner& r = runners_[Lane(lane)];
        if (lane == playerLane_) {
            const auto& p = setup_.playerParameter;
            r.SetPlayerParameter(p[0], p[1], p[2], p[3]);
            r.isPlayer = true;
        } else {
            tappers_[Lane(lane)].DrawRhythm(rnd_);
            r.DrawEnemyParameter(band, rnd_);
        }
    }
    // The statistics are final from here on, and so is what a tap adds.
    for (std::size_t i = 0; i < 4; ++i) {
        runners_[i].FillStamina();
        tapGain_[i] = runners_[i].TapGain(clock_.fixedDeltaTime);
    }
    if (playerLane_ >= 0) input_.ResetTaps();
    touches_ = 0;
    firstTouch_ = -1;
    if (stats_) {
        *stats_ = RaceStats{};
        stats_->samples.reserve(2048);
    }
}

bool RaceSimulator::done() const {
    // Places are handed out 1 to 4, so the next one says how many have finished.
    return built_ &&
           (resultNum_ > 4 || replayOver_ || clock_.time - startClock_ >= setup_.timeLimit);
}

bool RaceSimulator::StepFrame() {
    if (!built_) Build();
    if (done()) return false;
    RunFrame();
    return !done();
}

void RaceSimulator::RunFrame() {
    if (replay_) {
        if (!ReplayFrame()) return;
    } else {
        clock_.BeginFrame(setup_.frameSeconds);
    }
    // The input's turn: the race scene begins the sequence when the level's button is tapped,
    // and the touches made since the last frame arrive now.
    if (!sequence_.begun()) sequence_.Begin(clock_);
    ScreenTaps();
    keysPressed_ = keysQueued_;
    keysQueued_ = {};
    int steps = 0;
    while (clock_.FixedStepDue(steps)) {
        clock_.BeginFixedStep();
        FixedStep();
        clock_.EndFixedStep();
        ++steps;
    }
    clock_.EndFixedSteps(steps);
    InputFrame();
    ResumeWaits();
    EndOfFrame();
    HumanTaps();
    ++frames_;
}

bool RaceSimulator::ReplayFrame() {
    const RaceReplay& r = *replay_;
    // The first frame is the one the recorded clock stands in; every later one adds its time.
    if (frames_ > 0) {
        while (replayRun_ < r.frames.size() && replayInRun_ >= r.frames[replayRun_].count) {
            ++replayRun_;
            replayInRun_ = 0;
        }
        if (replayRun_ >= r.frames.size()) {
            replayOver_ = true;
            return false;
        }
        // Recorded at time scale 1 or 0 and below the frame cap, so this adds exactly the
        // recorded game time.
        clock_.BeginFrame(r.frames[replayRun_].step);
        ++replayInRun_;
        ++replayFrame_;
    }
    for (; replayTap_ < r.taps.size() && r.taps[replayTap_].frame == replayFrame_; ++replayTap_) {
        const ReplayTap& t = r.taps[replayTap_];
        if (t.key)
            keysQueued_[t.side] = true;
        else if (touches_ < touchQueue_.size())
            touchQueue_[touches_++] = t.side;
    }
    return true;
}

RaceResult RaceSimulator::Run() {
    Build();
    while (!done()) RunFrame();
    return Result();
}

void RaceSimulator::FixedStep() {
    const float df = clock_.fixedDeltaTime;
    const float now = static_cast<float>(clock_.time);
    const float line = setup_.courseLength;
    // Lane by lane: the runner's step, its tapper's, then the finish line and the hash. In the
    // race scene every runner and tapper steps before the line is looked at, but nothing of one
    // lane touches another, so the places and positions come out the same.
    // Unrolled, each lane's branches are their own, and a lane's rhythm is easy to guess.
#pragma GCC unroll 4
    for (int lane = 0; lane < 4; ++lane) {
        Runner& r = runners_[Lane(lane)];
        const bool human = lane == playerLane_;
        const bool running = !r.isGoal;
        r.x += r.FixedStep(df, now, human ? input_.combo : 0);
        if (human && stats_ && running && r.isStarted) {
            stats_->topSpeed = std::max(stats_->topSpeed, r.mySpeed);
            stats_->samples.push_back({r.x, r.mySpeed, r.maxHp > 0 ? r.myHp / r.maxHp : 0});
        }
        if (!human)
            r.TapSuccesses(tappers_[Lane(lane)].TapsThisStep(r, rnd_), tapGain_[Lane(lane)]);
        if (!r.isGoal && r.x >= line) r.Finish(resultNum_++);
        hash_.Mix(r.x);
    }
    if (raceStarted_) ++stepsSinceStart_;
}

void RaceSimulator::CountTap(bool success) {
    if (replay_) maxCombo_ = std::max(maxCombo_, input_.combo);
    if (!stats_) return;
    ++stats_->taps;
    if (!success) ++stats_->misses;
}

void RaceSimulator::Checkstart() {
    Runner& me = runners_[Lane(playerLane_)];
    if (!input_.isFirstTouch) firstTouch_ = clock_.time;
    if (input_.JudgeStart(&me, static_cast<float>(clock_.time)) == StartJudge::FalseStart)
        lock_ = Lock::UntilStarted;
}

void RaceSimulator::HumanTaps() {
    // Between frames the human decides; its touches and keys arrive with the next frame.
    if (playerLane_ < 0 || replay_) return;
    const bool tapping = human_.Update(
        clock_.time, runners_[Lane(playerLane_)], sequence_.plannedStart(), [&](int side) {
            if (setup_.tapper.useKeyboard)
                keysQueued_[static_cast<std::size_t>(side)] = true;
            else if (touches_ < touchQueue_.size())
                touchQueue_[touches_++] = static_cast<std::uint8_t>(side);
        });
    if (tapping && input_.combo > maxCombo_) maxCombo_ = input_.combo;
}

void RaceSimulator::ScreenTaps() {
    if (playerLane_ < 0) return;
    Runner& me = runners_[Lane(playerLane_)];
    for (std::size_t i = 0; i < touches_; ++i) {
        if (input_.isFlying) continue;
        Checkstart();
        CountTap(input_.JudgeScreenTap(&me, touchQueue_[i]));
    }
    touches_ = 0;
}

void RaceSimulator::InputFrame() {
    // The input's own frame: the keys, left first, then the combo clock.
    if (playerLane_ < 0) return;
    Runner& me = runners_[Lane(playerLane_)];
    if (!input_.isFlying) {
        for (int side = 0; side < 2; ++side) {
            if (!keysPressed_[static_cast<std::size_t>(side)]) continue;
            Checkstart();
            CountTap(input_.JudgeTap(&me, side));
        }
    }
    input_.AddTapInterval(clock_.deltaTime);
}

void RaceSimulator::ResumeWaits() {
    const long frame = clock_.frameCount;
    const double t = clock_.frameTime;
    if (sequence_.Frame(clock_) == StartSequence::Step::Start) {
        const float now = static_cast<float>(clock_.time);
        for (Runner& r : runners_) r.StartRunning(now);
        raceStarted_ = true;
    }
    if (lock_ == Lock::OneSecond && frame > lockFrame_ && t + kWaitSlack >= lockUntil_) {
        input_.isFlying = false;
        lock_ = Lock::None;
    }
}

void RaceSimulator::EndOfFrame() {
    if (lock_ != Lock::UntilStarted || runners_[Lane(playerLane_)].startTime < 0) return;
    lock_ = Lock::OneSecond;
    lockUntil_ = clock_.frameTime + 1.0f;
    lockFrame_ = clock_.frameCount;
}

RaceResult RaceSimulator::Result() const {
    RaceResult r;
    if (!built_) return r;
    r.playerLane = playerLane_;
    r.finished = true;
    for (std::size_t i = 0; i < 4; ++i) {
        r.lanes[i] = ReportLane(runners_[i], static_cast<int>(i) == playerLane_);
        r.finished = r.finished && runners_[i].isGoal;
    }
    r.replayMismatch = replay_ && (replayMismatch_ || !r.finished);
    r.fixedSteps = stepsSinceStart_;
    r.frames = frames_;
    r.positionHash = hash_.value;
    if (playerLane_ >= 0) {
        r.rocketStart = input_.isRocketStarted;
        r.falseStart = runners_[Lane(playerLane_)].startValue < 0;
        r.maxCombo = maxCombo_;
        if (stats_) {
            const Runner& me = runners_[Lane(playerLane_)];
            stats_->time = me.raceTime;
            stats_->maxCombo = maxCombo_;
            if (firstTouch_ >= 0 && me.isStarted)
                stats_->reaction = static_cast<float>(firstTouch_) - me.startTime;
            stats_->tapsPerSecond =
                me.raceTime > 0 ? static_cast<float>(stats_->taps) / me.raceTime : 0;
        }
    }
    return r;
}
