/*
 * Builds triangle meshes for boxes, cylinders, ellipsoids, limbs, planes and digits. Every shape
 * ends in the plain AddTriangle, which appends three new positions, three indices and one colour,
 * so triangles share no vertices and each has a colour of its own. The shapes pass an outward
 * direction, from which the corner order is corrected. Adding geometry leaves the bounds alone, so
 * RecalculateBounds has to run after the last addition.
 */
#include "engine/render3d/Mesh.h"

#include <array>
#include <cmath>

namespace engine {

void Mesh::Clear() {
    positions.clear();
    indices.clear();
    triangleColors.clear();
    vertexColors.clear();
    boundsCenter = {};
    boundsRadius = 0;
}

// Takes the middle of the axis-aligned box, then the distance to the farthest vertex. Points at x
// = 0 and x = 4 give centre 2 and radius 2. The sphere holds every position but need not be the
// smallest one that does.
void Mesh::RecalculateBounds() {
    if (positions.empty()) {
        boundsCenter = {};
        boundsRadius = 0;
        return;
    }
    Vec3 lo = positions[0], hi = positions[0];
    for (const Vec3& p : positions) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    boundsCenter = (lo + hi) * 0.5f;
    float r2 = 0;
    for (const Vec3& p : positions) {
        Vec3 d = p - boundsCenter;
        r2 = std::max(r2, Dot(d, d));
    }
    boundsRadius = std::sqrt(r2);
}

// Recolours the entries that exist; a mesh without vertex colours stays without them.
void Mesh::SetColor(Color c) {
    for (Color& t : triangleColors) t = c;
    for (Color& v : vertexColors) v = c;
}

void Mesh::AddTriangle(Vec3 a, Vec3 b, Vec3 c, Color col) {
    // Read before the pushes: with 6 positions present, the new triangle uses indices 6, 7 and 8.
    const int base = static_cast<int>(positions.size());
    positions.push_back(a);
    positions.push_back(b);
    positions.push_back(c);
    indices.push_back(base);
    indices.push_back(base + 1);
    indices.push_back(base + 2);
    triangleColors.push_back(col);
}

void Mesh::AddTriangle(Vec3 a, Vec3 b, Vec3 c, Color col, Vec3 outward) {
    // Exchanging two corners reverses the cross product, so it ends up on the side of `outward`.
    // That vector needs no unit length, as only the sign counts; at exactly 0 the given order
    // stays.
    if (Dot(Cross(b - a, c - a), outward) < 0) std::swap(b, c);
    AddTriangle(a, b, c, col);
}

// Cuts along the diagonal a-c, so the corners must follow one another around the edge, in either
// direction.
void Mesh::AddQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color col, Vec3 outward) {
    AddTriangle(a, b, c, col, outward);
    AddTriangle(a, c, d, col, outward);
}

