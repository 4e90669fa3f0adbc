/*
 * Builds the stadium as coloured meshes under one object and, from it, a demo race with runners,
 * cameras and a sun. Build fills the meshes first and then creates the start, goal, podium and
 * result camera points, which the scene code reads to place runners and cameras, so the track has
 * to exist before either. X runs along the course and Z across it, with the stand on the +Z side
 * and the podium on the -Z side. Surfaces are split into small pieces and kept from overlapping,
 * or put in separate sort layers, because drawing order decides what shows. DemoRace then moves
 * the runners frame by frame and finally sets them on the podium.
 */
#include "game/race/TrackScenery.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Animator.h"
#include "engine/World.h"
#include "engine/render3d/Camera.h"
#include "engine/render3d/MeshRenderer.h"
#include "game/race/CameraController.h"
#include "game/race/DummyTargetController.h"
#include "game/race/Rotator.h"
#include "game/race/RunnerFigure.h"

using engine::Color;
using engine::Mesh;
using engine::Placement;
using engine::Quat;
using engine::Rgb;
using engine::SortLayer;
using engine::Vec3;
namespace mesh = engine::mesh;

namespace {

// The track is 4 wide in Z with its middle at 1.5; that 1.5 is written out again for the start and
// finish lines, the gantries, the goal point and the camera target, so moving these edges means
// changing those too.
constexpr float kTrackMinX = -16, kTrackMaxX = 120;
constexpr float kTrackMinZ = -0.5f, kTrackMaxZ = 3.5f;
constexpr float kStandFrontZ = 4.7f, kStepDepth = 1.05f, kStepRise = 0.5f;
constexpr int kStandRows = 5;
constexpr float kStandMinX = -12, kStandMaxX = 112;
constexpr float kPodiumX = 112;
// Indexed by place minus one, not by position in the row: from -Z to +Z the blocks stand 2, 1, 3,
// 4. Neighbours are 1.2 apart, the width of the coloured slabs, so the slabs meet without
// overlapping.
constexpr std::array<float, 4> kPodiumZ = {-7.1f, -8.3f, -5.9f, -4.7f};  // places 1..4
constexpr std::array<float, 4> kPodiumH = {0.78f, 0.56f, 0.40f, 0.22f};

// kGrassB is also the colour the cameras clear to below the horizon, which is what lets BuildGrass
// leave the darker stripes undrawn. Changing one without the other would make the stripes and the
// far ground disagree.
const Color kGrassA = Rgb(104, 170, 78), kGrassB = TrackScenery::kGrassColor;
const Color kTrackRed = Rgb(196, 82, 62), kLine = Rgb(248, 248, 244);
const Color kConcrete = Rgb(214, 214, 208), kConcreteDark = Rgb(178, 178, 174);

// A small deterministic generator so the crowd and trees look the same on every run.
struct Lcg {
    std::uint32_t s;
    float Next() {
        // The unsigned product wraps modulo 2^32 by definition, so a seed gives the same sequence
        // on any platform.
        s = s * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly; dividing by 2^24 gives a
        // value from 0 up to but not including 1.
        return static_cast<float>(s >> 8) / 16777216.0f;
    }
    // Also works with a greater than b: Range(-16, -26) runs from -16 down towards -26.
    float Range(float a, float b) { return a + (b - a) * Next(); }
};

// A long box along X in pieces of at most `piece` metres: software rasterisers pay by each
// triangle's bounding box, which one long face seen at an angle blows up.
void AddBoxRun(Mesh& m, Vec3 center, Vec3 size, Color c, unsigned skip, float piece = 2.0f) {
    // Rounding up keeps each piece within the limit: a 12 m run gives six pieces of 2 m, a 5 m run
    // three of 1.67 m. The max keeps at least one piece, so the division below never sees zero.
    const int n = std::max(1, static_cast<int>(std::ceil(size.x / piece)));
    const float len = size.x / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
        // The end faces where two pieces touch can't be seen and are skipped; the run's two outer
        // ends stay unless the caller's mask removes them.
        unsigned k = skip;
        if (i > 0) k |= mesh::kNegX;
        if (i < n - 1) k |= mesh::kPosX;
        const float x = center.x - size.x * 0.5f + len * (static_cast<float>(i) + 0.5f);
        mesh::AddBox(m, {x, center.y, center.z}, {len, size.y, size.z}, c, k);
    }
}

engine::GameObject* AddMesh(engine::World& w, engine::GameObject* parent, const char* name,
                            std::shared_ptr<Mesh> m, SortLayer layer, bool unlit = false) {
    // Bounds come from the vertices present now, so callers hand over a finished mesh; geometry
    // added later would lie outside them. This also has to come before the pointer is moved into
    // the renderer.
    m->RecalculateBounds();
    engine::GameObject* go = w.CreateObject(name, parent);
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->mesh = std::move(m);
    r->layer = layer;
    r->unlit = unlit;
    return go;
}

engine::Transform* AddPoint(engine::World& w, engine::GameObject* parent, std::string name, Vec3 at,
                            Quat rot) {
    engine::GameObject* go = w.CreateObject(std::move(name), parent);
    go->transform().localPosition = at;
    go->transform().localRotation = rot;
    return &go->transform();
}

