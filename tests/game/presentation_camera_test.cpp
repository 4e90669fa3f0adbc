// The race presentation behaviours on a hand-stepped clock: the orbiting follow camera on the
// fixed step (freeze past transformMaxX, the locked azimuth, smoothing that grows with the
// running time), the mini-map marker that stops at the goal for good, the rotator.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/World.h"
#include "game/race/CameraController.h"
#include "game/race/DummyTargetController.h"
#include "game/race/MiniMapPlayerScript.h"
#include "game/race/Rotator.h"

namespace {

using engine::Quat;
using engine::Vec3;

// The length of one fixed step. Frames are measured in it so that a test decides exactly when the
// camera moves.
constexpr float kDf = engine::Time::kFixedDeltaTime;

// Compares each component on its own. A tolerance of 0 demands exact equality, which the tests use
// for things that must not have moved at all.
void ExpectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// A world holding one target and one camera that follows it. The tests change the settings, step
// the clock by hand and compare the camera with the place computed by Desired.
class CameraTest : public ::testing::Test {
  protected:
    void SetUp() override {
        world.log().SetEnabled(false);
        engine::World::BuildScope scope(world);
        target = world.CreateObject("DummyTarget");
        target->AddComponent<DummyTargetController>();
        cam = world.CreateObject("RaceCamera");
        cc = cam->AddComponent<CameraController>();
        cc->targetTransform = &target->transform();
        // The common starting point for the tests: both kinds of smoothing are left alone here,
        // and a test that needs one turns it on itself. The aim point lies 0.8 above the target
        // through targetAdjust.
        cc->radius = 6;
        cc->azimuth = 120;
        cc->elevation = 20;
        cc->cameraY = 2.5f;
        cc->targetAdjust = {0, 0.8f, 0};
    }
    // One frame that runs exactly one fixed step.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) world.RunFrame(kDf);
    }
    // The camera's expected place, worked out apart from the controller. Height is passed in
    // rather than derived from the elevation, and the elevation shortens only the X offset, not
    // the Z one. For a target at (10, 0, 1.5), azimuth 120, elevation 20 and height 2.5, X is 10 +
    // 6 × 0.866 × 0.940 = 14.88 and Z is 1.5 - 3 = -1.5.
    Vec3 Desired(Vec3 t, float az, float el, float y) const {
        const float a = az * engine::kDeg2Rad, e = el * engine::kDeg2Rad;
        return {t.x + cc->radius * std::sin(a) * std::cos(e), y, t.z + cc->radius * std::cos(a)};
    }
    Vec3 Forward() const { return cam->transform().forward(); }

    engine::World world;
    // Borrowed from the world above, which created them; the tests never delete them.
    engine::GameObject* target = nullptr;
    engine::GameObject* cam = nullptr;
    CameraController* cc = nullptr;
};

TEST_F(CameraTest, JumpsToItsPlaceOnTheCircleAndLooksAtTheTarget) {
    target->transform().localPosition = {10, 0, 1.5f};
    Step();
    ExpectNear(cam->transform().position(), Desired({10, 0, 1.5f}, 120, 20, 2.5f));
    // The view is aimed at the target plus targetAdjust, not at the target's origin, hence the 0.8
    // in Y.
    const Vec3 want = (Vec3{10, 0.8f, 1.5f} - cam->transform().position()).Normalized();
    ExpectNear(Forward(), want);
    EXPECT_EQ(cc->myTransform, &cam->transform());
}

TEST_F(CameraTest, MovesOnTheFixedStepOnly) {
    world.RunFrame(0);  // starts, no fixed step yet
    target->transform().localPosition = {30, 0, 0};
    const Vec3 before = cam->transform().position();
    world.RunFrame(kDf * 0.4);  // too short for a fixed step
    ExpectNear(cam->transform().position(), before);
    // Neither frame is a whole step by itself, but 0.4 + 0.7 = 1.1 steps have now built up, so one
    // fixed step runs and the camera catches up.
    world.RunFrame(kDf * 0.7);
    ExpectNear(cam->transform().position(), Desired({30, 0, 0}, 120, 20, 2.5f));
}

