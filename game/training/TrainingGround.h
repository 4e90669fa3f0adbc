#pragma once
// The training screen's world: a small practice ground on the grass with an oval jogging track,
// a warm-up circle, cones, benches and trees, the two course paths the training runner uses, the
// spawn point, a sun and a follow camera.
#include <vector>

namespace engine {
class World;
class Transform;
}  // namespace engine
class CameraController;

struct TrainingGround {
    // Half the oval's straight length and its bend radius (metres).
    static constexpr float kStraightHalf = 12;
    static constexpr float kBendRadius = 6;

    // The oval lap: straight, bend, straight, bend; the goal mark sits on the last bend.
    std::vector<engine::Transform*> runningPoint1;
    // A small square of straight legs round the warm-up circle, for running in place.
    std::vector<engine::Transform*> runningPoint2;
    engine::Transform* playerSpawnPoint = nullptr;
    CameraController* camera = nullptr;
};

TrainingGround BuildTrainingGround(engine::World& w);
