/*
 * Builds a low-polygon runner out of jointed body parts and poses it in code each frame. The
 * animator supplies the state, stride phase and speed; from these a target pose is computed,
 * blended with the previous pose after a state change, and written to the joints as rotations. The
 * meshes are separate from the pose: they are refilled when colours or appearance materials
 * change, and each region of a mesh is then painted by the material that covers it. The joints
 * have to be built before a pose can be applied.
 */
#include "game/race/RunnerFigure.h"

#include <cmath>

#include "engine/Animator.h"
#include "engine/World.h"
#include "engine/render3d/MeshRenderer.h"
#include "engine/render3d/Texture.h"

using engine::Color;
using engine::Mesh;
using engine::Placement;
using engine::Quat;
using engine::Rgb;
using engine::Vec3;
namespace mesh = engine::mesh;

namespace {

// Sizes in metres, in each joint's own space (limbs hang along -Y, the figure faces +Z).
constexpr float kThigh = 0.38f, kUpperArm = 0.27f, kForeArm = 0.22f;
// Side distances are measured from the body's middle; Build multiplies them by -1 or 1 for the two
// sides.
constexpr float kHipSide = 0.09f, kShoulderSide = 0.205f, kShoulderY = 0.33f;
constexpr float kHeadY = 0.56f;
constexpr float kTorsoSquash = 0.72f;  // chest depth against width

// Where each body region starts in a mesh, so the appearance parts can paint their regions.
struct Marks {
    static constexpr int kFixed = -1;         // bib, eyes, soles: never painted
    std::vector<std::pair<int, int>> starts;  // first triangle, region (RunnerPart or kFixed)
    // Call it before adding a region's triangles: the current triangle count becomes the region's
    // start, and the region runs to the next mark or the mesh's end.
    void Mark(const Mesh& m, RunnerPart r) {
        starts.emplace_back(m.triangleCount(), static_cast<int>(r));
    }
    void Fixed(const Mesh& m) { starts.emplace_back(m.triangleCount(), kFixed); }
};

// Flattens only the vertices from the given index on, so a caller notes the vertex count before
// adding the pieces it wants squashed.
void Squash(Mesh& m, std::size_t from, float kz) {
    for (std::size_t i = from; i < m.positions.size(); ++i) m.positions[i].z *= kz;
}

void BuildPelvis(Mesh& m, const RunnerColors& c, Marks& k) {
    k.Mark(m, RunnerPart::Shorts);
    const std::size_t start = m.positions.size();
    mesh::AddCylinder(m, Placement{{0, -0.09f, 0}, {}}, 0.155f, 0.15f, 0.2f, 8, c.shorts);
    Squash(m, start, 0.78f);
}

void BuildTorso(Mesh& m, const RunnerColors& c, Marks& k) {
    k.Mark(m, RunnerPart::Shirt);
    std::size_t start = m.positions.size();
    mesh::AddCylinder(m, Placement{{0, 0.0f, 0}, {}}, 0.145f, 0.185f, 0.3f, 8, c.shirt, false);
    mesh::AddCylinder(m, Placement{{0, 0.3f, 0}, {}}, 0.185f, 0.09f, 0.09f, 8, c.shirt, true);
    Squash(m, start, kTorsoSquash);
    // A stripe across the chest and a race bib on the front.
    start = m.positions.size();
    k.Mark(m, RunnerPart::Accent);
    mesh::AddCylinder(m, Placement{{0, 0.21f, 0}, {}}, 0.182f, 0.186f, 0.035f, 8, c.accent, false);
    // Slightly deeper than the shirt, 0.72 * 1.02 = 0.7344, which helps the stripe stand out from
    // the cloth.
    Squash(m, start, kTorsoSquash * 1.02f);
    k.Fixed(m);
    // The bib's depth follows the squashed chest: 0.165 * 0.72 + 0.012 puts its middle at about
    // 0.131. The mask leaves out the faces other than the front.
    mesh::AddBox(m, {0, 0.12f, 0.165f * kTorsoSquash + 0.012f}, {0.15f, 0.12f, 0.01f},
                 Rgb(250, 250, 246), ~mesh::kPosZ);
    // Neck.
    k.Mark(m, RunnerPart::Skin);
    mesh::AddCylinder(m, Placement{{0, 0.37f, 0}, {}}, 0.05f, 0.048f, 0.08f, 6, c.skin, false);
}

void BuildHead(Mesh& m, const RunnerColors& c, Marks& k) {
    k.Mark(m, RunnerPart::Skin);
    mesh::AddEllipsoid(m, Placement{{0, 0, 0}, {}}, {0.135f, 0.152f, 0.142f}, 8, 6, c.skin);
    // Eyes and a hint of a mouth, front faces only.
    k.Fixed(m);
    const Color eye = Rgb(35, 30, 40);
    for (float x : {-0.05f, 0.05f})
        mesh::AddBox(m, {x, 0.005f, 0.138f}, {0.028f, 0.045f, 0.01f}, eye, ~mesh::kPosZ);
    mesh::AddBox(m, {0, -0.075f, 0.128f}, {0.045f, 0.012f, 0.01f}, Rgb(170, 80, 80), ~mesh::kPosZ);

    const Color hair = c.hair;
    const bool cap = c.hairStyle == HairStyle::Cap;
    // The hair shell sits up and back so the face stays clear.
    k.Mark(m, RunnerPart::Hair);
    mesh::AddEllipsoid(m, Placement{{0, 0.035f, -0.03f}, {}}, {0.148f, 0.15f, 0.152f}, 8, 5, hair);
    // Pieces added without a new mark still belong to the hair region, so the ponytail, bun,
    // spikes and long hair are painted with the shell. The cap and the ponytail's band open an
    // accent region of their own.
    switch (c.hairStyle) {
        case HairStyle::Cap:
            k.Mark(m, RunnerPart::Accent);
            mesh::AddEllipsoid(m, Placement{{0, 0.07f, -0.01f}, {}}, {0.156f, 0.12f, 0.16f}, 8, 4,
                               c.accent);
            mesh::AddOrientedBox(m, Placement{{0, 0.075f, 0.175f}, Quat::Euler(-8, 0, 0)},
                                 {0.2f, 0.018f, 0.13f}, Shade(c.accent, 0.85f));
            break;
        case HairStyle::Ponytail:
            mesh::AddEllipsoid(m, Placement{{0, -0.03f, -0.21f}, Quat::Euler(25, 0, 0)},
                               {0.055f, 0.13f, 0.055f}, 6, 4, hair);
            k.Mark(m, RunnerPart::Accent);
            mesh::AddSphere(m, {0, 0.07f, -0.175f}, 0.03f, 5, 3, c.accent);
            break;
        case HairStyle::Bun:
            mesh::AddSphere(m, {0, 0.175f, -0.07f}, 0.075f, 7, 4, hair);
            break;
        case HairStyle::Spiky:
            for (int i = 0; i < 5; ++i) {
                // Runs from -0.5 to 0.5 and fans the five spikes out: the first is pitched -42.5
                // and rolled -30 degrees, the last -17.5 and 30.
                const float a = -0.5f + 0.25f * static_cast<float>(i);
                mesh::AddCylinder(
                    m, Placement{{0, 0.13f, -0.03f}, Quat::Euler(-30 + 25 * a, 0, 60 * a)}, 0.05f,
                    0, 0.12f, 4, hair, false);
            }
            break;
        case HairStyle::Long:
            mesh::AddOrientedBox(m, Placement{{0, -0.13f, -0.11f}, Quat::Euler(8, 0, 0)},
                                 {0.27f, 0.3f, 0.07f}, hair);
            break;
        case HairStyle::Short:
            break;
    }
    (void)cap;
}

void BuildThigh(Mesh& m, const RunnerColors& c, Marks& k) {
    k.Mark(m, RunnerPart::Shorts);
    mesh::AddLimb(m, {0, 0.02f, 0}, {0, -0.17f, 0}, 0.088f, 0.082f, 6, c.shorts);
    k.Mark(m, RunnerPart::Skin);
    // The skin starts at -0.13, inside the shorts that end at -0.17, and runs 0.02 past the knee.
    // The shin starts 0.02 above the knee, so the two overlap and a bent leg shows no gap.
    mesh::AddLimb(m, {0, -0.13f, 0}, {0, -kThigh - 0.02f, 0}, 0.074f, 0.06f, 6, c.skin);
}

void BuildShin(Mesh& m, const RunnerColors& c, Marks& k) {
    k.Mark(m, RunnerPart::Skin);
    mesh::AddLimb(m, {0, 0.02f, 0}, {0, -0.3f, 0}, 0.062f, 0.045f, 6, c.skin);
    k.Mark(m, RunnerPart::Accent);
    mesh::AddCylinder(m, Placement{{0, -0.33f, 0}, {}}, 0.05f, 0.052f, 0.07f, 6, c.accent, false);
    k.Mark(m, RunnerPart::Shoes);
    // The bottom face is left out because the sole covers it.
    mesh::AddBox(m, {0, -0.37f, 0.045f}, {0.1f, 0.075f, 0.23f}, c.shoes, mesh::kNegY);
    k.Fixed(m);
    mesh::AddBox(m, {0, -0.405f, 0.045f}, {0.104f, 0.02f, 0.24f}, Rgb(60, 60, 66));
}

void BuildUpperArm(Mesh& m, const RunnerColors& c, Marks& k) {
    k.Mark(m, RunnerPart::Skin);
    // Reaches past the elbow, where the forearm's own start overlaps it, for the same reason as at
    // the knee.
    mesh::AddLimb(m, {0, 0.02f, 0}, {0, -kUpperArm - 0.01f, 0}, 0.05f, 0.043f, 6, c.skin);
    k.Mark(m, RunnerPart::Shirt);
    mesh::AddCylinder(m, Placement{{0, -0.11f, 0}, {}}, 0.066f, 0.07f, 0.14f, 6, c.shirt);
}

void BuildForeArm(Mesh& m, const RunnerColors& c, Marks& k) {
    k.Mark(m, RunnerPart::Skin);
    mesh::AddLimb(m, {0, 0.02f, 0}, {0, -kForeArm, 0}, 0.042f, 0.034f, 6, c.skin);
    mesh::AddEllipsoid(m, Placement{{0, -kForeArm - 0.04f, 0.005f}, {}}, {0.038f, 0.05f, 0.045f}, 5,
                       3, c.skin);
}

void BuildShadow(Mesh& m) {
    constexpr int kSides = 12;
    const Color c{0.05f, 0.12f, 0.04f, 0.32f};
    for (int i = 0; i < kSides; ++i) {
        const float a0 = 2 * engine::kPi * static_cast<float>(i) / kSides;
        const float a1 = 2 * engine::kPi * static_cast<float>(i + 1) / kSides;
        m.AddTriangle({0, 0, 0}, {0.3f * std::cos(a0), 0, 0.38f * std::sin(a0)},
                      {0.3f * std::cos(a1), 0, 0.38f * std::sin(a1)}, c, {0, 1, 0});
    }
}

// Eases in and out between 0 and 1 with no jump in speed at either end: 0.25 gives 0.0625 * 2.5,
// about 0.156.
float Smooth(float t) {
    t = engine::Clamp01(t);
    return t * t * (3 - 2 * t);
}

// Blends field by field. A field added to Pose has to be added here too, or it falls back to its
// default during a blend.
RunnerFigure::Pose Mix(const RunnerFigure::Pose& a, const RunnerFigure::Pose& b, float t) {
    using engine::Lerp;
    RunnerFigure::Pose p;
    p.bodyY = Lerp(a.bodyY, b.bodyY, t);
    p.lean = Lerp(a.lean, b.lean, t);
    p.headPitch = Lerp(a.headPitch, b.headPitch, t);
    for (std::size_t i = 0; i < 2; ++i) {
        p.thigh[i] = Lerp(a.thigh[i], b.thigh[i], t);
        p.knee[i] = Lerp(a.knee[i], b.knee[i], t);
        p.shoulder[i] = Lerp(a.shoulder[i], b.shoulder[i], t);
        p.shoulderOut[i] = Lerp(a.shoulderOut[i], b.shoulderOut[i], t);
        p.elbow[i] = Lerp(a.elbow[i], b.elbow[i], t);
        p.elbowIn[i] = Lerp(a.elbowIn[i], b.elbowIn[i], t);
    }
    return p;
}

}  // namespace