void BuildGrass(engine::World& w, engine::GameObject* root) {
    auto near = std::make_shared<Mesh>();
    // Mown stripes across the stadium, in tiles so fog and clipping stay local.
    // The strip under the track and its kerbs is left out: nothing is drawn twice there.
    const float gapMin = kTrackMinZ - 0.3f, gapMax = kTrackMaxZ + 0.3f;
    // Twenty stripes of 10 m cover x from -50 to 150, and each full stripe is 100 deep, from z -50
    // to 50. BuildGrass leaves exactly this rectangle out of the far tiles.
    for (int i = 0; i < 20; ++i) {
        const float x0 = -50 + 10.0f * static_cast<float>(i);
        // The frame is cleared to the darker grass (the cameras' belowHorizon), so only the
        // lighter stripes are drawn.
        if (i % 2 == 0) continue;
        const Color c = kGrassA;
        // Only stripes lying within the track's length, give or take a metre, are split around it.
        // The stripe from 0 to 10 is split; the one from 120 to 130 ends past 121 and stays whole.
        const bool underTrack = x0 >= kTrackMinX - 1 && x0 + 10 <= kTrackMaxX + 1;
        if (!underTrack) {
            mesh::AddPlane(*near, {x0 + 5, 0, 0}, {10, 100}, c, 2, 10);
            continue;
        }
        // The gap runs from -0.8 to 3.8, the outer edges of the 0.3 m kerbs. The near piece is
        // therefore 49.2 deep, centred at -25.4, and the far piece 46.2 deep, centred at 26.9.
        mesh::AddPlane(*near, {x0 + 5, 0, (-50 + gapMin) * 0.5f}, {10, gapMin + 50}, c, 2, 8);
        mesh::AddPlane(*near, {x0 + 5, 0, (gapMax + 50) * 0.5f}, {10, 50 - gapMax}, c, 2, 8);
    }
    AddMesh(w, root, "GrassNear", near, SortLayer::Ground);
    auto far = std::make_shared<Mesh>();
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 9; ++j) {
            const float x0 = -450 + 100.0f * static_cast<float>(i);
            const float z0 = -450 + 100.0f * static_cast<float>(j);
            // Tiles start at -450 in steps of 100, so this drops the two at x0 = -50 and 50 with
            // z0 = -50, the area the near stripes and the clear colour already fill. The near
            // area's edges have to stay on this grid.
            if (x0 >= -50 && x0 < 150 && z0 >= -50 && z0 < 50) continue;
            mesh::AddPlane(*far, {x0 + 50, 0, z0 + 50}, {100, 100}, kGrassB, 2, 2);
        }
    AddMesh(w, root, "GrassFar", far, SortLayer::Ground);
}

void BuildTrack(engine::World& w, engine::GameObject* root) {
    auto track = std::make_shared<Mesh>();
    // Lane-wide tiles two metres long: the rasteriser's cost follows each triangle's bounding
    // box, which long thin triangles seen at an angle blow up.
    for (float x = kTrackMinX; x < kTrackMaxX; x += 2)
        mesh::AddPlane(*track, {x + 1, 0, (kTrackMinZ + kTrackMaxZ) * 0.5f},
                       {2, kTrackMaxZ - kTrackMinZ}, kTrackRed, 1, TrackScenery::kLanes);
    // Concrete kerbs along both edges.
    for (float z : {kTrackMinZ - 0.15f, kTrackMaxZ + 0.15f})
        for (float x = kTrackMinX; x < kTrackMaxX; x += 2)
            mesh::AddPlane(*track, {x + 1, 0, z}, {2, 0.3f}, kConcrete, 1, 1);
    // The rubber pad under the podium.
    mesh::AddPlane(*track, {kPodiumX, 0, -6.5f}, {4.2f, 6.4f}, Rgb(60, 110, 190), 2, 2);
    AddMesh(w, root, "Track", track, SortLayer::Surface);

    // Markings go into their own mesh and a later sort layer than the track. They are raised by
    // only 2 mm, so the layer order, not the height, is what keeps them on top where no depth
    // buffer is used.
    auto lines = std::make_shared<Mesh>();
    // The loop includes kLanes itself because the lanes need one more line than there are lanes,
    // the last one closing the outer edge.
    for (int l = 0; l <= TrackScenery::kLanes; ++l) {
        const float z = kTrackMinZ + static_cast<float>(l) * TrackScenery::kLaneWidth;
        for (float x = kTrackMinX; x < kTrackMaxX; x += 1)
            mesh::AddPlane(*lines, {x + 0.5f, 0.002f, z}, {1, 0.05f}, kLine, 1, 1);
    }
    // Start line; ten-metre ticks at both edges.
    mesh::AddPlane(*lines, {TrackScenery::kStartX, 0.002f, 1.5f}, {0.08f, 4}, kLine, 1, 1);
    for (int m = 10; m < 100; m += 10)
        for (float z : {kTrackMinZ + 0.12f, kTrackMaxZ - 0.12f})
            mesh::AddPlane(*lines, {static_cast<float>(m), 0.002f, z}, {0.06f, 0.22f}, kLine, 1, 1);
    // Chequered finish: two rows of squares behind a white line.
    mesh::AddPlane(*lines, {TrackScenery::kFinishX, 0.002f, 1.5f}, {0.08f, 4}, kLine, 1, 1);
    // The first row is centred 0.165 past the finish and is 0.25 long, so it starts at 0.04, right
    // at the edge of the 0.08 wide white line. Sixteen squares of 0.25 fill the 4 m width, and
    // adding row and k shifts the colours by one in the second row.
    for (int row = 0; row < 2; ++row)
        for (int k = 0; k < 16; ++k) {
            const Color c = (row + k) % 2 ? Rgb(30, 30, 34) : kLine;
            mesh::AddPlane(*lines,
                           {TrackScenery::kFinishX + 0.165f + 0.25f * static_cast<float>(row),
                            0.002f, kTrackMinZ + 0.125f + 0.25f * static_cast<float>(k)},
                           {0.25f, 0.25f}, c, 1, 1);
        }
    // Lane numbers before the start line, lying flat, read by the runners.
    for (int l = 0; l < TrackScenery::kLanes; ++l)
        mesh::AddDigit(*lines,
                       Placement{{-1.3f, 0.004f, TrackScenery::LaneZ(l)}, Quat::Euler(90, -90, 0)},
                       l + 1, 0.55f, 0.07f, kLine);
    AddMesh(w, root, "TrackLines", lines, SortLayer::Marking);
}

