#pragma once
// The race's stadium, made in code: grass, a 100 m track along +X with four lanes (lane j's
// centre at z = j), white lane lines, start and finish lines, a finish gantry, a stand with a
// crowd, advertising boards, trees and far hills, and a podium with places 1 to 4 beside the
// finish. The scene points the race needs are child transforms of the scenery object.
//
// BuildDemoRaceScene puts a whole race scene together (track, four runners at the start, the
// follow target, the race camera with its CameraController, the result camera and the sun),
// which the race screen and the screenshots and benchmarks share.
#include <array>

#include "engine/Behaviour.h"
#include "engine/Math.h"

namespace engine {
class Camera;
class Light;
}  // namespace engine

class CameraController;
class RunnerFigure;

class TrackScenery : public engine::Behaviour {
  public:
    static constexpr float kStartX = 0;
    static constexpr float kFinishX = 100;
    static constexpr float kLaneWidth = 1;
    static constexpr int kLanes = 4;
    // The grass the cameras clear the frame to (the lighter mown stripes are geometry).
    static constexpr engine::Color kGrassColor{94 / 255.0f, 158 / 255.0f, 70 / 255.0f, 1};
    static float LaneZ(int lane) { return static_cast<float>(lane) * kLaneWidth; }

    // Makes the scenery object "TrackScenery" with all its parts.
    static TrackScenery* Create(engine::World& w, engine::GameObject* parent = nullptr);

    // Lane j's start, on the start line at z = j, turned to face +X (yaw 90).
    std::array<engine::Transform*, kLanes> startPoints{};
    // The finish line's centre (x = 100): the course end for distances and the camera freeze.
    engine::Transform* goalPoint = nullptr;
    // Tops of the podium blocks for places 1 to 4, facing +X (yaw 90), towards the result camera.
    std::array<engine::Transform*, kLanes> podiumPoints{};
    // Where the result camera stands, already turned towards the podium.
    engine::Transform* resultCameraPoint = nullptr;

  private:
    void Build();
};

// The race camera: an object "RaceCamera" with a Camera (depth 0) and a CameraController
// following `target`, set up for the start (in front of the runners, turning to their side).
CameraController* MakeRaceCamera(engine::World& w, engine::Transform* target,
                                 engine::Transform* transformMaxX);
// The result camera "ResultCamera" at the scenery's result point (depth 1), left disabled until
// the podium is shown: enabling it takes over from the race camera.
engine::Camera* MakeResultCamera(engine::World& w, const TrackScenery& track);
// The sun: a directional light "Sun" from behind the race camera's side of the track.
engine::Light* MakeSun(engine::World& w);

struct DemoRace {
    TrackScenery* track = nullptr;
    std::array<RunnerFigure*, TrackScenery::kLanes> runners{};
    engine::GameObject* dummyTarget = nullptr;
    CameraController* cameraController = nullptr;
    engine::Camera* raceCamera = nullptr;
    engine::Camera* resultCamera = nullptr;
    engine::Light* sun = nullptr;
    int humanLane = 0;
    // Running speeds of the demo runners, metres per second.
    std::array<float, TrackScenery::kLanes> speeds{8.6f, 8.9f, 8.3f, 8.1f};

    // Runs the demo race by hand: runners move along +X at their speeds with their animators'
    // "Speed" and playback speed as the runner model sets them, the follow target keeps up with
    // the human's runner and the camera swings round by 3 degrees a second up to 164.
    void Advance(float seconds);
    // Places the runners on the podium by `places` (1 to 4 per lane), turns them, gives them
    // their result poses and switches to the result camera.
    void ShowPodium(const std::array<int, TrackScenery::kLanes>& places);
};

// Builds the demo race in the world: characters per lane, the human on `humanLane`.
DemoRace BuildDemoRaceScene(engine::World& w, int humanLane = 1,
                            std::array<int, TrackScenery::kLanes> characters = {0, 1, 2, 3});
