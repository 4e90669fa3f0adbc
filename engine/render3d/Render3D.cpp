/*
 * Turns the meshes, lights and camera registered for a world into sorted, coloured 2D triangles
 * for a backend. Of hands out one shared pass per world, and components list themselves in it
 * through Add and Remove. A draw paints the sky first if the camera wants it, then moves meshes
 * into camera space, culls, lights, fogs, clips and projects their triangles, and files them in
 * tris_ with a sort key in keys_. With no depth buffer, the picture depends on that order and on
 * the final sort. The scratch vectors are members, so one pass cannot run two draws at once.
 */
#include "engine/render3d/Render3D.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <utility>

#include "engine/World.h"
#include "engine/render/Renderer.h"
#include "engine/render3d/Camera.h"
#include "engine/render3d/MeshRenderer.h"

namespace engine {

namespace {

// One pass per world; the world's renderer owns it through the registered pass, the
// components share it so that teardown order does not matter.
std::vector<std::pair<const World*, std::weak_ptr<Render3D>>>& Registry() {
    static std::vector<std::pair<const World*, std::weak_ptr<Render3D>>> r;
    return r;
}

template <class T>
void AddOnce(std::vector<T*>& v, T* p) {
    // A second entry would draw a mesh twice or count a light twice.
    if (std::find(v.begin(), v.end(), p) == v.end()) v.push_back(p);
}
template <class T>
void RemoveAll(std::vector<T*>& v, T* p) {
    std::erase(v, p);
}

// Summed light can exceed 1, so the product is capped: 0.9 under light 1.25 gives 1, not 1.125.
// Alpha comes from the surface alone.
Color Mul(Color c, Color l) {
    return {std::min(1.0f, c.r * l.r), std::min(1.0f, c.g * l.g), std::min(1.0f, c.b * l.b), c.a};
}

struct ClipVertex {
    Vec3 p;
    Color c;
};

// A plane in camera space: inside where Dot(n, p) + d >= 0.
struct Plane {
    Vec3 n;
    float d;
    float Distance(Vec3 p) const { return Dot(n, p) + d; }
};

// Clips a convex polygon against one plane (Sutherland-Hodgman); returns the new count.
int ClipPolygon(const ClipVertex* in, int count, ClipVertex* out, const Plane& pl) {
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const ClipVertex& a = in[i];
        const ClipVertex& b = in[(i + 1) % count];
        const float da = pl.Distance(a.p), db = pl.Distance(b.p);
        if (da >= 0) out[n++] = a;
        if ((da >= 0) != (db >= 0)) {
            // The two distances lie on opposite sides here, so the divisor cannot be zero. With da
            // = 3 and db = -1 the crossing is at t = 0.75 from a to b.
            const float t = da / (da - db);
            out[n++] = {Lerp(a.p, b.p, t), Lerp(a.c, b.c, t)};
        }
    }
    return n;
}

constexpr float kSeamGrow = 0.6f;  // pixels

std::uint64_t SortKey(SortLayer layer, float depth) {
    // The offset makes negative layers positive before the cast (Ground becomes 996, Default
    // 1000), and the upper 32 bits let the layer outrank depth.
    const auto l = static_cast<std::uint64_t>(static_cast<int>(layer) + 1000);
    // Positive floats order like their bits; far first, so invert.
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(std::max(depth, 0.0f));
    // Depth 2 has bits 0x40000000 and depth 1 has 0x3F800000; inverted they become 0xBFFFFFFF and
    // 0xC07FFFFF, so the farther one sorts first.
    return (l << 32) | static_cast<std::uint64_t>(0xFFFFFFFFu - bits);
}

}  // namespace

std::shared_ptr<Render3D> Render3D::Of(World& w) {
    auto& reg = Registry();
    // Dropping expired entries first means the lock below yields a live pass, and a new world at a
    // dead one's address does not match its stale entry.
    std::erase_if(reg, [](const auto& e) { return e.second.expired(); });
    for (auto& e : reg)
        if (e.first == &w) return e.second.lock();
    auto pass = std::make_shared<Render3D>();
    reg.emplace_back(&w, pass);
    // The lambda's copy of the pointer is what keeps the pass alive between calls; the registry
    // holds only a weak one.
    w.renderer().AddPass([pass](RenderBackend& b) { pass->Draw(b); });
    return pass;
}