void BuildStand(engine::World& w, engine::GameObject* root) {
    const Color seatColors[2] = {Rgb(60, 96, 170), Rgb(52, 84, 150)};
    const Color shirtColors[] = {Rgb(230, 70, 60),   Rgb(250, 200, 60), Rgb(70, 140, 230),
                                 Rgb(245, 245, 245), Rgb(60, 180, 100), Rgb(240, 130, 40),
                                 Rgb(160, 90, 200),  Rgb(40, 50, 70),   Rgb(250, 140, 180)};
    const Color skins[] = {Rgb(246, 210, 178), Rgb(226, 180, 140), Rgb(170, 118, 84),
                           Rgb(120, 82, 58)};
    // One generator serves the whole stand, section after section. Adding, removing or reordering
    // a draw changes each spectator that comes after it, in later sections as well.
    Lcg rng{12345};
    // Sections along X, each its own mesh, so the pass skips those out of view.
    constexpr float kSection = 12;
    int index = 0;
    // The stand is 124 long, so ten sections are full and the eleventh, from 108 to 112, is cut
    // short by the min below.
    for (float x0 = kStandMinX; x0 < kStandMaxX; x0 += kSection, ++index) {
        const float x1 = std::min(x0 + kSection, kStandMaxX);
        const float cx = (x0 + x1) * 0.5f, len = x1 - x0;
        auto m = std::make_shared<Mesh>();
        // Barrier faced with advertising boards. The boards are its front face, each band laid
        // into the face beside the board colour: surfaces in front of one another would need
        // a depth buffer to show in the right order.
        AddBoxRun(*m, {cx, 0.55f, kStandFrontZ}, {len, 1.1f, 0.2f}, kConcrete,
                  mesh::kNegY | mesh::kPosZ | mesh::kNegZ);
        const Color boards[] = {Rgb(30, 90, 200), Rgb(250, 210, 40), Rgb(220, 50, 50),
                                Rgb(250, 250, 250)};
        // The plane of the barrier's front: 4.7 less half its 0.2 thickness. The box above skips
        // its own -Z face because these quads take its place.
        const float fz = kStandFrontZ - 0.1f;
        auto face = [&](float xa, float xb, float ya, float yb, Color c) {
            m->AddQuad({xa, ya, fz}, {xb, ya, fz}, {xb, yb, fz}, {xa, yb, fz}, c, {0, 0, -1});
        };
        // The 0.01 of slack stops a rounding error at the section's end from adding a sliver of a
        // board.
        for (float bx = x0; bx < x1 - 0.01f; bx += 4) {
            // Counted from the start of the stand, not of the section, so the four colours carry
            // on across section borders. At bx = 0 this is 12 / 4 = 3, the white board, which gets
            // a red band since a white one wouldn't show.
            const int k = static_cast<int>((bx - kStandMinX) / 4) % 4;
            const float bxe = std::min(bx + 4, x1), mid = (bx + bxe) * 0.5f;
            const Color band = k == 3 ? Rgb(220, 50, 50) : Rgb(255, 255, 255);
            for (float px = bx; px < bxe - 0.01f; px += 2) {
                const float qx = std::min(px + 2, bxe);
                face(px, qx, 0, 0.54f, boards[k]);
                face(px, qx, 0.70f, 1.1f, boards[k]);
                // The band's stretch of the middle row, and the board colour either side.
                const float la = std::clamp(mid - 1.1f, px, qx),
                            lb = std::clamp(mid + 1.1f, px, qx);
                // For a board from 0 to 4 the band runs from 0.9 to 3.1. Piece 0 to 2 gives la =
                // 0.9 and lb = 2, so board then band; piece 2 to 4 gives la = 2 and lb = 3.1, so
                // band then board. The tests drop empty stretches, and nothing overlaps.
                if (la > px) face(px, la, 0.54f, 0.70f, boards[k]);
                if (lb > la) face(la, lb, 0.54f, 0.70f, band);
                if (qx > lb) face(lb, qx, 0.54f, 0.70f, boards[k]);
            }
        }
        for (int r = 0; r < kStandRows; ++r) {
            // Each row starts where the tread in front ends and sits 0.5 higher: row 0 has z0 =
            // 4.8 and top 1.1, row 4 has z0 = 9.0 and top 3.1. The spectator loop repeats both
            // formulas, so they have to change together.
            const float z0 = kStandFrontZ + 0.1f + kStepDepth * static_cast<float>(r);
            const float top = 1.1f + kStepRise * static_cast<float>(r);
            // Each step: a concrete riser and a seat-coloured tread, as quads in two-metre
            // pieces (nothing under or behind them is ever seen).
            // The first riser hides behind the barrier, and drawn it would show through the
            // boards (painter's order has no depth buffer to settle such overlaps).
            const float below = top - kStepRise;
            for (float px = x0; px < x1 - 0.01f; px += 2) {
                const float qx = std::min(px + 2, x1);
                if (r > 0)
                    m->AddQuad({px, below, z0}, {qx, below, z0}, {qx, top, z0}, {px, top, z0},
                               r % 2 ? kConcrete : kConcreteDark, {0, 0, -1});
                m->AddQuad({px, top, z0}, {qx, top, z0}, {qx, top, z0 + kStepDepth},
                           {px, top, z0 + kStepDepth}, seatColors[r % 2], {0, 1, 0});
            }
        }
        // Back wall and a roof on posts.
        const float backZ = kStandFrontZ + 0.1f + kStepDepth * kStandRows;
        const float wallTop = 1.1f + kStepRise * kStandRows + 3.2f;
        // The back wall starts at the height of the last tread, 3.1, and reaches wallTop at 6.8;
        // the part below would be hidden by the steps.
        const float lastTop = 1.1f + kStepRise * (kStandRows - 1);
        AddBoxRun(*m, {cx, (wallTop + lastTop) * 0.5f, backZ + 0.15f},
                  {len, wallTop - lastTop, 0.3f}, Rgb(70, 80, 110), mesh::kNegY | mesh::kPosZ);
        // Side walls at both ends of the stand.
        for (float ex : {kStandMinX, kStandMaxX})
            if (ex >= x0 - 0.01f && ex <= x1 + 0.01f)
                mesh::AddBox(*m, {ex, wallTop * 0.5f, (kStandFrontZ + backZ) * 0.5f},
                             {0.3f, wallTop, backZ - kStandFrontZ + 0.3f}, Rgb(70, 80, 110),
                             mesh::kNegY);
        // With backZ at 10.05 the roof spans z from 5.35 to 10.35, its back edge flush with the
        // outer face of the 0.3 thick wall. No face is skipped, as its underside can be seen from
        // the track.
        AddBoxRun(*m, {cx, wallTop + 0.1f, backZ - 2.2f}, {len, 0.22f, 5.0f}, Rgb(236, 238, 242),
                  0);
        for (float px = x0; px < x1 - 0.01f; px += kSection)
            mesh::AddBox(*m, {px + 0.2f, (wallTop + 0.1f) * 0.5f + 1.5f, backZ - 4.4f},
                         {0.18f, wallTop - 2.9f, 0.18f}, Rgb(236, 238, 242), mesh::kNegY);
        // Spectators: a body and a head each, front and top faces only (never seen behind). Far
        // away a single box stands for each, which halves the triangles of distant sections.
        auto far = std::make_shared<Mesh>(*m);  // the structure, then its own spectators
        for (int r = 0; r < kStandRows; ++r) {
            const float z0 = kStandFrontZ + 0.1f + kStepDepth * static_cast<float>(r);
            const float top = 1.1f + kStepRise * static_cast<float>(r);
            // A full 12 m section has twelve seats per row. The margins at both ends and a
            // sideways shift of at most 0.18 keep the 0.46 wide bodies inside their own section.
            for (float px = x0 + 0.4f; px < x1 - 0.3f; px += 0.95f) {
                // Leaves about 18 seats in 100 empty. An empty seat uses one draw and a taken one
                // six, so this chance also shifts the sequence behind it.
                if (rng.Next() < 0.18f) continue;
                const float x = px + rng.Range(-0.18f, 0.18f);
                const float z = z0 + kStepDepth * 0.55f;
                // The 9 here and the 4 below are the lengths of the two colour tables and have to
                // follow them. Next() stays below 1, so the casts give 0 to 8 and 0 to 3.
                const Color shirt = shirtColors[static_cast<int>(rng.Next() * 9) % 9];
                const Color skin = skins[static_cast<int>(rng.Next() * 4) % 4];
                const float h = rng.Range(0.5f, 0.62f);
                const unsigned onlyFront = mesh::kNegY | mesh::kPosZ | mesh::kNegX | mesh::kPosX;
                mesh::AddBox(*m, {x, top + h * 0.5f, z}, {0.46f, h, 0.3f}, shirt, onlyFront);
                mesh::AddBox(*m, {x, top + h + 0.13f, z}, {0.24f, 0.26f, 0.24f}, skin, onlyFront);
                // As tall as body and head together, so the outline keeps its height when the
                // meshes swap: with h = 0.5 the head ends at 0.76 and this box is 0.76 high. The
                // raised arm is left out of the far mesh.
                mesh::AddBox(*far, {x, top + (h + 0.26f) * 0.5f, z}, {0.4f, h + 0.26f, 0.3f}, shirt,
                             onlyFront | mesh::kPosY);
                // Drawn for each seated spectator whether or not the arm is added, so the number
                // of draws per spectator stays fixed.
                if (rng.Next() < 0.22f)  // a raised, cheering arm
                    mesh::AddBox(*m, {x + 0.25f, top + h + 0.2f, z}, {0.09f, 0.5f, 0.09f}, shirt,
                                 onlyFront);
            }
        }
        const std::string name = "Stand" + std::to_string(index);
        // AddMesh works out bounds only for the mesh it is given, so the far mesh needs its own
        // call here.
        far->RecalculateBounds();
        engine::GameObject* go = AddMesh(w, root, name.c_str(), m, SortLayer::Default);
        auto* r = go->GetComponent<engine::MeshRenderer>();
        r->farMesh = far;
        r->farDistance = 45;
    }
}

