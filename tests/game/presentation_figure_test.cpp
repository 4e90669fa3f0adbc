// The runner figure and the stadium: looks per character, part colours, the run cycle from the
// animator's "Speed", phase and playback speed, the result poses, feet on the ground; the
// scenery's scene points and the demo race's cameras.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "engine/Animator.h"
#include "engine/World.h"
#include "engine/render3d/Camera.h"
#include "engine/render3d/MeshRenderer.h"
#include "game/race/CameraController.h"
#include "game/race/RunnerFigure.h"
#include "game/race/TrackScenery.h"

namespace {

using engine::Color;
using engine::Vec3;

// Alpha is left out, so two colours that differ only in alpha count as equal. The channels are
// compared exactly, and the tuple's ordering lets the result go into a std::set.
auto Key(Color c) {
    return std::make_tuple(c.r, c.g, c.b);
}

// Each test gets its own world with one figure in lane 0. The two pointers are borrowed: the
// fixture never deletes them, and they are of use only while the world lives.
class FigureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        world.log().SetEnabled(false);
        fig = RunnerFigure::Create(world, 0, "Chara0");
        anim = fig->animator;
        // A frame of zero length lets the world take in the new figure without moving the run
        // cycle on, so each test begins at time zero.
        world.RunFrame(0);
    }
    // The default step is a normal sixtieth of a second. Tests that need an exact phase pass one
    // long step instead, such as a quarter of a stride, so no rounding builds up over many frames.
    void Frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) world.RunFrame(dt);
    }
    // Lowest point of the shoes' soles in world space.
    float SoleHeight() const {
        float lo = 1e9f;
        for (const char* name : {"ShinL", "ShinR"}) {
            engine::GameObject* shin = fig->gameObject().FindChild(name);
            // The point is fixed in the shin's own space, 0.415 below its origin, so the bend of
            // the thigh and knee above it counts in the world height. The lower of the two feet
            // wins.
            lo = std::min(lo, shin->transform().TransformPoint({0, -0.415f, 0.045f}).y);
        }
        return lo;
    }
    engine::World world;
    RunnerFigure* fig = nullptr;
    engine::Animator* anim = nullptr;
};

TEST(RunnerLooks, EachOfTheEightCharactersLooksDifferent) {
    std::set<std::tuple<float, float, float>> shirts;
    // Mixes one channel each of shirt, hair and shorts with the hair style. A set drops
    // duplicates, so a size of 8 after eight inserts proves that no two entries match.
    std::set<std::tuple<float, float, float, int>> looks;
    for (int c = 0; c < 8; ++c) {
        const RunnerColors k = RunnerFigure::CharacterColors(c);
        shirts.insert(Key(k.shirt));
        looks.insert({k.shirt.r, k.hair.g, k.shorts.b, static_cast<int>(k.hairStyle)});
        EXPECT_NE(Key(k.shirt), Key(k.skin)) << c;
        EXPECT_NE(Key(k.shirt), Key(k.shorts)) << c;
    }
    EXPECT_EQ(shirts.size(), 8u);
    EXPECT_EQ(looks.size(), 8u);
    // Characters 8 to 15 start from the look of their standard version.
    for (int c = 8; c < 16; ++c)
        EXPECT_EQ(Key(RunnerFigure::CharacterColors(c).shirt),
                  Key(RunnerFigure::CharacterColors(c - 8).shirt));
}