void RunnerFigure::Awake() {
    if (!animator) animator = gameObject().GetComponent<engine::Animator>();
    if (!animator) animator = gameObject().AddComponent<engine::Animator>();
    animator->cycleSeconds = strideSeconds;
    // TargetPose compares against these state names, so both places have to change together.
    animator->AddTriggerTransition("victoryTrigger", "victory");
    animator->AddTriggerTransition("defeatTrigger", "defeat");
    animator->AddTriggerTransition("sadTrigger", "sad");
    // The joints must exist before SnapPose, which does nothing on an unbuilt figure.
    Build();
    SnapPose();
}

void RunnerFigure::SetColors(const RunnerColors& c) {
    colors_ = c;
    // Colours set before the figure is built are just stored; Build ends by filling the meshes
    // with them.
    if (built_) RebuildMeshes();
}

void RunnerFigure::SetPartColor(RunnerPart part, Color c) {
    switch (part) {
        case RunnerPart::Shirt:
            colors_.shirt = c;
            break;
        case RunnerPart::Shorts:
            colors_.shorts = c;
            break;
        case RunnerPart::Skin:
            colors_.skin = c;
            break;
        case RunnerPart::Hair:
            colors_.hair = c;
            break;
        case RunnerPart::Shoes:
            colors_.shoes = c;
            break;
        case RunnerPart::Accent:
            colors_.accent = c;
            break;
    }
    if (built_) RebuildMeshes();
}