namespace mesh {

void AddOrientedBox(Mesh& m, const Placement& at, Vec3 size, Color c, unsigned skip) {
    const Vec3 h = size * 0.5f;
    auto P = [&](float x, float y, float z) { return at.Apply({x * h.x, y * h.y, z * h.z}); };
    // A face direction is only rotated; the placement's position must not enter into it.
    auto N = [&](Vec3 n) { return at.rotation * n; };
    if (!(skip & kNegX))
        m.AddQuad(P(-1, -1, -1), P(-1, 1, -1), P(-1, 1, 1), P(-1, -1, 1), c, N({-1, 0, 0}));
    if (!(skip & kPosX))
        m.AddQuad(P(1, -1, -1), P(1, 1, -1), P(1, 1, 1), P(1, -1, 1), c, N({1, 0, 0}));
    if (!(skip & kNegY))
        m.AddQuad(P(-1, -1, -1), P(1, -1, -1), P(1, -1, 1), P(-1, -1, 1), c, N({0, -1, 0}));
    if (!(skip & kPosY))
        m.AddQuad(P(-1, 1, -1), P(1, 1, -1), P(1, 1, 1), P(-1, 1, 1), c, N({0, 1, 0}));
    if (!(skip & kNegZ))
        m.AddQuad(P(-1, -1, -1), P(1, -1, -1), P(1, 1, -1), P(-1, 1, -1), c, N({0, 0, -1}));
    if (!(skip & kPosZ))
        m.AddQuad(P(-1, -1, 1), P(1, -1, 1), P(1, 1, 1), P(-1, 1, 1), c, N({0, 0, 1}));
}

void AddCylinder(Mesh& m, const Placement& base, float r0, float r1, float height, int segments,
                 Color c, bool caps) {
    // Fewer than three sides would enclose no volume.
    segments = std::max(segments, 3);
    const Vec3 bottom = base.Apply({0, 0, 0});
    const Vec3 top = base.Apply({0, height, 0});
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
        const Vec3 d0{std::cos(a0), 0, std::sin(a0)}, d1{std::cos(a1), 0, std::sin(a1)};
        const Vec3 b0 = base.Apply(d0 * r0), b1 = base.Apply(d1 * r0);
        const Vec3 t0 = base.Apply(d0 * r1 + Vec3{0, height, 0});
        const Vec3 t1 = base.Apply(d1 * r1 + Vec3{0, height, 0});
        // Halfway between the two edge directions. It ignores the slope of a cone, which does no
        // harm because only its sign against the face normal is used.
        const Vec3 out = base.rotation * ((d0 + d1) * 0.5f);
        // A pointed end is one triangle per side rather than a quad with a zero-length edge.
        if (r1 <= 0)
            m.AddTriangle(b0, b1, top, c, out);
        else if (r0 <= 0)
            m.AddTriangle(bottom, t1, t0, c, out);
        else
            m.AddQuad(b0, b1, t1, t0, c, out);
        if (caps) {
            // The caps are fans around the end centres, one triangle per side; a pointed end has
            // no opening to close.
            if (r1 > 0) m.AddTriangle(top, t0, t1, c, top - bottom);
            if (r0 > 0) m.AddTriangle(bottom, b0, b1, c, bottom - top);
        }
    }
}

void AddEllipsoid(Mesh& m, const Placement& at, Vec3 radii, int segments, int rings, Color c) {
    segments = std::max(segments, 3);
    // The first and last ring are drawn as single triangles around a pole, so there must be at
    // least two.
    rings = std::max(rings, 2);
    auto P = [&](int ring, int seg) {
        // v runs from 0 at the +Y pole to pi at the -Y pole, and u goes once around the Y axis.
        const float v = kPi * static_cast<float>(ring) / static_cast<float>(rings);
        const float u = 2 * kPi * static_cast<float>(seg) / static_cast<float>(segments);
        const Vec3 unit{std::sin(v) * std::cos(u), std::cos(v), std::sin(v) * std::sin(u)};
        return Vec3{unit.x * radii.x, unit.y * radii.y, unit.z * radii.z};
    };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const Vec3 a = P(r, s), b = P(r, s + 1), cc = P(r + 1, s + 1), d = P(r + 1, s);
            // The ellipsoid is centred on its local origin, so the mean of the four corners points
            // outwards.
            const Vec3 out = at.rotation * ((a + b + cc + d) * 0.25f);
            // Two corners meet at the pole: a and b in the first ring, cc and d in the last. One
            // triangle covers what is left.
            if (r == 0)
                m.AddTriangle(at.Apply(a), at.Apply(cc), at.Apply(d), c, out);
            else if (r == rings - 1)
                m.AddTriangle(at.Apply(a), at.Apply(b), at.Apply(d), c, out);
            else
                m.AddQuad(at.Apply(a), at.Apply(b), at.Apply(cc), at.Apply(d), c, out);
        }
    }
}

