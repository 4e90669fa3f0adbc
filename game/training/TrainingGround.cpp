/*
 * Builds the practice ground from code. Shapes are appended to four meshes (grass, track, lines,
 * props), and AddMesh turns each finished mesh into one object on its own sort layer. Flat parts
 * are stacked at heights 0, about 0.01 and 0.02 so that they do not flicker against each other.
 * The waypoints are laid from the same straight length and bend radius as the track, so the
 * runner's lap follows the painted centre line. The returned struct only points at transforms and
 * a camera that belong to the world.
 */
#include "game/training/TrainingGround.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine/World.h"
#include "engine/render3d/Camera.h"
#include "engine/render3d/Mesh.h"
#include "engine/render3d/MeshRenderer.h"
#include "game/race/CameraController.h"
#include "game/race/CoursePointScript.h"
#include "game/race/TrackScenery.h"

using namespace engine;

namespace {

// Call it once the mesh is complete: the bounds are computed here, and shapes added afterwards
// would not be covered by them.
GameObject* AddMesh(World& w, GameObject* parent, const char* name, std::shared_ptr<Mesh> m,
                    SortLayer layer) {
    GameObject* go = w.CreateObject(name, parent);
    auto* r = go->AddComponent<MeshRenderer>();
    m->RecalculateBounds();
    r->mesh = std::move(m);
    r->layer = layer;
    return go;
}

// A ring band on the ground (an oval of two straights and two half circles).
void AddOvalBand(Mesh& m, float inner, float outer, float straightHalf, float y, Color c) {
    // Pieces per half circle, 7.5 degrees each; at radius 6 an edge is about 0.79 m long.
    const int seg = 24;
    auto ring = [&](float cx, float from) {
        for (int i = 0; i < seg; ++i) {
            const float a0 = from + kPi * i / seg, a1 = from + kPi * (i + 1) / seg;
            // Sine goes to x and cosine to z, so angle 0 points along +Z and grows towards +X.
            // That is why the right bend starts at 0 and the left one at pi.
            const Vec3 p0{cx + inner * std::sin(a0), y, inner * std::cos(a0)};
            const Vec3 p1{cx + outer * std::sin(a0), y, outer * std::cos(a0)};
            const Vec3 p2{cx + outer * std::sin(a1), y, outer * std::cos(a1)};
            const Vec3 p3{cx + inner * std::sin(a1), y, inner * std::cos(a1)};
            m.AddQuad(p0, p1, p2, p3, c, {0, 1, 0});
        }
    };
    ring(straightHalf, 0);     // right bend, from +Z round +X to -Z
    ring(-straightHalf, kPi);  // left bend, from -Z round -X to +Z
    // The straights are planes centred on the middle of the band. Radii 4.9 and 7.1 give mid 6 and
    // width 2.2, and a length of twice straightHalf makes them end exactly where the bends begin.
    const float mid = (inner + outer) * 0.5f, width = outer - inner;
    mesh::AddPlane(m, {0, y, mid}, {2 * straightHalf, width}, c, 6, 1);
    mesh::AddPlane(m, {0, y, -mid}, {2 * straightHalf, width}, c, 6, 1);
}

// All parts scale with h. The lower ball reaches from 0.32 h to 0.92 h and so swallows the top of
// the trunk, which is 0.45 h long; the upper ball ends at 1.02 h.
void AddTree(Mesh& m, Vec3 at, float h) {
    mesh::AddCylinder(m, Placement{at, {}}, 0.18f, 0.14f, h * 0.45f, 8, Rgb(120, 84, 52));
    mesh::AddSphere(m, at + Vec3{0, h * 0.62f, 0}, h * 0.3f, 10, 7, Rgb(58, 128, 62));
    mesh::AddSphere(m, at + Vec3{0.25f, h * 0.82f, 0.1f}, h * 0.2f, 9, 6, Rgb(72, 146, 70));
}

void AddCone(Mesh& m, Vec3 at) {
    mesh::AddCylinder(m, Placement{at, {}}, 0.16f, 0.02f, 0.42f, 10, Rgb(245, 120, 30));
    mesh::AddBox(m, at + Vec3{0, 0.01f, 0}, {0.36f, 0.02f, 0.36f}, Rgb(245, 120, 30));
}

// The legs reach 0.44 and the seat starts at 0.41, so the parts overlap without a gap. The
// backrest sits on the +Z side, which makes the bench face the track.
void AddBench(Mesh& m, Vec3 at) {
    mesh::AddBox(m, at + Vec3{0, 0.45f, 0}, {1.8f, 0.08f, 0.45f}, Rgb(176, 118, 70));
    mesh::AddBox(m, at + Vec3{0, 0.75f, 0.2f}, {1.8f, 0.3f, 0.06f}, Rgb(176, 118, 70));
    for (float x : {-0.75f, 0.75f})
        mesh::AddBox(m, at + Vec3{x, 0.22f, 0}, {0.08f, 0.44f, 0.4f}, Rgb(80, 80, 90));
}

// The position is local to the parent; the course parents stay at the origin, so it equals the
// world position.
Transform* Waypoint(World& w, GameObject* parent, const std::string& name, Vec3 at) {
    GameObject* go = w.CreateObject(name, parent);
    go->transform().localPosition = at;
    go->AddComponent<CoursePointScript>();
    return &go->transform();
}

// Makes waypoint `from` start a half-circle arc ending at `to`, bulging outwards.
void MakeBend(World& w, Transform* from, Vec3 to, bool goal) {
    // `from` must come from Waypoint, because the component is used without a null test.
    auto* p = from->gameObject().GetComponent<CoursePointScript>();
    GameObject* a = w.CreateObject("CurveStart", &from->gameObject());
    GameObject* b = w.CreateObject("CurveEnd", &from->gameObject());
    // Set in world space, since the object is a child of `from`. For the bend from (12, 0, -6) to
    // (12, 0, 6) the local offset would be (0, 0, 12). CurveStart needs no position, as it already
    // sits on `from`.
    b->transform().SetPosition(to);
    p->curveStartEnd = {&a->transform(), &b->transform()};
    p->originPointDeflaction = 0;
    p->isClockwise = false;
    p->isGoal = goal;
}

}  // namespace