void Render3D::Add(Camera* c) {
    AddOnce(cameras_, c);
}
void Render3D::Remove(Camera* c) {
    RemoveAll(cameras_, c);
}
void Render3D::Add(MeshRenderer* r) {
    AddOnce(renderers_, r);
}
void Render3D::Remove(MeshRenderer* r) {
    RemoveAll(renderers_, r);
}
void Render3D::Add(Light* l) {
    AddOnce(lights_, l);
}
void Render3D::Remove(Light* l) {
    RemoveAll(lights_, l);
}

Camera* Render3D::ActiveCamera() const {
    Camera* best = nullptr;
    for (Camera* c : cameras_)
        if (c->isActiveAndEnabled() && (!best || c->depth > best->depth)) best = c;
    return best;
}

void Render3D::Draw(RenderBackend& backend) {
    // With no active camera nothing reaches the backend, not even a clear, and the stats read
    // zero.
    stats_ = {};
    if (Camera* cam = ActiveCamera()) Draw(backend, *cam);
}

void Render3D::DrawSky(RenderBackend& b, const Camera& cam, Vec2 size, const Quat& camRot,
                       float focal) {
    // The horizon of a camera without roll is a screen row set by its pitch.
    const Vec3 fwd = camRot * Vec3{0, 0, 1};
    // The clamp keeps the tangent finite when the camera looks straight up or down.
    const float pitch = std::asin(std::clamp(fwd.y, -0.99f, 0.99f));
    // Rows grow downwards, so looking up lowers the horizon. With a height of 600 and a focal
    // length of 500, a level camera puts it at row 300; fwd.y = 0.6 has tangent 0.75 and puts it
    // at 675, below the frame.
    const float horizon = std::clamp(size.y * 0.5f + focal * std::tan(pitch), -size.y, size.y * 2);
    // Clearing is nearly free, so the ground colour takes the whole frame and the sky is drawn
    // over the part above the horizon. Software rasterisers pay for each triangle's bounding
    // box, so the sky is single triangles whose slanted sides lie off screen: each costs only
    // the rows it covers.
    b.Clear(cam.belowHorizon);
    vertices_.clear();
    indices_.clear();
    const float w = size.x;
    // The half-width shrinks from 4.5w at the base to nothing at the apex, so the triangle still
    // spans the frame's width up to 8/9 of its height. The gradient needs 1/1.2, about 0.83, of
    // its own, which is why the apex cannot sit much closer to the band's top.
    auto wide = [&](float baseY, Color base, float apexY, Color apex) {
        vertices_.push_back({{-4 * w, baseY}, base});
        vertices_.push_back({{5 * w, baseY}, base});
        vertices_.push_back({{0.5f * w, apexY}, apex});
    };
    const float span = size.y * 0.45f;
    const float bandTop = horizon - span;
    if (horizon > 0) {
        // Gradient from the horizon up over `span`; its apex lies 1.2 spans up, with the colour
        // the gradient would have there, so the band's rows are exact.
        Color apex = Lerp(cam.skyHorizon, cam.skyTop, 1.2f);
        apex = {Clamp01(apex.r), Clamp01(apex.g), Clamp01(apex.b), 1};
        wide(horizon, cam.skyHorizon, horizon - 1.2f * span, apex);
        // Plain sky above the band, drawn after so it covers the gradient's apex.
        if (bandTop > 0) wide(bandTop, cam.skyTop, bandTop - 4 * size.y, cam.skyTop);
    }
    // Beyond the far end of the ground geometry, a hazy strip under the horizon.
    const Color far = cam.fog ? Lerp(cam.belowHorizon, cam.fogColor, cam.fogMax) : cam.belowHorizon;
    const float stripTop = std::max(0.0f, horizon);
    const float stripBottom = std::min(size.y, horizon + std::max(6.0f, size.y * 0.04f));
    // With height 600 and the horizon at 300 the strip covers rows 300 to 324. It vanishes when
    // the horizon is below the frame or too far above it.
    if (stripBottom > stripTop) {
        vertices_.push_back({{0, stripTop}, far});
        vertices_.push_back({{w, stripTop}, far});
        vertices_.push_back({{w, stripBottom}, far});
        vertices_.push_back({{0, stripTop}, far});
        vertices_.push_back({{w, stripBottom}, far});
        vertices_.push_back({{0, stripBottom}, far});
    }
    if (!vertices_.empty()) b.DrawTriangles(vertices_, indices_);
}