void BuildGantries(engine::World& w, engine::GameObject* root) {
    auto m = std::make_shared<Mesh>();
    auto gantry = [&](float x, Color banner, Color stripe) {
        for (float z : {kTrackMinZ - 0.55f, kTrackMaxZ + 0.55f})
            mesh::AddBox(*m, {x, 1.75f, z}, {0.22f, 3.5f, 0.22f}, Rgb(230, 232, 236), mesh::kNegY);
        // The beam spans z from -1.15 to 4.15, just past the posts at -1.05 and 4.05, and its top
        // at 3.55 covers theirs at 3.5.
        mesh::AddBox(*m, {x, 3.4f, 1.5f}, {0.3f, 0.3f, 5.3f}, Rgb(230, 232, 236));
        mesh::AddBox(*m, {x, 2.95f, 1.5f}, {0.1f, 0.6f, 4.7f}, banner);
        // The banner's faces are 0.05 from its middle and each strip fills 0.05 to 0.06, so it
        // lies on the face without sinking in. The inverted mask skips all faces but the outward
        // one.
        for (float side : {-1.0f, 1.0f})
            mesh::AddBox(*m, {x + side * 0.055f, 2.95f, 1.5f}, {0.01f, 0.14f, 4.7f}, stripe,
                         side < 0 ? ~mesh::kNegX : ~mesh::kPosX);
    };
    gantry(TrackScenery::kStartX - 0.6f, Rgb(40, 100, 210), Rgb(255, 255, 255));
    // Set 0.9 past the finish so that the posts and banner stand clear of the chequered rows,
    // which end 0.54 past it.
    gantry(TrackScenery::kFinishX + 0.9f, Rgb(220, 46, 46), Rgb(255, 220, 60));
    AddMesh(w, root, "Gantries", m, SortLayer::Default);
}