void RunnerFigure::Build() {
    engine::World& w = world();
    engine::World::BuildScope scope(w);
    auto part = [&](Part& p, const char* name, engine::GameObject* parent, Vec3 at,
                    engine::SortLayer layer = engine::SortLayer::Default) {
        p.object = w.CreateObject(name, parent);
        p.object->transform().localPosition = at;
        p.mesh = std::make_shared<Mesh>();
        auto* r = p.object->AddComponent<engine::MeshRenderer>();
        // The part and its renderer share one mesh, so RebuildMeshes can refill it in place
        // without touching the renderer.
        r->mesh = p.mesh;
        r->layer = layer;
        return p.object;
    };
    engine::GameObject* root = &gameObject();
    // Positions are relative to the parent joint: turning the torso carries the head and arms, and
    // turning a thigh carries its shin.
    pelvis_ = part(pelvisPart_, "Pelvis", root, {0, kHipHeight, 0});
    torso_ = part(torsoPart_, "Torso", pelvis_, {0, 0.08f, 0});
    head_ = part(headPart_, "Head", torso_, {0, kHeadY, 0.01f});
    for (std::size_t i = 0; i < 2; ++i) {
        // Index 0 is the left side, at negative x.
        const float side = i == 0 ? -1.0f : 1.0f;
        thigh_[i] = part(thighPart_[i], i == 0 ? "ThighL" : "ThighR", pelvis_,
                         {side * kHipSide, -0.03f, 0});
        shin_[i] = part(shinPart_[i], i == 0 ? "ShinL" : "ShinR", thigh_[i], {0, -kThigh, 0});
        upperArm_[i] = part(upperArmPart_[i], i == 0 ? "UpperArmL" : "UpperArmR", torso_,
                            {side * kShoulderSide, kShoulderY, 0});
        foreArm_[i] = part(foreArmPart_[i], i == 0 ? "ForeArmL" : "ForeArmR", upperArm_[i],
                           {0, -kUpperArm, 0});
    }
    // Hangs from the root and not the pelvis, so it stays on the ground while the body bobs. The
    // 0.01 lift keeps it from coinciding with the ground plane at the figure's feet.
    part(shadow_, "Shadow", root, {0, 0.01f, 0}, engine::SortLayer::Shadow);
    if (auto* r = shadow_.object->GetComponent<engine::MeshRenderer>()) {
        r->unlit = true;
        r->receiveFog = false;
    }
    built_ = true;
    RebuildMeshes();
}

