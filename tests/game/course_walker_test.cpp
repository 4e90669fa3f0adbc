// The course walker on straight legs and arcs: where it is and where it heads at chosen
// distances, the path lengths it keeps, looping and stopping, and distance behind a leader.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/World.h"
#include "game/race/CoursePointScript.h"
#include "game/race/CourseWalker.h"

using engine::Vec3;
using engine::World;

namespace {

struct Course {
    World w;
    std::vector<engine::Transform*> points;

    engine::Transform* Add(Vec3 at) {
        World::BuildScope scope(w);
        engine::GameObject* go = w.CreateObject("Point" + std::to_string(points.size()));
        go->transform().localPosition = at;
        go->AddComponent<CoursePointScript>();
        points.push_back(&go->transform());
        return points.back();
    }
    // The waypoint starts an arc from its own position A to B.
    void Arc(engine::Transform* p, Vec3 b, float deflection, bool clockwise) {
        World::BuildScope scope(w);
        auto* cp = p->gameObject().GetComponent<CoursePointScript>();
        engine::GameObject* ma = w.CreateObject("A", &p->gameObject());
        engine::GameObject* mb = w.CreateObject("B", &p->gameObject());
        mb->transform().SetPosition(b);
        cp->curveStartEnd = {&ma->transform(), &mb->transform()};
        cp->originPointDeflaction = deflection;
        cp->isClockwise = clockwise;
    }
    CourseWalker* Walker(float speed, bool loop, int start = 0) {
        World::BuildScope scope(w);
        auto* go = w.CreateObject("Runner");
        auto* walker = go->AddComponent<CourseWalker>();
        walker->SetPathPointList(points);
        walker->Init(start);
        walker->speed = speed;
        walker->isLoop = loop;
        return walker;
    }
    // One fixed step and the frame's distance update, as the loop runs them (Δf 0.02 s).
    void Steps(int n) {
        for (int i = 0; i < n; ++i) w.RunFrame(0.02);
    }
};

// Yaw in degrees, −180 to 180 (0 faces +Z, 90 faces +X).
float Heading(const CourseWalker* c) {
    float y = c->transform().rotation().Yaw();
    return y > 180 ? y - 360 : y;
}

}  // namespace

TEST(CourseWalker, StraightLegsMoveOneStepAtATimeAndTurnAtTheWaypoint) {
    Course c;
    c.Add({0, 0, 0});
    c.Add({10, 0, 0});
    c.Add({10, 0, 10});
    CourseWalker* walker = c.Walker(5, false);
    walker->rotationLerpSpeed = 1000;  // take the heading at once
    EXPECT_FLOAT_EQ(walker->distanceStart2Goal, 20);
    c.Steps(1);
    EXPECT_NEAR(walker->transform().position().x, 0.1f, 1e-4f);
    EXPECT_NEAR(Heading(walker), 90, 0.5f);
    // The leg ends on the step that brings it within one step (0.1) of waypoint 1.
    int steps = 1;
    while (walker->PathPointNum == 0 && steps < 200) {
        c.Steps(1);
        ++steps;
    }
    EXPECT_TRUE(steps == 99 || steps == 100) << steps;  // 9.9 or 10.0, as the float sum falls
    EXPECT_EQ(walker->PathPointNum, 1);
    EXPECT_NEAR((walker->transform().position() - Vec3{10, 0, 0}).Length(), 0, 0.1f);
    // The next leg runs in the direction 1 → 2 (+Z).
    const float x = walker->transform().position().x;
    c.Steps(20);
    EXPECT_NEAR(walker->transform().position().x, x, 1e-4f);
    // Headed from where the first leg ended (within a step of waypoint 1) towards waypoint 2.
    EXPECT_NEAR(Heading(walker), 0, 1.0f);
    EXPECT_NEAR(walker->GetDistancePlayer2Goal(), 20 - 0.1f * 120, 0.15f);
}

TEST(CourseWalker, HalfCircleArcHasItsCentreOnTheChordAndPlainLength) {
    Course c;
    engine::Transform* a = c.Add({0, 0, 0});
    c.Add({10, 0, 0});
    c.Arc(a, {10, 0, 0}, 0, false);
    auto* cp = a->gameObject().GetComponent<CoursePointScript>();
    const Vec3 o = cp->GetOriginPosition();
    EXPECT_NEAR((o - Vec3{5, 0, 0}).Length(), 0, 1e-5f);
    EXPECT_NEAR(CourseAngleDeg(o, {0, 0, 0}), 90, 1e-4f);
    EXPECT_NEAR(CourseAngleDeg(o, {10, 0, 0}), -90, 1e-4f);
    CourseWalker* walker = c.Walker(5, false);
    EXPECT_NEAR(walker->distanceStart2Goal, 15.708f, 1e-3f);
    EXPECT_TRUE(walker->isCurve);
    EXPECT_NEAR(walker->radius, 5, 1e-5f);
}

