#pragma once
// Triangle meshes made in code: positions, three indices per triangle, and a colour per
// triangle (flat, low-poly look) or per vertex. The builders append shapes to a mesh so that
// static scenery can be merged into a few large meshes.
#include <vector>

#include "engine/Math.h"

namespace engine {

struct Mesh {
    std::vector<Vec3> positions;
    std::vector<int> indices;           // three per triangle
    std::vector<Color> triangleColors;  // one per triangle; used when vertexColors is empty
    std::vector<Color> vertexColors;    // optional: one per position
    // Drawn from both sides (flat cards such as banners); otherwise back faces are culled.
    bool doubleSided = false;
    // Bounding sphere in mesh space, kept by RecalculateBounds for the pass's culling.
    Vec3 boundsCenter{};
    float boundsRadius = 0;

    int triangleCount() const { return static_cast<int>(indices.size() / 3); }
    void Clear();
    void RecalculateBounds();
    // Sets every triangle's colour at once (a body part changing colour).
    void SetColor(Color c);
    // Adds a triangle whose front faces `outward`; the winding is fixed up to match (fronts
    // look clockwise on screen in this left-handed space).
    void AddTriangle(Vec3 a, Vec3 b, Vec3 c, Color col, Vec3 outward);
    // Adds a triangle keeping the given winding: the front faces along Cross(b - a, c - a).
    void AddTriangle(Vec3 a, Vec3 b, Vec3 c, Color col);
    // Quad a-b-c-d (in order round its edge) facing `outward`.
    void AddQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color col, Vec3 outward);
};

// Where a shape goes inside the mesh it is appended to.
struct Placement {
    Vec3 position{};
    Quat rotation{};
    Vec3 Apply(Vec3 local) const { return position + rotation * local; }
};

namespace mesh {

// Axis-aligned (before `at`'s rotation) box centred on `at.position`. Faces listed in `skip`
// (bit 0..5 = -X, +X, -Y, +Y, -Z, +Z) are left out, for boxes whose sides are never seen.
void AddOrientedBox(Mesh& m, const Placement& at, Vec3 size, Color c, unsigned skip = 0);
inline void AddBox(Mesh& m, Vec3 center, Vec3 size, Color c, unsigned skip = 0) {
    AddOrientedBox(m, Placement{center, {}}, size, c, skip);
}
enum BoxFace : unsigned {
    kNegX = 1u << 0,
    kPosX = 1u << 1,
    kNegY = 1u << 2,
    kPosY = 1u << 3,
    kNegZ = 1u << 4,
    kPosZ = 1u << 5
};
// Upright (along local +Y) tapered cylinder from the base centre, `segments` sides.
void AddCylinder(Mesh& m, const Placement& base, float radiusBottom, float radiusTop, float height,
                 int segments, Color c, bool caps = true);
// Ellipsoid with the given radii, `segments` round and `rings` from pole to pole.
void AddEllipsoid(Mesh& m, const Placement& at, Vec3 radii, int segments, int rings, Color c);
inline void AddSphere(Mesh& m, Vec3 center, float radius, int segments, int rings, Color c) {
    AddEllipsoid(m, Placement{center, {}}, {radius, radius, radius}, segments, rings, c);
}
// Rounded tapered limb between two points: a cylinder with blunt cone ends.
void AddLimb(Mesh& m, Vec3 from, Vec3 to, float radiusFrom, float radiusTo, int segments, Color c);
// Horizontal plane facing +Y, split into tiles (tiles keep fog and depth order local).
void AddPlane(Mesh& m, Vec3 center, Vec2 sizeXZ, Color c, int tilesX = 1, int tilesZ = 1);
// A digit 0-9 made of seven bars, standing in the local XY plane and facing local -Z.
void AddDigit(Mesh& m, const Placement& at, int digit, float height, float thickness, Color c);

}  // namespace mesh

// Colour helpers for scenery and figures.
inline Color Rgb(int r, int g, int b) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, 1};
}
inline Color Shade(Color c, float k) {
    return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a};
}

}  // namespace engine