TEST_F(CameraTest, PastTransformMaxXNeitherMovesNorTurns) {
    engine::GameObject* maxX = world.CreateObject("TransformMaxX");
    maxX->transform().localPosition = {5, 0, 0};
    cc->transformMaxX = &maxX->transform();
    // Both smoothings are on, so a freeze that still let a small blended movement through would
    // show up below.
    cc->isLookLerp = true;
    cc->isPositionLerp = true;
    cam->transform().localPosition = {10, 3, -5};
    cam->transform().localRotation = Quat::Euler(10, 200, 0);
    const Vec3 pos = cam->transform().position();
    const Quat rot = cam->transform().rotation();
    // The first target position is short of the marker at 5 and the others are beyond it. The
    // camera stays put for all of them, because what counts is its own X of 10.
    for (float tx : {0.0f, 40.0f, 80.0f}) {
        target->transform().localPosition = {tx, 0, 2};
        Step(10);
        ExpectNear(cam->transform().position(), pos, 0);
        const Quat r = cam->transform().rotation();
        EXPECT_EQ(r.x, rot.x);
        EXPECT_EQ(r.y, rot.y);
        EXPECT_EQ(r.z, rot.z);
        EXPECT_EQ(r.w, rot.w);
    }
    // The same camera short of the marker follows again.
    maxX->transform().localPosition = {50, 0, 0};
    // Smoothing moves the camera only part of the way in early steps, so it gets many of them
    // before the distance is checked.
    Step(100);
    EXPECT_GT(std::abs(cam->transform().position().x - pos.x), 1.0f);
}

TEST_F(CameraTest, FreezesOnceItsOwnXPassesTheMarker) {
    engine::GameObject* maxX = world.CreateObject("TransformMaxX");
    maxX->transform().localPosition = {100, 0, 0};
    cc->transformMaxX = &maxX->transform();
    // With these angles sin(90) × cos(0) = 1, so the camera's X is simply the target's X plus the
    // radius of 6.
    cc->azimuth = 90;  // straight ahead of the target along +X
    cc->elevation = 0;
    target->transform().localPosition = {90, 0, 0};
    Step();
    EXPECT_NEAR(cam->transform().position().x, 96, 1e-4f);  // short of the marker: follows
    target->transform().localPosition = {97, 0, 0};
    Step();
    const Vec3 frozen = cam->transform().position();
    // The marker is compared with where the camera stood before the move. At 96 it is still short
    // of 100, so the step to 97 + 6 = 103 is carried out in full, and only later steps are held
    // back.
    EXPECT_NEAR(frozen.x, 103, 1e-4f);  // this step took it past the marker
    target->transform().localPosition = {120, 0, 0};
    Step(5);
    // Following would have put the camera at 126.
    ExpectNear(cam->transform().position(), frozen, 0);
}

// When locked, the controller overwrites its own azimuth and cameraY on each step, so the 120 and
// 2.5 from SetUp no longer count.
TEST_F(CameraTest, LockedAzimuthFollowsTheTargetsHeadingAndHeight) {
    struct Row {
        float heading;
        float azimuth;
    };
    cc->isLockAzimuth = true;
    target->transform().localPosition = {20, 0.5f, 2};
    // The azimuth is the heading plus 90. It is not wrapped: heading 270 gives 360, not 0.
    for (Row r : {Row{0, 90}, Row{90, 180}, Row{180, 270}, Row{270, 360}, Row{30, 120}}) {
        SCOPED_TRACE(r.heading);
        target->transform().localRotation = Quat::Euler(0, r.heading, 0);
        Step();
        EXPECT_NEAR(cc->azimuth, r.azimuth, 1e-3f);
        // 0.8 above the target's height of 0.5.
        EXPECT_NEAR(cc->cameraY, 1.3f, 1e-5f);
        ExpectNear(cam->transform().position(), Desired({20, 0.5f, 2}, r.azimuth, 20, 1.3f), 1e-3f);
    }
    // Heading 0: the camera sits at target.x + radius * cos(elevation), at the target's Z.
    target->transform().localRotation = Quat{};
    Step();
    // Azimuth 90 gives a sine of 1 and a cosine of 0, so the whole offset, 6 × cos(20) = 5.64,
    // lies along X.
    EXPECT_NEAR(cam->transform().position().x, 20 + 6 * std::cos(20 * engine::kDeg2Rad), 1e-4f);
    EXPECT_NEAR(cam->transform().position().z, 2, 1e-4f);
}