TEST_F(FigureTest, BuildsAnArticulatedBodyOfLowPolyParts) {
    for (const char* part : {"Pelvis", "Torso", "Head", "ThighL", "ThighR", "ShinL", "ShinR",
                             "UpperArmL", "UpperArmR", "ForeArmL", "ForeArmR", "Shadow"}) {
        engine::GameObject* go = fig->gameObject().FindChild(part);
        // Has to be an ASSERT: the next lines follow the pointer, and a missing part would crash
        // the run instead of naming itself.
        ASSERT_NE(go, nullptr) << part;
        auto* r = go->GetComponent<engine::MeshRenderer>();
        ASSERT_NE(r, nullptr) << part;
        EXPECT_GT(r->mesh->triangleCount(), 0) << part;
        EXPECT_LT(r->mesh->triangleCount(), 200) << part;
    }
    // Two segments per limb: the shin hangs from the thigh, the forearm from the upper arm.
    EXPECT_EQ(fig->gameObject().FindChild("ShinL")->parent()->name(), "ThighL");
    EXPECT_EQ(fig->gameObject().FindChild("ForeArmR")->parent()->name(), "UpperArmR");
    // Standing: feet on the ground, head at a runner's height.
    EXPECT_NEAR(SoleHeight(), 0, 0.03f);
    EXPECT_GT(fig->HeadTop().y, 1.45f);
    EXPECT_LT(fig->HeadTop().y, 1.75f);
}

TEST_F(FigureTest, PartColoursRecolourTheirMeshes) {
    auto* torso = fig->gameObject().FindChild("Torso")->GetComponent<engine::MeshRenderer>();
    // Counts triangles of exactly this colour. It reads the mesh through the renderer on every
    // call, so it sees the new colours whether the mesh is edited in place or replaced.
    auto count = [&](Color c) {
        int n = 0;
        for (const Color& t : torso->mesh->triangleColors) n += Key(t) == Key(c);
        return n;
    };
    const Color shirt = fig->colors().shirt;
    const int before = count(shirt);
    // Without this the later checks could pass with 0 equal to 0 on a torso that has no shirt
    // triangles at all.
    ASSERT_GT(before, 0);
    const Color teal{0.1f, 0.7f, 0.6f, 1};
    fig->SetPartColor(RunnerPart::Shirt, teal);
    // Every former shirt triangle must now be teal, no more and no fewer. This works because teal
    // is not a colour the torso already carries.
    EXPECT_EQ(count(teal), before);
    EXPECT_EQ(count(shirt), 0);
    RunnerColors all = RunnerFigure::CharacterColors(4);
    fig->SetColors(all);
    EXPECT_EQ(count(all.shirt), before);
    EXPECT_EQ(Key(fig->colors().hair), Key(all.hair));
}

TEST_F(FigureTest, RunCycleFollowsSpeedPhaseAndPlaybackSpeed) {
    // Standing still: legs straight down.
    Frames(5);
    EXPECT_NEAR(fig->pose().thigh[0], 0, 1e-3f);
    EXPECT_NEAR(fig->pose().thigh[1], 0, 1e-3f);
    // Running at full speed, a quarter stride in: left thigh forward, right back.
    anim->SetFloat("Speed", 9);
    anim->speed = 1;
    anim->Play(anim->currentState());  // restart the cycle in the same state
    const float stride = fig->strideSeconds;
    // One step of a quarter stride at playback speed 1 takes the phase from 0 to 0.25, where the
    // swing is at its widest: 48 for the left thigh and -48 for the right.
    Frames(1, stride * 0.25);
    EXPECT_NEAR(anim->phase(), 0.25f, 1e-4f);
    EXPECT_NEAR(fig->pose().thigh[0], 48, 0.5f);
    EXPECT_NEAR(fig->pose().thigh[1], -48, 0.5f);
    EXPECT_GT(fig->pose().lean, 10);
    // Double playback speed: the same time covers half a stride more.
    anim->speed = 2;
    // The same time at speed 2 adds 2 x 0.25 = 0.5 to the phase, giving 0.75. That is the opposite
    // end of the swing, so the left thigh goes from 48 to -48.
    Frames(1, stride * 0.25);
    EXPECT_NEAR(anim->phase(), 0.75f, 1e-4f);
    EXPECT_NEAR(fig->pose().thigh[0], -48, 0.5f);
    // Half speed swings the legs half as far.
    anim->SetFloat("Speed", 3.5f);
    // No frame runs here, so the phase stays at 0.75 and the sign stays negative; only the size
    // changes, from 48 to 24. The swing is not in plain proportion to "Speed", as 3.5 / 9 of 48
    // would be about 19.
    fig->SnapPose();
    EXPECT_NEAR(fig->pose().thigh[0], -24, 0.5f);
}