void BuildPodium(engine::World& w, engine::GameObject* root) {
    auto m = std::make_shared<Mesh>();
    const Color tops[4] = {Rgb(250, 200, 50), Rgb(200, 206, 216), Rgb(214, 136, 80),
                           Rgb(110, 160, 230)};
    for (int p = 0; p < 4; ++p) {
        const float h = kPodiumH[static_cast<std::size_t>(p)];
        const float z = kPodiumZ[static_cast<std::size_t>(p)];
        mesh::AddBox(*m, {kPodiumX, h * 0.5f, z}, {1.1f, h, 1.16f}, Rgb(244, 244, 248),
                     mesh::kNegY | mesh::kPosY);  // the coloured top covers it
        // The slab fills h to h + 0.04, and Build adds the same 0.04 to the podium points so that
        // feet rest on top of it. The digit's height is capped by the block: 0.34 on the winner's,
        // but 0.22 * 0.7 = 0.154 on the fourth.
        mesh::AddBox(*m, {kPodiumX, h + 0.02f, z}, {1.14f, 0.04f, 1.2f}, tops[p], mesh::kNegY);
        // The place number on the front (+X), facing the result camera.
        mesh::AddDigit(*m,
                       Placement{{kPodiumX + 0.56f, h * 0.5f + 0.02f, z}, Quat::Euler(0, -90, 0)},
                       p + 1, std::min(0.34f, h * 0.7f), 0.05f, Shade(tops[p], 0.7f));
    }
    // Backdrop behind the podium.
    mesh::AddBox(*m, {kPodiumX - 1.3f, 1.4f, -6.5f}, {0.2f, 2.8f, 7.0f}, Rgb(34, 70, 150),
                 mesh::kNegY);
    // The backdrop's front is at kPodiumX - 1.2. The bands stand 0.02 in front of it and the dots
    // below another 0.01, so each layer shows over the last, and only the face towards the camera
    // is made.
    mesh::AddBox(*m, {kPodiumX - 1.19f, 2.35f, -6.5f}, {0.02f, 0.28f, 7.0f}, Rgb(250, 210, 40),
                 ~mesh::kPosX);
    mesh::AddBox(*m, {kPodiumX - 1.19f, 0.35f, -6.5f}, {0.02f, 0.12f, 7.0f}, Rgb(255, 255, 255),
                 ~mesh::kPosX);
    for (int k = 0; k < 6; ++k)  // star-ish dots along the band
        mesh::AddBox(*m, {kPodiumX - 1.18f, 2.35f, -9.4f + 1.16f * static_cast<float>(k)},
                     {0.02f, 0.16f, 0.16f}, Rgb(255, 255, 255), ~mesh::kPosX);
    AddMesh(w, root, "Podium", m, SortLayer::Default);
}