// A null material is ignored. Parts stay in the order they were added, which decides who wins
// where their regions overlap.
void RunnerFigure::AddAppearancePart(std::shared_ptr<const engine::Material> material,
                                     std::vector<RunnerPart> regions) {
    if (!material) return;
    skins_.push_back({std::move(material), std::move(regions)});
    if (built_) RebuildMeshes();
}

// Folds the number of parts and each material's revision into one number, so that an added part or
// an edited material shows up as a change. Two parts with revisions 3 and 5 give 2 * 31 + 3 = 65,
// then 65 * 31 + 5 = 2020. Overflow wraps, as unsigned arithmetic does.
unsigned RunnerFigure::AppearanceRevision() const {
    unsigned r = static_cast<unsigned>(skins_.size());
    for (const Skin& s : skins_) r = r * 31u + s.material->revision();
    return r;
}

const engine::Material* RunnerFigure::MaterialFor(int region) const {
    const engine::Material* found = nullptr;
    // The search does not stop at the first match, so the part added last wins.
    for (const Skin& s : skins_)
        for (RunnerPart r : s.regions)
            if (static_cast<int>(r) == region) found = s.material.get();
    return found;
}

void RunnerFigure::RefreshAppearance() {
    // Runs every frame from LateUpdate, so the meshes are rebuilt only when the revision differs
    // from the one last painted.
    if (built_ && AppearanceRevision() != paintedRevision_) RebuildMeshes();
}

