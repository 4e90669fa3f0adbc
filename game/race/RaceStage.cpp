#include "game/race/RaceStage.h"

#include "engine/Animator.h"
#include "engine/World.h"
#include "engine/render3d/Camera.h"
#include "engine/render3d/Mesh.h"
#include "engine/render3d/MeshRenderer.h"
#include "game/characters/CharacterAppearance.h"
#include "game/profile/DataManager.h"
#include "game/race/CameraController.h"
#include "game/race/CharaController.h"
#include "game/race/DummyTargetController.h"
#include "game/race/GoalColliderScript.h"
#include "game/race/RunnerFigure.h"
#include "game/race/TrackScenery.h"

using namespace engine;

namespace {
// A runner's box, and how far its front edge is ahead of the runner's position.
constexpr float kRunnerBoxSize = 0.5f;
constexpr float kRunnerBoxFront = kRunnerBoxSize * 0.5f;
}  // namespace

GameObject* MakeRunnerObject(World& w, int model) {
    World::BuildScope scope(w);
    RunnerFigure* figure = RunnerFigure::Create(w, model, "Chara" + std::to_string(model));
    GameObject* go = &figure->gameObject();
    auto* cc = go->AddComponent<CharaController>();
    cc->myAnimator = figure->animator ? figure->animator : go->GetComponent<Animator>();
    auto* col = go->AddComponent<Collider>();
    col->size = {kRunnerBoxSize, 1.8f, kRunnerBoxSize};
    col->scaleWithObject = false;  // every figure's box reaches the finish at the same point
    col->center = {0, 0.9f, 0};
    return go;
}

namespace {
// The marker over the player's runner until the start: a small yellow arrow pointing down.
GameObject* MakeArrow(World& w) {
    World::BuildScope scope(w);
    GameObject* root = w.CreateObject("PlayerArrow");
    auto m = std::make_shared<Mesh>();
    // A cone with its tip down, hovering over the runner's head.
    mesh::AddCylinder(*m, Placement{{0, 1.95f, 0}, {}}, 0.0f, 0.24f, 0.42f, 10,
                      Color{1, 0.92156863f, 0.015686275f, 1});
    root->AddComponent<MeshRenderer>()->mesh = m;
    return root;
}
}  // namespace

RaceStage BuildRaceStage(World& w) {
    RaceStage s;
    TrackScenery* track = TrackScenery::Create(w);
    MakeSun(w);
    s.startPoints = track->startPoints;
    s.podiumPoints = track->podiumPoints;
    s.transformMaxX = track->goalPoint;

    // The finish line: a trigger across all four lanes. A runner finishes in the fixed step
    // that carries its position to the line, so the trigger's near face is a runner box's front
    // past it (these sums are exact in single precision, so it fires in exactly that step).
    GameObject* goal = w.CreateObject("Goal");
    goal->transform().localPosition = {TrackScenery::kFinishX, 0,
                                       TrackScenery::LaneZ(0) + 1.5f * TrackScenery::kLaneWidth};
    auto* trigger = goal->AddComponent<Collider>();
    trigger->isTrigger = true;
    trigger->size = {2 * kRunnerBoxFront, 4.0f, 6.0f * TrackScenery::kLaneWidth};
    trigger->center = {2 * kRunnerBoxFront, 2.0f, 0};
    goal->AddComponent<GoalColliderScript>();

    {
        World::BuildScope scope(w);
        s.dummyTarget = w.CreateObject("DummyTarget");
        s.dummyTarget->AddComponent<DummyTargetController>();
        s.dummyTarget->transform().localPosition = {TrackScenery::kStartX, 0,
                                                    1.5f * TrackScenery::kLaneWidth};
    }
    s.cameraController = MakeRaceCamera(w, &s.dummyTarget->transform(), nullptr);
    Camera* result = MakeResultCamera(w, *track);
    result->SetEnabled(true);
    result->fieldOfView = 56;  // wide enough that the result panels leave the podium in view
    result->gameObject().SetActive(false);  // the result switches cameras by their objects
    s.cameras = {&s.cameraController->gameObject(), &result->gameObject()};

    for (int m = 0; m < 8; ++m)
        s.characterTemplates[static_cast<std::size_t>(m)] = [m](World& world) {
            return MakeRunnerObject(world, m);
        };
    s.arrowTemplate = [](World& world) { return MakeArrow(world); };
    // The player's runner wears the selected character's stored appearance.
    s.applyAppearance = [](GameObject* go) {
        if (go && DataManager::Instance)
            appearance::ApplyStoredAppearance(*go, DataManager::Instance->GetCharaSelectNum(),
                                              *DataManager::Instance);
    };
    s.flashLight = w.CreateObject("CameraFlushLight")->AddComponent<FlashLight>();
    return s;
}