void BuildTreesAndHills(engine::World& w, engine::GameObject* root) {
    // Trees, hills and clouds share this one sequence in that order, and the loops' random steps
    // draw from it too. Changing the number of trees therefore reshapes the hills and clouds.
    Lcg rng{777};
    auto trees = std::make_shared<Mesh>();
    auto tree = [&](float x, float z) {
        // One scale sizes the whole tree. At s = 1 the trunk reaches 1.6, the lower cone runs from
        // 1.2 to 3.6 and the upper from 2.5 to 4.5; the overlaps hide the trunk's top and the
        // lower tip.
        const float s = rng.Range(0.8f, 1.3f);
        mesh::AddCylinder(*trees, Placement{{x, 0, z}, {}}, 0.22f * s, 0.16f * s, 1.6f * s, 5,
                          Rgb(110, 80, 56), false);
        const Color leaf = Lerp(Rgb(46, 120, 60), Rgb(80, 150, 70), rng.Next());
        mesh::AddCylinder(*trees, Placement{{x, 1.2f * s, z}, Quat::Euler(0, rng.Range(0, 60), 0)},
                          1.3f * s, 0, 2.4f * s, 6, leaf, true);
        mesh::AddCylinder(*trees, Placement{{x, 2.5f * s, z}, Quat::Euler(0, rng.Range(0, 60), 0)},
                          0.95f * s, 0, 2.0f * s, 6, Shade(leaf, 1.12f), true);
    };
    for (float x = -40; x < 150; x += rng.Range(6, 11)) tree(x, rng.Range(-16, -26));
    for (float x = -40; x < 150; x += rng.Range(7, 12)) tree(x, rng.Range(17, 24));
    for (float z = -20; z < 20; z += rng.Range(5, 8)) {
        tree(rng.Range(-35, -28), z);
        tree(rng.Range(128, 136), z);
    }
    AddMesh(w, root, "Trees", trees, SortLayer::Default);

    auto hills = std::make_shared<Mesh>();
    for (int i = 0; i < 28; ++i) {
        // Hills sit about 12.9 degrees apart around x = 50, the middle of the near grass. Each
        // moves by at most 0.3 of a step, so neighbours keep at least 0.4 of a step between them
        // and never change order.
        const float a = 2 * engine::kPi * (static_cast<float>(i) + rng.Range(-0.3f, 0.3f)) / 28;
        const float r = rng.Range(330, 400);
        const float h = rng.Range(22, 55);
        const Color c = Lerp(Rgb(70, 120, 80), Rgb(96, 140, 104), rng.Next());
        // The base lies 2 below the ground so that no gap shows under a hill; the visible height
        // is h less 2.
        mesh::AddCylinder(*hills, Placement{{50 + r * std::cos(a), -2, r * std::sin(a)}, {}},
                          rng.Range(60, 95), 0, h, 7, c, false);
    }
    AddMesh(w, root, "Hills", hills, SortLayer::Default);

    // A few soft clouds: flattened ellipsoids, unlit so they stay white against the sky.
    auto clouds = std::make_shared<Mesh>();
    for (int i = 0; i < 9; ++i) {
        const float a = 2 * engine::kPi * (static_cast<float>(i) + rng.Range(0, 0.6f)) / 9;
        const float r = rng.Range(220, 280);
        const Vec3 c{50 + r * std::cos(a), rng.Range(55, 85), r * std::sin(a)};
        const float s = rng.Range(14, 24);
        for (int k = 0; k < 3; ++k) {
            const Vec3 off{rng.Range(-1.2f, 1.2f) * s, rng.Range(-0.1f, 0.3f) * s,
                           rng.Range(-0.6f, 0.6f) * s};
            mesh::AddEllipsoid(*clouds, Placement{c + off, Quat::Euler(0, rng.Range(0, 90), 0)},
                               {s * rng.Range(0.8f, 1.2f), s * 0.32f, s * 0.6f}, 6, 3,
                               Rgb(252, 252, 255));
        }
    }
    // Fog is switched off for the clouds because at 220 or more from the middle of the course it
    // would tint them like the distant hills.
    engine::GameObject* cl = AddMesh(w, root, "Clouds", clouds, SortLayer::Default, true);
    if (auto* r = cl->GetComponent<engine::MeshRenderer>()) r->receiveFog = false;
}