void RunnerFigure::RebuildMeshes() {
    // Patterned regions are split finer so their texture shows: triangles longer than a
    // pattern's texel, up to twice on the chest and hips, once elsewhere.
    constexpr float kPatternTexel = 0.1f;
    auto fill = [&](Part& p, auto&& builder, int levels = 1) {
        p.mesh->Clear();
        Marks marks;
        // The builder first lays down the plain runner colours; regions without a material keep
        // them.
        builder(*p.mesh, colors_, marks);
        // From the last region back, so splitting one keeps the earlier ranges in place.
        int end = p.mesh->triangleCount();
        for (auto it = marks.starts.rbegin(); it != marks.starts.rend(); ++it) {
            const int first = it->first;
            const engine::Material* mat = MaterialFor(it->second);
            // Two marks with no triangles between them make an empty region, which is skipped.
            if (mat && first < end) {
                const auto& tex = mat->mainTexture();
                // A texture of one texel is a flat colour, so splitting triangles would add
                // nothing.
                const bool patterned = tex && tex->texels.size() > 1;
                const int last =
                    patterned ? mesh::Subdivide(*p.mesh, first, end, levels, kPatternTexel) : end;
                // Painting runs to the end that Subdivide returns, so the triangles it added are
                // covered as well.
                mesh::Paint(*p.mesh, first, last, *mat);
            }
            // The start of this region is the end of the one before it. With marks at 0 and 40 in
            // a mesh of 60 triangles, the loop handles 40 to 60, then 0 to 40.
            end = first;
        }
        p.mesh->RecalculateBounds();
    };
    // Records what is about to be painted, so RefreshAppearance does not rebuild again on the next
    // frame.
    paintedRevision_ = AppearanceRevision();
    fill(pelvisPart_, BuildPelvis, 2);
    fill(torsoPart_, BuildTorso, 2);
    fill(headPart_, BuildHead);
    for (std::size_t i = 0; i < 2; ++i) {
        fill(thighPart_[i], BuildThigh);
        fill(shinPart_[i], BuildShin);
        fill(upperArmPart_[i], BuildUpperArm);
        fill(foreArmPart_[i], BuildForeArm);
    }
    shadow_.mesh->Clear();
    BuildShadow(*shadow_.mesh);
    shadow_.mesh->RecalculateBounds();
}

