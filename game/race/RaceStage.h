#pragma once
// The world-space part of the race scene: lanes and their start points, the finish line, the
// podium, the cameras, the follow target and the runner templates.
#include <array>
#include <functional>

#include "game/race/GameController.h"

namespace engine {
class World;
class Transform;
class GameObject;
}  // namespace engine

struct RaceStage {
    std::array<engine::Transform*, 4> startPoints{};
    engine::Transform* transformMaxX = nullptr;
    std::array<engine::Transform*, 4> podiumPoints{};
    std::array<engine::GameObject*, 2> cameras{};
    CameraController* cameraController = nullptr;
    engine::GameObject* dummyTarget = nullptr;
    std::array<CharacterTemplate, 8> characterTemplates;
    CharacterTemplate arrowTemplate;
    std::function<void(engine::GameObject*)> applyAppearance;
    FlashLight* flashLight = nullptr;
};

RaceStage BuildRaceStage(engine::World& w);
// A runner of model 0..7 with its runner model, animator and collider (no input, no tapper).
engine::GameObject* MakeRunnerObject(engine::World& w, int model);