// The blend factor is the fixed time since the start multiplied by positionLerpSpeed, not the
// length of a step. At speed 0.5 it is 0.25 after half a second and reaches 1 after two seconds.
TEST_F(CameraTest, PositionSmoothingGrowsWithTheRunningTime) {
    cc->isPositionLerp = true;
    cc->positionLerpSpeed = 0.5f;
    cc->isLookTarget = false;
    target->transform().localPosition = {10, 0, 0};
    cam->transform().localPosition = {0, 0, 0};
    // A frame of zero length starts the camera without a fixed step, so p is the position from
    // which the first smoothed step begins.
    world.RunFrame(0);
    Vec3 p = cam->transform().position();
    world.RunFrame(kDf);
    const float now = static_cast<float>(world.time().fixedTime);
    // At time 0 the expected place would equal p, and the comparison would pass for a camera that
    // never moved.
    ASSERT_GT(now, 0);
    ExpectNear(cam->transform().position(),
               engine::Lerp(p, Desired({10, 0, 0}, 120, 20, 2.5f), now * 0.5f));
    // Once now passes 1 / speed the camera follows without smoothing.
    while (world.time().fixedTime < 2.0) Step();
    // The factor is now at its limit of 1, so even this long jump is made up in a single step.
    target->transform().localPosition = {40, 0, 3};
    Step();
    ExpectNear(cam->transform().position(), Desired({40, 0, 3}, 120, 20, 2.5f));
}

TEST_F(CameraTest, LookSmoothingBlendsTowardsTheTarget) {
    cc->isLookLerp = true;
    cc->lookLerpSpeed = 0.25f;
    target->transform().localPosition = {10, 0, 0};
    const Quat start = Quat::Euler(0, 0, 0);
    cam->transform().localRotation = start;
    world.RunFrame(0);
    world.RunFrame(kDf);
    const float now = static_cast<float>(world.time().fixedTime);
    // Read after the step on purpose: the expected look starts from the place reached in that same
    // step, so the controller has to move before it turns.
    const Vec3 at = cam->transform().position();
    const Quat look = Quat::LookRotation(Vec3{10, 0.8f, 0} - at);
    const Quat want = engine::Nlerp(start, look, now * 0.25f);
    // Forward vectors are compared instead of quaternion components, since a quaternion and its
    // negative stand for the same rotation.
    ExpectNear(Forward(), want * Vec3{0, 0, 1});
    while (world.time().fixedTime < 4.5) Step();  // factor clamped to 1: straight at it
    ExpectNear(Forward(), (Vec3{10, 0.8f, 0} - cam->transform().position()).Normalized());
}

TEST_F(CameraTest, WithoutLookTargetKeepsItsOrientationWhileFollowing) {
    // This step still aims at the target, so r is the orientation to be kept once looking is
    // turned off. Moving and turning are switched separately.
    Step();
    const Quat r = cam->transform().rotation();
    cc->isLookTarget = false;  // as when the human's runner finishes
    target->transform().localPosition = {25, 0, 0};
    Step();
    ExpectNear(cam->transform().position(), Desired({25, 0, 0}, 120, 20, 2.5f));
    ExpectNear(cam->transform().rotation() * Vec3{0, 0, 1}, r * Vec3{0, 0, 1}, 1e-6f);
}

// A null target is a valid state for the camera: it keeps its place exactly instead of following
// or failing.
TEST_F(CameraTest, NothingHappensWithoutATarget) {
    cc->targetTransform = nullptr;
    cam->transform().localPosition = {1, 2, 3};
    Step(5);
    ExpectNear(cam->transform().position(), {1, 2, 3}, 0);
}

// A marker that follows a target running along X towards a goal at 100. The marker's own Y of 7
// and Z of -3 differ from the target's, so copying more than X would be noticed.
class MiniMapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::World::BuildScope scope(world);
        target = world.CreateObject("Chara");
        goal = world.CreateObject("Goal");
        goal->transform().localPosition = {100, 0, 0};
        marker = world.CreateObject("MiniMapPlayer");
        marker->transform().localPosition = {0, 7, -3};
        mm = marker->AddComponent<MiniMapPlayerScript>();
        mm->targetTransform = &target->transform();
        mm->goalTransform = &goal->transform();
    }
    engine::World world;
    engine::GameObject *target = nullptr, *goal = nullptr, *marker = nullptr;
    MiniMapPlayerScript* mm = nullptr;
};