void Render3D::Draw(RenderBackend& backend, const Camera& cam) {
    // Callers may come here directly with their own camera, so the stats are reset again.
    stats_ = {};
    const Vec2 size = backend.OutputSize();
    if (size.x <= 0 || size.y <= 0) return;
    const Quat camRot = cam.transform().rotation();
    // The inverse rotation takes world directions into camera space, where the camera sits at the
    // origin and looks along +Z.
    const Quat inv = camRot.Inverse();
    const Vec3 camPos = cam.transform().position();
    const float focal = cam.FocalLength(size);
    const float cx = size.x * 0.5f, cy = size.y * 0.5f;
    // The floor keeps the division by z in `project` finite even for a near plane of zero.
    const float nearZ = std::max(cam.nearClipPlane, 1e-4f);
    const float farZ = cam.farClipPlane;

    // This must come before the meshes because it clears the whole frame. With drawSky off,
    // nothing here clears the target.
    if (cam.drawSky) DrawSky(backend, cam, size, camRot, focal);

    // Lights in camera space: the direction towards the light, scaled by its colour.
    struct CamLight {
        Vec3 toLight;
        Color color;
    };
    std::array<CamLight, 4> lights{};
    int lightCount = 0;
    for (Light* l : lights_) {
        // The first four enabled lights in the list are used and later ones ignored; disabled
        // lights take no slot.
        if (!l->isActiveAndEnabled() || lightCount == static_cast<int>(lights.size())) continue;
        const Vec3 d = inv * (l->transform().forward() * -1.0f);
        lights[static_cast<std::size_t>(lightCount++)] = {
            d.Normalized(),
            {l->color.r * l->intensity, l->color.g * l->intensity, l->color.b * l->intensity, 1}};
    }
    if (lightCount == 0) {
        lights[0] = {(inv * (defaultSunDirection * -1.0f)).Normalized(), {0.72f, 0.70f, 0.64f, 1}};
        lightCount = 1;
    }

    // Frustum side planes, with a guard band twice the screen for clipping large triangles so
    // the rasteriser never sees far-off coordinates.
    const float tanX = cx / focal, tanY = cy / focal;
    const float guard = 2.0f;
    // The side planes keep |x| <= 2 * tanX * z, which on an 800-pixel-wide target means columns
    // -400 to 1200. Their normals are not unit length, which is fine because clipping uses only
    // signs and ratios. There is no far plane: a triangle crossing farZ is drawn whole.
    const std::array<Plane, 5> clipPlanes = {
        Plane{{0, 0, 1}, -nearZ}, Plane{{-1, 0, guard * tanX}, 0}, Plane{{1, 0, guard * tanX}, 0},
        Plane{{0, -1, guard * tanY}, 0}, Plane{{0, 1, guard * tanY}, 0}};
    // Unit normals of the true screen edges, without the guard band, for the sphere test. They
    // must be unit length because the result is compared with a radius: with tanX = 1, a centre at
    // x = 5, z = 3 lies 1.41 outside the right edge.
    const float cosX = 1.0f / std::sqrt(1 + tanX * tanX), sinX = tanX * cosX;
    const float cosY = 1.0f / std::sqrt(1 + tanY * tanY), sinY = tanY * cosY;

    tris_.clear();
    keys_.clear();
    for (MeshRenderer* r : renderers_) {
        if (!r->mesh || !r->isActiveAndEnabled()) continue;
        const Mesh& m = *r->mesh;
        if (m.indices.empty()) continue;
        ++stats_.renderers;
        const Transform& t = r->transform();
        const Vec3 pos = t.position();
        // Object to camera rotation in one step, renormalised so that rounding does not scale the
        // mesh.
        const Quat rot = (inv * t.rotation()).Normalized();
        const Vec3 sc = t.lossyScale();
        const Vec3 offset = inv * (pos - camPos);

        // Whole-mesh culling by its bounding sphere.
        const Vec3 bc = rot * Scale(sc, m.boundsCenter) + offset;
        // The largest axis scale keeps the sphere around the mesh under uneven scaling, at the
        // price of a loose fit.
        const float br =
            m.boundsRadius * std::max({std::abs(sc.x), std::abs(sc.y), std::abs(sc.z)}) + 1e-3f;
        // A radius of zero, as in a mesh whose bounds were not computed, turns culling off instead
        // of hiding the mesh.
        if (m.boundsRadius > 0 &&
            (bc.z + br < nearZ || bc.z - br > farZ || bc.x * cosX - bc.z * sinX > br ||
             -bc.x * cosX - bc.z * sinX > br || bc.y * cosY - bc.z * sinY > br ||
             -bc.y * cosY - bc.z * sinY > br)) {
            ++stats_.culledRenderers;
            continue;
        }

        // The distance and the culling above both use the main mesh's bounds, so a far mesh
        // reaching outside them can disappear while still in view. With farDistance left at 0, the
        // far mesh shows at practically any distance.
        const Mesh& mesh =
            (r->farMesh && !r->farMesh->indices.empty() && bc.Length() > r->farDistance)
                ? *r->farMesh
                : m;
        cameraSpace_.resize(mesh.positions.size());
        for (std::size_t i = 0; i < mesh.positions.size(); ++i)
            cameraSpace_[i] = rot * Scale(sc, mesh.positions[i]) + offset;

        // On a count mismatch the triangle colours are used, and there must then be one for each
        // triangle.
        const bool perVertex = mesh.vertexColors.size() == mesh.positions.size();
        const int triCount = mesh.triangleCount();
        stats_.triangles += triCount;
        for (int ti = 0; ti < triCount; ++ti) {
            const int i0 = mesh.indices[static_cast<std::size_t>(ti) * 3];
            const int i1 = mesh.indices[static_cast<std::size_t>(ti) * 3 + 1];
            const int i2 = mesh.indices[static_cast<std::size_t>(ti) * 3 + 2];
            const Vec3 a = cameraSpace_[static_cast<std::size_t>(i0)];
            const Vec3 b = cameraSpace_[static_cast<std::size_t>(i1)];
            const Vec3 c = cameraSpace_[static_cast<std::size_t>(i2)];
            // Triangles that only cross the near plane go on and are clipped below.
            if (a.z < nearZ && b.z < nearZ && c.z < nearZ) continue;
            if (a.z > farZ && b.z > farZ && c.z > farZ) continue;
            Vec3 n = Cross(b - a, c - a);
            // The camera is at the origin, so `a` is also the view direction to the triangle.
            // Edge-on triangles count as facing away. A double-sided one gets its normal flipped
            // so that the side being seen is the one lit.
            if (Dot(n, a) >= 0) {
                if (!mesh.doubleSided) continue;  // facing away
                n = -n;
            }
            const float len = n.Length();
            // Slivers have no usable normal, and dividing by their length would blow up.
            if (len < 1e-12f) continue;
            n = n * (1.0f / len);

            // Flat light for the whole triangle.
            Color light{1, 1, 1, 1};
            if (!r->unlit) {
                light = ambientLight;
                for (int li = 0; li < lightCount; ++li) {
                    const CamLight& L = lights[static_cast<std::size_t>(li)];
                    const float k = std::max(0.0f, Dot(n, L.toLight));
                    light.r += L.color.r * k;
                    light.g += L.color.g * k;
                    light.b += L.color.b * k;
                }
            }
            // Taken before clipping, so the pieces of a cut triangle share one fog amount and one
            // sort key.
            const Vec3 centroid = (a + b + c) * (1.0f / 3.0f);
            float fogK = 0;
            // Fog uses straight-line distance, so it does not shift as the camera turns. From 50
            // to 150 with fogMax 0.8, a centroid at 100 gets 0.4. Requiring fogEnd > fogStart also
            // avoids dividing by zero.
            if (cam.fog && r->receiveFog && cam.fogEnd > cam.fogStart)
                fogK = Clamp01((centroid.Length() - cam.fogStart) / (cam.fogEnd - cam.fogStart)) *
                       cam.fogMax;
            auto shade = [&](Color base) {
                Color lit = Mul(base, light);
                if (fogK > 0) {
                    const float alpha = lit.a;
                    lit = Lerp(lit, cam.fogColor, fogK);
                    // The blend mixes alpha too, so the surface's own is put back.
                    lit.a = alpha;
                }
                return lit;
            };
            std::array<Color, 3> cols;
            if (perVertex) {
                cols = {shade(mesh.vertexColors[static_cast<std::size_t>(i0)]),
                        shade(mesh.vertexColors[static_cast<std::size_t>(i1)]),
                        shade(mesh.vertexColors[static_cast<std::size_t>(i2)])};
            } else {
                const Color col = shade(mesh.triangleColors[static_cast<std::size_t>(ti)]);
                cols = {col, col, col};
            }
            const std::uint64_t key = SortKey(r->layer, centroid.z);

            // Needs z > 0, which the `inside` test or the near-plane clip has ensured. Camera Y
            // points up and rows go down, hence the minus.
            auto project = [&](Vec3 p) {
                const float iz = 1.0f / p.z;
                return Vec2{cx + p.x * focal * iz, cy - p.y * focal * iz};
            };
            auto emit = [&](Vec2 p0, Vec2 p1, Vec2 p2, Color c0, Color c1, Color c2) {
                // Translucent triangles keep their size, since overlapping edges would blend twice
                // and show as lines.
                if (c0.a >= 1 && c1.a >= 1 && c2.a >= 1) {
                    // Opaque triangles grow by a fraction of a pixel so that the rasteriser
                    // leaves no hairline seams between neighbours for the background to show.
                    const Vec2 mid = (p0 + p1 + p2) * (1.0f / 3.0f);
                    auto grow = [&](Vec2 p) {
                        const Vec2 d = p - mid;
                        const float l = std::sqrt(d.x * d.x + d.y * d.y);
                        // A corner 10 pixels from the middle moves to 10.6; one almost on it stays
                        // put, as it has no clear direction.
                        return l > 1e-3f ? p + d * (kSeamGrow / l) : p;
                    };
                    p0 = grow(p0);
                    p1 = grow(p1);
                    p2 = grow(p2);
                }
                const float minX = std::min({p0.x, p1.x, p2.x}),
                            maxX = std::max({p0.x, p1.x, p2.x});
                const float minY = std::min({p0.y, p1.y, p2.y}),
                            maxY = std::max({p0.y, p1.y, p2.y});
                // This leaves only the lambda, so other pieces of the same clipped triangle are
                // still considered.
                if (maxX < 0 || minX > size.x || maxY < 0 || minY > size.y) return;
                stats_.boxPixels +=
                    static_cast<double>((std::min(maxX, size.x) - std::max(minX, 0.0f)) *
                                        (std::min(maxY, size.y) - std::max(minY, 0.0f)));
                // The size before the push below is the index this triangle is about to get.
                keys_.push_back({key, static_cast<int>(tris_.size())});
                Tri tri;
                tri.p[0] = p0;
                tri.p[1] = p1;
                tri.p[2] = p2;
                tri.c[0] = c0;
                tri.c[1] = c1;
                tri.c[2] = c2;
                tris_.push_back(tri);
            };

            // Triangles wholly inside the near plane and the guard band need no clipping.
            auto inside = [&](Vec3 p) {
                return p.z >= nearZ && std::abs(p.x) <= guard * tanX * p.z &&
                       std::abs(p.y) <= guard * tanY * p.z;
            };
            if (inside(a) && inside(b) && inside(c)) {
                emit(project(a), project(b), project(c), cols[0], cols[1], cols[2]);
                continue;
            }
            // Three corners plus one for each of the five planes makes at most 8 vertices, within
            // the 12 available.
            std::array<ClipVertex, 12> bufA{}, bufB{};
            bufA[0] = {a, cols[0]};
            bufA[1] = {b, cols[1]};
            bufA[2] = {c, cols[2]};
            int count = 3;
            ClipVertex* src = bufA.data();
            ClipVertex* dst = bufB.data();
            for (const Plane& pl : clipPlanes) {
                count = ClipPolygon(src, count, dst, pl);
                // After the swap `src` holds the newest polygon, whichever buffer that is, so the
                // code below reads `src` and not bufA.
                std::swap(src, dst);
                if (count < 3) break;
            }
            if (count < 3) continue;
            const Vec2 q0 = project(src[0].p);
            // A convex polygon can be split as a fan from its first vertex: five vertices give
            // three triangles.
            for (int k = 1; k + 1 < count; ++k)
                emit(q0, project(src[k].p), project(src[k + 1].p), src[0].c, src[k].c,
                     src[k + 1].c);
        }
    }

    // Only the small keys are moved; the triangles stay where they are and are fetched by index.
    std::sort(keys_.begin(), keys_.end(), [](const Key& x, const Key& y) { return x.key < y.key; });
    // DrawSky used this buffer too but has already submitted it, and the loop overwrites each
    // slot.
    vertices_.resize(keys_.size() * 3);
    indices_.clear();
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        const Tri& tri = tris_[static_cast<std::size_t>(keys_[i].tri)];
        for (int k = 0; k < 3; ++k)
            vertices_[i * 3 + static_cast<std::size_t>(k)] = {tri.p[k], tri.c[k], {}};
    }
    stats_.drawn = static_cast<int>(keys_.size());
    if (!vertices_.empty()) backend.DrawTriangles(vertices_, indices_);
}

}  // namespace engine
