#pragma once
// The runner as an articulated low-poly figure: pelvis, torso, head with hair or cap, arms and
// legs in two segments each, shoes, and a soft shadow. Body parts take the appearance colours.
// Every frame the figure poses itself from its Animator: the run cycle follows the "Speed"
// parameter (how far it runs rather than stands) and the cycle phase, which the playback speed
// drives; the states "victory", "defeat", "sad" and "idle" are the result poses (the triggers
// victoryTrigger, defeatTrigger and sadTrigger lead to the first three).
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/render3d/Mesh.h"

namespace engine {
class Animator;
class Material;
class MeshRenderer;
}  // namespace engine

enum class HairStyle { Short, Cap, Ponytail, Bun, Spiky, Long };

struct RunnerColors {
    engine::Color shirt{0.9f, 0.2f, 0.2f, 1};
    engine::Color shorts{0.15f, 0.15f, 0.2f, 1};
    engine::Color skin{0.96f, 0.8f, 0.66f, 1};
    engine::Color hair{0.2f, 0.14f, 0.1f, 1};
    engine::Color shoes{0.95f, 0.95f, 0.95f, 1};
    engine::Color accent{1, 1, 1, 1};  // bib, shirt stripe, cap, socks
    HairStyle hairStyle = HairStyle::Short;
    // Proportions: overall height and breadth against the standard figure.
    float height = 1;
    float build = 1;
};

enum class RunnerPart { Shirt, Shorts, Skin, Hair, Shoes, Accent };

class RunnerFigure : public engine::Behaviour {
  public:
    // The standard look of characters 0 to 7 (8 to 15 start from the look of n - 8).
    static RunnerColors CharacterColors(int character);
    // Makes an object named `name` carrying an Animator and a figure of character c's model
    // (c, or c - 8 for 8 to 15) in its standard look, with the model's appearance parts
    // (MaterialController children, see RunnerFigureLooks.cpp) wearing their normal texture.
    static RunnerFigure* Create(engine::World& w, int character, std::string name = "Chara",
                                engine::GameObject* parent = nullptr);
    // Which regions each appearance part of model 0..7 covers, in the model's part order.
    struct PartLayout {
        const char* type;
        std::vector<RunnerPart> regions;
    };
    static const std::vector<PartLayout>& ModelParts(int model);

    // Read every frame; found on (or added to) the figure's object when it wakes.
    engine::Animator* animator = nullptr;
    // Seconds of one stride at playback speed 1 (set on the animator when the figure wakes).
    float strideSeconds = 0.5f;
    // Shifts the run cycle so that runners side by side do not step in unison.
    float phaseOffset = 0;

    void SetColors(const RunnerColors& c);
    void SetPartColor(RunnerPart part, engine::Color c);
    const RunnerColors& colors() const { return colors_; }

    // An appearance part: the regions it covers are painted with its material (texture over the
    // standard colours, then the tint). Later parts paint over earlier ones.
    void AddAppearancePart(std::shared_ptr<const engine::Material> material,
                           std::vector<RunnerPart> regions);
    // Repaints at once if a part's material changed (the figure also checks every frame).
    void RefreshAppearance();

    // Joint angles in degrees (forward swing positive), as posed on the last frame.
    struct Pose {
        float bodyY = 0;  // pelvis lift above standing height
        float lean = 0;   // torso forward lean
        float headPitch = 0;
        // [left, right]; shoulderOut lifts the arm sideways, elbowIn folds the forearm inwards.
        std::array<float, 2> thigh{}, knee{}, shoulder{}, shoulderOut{}, elbow{}, elbowIn{};
    };
    const Pose& pose() const { return pose_; }
    // The pose the figure heads for now (what the next frames blend to).
    Pose TargetPose() const;
    // Poses at once without smoothing (tests, screenshots).
    void SnapPose();
    // World position of the top of the head (overlays such as the player's arrow).
    engine::Vec3 HeadTop() const;

    static constexpr float kHipHeight = 0.80f;

  protected:
    void Awake() override;
    void LateUpdate() override;

  private:
    struct Part {
        engine::GameObject* object = nullptr;
        std::shared_ptr<engine::Mesh> mesh;
    };
    struct Skin {
        std::shared_ptr<const engine::Material> material;
        std::vector<RunnerPart> regions;
    };
    void Build();
    void RebuildMeshes();
    unsigned AppearanceRevision() const;
    const engine::Material* MaterialFor(int region) const;
    void Apply(const Pose& p);

    RunnerColors colors_;
    std::vector<Skin> skins_;
    unsigned paintedRevision_ = 0;
    bool built_ = false;
    std::string lastState_;
    Pose blendFrom_;
    float blendTime_ = 1;
    bool posed_ = false;
    Pose pose_;
    engine::GameObject* pelvis_ = nullptr;
    engine::GameObject* torso_ = nullptr;
    engine::GameObject* head_ = nullptr;
    std::array<engine::GameObject*, 2> thigh_{}, shin_{}, upperArm_{}, foreArm_{};
    // Meshes by the joint that carries them.
    Part pelvisPart_, torsoPart_, headPart_;
    std::array<Part, 2> thighPart_{}, shinPart_{}, upperArmPart_{}, foreArmPart_{};
    Part shadow_;
};