TEST_F(FigureTest, NeighboursDoNotStepInUnison) {
    RunnerFigure* other = RunnerFigure::Create(world, 1, "Chara1");
    // Both figures get the same "Speed" and the same frames, so this offset is what sets them
    // apart. At a quarter stride one thigh is near 48, while a neighbour a quarter stride away is
    // near 0, well over the 30 asked for.
    other->phaseOffset = 0.25f;
    world.RunFrame(0);
    for (RunnerFigure* f : {fig, other}) {
        f->animator->SetFloat("Speed", 9);
    }
    Frames(1, fig->strideSeconds * 0.25);
    EXPECT_GT(std::abs(fig->pose().thigh[0] - other->pose().thigh[0]), 30);
}

TEST_F(FigureTest, ResultPosesFromTheTriggersAndIdle) {
    struct Row {
        const char* how;
        const char* state;
        bool (*check)(const RunnerFigure::Pose&);
    };
    const Row rows[] = {
        {"victoryTrigger", "victory",
         [](const RunnerFigure::Pose& p) { return p.shoulder[0] > 150 && p.shoulder[1] > 150; }},
        {"defeatTrigger", "defeat",
         [](const RunnerFigure::Pose& p) { return p.shoulderOut[0] > 100 && p.elbowIn[1] > 100; }},
        {"sadTrigger", "sad",
         [](const RunnerFigure::Pose& p) { return p.lean > 12 && p.headPitch > 20; }},
        {"idle", "idle",
         [](const RunnerFigure::Pose& p) {
             return std::abs(p.thigh[0]) < 1 && p.shoulder[0] < 10 && p.lean < 3;
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.how);
        anim->SetFloat("Speed", 9);
        // Each row starts again from the run, so the pose left by the row before cannot satisfy
        // the next check.
        anim->Play("run");
        Frames(3);
        // The check must fail while running; otherwise passing it later would say nothing about
        // the result pose.
        EXPECT_FALSE(r.check(fig->pose()));
        if (std::string(r.how) == "idle") {
            anim->Play("idle");  // what the fourth place does; "Speed" may still be set
        } else {
            anim->SetTrigger(r.how);
        }
        Frames(30);  // the pose blends in over a quarter second
        EXPECT_EQ(anim->currentState(), r.state);
        EXPECT_TRUE(r.check(fig->pose()));
        if (std::string(r.how) != "victory") {
            EXPECT_NEAR(SoleHeight(), 0, 0.08f);
        }
    }
}

TEST_F(FigureTest, StateChangesBlendRatherThanJump) {
    anim->SetFloat("Speed", 0);
    Frames(5);
    const float before = fig->pose().shoulder[0];
    anim->SetTrigger("victoryTrigger");
    // Two frames are about 0.033 s, roughly an eighth of the quarter-second blend. The arm must
    // have left its start but not reached 150, the mark a finished victory pose passes; a jump
    // would be past it already.
    Frames(2);
    const float mid = fig->pose().shoulder[0];
    EXPECT_GT(mid, before + 1);
    EXPECT_LT(mid, 150);
    Frames(30);
    EXPECT_GT(fig->pose().shoulder[0], 150);
}

TEST(TrackSceneryPoints, StartGoalAndPodiumWhereTheRaceExpectsThem) {
    engine::World w;
    w.log().SetEnabled(false);
    TrackScenery* t = TrackScenery::Create(w);
    for (int j = 0; j < TrackScenery::kLanes; ++j) {
        const Vec3 p = t->startPoints[static_cast<std::size_t>(j)]->position();
        // Exact comparison is fine here, since small whole numbers have no rounding in a float.
        // Lane j starts at z = j.
        EXPECT_EQ(p, (Vec3{0, 0, static_cast<float>(j)}));
        EXPECT_NEAR(t->startPoints[static_cast<std::size_t>(j)]->rotation().Yaw(), 90, 1e-3f);
    }
    EXPECT_EQ(t->goalPoint->position().x, TrackScenery::kFinishX);
    // Starts at 1 because each place is compared with the one before it: index 0 is the winner's
    // block, and every later one must be strictly lower.
    for (int p = 1; p < TrackScenery::kLanes; ++p)
        EXPECT_GT(t->podiumPoints[static_cast<std::size_t>(p - 1)]->position().y,
                  t->podiumPoints[static_cast<std::size_t>(p)]->position().y);
    // Beside the track beyond the finish, clear of the lanes.
    for (auto* pp : t->podiumPoints) {
        EXPECT_GT(pp->position().x, TrackScenery::kFinishX);
        // The lanes lie at z = 0 and upwards, so anything under -1 is off the track on the near
        // side of lane 0.
        EXPECT_LT(pp->position().z, -1);
        EXPECT_NEAR(pp->rotation().Yaw(), 90, 1e-3f);
    }
}

TEST(DemoRaceScene, RaceCameraFramesTheRunnersThenTheResultCameraThePodium) {
    engine::World w;
    w.log().SetEnabled(false);
    DemoRace race = BuildDemoRaceScene(w, 2, {4, 5, 6, 7});
    w.RunFrame(1.0 / 60);
    EXPECT_EQ(engine::MainCamera(w), race.raceCamera);
    EXPECT_EQ(race.cameraController->targetTransform, &race.dummyTarget->transform());
    const engine::Vec2 screen{1280, 720};
    auto onScreen = [&](engine::Camera* cam, Vec3 p) {
        Vec3 s;
        // The call's result is tested first, so the screen position is read only when the
        // projection succeeded. The bounds are strict: a point exactly on the edge counts as off
        // screen.
        return cam->WorldToScreenPoint(p, screen, s) && s.x > 0 && s.x < screen.x && s.y > 0 &&
               s.y < screen.y;
    };
    for (RunnerFigure* f : race.runners) {
        EXPECT_TRUE(onScreen(race.raceCamera, f->HeadTop()));
        EXPECT_TRUE(onScreen(race.raceCamera, f->transform().position()));
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(f->gameObject().name().rfind("Chara", 0), 0u);
    }
    // Running: the follow target keeps up with the human's runner (lane 2), the camera swings.
    for (int i = 0; i < 300; ++i) {
        // The race moves before the frame is drawn, so the camera follows this step's positions.
        // 300 steps of 1/60 make five seconds, enough for the camera's azimuth to settle at 127.
        race.Advance(1.0f / 60);
        w.RunFrame(1.0 / 60);
    }
    EXPECT_NEAR(race.dummyTarget->transform().position().x,
                race.runners[2]->transform().position().x, 1e-4f);
    EXPECT_NEAR(race.cameraController->azimuth, 112 + 15, 0.1f);
    EXPECT_TRUE(onScreen(race.raceCamera, race.runners[2]->HeadTop()));

    // The list gives the place of each lane. Lane 1 has place 1 and so plays victory; lane 2 has
    // place 4 and stays idle.
    race.ShowPodium({3, 1, 4, 2});
    for (int i = 0; i < 30; ++i) w.RunFrame(1.0 / 60);
    EXPECT_EQ(engine::MainCamera(w), race.resultCamera);
    EXPECT_EQ(race.runners[1]->animator->currentState(), "victory");
    EXPECT_EQ(race.runners[2]->animator->currentState(), "idle");
    for (int p = 0; p < 4; ++p) {
        EXPECT_TRUE(onScreen(race.resultCamera,
                             race.track->podiumPoints[static_cast<std::size_t>(p)]->position()));
    }
    for (RunnerFigure* f : race.runners) EXPECT_TRUE(onScreen(race.resultCamera, f->HeadTop()));
}

}  // namespace