// A gold medal turning over the podium's backdrop.
void BuildMedal(engine::World& w, engine::GameObject* root) {
    // The medal is an object of its own with its mesh centred on the origin: the disc runs from
    // -0.04 to 0.04 in Z, so the Rotator spins it in place. Inside the podium mesh it couldn't
    // move separately.
    engine::GameObject* medal = w.CreateObject("PodiumMedal", root);
    medal->transform().localPosition = {kPodiumX - 1.1f, 3.35f, -6.5f};
    auto m = std::make_shared<Mesh>();
    const Quat upright = Quat::Euler(90, 0, 0);  // the disc faces along Z
    mesh::AddCylinder(*m, Placement{{0, 0, -0.04f}, upright}, 0.42f, 0.42f, 0.08f, 12,
                      Rgb(250, 200, 50));
    medal->AddComponent<engine::MeshRenderer>()->mesh = m;
    // The renderer shares this mesh through the pointer, so bounds worked out after the assignment
    // reach it as well.
    m->RecalculateBounds();
    medal->AddComponent<Rotator>()->eulersPerSecond = {0, 70, 0};
}

}  // namespace

TrackScenery* TrackScenery::Create(engine::World& w, engine::GameObject* parent) {
    engine::World::BuildScope scope(w);
    engine::GameObject* go = w.CreateObject("TrackScenery", parent);
    auto* t = go->AddComponent<TrackScenery>();
    t->Build();
    return t;
}

// Run it once per component: each call creates the full set of meshes and points again. The points
// at the end depend only on constants, but the lane points are indexed by lane and the podium
// points by place minus one.
void TrackScenery::Build() {
    engine::World& w = world();
    engine::World::BuildScope scope(w);
    engine::GameObject* root = &gameObject();
    BuildGrass(w, root);
    BuildTrack(w, root);
    BuildStand(w, root);
    BuildGantries(w, root);
    BuildPodium(w, root);
    BuildTreesAndHills(w, root);
    BuildMedal(w, root);
    // A yaw of 90 degrees turns forward from +Z to +X, the running direction, which is also the
    // side the result camera looks from.
    const Quat facePlusX = Quat::Euler(0, 90, 0);
    for (int j = 0; j < kLanes; ++j)
        startPoints[static_cast<std::size_t>(j)] =
            AddPoint(w, root, "StartPoint" + std::to_string(j), {kStartX, 0, LaneZ(j)}, facePlusX);
    goalPoint = AddPoint(w, root, "GoalPoint", {kFinishX, 0, 1.5f}, facePlusX);
    for (int p = 0; p < kLanes; ++p)
        podiumPoints[static_cast<std::size_t>(p)] =
            AddPoint(w, root, "PodiumPoint" + std::to_string(p + 1),
                     {kPodiumX, kPodiumH[static_cast<std::size_t>(p)] + 0.04f,
                      kPodiumZ[static_cast<std::size_t>(p)]},
                     facePlusX);
    // The camera stands 7.2 in front of the podium and looks down by 0.6 over that distance, a
    // little under 5 degrees. Rotation comes from the difference of the two points, so they must
    // not coincide.
    const Vec3 camAt{kPodiumX + 7.2f, 1.75f, -6.55f};
    const Vec3 lookAt{kPodiumX, 1.15f, -6.55f};
    resultCameraPoint =
        AddPoint(w, root, "ResultCameraPoint", camAt, Quat::LookRotation(lookAt - camAt));
}

CameraController* MakeRaceCamera(engine::World& w, engine::Transform* target,
                                 engine::Transform* transformMaxX) {
    engine::World::BuildScope scope(w);
    engine::GameObject* go = w.CreateObject("RaceCamera");
    auto* cam = go->AddComponent<engine::Camera>();
    cam->depth = 0;
    cam->fieldOfView = 46;
    cam->belowHorizon = TrackScenery::kGrassColor;
    auto* cc = go->AddComponent<CameraController>();
    // Either pointer may be null here. Without a target the camera is set up but not placed, and
    // it keeps the pose it was created with.
    cc->targetTransform = target;
    cc->transformMaxX = transformMaxX;
    cc->radius = 6.8f;
    cc->azimuth = 112;
    cc->elevation = 18;
    cc->cameraY = 2.3f;
    cc->isLookTarget = true;
    cc->targetAdjust = {0, 0.7f, 0};
    cc->isPositionLerp = true;
    cc->positionLerpSpeed = 2.0f;
    cc->isLookLerp = true;
    cc->lookLerpSpeed = 2.0f;
    // Start in place so the first frame already frames the runners.
    if (target) {
        cc->myTransform = &go->transform();
        const float az = cc->azimuth * engine::kDeg2Rad, el = cc->elevation * engine::kDeg2Rad;
        const Vec3 t = target->position();
        // With azimuth 112, elevation 18 and radius 6.8 the camera starts about 6.0 ahead of the
        // target in X and 2.5 to its -Z side. Elevation only shortens the X offset; the height is
        // cameraY itself.
        go->transform().localPosition = {t.x + cc->radius * std::sin(az) * std::cos(el),
                                         cc->cameraY, t.z + cc->radius * std::cos(az)};
        go->transform().LookAt(t + cc->targetAdjust);
    }
    return cc;
}