TrainingGround BuildTrainingGround(World& w) {
    TrainingGround g;
    World::BuildScope scope(w);
    GameObject* root = w.CreateObject("TrainingGround");
    const float L = TrainingGround::kStraightHalf, R = TrainingGround::kBendRadius;

    auto grass = std::make_shared<Mesh>();
    mesh::AddPlane(*grass, {0, 0, 0}, {220, 220}, TrackScenery::kGrassColor, 11, 11);
    AddMesh(w, root, "Grass", grass, SortLayer::Ground);

    auto track = std::make_shared<Mesh>();
    // The band runs from radius 4.9 to 7.1, just above the grass.
    AddOvalBand(*track, R - 1.1f, R + 1.1f, L, 0.01f, Rgb(196, 84, 62));
    mesh::AddCylinder(*track, Placement{{0, 0.0f, 0}, {}}, 3.2f, 3.2f, 0.012f, 28,
                      Rgb(214, 196, 150));
    AddMesh(w, root, "Track", track, SortLayer::Surface);

    auto lines = std::make_shared<Mesh>();
    // The edge lines are 0.1 wide and centred on the band's edges, 4.85 to 4.95 and 7.05 to 7.15,
    // so they cover the seam with the grass. The faint third line lies on radius 6, where the
    // waypoints are.
    AddOvalBand(*lines, R - 1.15f, R - 1.05f, L, 0.02f, Color::White());
    AddOvalBand(*lines, R + 1.05f, R + 1.15f, L, 0.02f, Color::White());
    AddOvalBand(*lines, R - 0.03f, R + 0.03f, L, 0.02f, Color{1, 1, 1, 0.7f});
    AddMesh(w, root, "TrackLines", lines, SortLayer::Marking);

    auto props = std::make_shared<Mesh>();
    for (float x : {-8.0f, -4.0f, 4.0f, 8.0f}) AddCone(*props, {x, 0, 0});
    AddBench(*props, {-4, 0, 10.5f});
    AddBench(*props, {4, 0, 10.5f});
    const Vec3 trees[] = {{-22, 0, -12}, {-26, 0, 2},   {-20, 0, 14}, {22, 0, -14}, {27, 0, 0},
                          {21, 0, 13},   {-8, 0, 16},   {9, 0, 17},   {0, 0, -16},  {-14, 0, -17},
                          {14, 0, -18},  {-34, 0, -24}, {36, 0, 22},  {-2, 0, 26}};
    int i = 0;
    // Heights repeat in the order 3.4, 3.9 and 4.4, so neighbours in the list differ.
    for (Vec3 t : trees) AddTree(*props, t, 3.4f + 0.5f * static_cast<float>(i++ % 3));
    // A low fence along the far side (seen behind the runner), with the stadium's colours.
    for (int k = -9; k <= 9; ++k)
        mesh::AddBox(*props, {k * 2.2f, 0.35f, 12.5f}, {0.1f, 0.7f, 0.1f}, Color::White());
    // The rail is 40 long and so passes the outermost posts at ±19.8 a little.
    mesh::AddBox(*props, {0, 0.62f, 12.5f}, {40, 0.08f, 0.08f}, Color::White());
    AddMesh(w, root, "Props", props, SortLayer::Default);

    // The oval lap, anticlockwise seen from above, starting at the near straight's left end.
    GameObject* course1 = w.CreateObject("RunningPoint1", root);
    Transform* w0 = Waypoint(w, course1, "Point0", {-L, 0, -R});
    Transform* w1 = Waypoint(w, course1, "Point1", {L, 0, -R});
    Transform* w2 = Waypoint(w, course1, "Point2", {L, 0, R});
    Transform* w3 = Waypoint(w, course1, "Point3", {-L, 0, R});
    // The end of each bend repeats the coordinates of the next waypoint, here Point2 and below
    // Point0. Move them together or the lap breaks. The last bend carries the goal mark and closes
    // the lap.
    MakeBend(w, w1, {L, 0, R}, false);
    MakeBend(w, w3, {-L, 0, -R}, true);
    g.runningPoint1 = {w0, w1, w2, w3};

    // A small square round the warm-up circle's centre.
    GameObject* course2 = w.CreateObject("RunningPoint2", root);
    // The corners lie about 1.7 from the centre, well inside the circle of radius 3.2.
    const float s = 1.2f;
    g.runningPoint2 = {
        Waypoint(w, course2, "Point0", {-s, 0, -s}), Waypoint(w, course2, "Point1", {s, 0, -s}),
        Waypoint(w, course2, "Point2", {s, 0, s}), Waypoint(w, course2, "Point3", {-s, 0, s})};

    GameObject* spawn = w.CreateObject("PlayerSpawnPoint", root);
    spawn->transform().localPosition = {0, 0, 0};
    g.playerSpawnPoint = &spawn->transform();

    MakeSun(w);
    GameObject* camObj = w.CreateObject("TrainingCamera");
    auto* cam = camObj->AddComponent<Camera>();
    cam->fieldOfView = 40;
    // Same colour as the grass, so the plane's far edge does not show against the background.
    cam->belowHorizon = TrackScenery::kGrassColor;
    // No target is set here; TrainingController::CreateRunner supplies it once the figure exists.
    auto* cc = camObj->AddComponent<CameraController>();
    cc->radius = 9.5f;
    cc->azimuth = 200;
    cc->elevation = 22;
    cc->cameraY = 3.4f;
    cc->targetAdjust = {0, 0.8f, 0};
    cc->isPositionLerp = true;
    cc->positionLerpSpeed = 2.0f;
    cc->isLookLerp = true;
    cc->lookLerpSpeed = 2.0f;
    g.camera = cc;
    return g;
}