TEST_F(MiniMapTest, TakesTheTargetsXKeepingItsOwnHeightAndDepth) {
    // All of these are short of the goal at 100, so the marker follows on every frame.
    for (float x : {0.0f, 12.5f, 60.0f, 99.0f}) {
        target->transform().localPosition = {x, 1, 2};
        world.RunFrame(1.0 / 60);
        ExpectNear(marker->transform().position(), {x, 7, -3}, 0);
    }
}

TEST_F(MiniMapTest, StopsAtTheGoalForGoodOnceTheTargetPassesIt) {
    struct Row {
        float targetX;
        float markerX;
        bool stillFollowing;
    };
    // The frame the target crosses, the marker takes its X; the next frame it is put back on
    // the goal and lets the target go.
    const Row rows[] = {{90, 90, true},    {101, 101, true}, {104, 100, false},
                        {150, 100, false}, {60, 100, false}, {300, 100, false}};
    // The rows are successive frames of one run, not separate cases, so their order matters. At
    // 101 the marker was still at 90 and follows; on the next frame its own 101 is past the goal,
    // and it is set to 100.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.targetX);
        target->transform().localPosition = {r.targetX, 0, 0};
        world.RunFrame(1.0 / 60);
        EXPECT_EQ(marker->transform().position().x, r.markerX);
        // Clearing targetTransform is what makes the stop final: when the target returns to 60,
        // there is nothing left to follow.
        EXPECT_EQ(mm->targetTransform != nullptr, r.stillFollowing);
    }
    EXPECT_EQ(marker->transform().position().y, 7);
}

TEST(Rotator, TurnsByEulersPerSecondInItsOwnAxes) {
    struct Row {
        const char* what;
        Quat start;
        Vec3 eulersPerSecond;
        Vec3 forwardAfterOneSecond;
    };
    // The second row tells own axes from world axes. After the yaw, forward is +X; a turn about
    // the world's X would leave it there, while one about the object's own X tips it straight
    // down.
    const Row rows[] = {
        {"yaw", Quat{}, {0, 90, 0}, {1, 0, 0}},
        {"pitch after a yaw, about its own X", Quat::Euler(0, 90, 0), {90, 0, 0}, {0, -1, 0}},
        {"roll leaves forward", Quat{}, {0, 0, 45}, {0, 0, 1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A new world for each row, so neither the clock nor an object carries over.
        engine::World w;
        engine::GameObject* go = w.CreateObject("Deco");
        go->transform().localRotation = r.start;
        auto* rot = go->AddComponent<Rotator>();
        rot->eulersPerSecond = r.eulersPerSecond;
        w.RunFrame(0);  // takes its transform before its first frame
        EXPECT_EQ(rot->myTransform, &go->transform());
        // Ten frames of 0.1 s make one second, so the object should have turned by eulersPerSecond
        // exactly once.
        for (int i = 0; i < 10; ++i) w.RunFrame(0.1);
        ExpectNear(go->transform().forward(), r.forwardAfterOneSecond, 1e-3f);
    }
}

TEST(Rotator, DefaultSpinsOneDegreeASecondAboutZAndStopsWithGameTime) {
    engine::World w;
    engine::GameObject* go = w.CreateObject("Deco");
    auto* rot = go->AddComponent<Rotator>();
    EXPECT_EQ(rot->eulersPerSecond, (Vec3{0, 0, 1}));
    w.RunFrame(0);
    for (int i = 0; i < 90; ++i) w.RunFrame(1);  // capped frame steps still add up
    const float roll = go->transform().localRotation.EulerAngles().z;
    // Taken from the clock instead of assuming 90 seconds, because the capped frames add up to
    // less. At one degree a second the accumulated time is also the angle, and it stays well below
    // a full turn, so the roll does not wrap.
    const float expected = static_cast<float>(w.time().frameTime) * 1.0f;
    EXPECT_NEAR(roll, expected, 0.05f);
    // With game time stopped a frame still runs but adds no angle.
    w.SetTimeScale(0);
    w.RunFrame(1);
    EXPECT_NEAR(go->transform().localRotation.EulerAngles().z, roll, 1e-4f);
}

}  // namespace