TEST(CourseWalker, ArcStepsFollowTheCircleAndHeadAlongIt) {
    Course c;
    engine::Transform* a = c.Add({0, 0, 0});
    c.Add({10, 0, 0});
    c.Arc(a, {10, 0, 0}, 0, false);
    CourseWalker* walker = c.Walker(5, false);
    walker->rotationLerpSpeed = 1000;
    // Anticlockwise from A = (0,0,0) round (5,0,0): a quarter of the way is (5,0,-5).
    const float quarter = engine::kPi * 5 / 2;  // π r / 2 with r = 5
    const int steps = static_cast<int>(std::round(quarter / 0.1f));
    c.Steps(steps);
    const Vec3 p = walker->transform().position();
    EXPECT_NEAR((p - Vec3{5, 0, 0}).Length(), 5, 1e-3f);
    EXPECT_NEAR(p.x, 5, 0.1f);
    EXPECT_NEAR(p.z, -5, 0.1f);
    // Heading along the circle: towards +X at the bottom of the circle.
    EXPECT_NEAR(Heading(walker), 90, 1.5f);
    EXPECT_NEAR(walker->GetDistancePlayer2Goal(), 15.708f - steps * 0.1f, 0.05f);
    // The arc ends once its angle passes |90 − (−90) + 1| = 181°: the walk stops there.
    c.Steps(200);
    EXPECT_EQ(walker->speed, 0);
    EXPECT_TRUE(walker->GetGoalFlag());
}

TEST(CourseWalker, ArcAcrossTheBackDirectionUsesThePlainAngleDifference) {
    Course c;
    // Seen from the centre (0,0,0) A lies at −170° and B at +170°: a 340° difference.
    const float r = 4;
    auto at = [r](float deg) {
        const float t = -(deg + 90) * engine::kDeg2Rad;
        return Vec3{r * std::cos(t), 0, r * std::sin(t)};
    };
    engine::Transform* p = c.Add(at(-170));
    c.Add(at(170));
    c.Arc(p, at(170), 0, false);
    auto* cp = p->gameObject().GetComponent<CoursePointScript>();
    // Deflection 0 would put the centre on the chord; move it to the origin instead.
    const Vec3 mid = (at(-170) + at(170)) * 0.5f;
    const float chord = (at(-170) - at(170)).Length();
    cp->originPointDeflaction = mid.Length() / chord;
    EXPECT_NEAR(cp->GetOriginPosition().Length(), 0, 1e-3f);
    CourseWalker* walker = c.Walker(1, false);
    EXPECT_NEAR(walker->distanceStart2Goal, 340 * 2 * engine::kPi * r / 360, 1e-2f);
}

TEST(CourseWalker, LoopingRestartsTheCoveredDistanceAndStoppingSaysPathComplete) {
    Course c;
    c.Add({0, 0, 0});
    c.Add({4, 0, 0});
    c.Add({4, 0, 4});
    c.w.log().SetEnabled(true);
    std::vector<std::string> lines;
    c.w.log().SetSink([&](std::string_view l) { lines.emplace_back(l); });
    CourseWalker* loop = c.Walker(5, true);
    c.Steps(85);  // 8.5 m: past both legs onto the closing leg 2 → 0
    EXPECT_EQ(loop->PathPointNum, 2);
    c.Steps(60);  // round the corner at waypoint 0 again
    EXPECT_EQ(loop->PathPointNum, 0);
    EXPECT_LT(8 - loop->GetDistancePlayer2Goal(), 2.5f);  // counted again from waypoint 0
    EXPECT_TRUE(loop->GetGoalFlag());                     // once set it stays set

    Course once;
    once.Add({0, 0, 0});
    once.Add({4, 0, 0});
    once.Add({4, 0, 4});
    once.w.log().SetEnabled(true);
    bool complete = false;
    once.w.log().SetSink([&](std::string_view l) {
        complete |= l.find("Path Complete !!") != std::string_view::npos;
    });
    CourseWalker* stop = once.Walker(5, false);
    once.Steps(200);
    EXPECT_TRUE(complete);
    EXPECT_EQ(stop->speed, 0);
    EXPECT_NEAR((stop->transform().position() - Vec3{4, 0, 4}).Length(), 0, 0.1f);
}

TEST(CourseWalker, HeadingSnapsOnceTheGameClockPassesOneOverTheLerpSpeed) {
    Course c;
    c.Add({0, 0, 0});
    c.Add({100, 0, 0});
    CourseWalker* walker = c.Walker(1, false);
    walker->rotationLerpSpeed = 0.1f;
    walker->transform().SetRotation(engine::Quat::Euler(0, 0, 0));  // facing +Z, target +X
    c.Steps(1);                                                     // factor 0.002: barely turns
    EXPECT_LT(std::fabs(Heading(walker)), 5);
    c.Steps(500);  // 10 s of game time
    walker->transform().SetRotation(engine::Quat::Euler(0, 0, 0));
    c.Steps(1);
    EXPECT_NEAR(Heading(walker), 90, 0.01f);
}

TEST(CourseWalker, AFollowerStartedLaterKeepsItsDistanceBehindTheLeader) {
    Course c;
    // An oval: straight, half circle, straight, half circle.
    engine::Transform* p1 = c.Add({-6, 0, -3});
    engine::Transform* p2 = c.Add({6, 0, -3});
    c.Add({6, 0, 3});
    engine::Transform* p4 = c.Add({-6, 0, 3});
    (void)p1;
    c.Arc(p2, {6, 0, 3}, 0, false);
    c.Arc(p4, {-6, 0, -3}, 0, false);
    CourseWalker* leader = c.Walker(4, true);
    c.Steps(50);  // 4 m ahead
    CourseWalker* follower = c.Walker(4, true);
    auto covered = [](const CourseWalker* w) {
        return w->distanceStart2Goal - w->GetDistancePlayer2Goal();
    };
    for (int i = 0; i < 6; ++i) {
        c.Steps(20);
        if (leader->PathPointNum != 3 && follower->PathPointNum != 3 &&
            leader->PathPointNum >= follower->PathPointNum) {
            EXPECT_NEAR(covered(leader) - covered(follower), 4, 0.35f) << i;
        }
    }
}