engine::Camera* MakeResultCamera(engine::World& w, const TrackScenery& track) {
    engine::World::BuildScope scope(w);
    engine::GameObject* go = w.CreateObject("ResultCamera");
    // Needs a track whose Build has run, since resultCameraPoint is set there. The world pose can
    // be stored as the local one because this camera has no parent.
    go->transform().localPosition = track.resultCameraPoint->position();
    go->transform().localRotation = track.resultCameraPoint->rotation();
    auto* cam = go->AddComponent<engine::Camera>();
    cam->depth = 1;
    cam->fieldOfView = 40;
    cam->belowHorizon = TrackScenery::kGrassColor;
    // Stays off during the race; DemoRace::ShowPodium turns it on.
    cam->SetEnabled(false);
    return cam;
}

engine::Light* MakeSun(engine::World& w) {
    engine::GameObject* go = w.CreateObject("Sun");
    // Forward points down and towards -X and +Z, against the stand's front, which faces -Z, and
    // the podium's front, which faces +X.
    go->transform().localRotation = Quat::LookRotation(Vec3{-0.45f, -0.78f, 0.42f});
    auto* l = go->AddComponent<engine::Light>();
    l->intensity = 0.62f;
    return l;
}

DemoRace BuildDemoRaceScene(engine::World& w, int humanLane,
                            std::array<int, TrackScenery::kLanes> characters) {
    DemoRace d;
    // Advance uses this as an array index without checking it again, so it is brought into range
    // here: 7 becomes the last lane and -1 the first.
    d.humanLane = std::clamp(humanLane, 0, TrackScenery::kLanes - 1);
    d.track = TrackScenery::Create(w);
    d.sun = MakeSun(w);
    for (int j = 0; j < TrackScenery::kLanes; ++j) {
        RunnerFigure* f = RunnerFigure::Create(w, characters[static_cast<std::size_t>(j)],
                                               "Chara" + std::to_string(j));
        engine::Transform& t = f->transform();
        t.localPosition = d.track->startPoints[static_cast<std::size_t>(j)]->position();
        t.localRotation = d.track->startPoints[static_cast<std::size_t>(j)]->rotation();
        // Gives each lane a different offset, from 0 in lane 0 to 1.11 in lane 3, so the runners
        // don't move in step.
        f->phaseOffset = 0.37f * static_cast<float>(j);
        d.runners[static_cast<std::size_t>(j)] = f;
    }
    {
        engine::World::BuildScope scope(w);
        // The camera follows this stand-alone object in the middle of the track, not the runner,
        // so the framing across the lanes is the same whichever lane the human has.
        d.dummyTarget = w.CreateObject("DummyTarget");
        d.dummyTarget->AddComponent<DummyTargetController>();
        d.dummyTarget->transform().localPosition = {TrackScenery::kStartX, 0, 1.5f};
    }
    d.cameraController = MakeRaceCamera(w, &d.dummyTarget->transform(), nullptr);
    d.raceCamera = d.cameraController->gameObject().GetComponent<engine::Camera>();
    d.resultCamera = MakeResultCamera(w, *d.track);
    return d;
}

void DemoRace::Advance(float seconds) {
    for (std::size_t j = 0; j < runners.size(); ++j) {
        RunnerFigure* f = runners[j];
        const float v = speeds[j];
        f->transform().localPosition.x += v * seconds;
        if (f->animator) {
            f->animator->SetFloat("Speed", v);
            // Ties the stride to the pace: 10 m/s plays at 1.2 times normal speed. The added 0.2
            // keeps a standing runner's animation from freezing.
            f->animator->speed = v / 10.0f + 0.2f;
        }
    }
    // Read after the loop so that the target gets this frame's position; before it, the camera
    // would trail by one step.
    const float hx = runners[static_cast<std::size_t>(humanLane)]->transform().position().x;
    dummyTarget->transform().localPosition.x = hx;
    // Swings the view from ahead of the runners towards their side, 3 degrees a second. From 112
    // the limit of 164 is reached after about 17 seconds.
    cameraController->azimuth = std::min(cameraController->azimuth + 3.0f * seconds, 164.0f);
}

void DemoRace::ShowPodium(const std::array<int, TrackScenery::kLanes>& places) {
    for (std::size_t j = 0; j < runners.size(); ++j) {
        RunnerFigure* f = runners[j];
        // places is indexed by lane and holds 1 to 4. The clamp keeps the point index below within
        // range for other values: 0 counts as first and 9 as fourth.
        const int place = std::clamp(places[j], 1, 4);
        engine::Transform* p = track->podiumPoints[static_cast<std::size_t>(place - 1)];
        f->transform().localPosition = p->position();
        f->transform().localRotation = Quat::Euler(0, 90, 0);
        if (!f->animator) continue;
        f->animator->SetFloat("Speed", 0);
        // Undoes the pace Advance left behind; otherwise the podium animation of a runner who came
        // in at 10 m/s would play at 1.2 times its speed.
        f->animator->speed = 1;
        switch (place) {
            case 1:
                f->animator->SetTrigger("victoryTrigger");
                break;
            case 2:
                f->animator->SetTrigger("defeatTrigger");
                break;
            case 3:
                f->animator->SetTrigger("sadTrigger");
                break;
            // After the clamp only fourth place gets here.
            default:
                f->animator->Play("idle");
                break;
        }
    }
    // Switched on last, when the runners already stand on their blocks.
    resultCamera->SetEnabled(true);
}