void AddLimb(Mesh& m, Vec3 from, Vec3 to, float rFrom, float rTo, int segments, Color c) {
    const Vec3 axis = to - from;
    const float len = axis.Length();
    // Too short to have a usable direction; the division below would blow up.
    if (len < 1e-5f) return;
    const Vec3 dir = axis * (1.0f / len);
    // Any rotation taking +Y to the limb's direction.
    const Vec3 up{0, 1, 0};
    Quat q;
    const float d = Dot(up, dir);
    // Pointing almost straight down, the cross product and 1 + d both approach zero and leave
    // nothing to normalise, so a half turn about X is used.
    if (d < -0.9999f) {
        q = Quat::AngleAxis(180, {1, 0, 0});
    } else {
        const Vec3 ax = Cross(up, dir);
        // Normalising (up x dir, 1 + d) gives the shortest rotation without trigonometry. For dir
        // = +X it is (0, 0, -1, 1), a quarter turn about -Z.
        q = Quat{ax.x, ax.y, ax.z, 1 + d}.Normalized();
    }
    // Blunt pointed ends: short cones that round the joints off and close the limb.
    const float capFrom = std::min(rFrom * 0.8f, len * 0.25f);
    const float capTo = std::min(rTo * 0.8f, len * 0.25f);
    const float body = len - capFrom - capTo;
    // The three pieces meet at equal radii, so none needs caps.
    AddCylinder(m, Placement{from, q}, 0, rFrom, capFrom, segments, c, false);
    AddCylinder(m, Placement{from + dir * capFrom, q}, rFrom, rTo, body, segments, c, false);
    AddCylinder(m, Placement{from + dir * (capFrom + body), q}, rTo, 0, capTo, segments, c, false);
}

void AddPlane(Mesh& m, Vec3 center, Vec2 size, Color c, int tilesX, int tilesZ) {
    tilesX = std::max(tilesX, 1);
    tilesZ = std::max(tilesZ, 1);
    // size.y extends along Z. A width of 10 in 4 tiles makes strips of 2.5.
    const float x0 = center.x - size.x * 0.5f, z0 = center.z - size.y * 0.5f;
    const float dx = size.x / static_cast<float>(tilesX), dz = size.y / static_cast<float>(tilesZ);
    for (int i = 0; i < tilesX; ++i)
        for (int j = 0; j < tilesZ; ++j) {
            const float xa = x0 + dx * static_cast<float>(i), za = z0 + dz * static_cast<float>(j);
            m.AddQuad({xa, center.y, za}, {xa + dx, center.y, za}, {xa + dx, center.y, za + dz},
                      {xa, center.y, za + dz}, c, {0, 1, 0});
        }
}

void AddDigit(Mesh& m, const Placement& at, int digit, float height, float thickness, Color c) {
    // Segments a-g of a seven-segment display: top, upper right, lower right, bottom, lower
    // left, upper left, middle.
    static constexpr std::array<unsigned char, 10> kSegments = {0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                                                0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    if (digit < 0 || digit > 9) return;
    // Bar positions are centres measured from the middle of the digit: height 2 puts the top bar
    // at y = 1 and the bottom one at y = -1.
    const float w = height * 0.55f, h = height * 0.5f, t = thickness;
    struct Bar {
        float x, y, sx, sy;
    };
    const std::array<Bar, 7> bars = {
        Bar{0, h, w, t},  Bar{w * 0.5f, h * 0.5f, t, h},   Bar{w * 0.5f, -h * 0.5f, t, h},
        Bar{0, -h, w, t}, Bar{-w * 0.5f, -h * 0.5f, t, h}, Bar{-w * 0.5f, h * 0.5f, t, h},
        Bar{0, 0, w, t}};
    for (int s = 0; s < 7; ++s) {
        // Bit s switches on bars[s], so the bars must keep the a-g order.
        if (!(kSegments[static_cast<std::size_t>(digit)] & (1u << s))) continue;
        const Bar& b = bars[static_cast<std::size_t>(s)];
        // The +Z face is left out, so the digit is open when seen from that side.
        AddOrientedBox(m, Placement{at.Apply({b.x, b.y, 0}), at.rotation}, {b.sx, b.sy, t * 0.5f},
                       c, kPosZ);
    }
}

}  // namespace mesh
}  // namespace engine
