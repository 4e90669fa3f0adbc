#include "game/race/RaceStage.h"

#include "engine/Animator.h"
#include "engine/World.h"
#include "game/race/CharaController.h"
#include "game/race/GoalColliderScript.h"

using namespace engine;

GameObject* MakeRunnerObject(World& w, int model) {
    World::BuildScope scope(w);
    GameObject* go = w.CreateObject("Chara" + std::to_string(model));
    auto* anim = go->AddComponent<Animator>();
    auto* cc = go->AddComponent<CharaController>();
    cc->myAnimator = anim;
    auto* col = go->AddComponent<Collider>();
    col->size = {0.5f, 1.8f, 0.5f};
    col->center = {0, 0.9f, 0};
    return go;
}

RaceStage BuildRaceStage(World& w) {
    RaceStage s;
    GameObject* course = w.CreateObject("Course");
    for (int lane = 0; lane < 4; ++lane) {
        GameObject* p = w.CreateObject("StartPoint" + std::to_string(lane), course);
        p->transform().localPosition = {0, 0, static_cast<float>(lane) * kLaneWidth};
        s.startPoints[static_cast<std::size_t>(lane)] = &p->transform();
    }
    GameObject* end = w.CreateObject("CourseEnd", course);
    end->transform().localPosition = {kCourseLength, 0, 0};
    s.transformMaxX = &end->transform();

    GameObject* goal = w.CreateObject("Goal", course);
    goal->transform().localPosition = {kCourseLength, 0, 1.5f * kLaneWidth};
    auto* trigger = goal->AddComponent<Collider>();
    trigger->isTrigger = true;
    trigger->size = {0.2f, 4.0f, 6.0f * kLaneWidth};
    trigger->center = {0, 2.0f, 0};
    goal->AddComponent<GoalColliderScript>();

    // The podium stands past the finish: first place in the middle, highest.
    GameObject* podium = w.CreateObject("Podium");
    podium->transform().localPosition = {kCourseLength + 30.0f, 0, 1.5f * kLaneWidth};
    const Vec3 places[4] = {{0, 1.2f, 0}, {0, 0.8f, -1.6f}, {0, 0.5f, 1.6f}, {0, 0.0f, 3.2f}};
    for (int i = 0; i < 4; ++i) {
        GameObject* p = w.CreateObject("PodiumPoint" + std::to_string(i + 1), podium);
        p->transform().localPosition = places[i];
        s.podiumPoints[static_cast<std::size_t>(i)] = &p->transform();
    }

    GameObject* raceCam = w.CreateObject("RaceCamera");
    GameObject* resultCam = w.CreateObject("ResultCamera");
    resultCam->SetActive(false);
    s.cameras = {raceCam, resultCam};
    s.dummyTarget = w.CreateObject("DummyTarget");
    s.dummyTarget->transform().localPosition = {0, 1.0f, 1.5f * kLaneWidth};

    for (int m = 0; m < 8; ++m)
        s.characterTemplates[static_cast<std::size_t>(m)] = [m](World& world) {
            return MakeRunnerObject(world, m);
        };
    s.arrowTemplate = [](World& world) { return world.CreateObject("PlayerArrow"); };
    s.flashLight = w.CreateObject("CameraFlushLight")->AddComponent<FlashLight>();
    return s;
}