// Computes the pose for the current moment without changing the figure. Angles are in degrees and
// index 0 is the left limb. The three ending states return early; any other state, or no animator,
// falls through to the standing and running blend.
RunnerFigure::Pose RunnerFigure::TargetPose() const {
    Pose p;
    const std::string_view state = animator ? std::string_view(animator->currentState()) : "";
    const float t = animator ? animator->stateTime() : 0;
    // Breathing follows the world's clock instead of the state's time, so a state change does not
    // restart it.
    const float clock = static_cast<float>(world().time().time);
    if (state == "victory") {
        // Hops with both arms up in a V.
        const float hop = std::abs(std::sin(t * engine::kPi * 2.2f));
        // The hop value swings between 0 and 1 about 2.2 times a second. At 0 the body sits 0.03
        // low with knees at 32 degrees; at 1 it is 0.11 up with the knees nearly straight at 4.
        p.bodyY = 0.11f * hop - 0.03f * (1 - hop);
        p.thigh = {14 * (1 - hop), 14 * (1 - hop)};
        p.knee = {28 * (1 - hop) + 4, 28 * (1 - hop) + 4};
        p.shoulder = {165, 165};
        p.shoulderOut = {26, 26};
        p.elbow = {12 + 10 * hop, 12 + 10 * hop};
        p.lean = -6;
        p.headPitch = -14;
        return p;
    }
    if (state == "defeat") {
        // Hands on the head, rocking a little: so close.
        const float rock = std::sin(t * 2.4f);
        p.shoulder = {18, 18};
        p.shoulderOut = {140, 140};
        p.elbowIn = {118, 118};
        p.elbow = {8, 8};
        p.lean = -4 + 3 * rock;
        p.headPitch = -8 + 4 * rock;
        p.knee = {4, 4};
        return p;
    }
    if (state == "sad") {
        // Slumped, head down, arms hanging.
        const float sway = std::sin(t * 1.6f);
        p.lean = 17;
        p.headPitch = 24;
        p.bodyY = -0.03f;
        // The arms sway in opposite directions around 14 degrees.
        p.shoulder = {14 + 2 * sway, 14 - 2 * sway};
        p.shoulderOut = {4, 4};
        p.elbow = {6, 6};
        p.thigh = {10, 10};
        p.knee = {16, 16};
        return p;
    }
    // Standing to running by "Speed"; "idle" stands.
    const float speed = (animator && state != "idle") ? animator->GetFloat("Speed") : 0.0f;
    // 0 is standing and 1 a full run, reached at speed 7; a speed of 3.5 gives half the swing.
    const float amt = engine::Clamp01(speed / 7.0f);
    // The offset shifts the stride, so runners with different offsets do not move in step.
    const float ph = (animator ? animator->phase() : 0) + phaseOffset;
    const float wv = 2 * engine::kPi * ph;
    const float s = std::sin(wv);
    const float breathe = std::sin(clock * 2.1f + phaseOffset * 6.0f);
    // The legs swing in opposition. At half amount and the peak of the sine they stand at 24 and
    // -24 degrees.
    p.thigh = {48 * s * amt, -48 * s * amt};
    // Each knee folds while its thigh swings forward and stays at 6 degrees for the rest of the
    // cycle, up to 94 at a full run. The second leg is half a cycle apart.
    p.knee = {6 + amt * 88 * std::max(0.0f, std::cos(wv - 0.5f)),
              6 + amt * 88 * std::max(0.0f, std::cos(wv + engine::kPi - 0.5f))};
    // Each arm swings against the leg on its own side. The 3 degrees forward belong to standing
    // and fade out as the run builds.
    p.shoulder = {-44 * s * amt + 3 * (1 - amt), 44 * s * amt + 3 * (1 - amt)};
    p.shoulderOut = {7 - 3 * amt, 7 - 3 * amt};
    p.elbow = {12 + 72 * amt, 12 + 72 * amt};
    p.lean = 1.5f * breathe * (1 - amt) + 13 * amt;
    p.headPitch = -0.6f * 13 * amt;
    // The sine's absolute value lifts the body twice per stride, from -0.035 to 0.02 at a full
    // run. Breathing takes over when standing.
    p.bodyY = amt * (0.055f * std::abs(s) - 0.035f) + 0.004f * breathe * (1 - amt);
    return p;
}

void RunnerFigure::Apply(const Pose& p) {
    // Remembers what is really shown, blends included, as the starting point for the next state
    // change.
    pose_ = p;
    pelvis_->transform().localPosition = {0, kHipHeight + p.bodyY, 0};
    torso_->transform().localRotation = Quat::Euler(p.lean, 0, 0);
    // The head inherits the torso's lean, so half of it is taken off here. At a full run the
    // torso's 13 degrees and the head's -7.8 - 6.5 add up to -1.3, which keeps the face nearly
    // level.
    head_->transform().localRotation = Quat::Euler(p.headPitch - p.lean * 0.5f, 0, 0);
    for (std::size_t i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.0f : 1.0f;
        // The thighs hang from the pelvis, so they swing against the torso's lean.
        thigh_[i]->transform().localRotation = Quat::Euler(-p.thigh[i], 0, 0);
        // The knee turns the opposite way from the thigh and elbow, so shins fold backward and
        // forearms forward.
        shin_[i]->transform().localRotation = Quat::Euler(p.knee[i], 0, 0);
        // The side factor mirrors the sideways angle, so one positive value moves either arm away
        // from the body.
        upperArm_[i]->transform().localRotation =
            Quat::Euler(-p.shoulder[i], 0, side * p.shoulderOut[i]);
        foreArm_[i]->transform().localRotation = Quat::Euler(-p.elbow[i], 0, side * p.elbowIn[i]);
    }
}

// Takes the current state's pose at once: a blend time of 1 marks the blend as finished, and the
// stored state keeps LateUpdate from starting one.
void RunnerFigure::SnapPose() {
    if (!built_) return;
    lastState_ = animator ? animator->currentState() : "";
    blendTime_ = 1;
    Apply(TargetPose());
    posed_ = true;
}

void RunnerFigure::LateUpdate() {
    if (!built_) return;
    RefreshAppearance();
    if (!posed_) return SnapPose();
    const std::string& state = animator ? animator->currentState() : lastState_;
    if (state != lastState_) {
        // A new state blends in from wherever the figure stands.
        lastState_ = state;
        // A change in the middle of a blend starts from the half-blended pose, so the figure does
        // not jump.
        blendFrom_ = pose_;
        blendTime_ = 0;
    }
    // Computed every frame, even while blending, so the blend heads for a moving target.
    const Pose target = TargetPose();
    if (blendTime_ < 1) {
        // A blend lasts a quarter of a second: a frame of 0.05 seconds adds 0.2, so five such
        // frames complete it.
        blendTime_ = std::min(1.0f, blendTime_ + world().time().deltaTime / 0.25f);
        Apply(Mix(blendFrom_, target, Smooth(blendTime_)));
    } else {
        Apply(target);
    }
}

Vec3 RunnerFigure::HeadTop() const {
    // The hair shell reaches 0.035 + 0.15 = 0.185 above the head joint, so 0.19 lies just over it.
    // Before the joints exist, a fixed height of 1.6 above the figure's origin is used.
    return head_ ? head_->transform().TransformPoint({0, 0.19f, 0})
                 : transform().TransformPoint({0, 1.6f, 0});
}
