// The 3D pass on a recording backend: projection through the active camera, facing and
// near-plane clipping, painter's order inside sorting layers, flat light and fog; the mesh
// builders' windings; the camera choice by depth.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/World.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/Renderer.h"
#include "engine/render3d/Camera.h"
#include "engine/render3d/Mesh.h"
#include "engine/render3d/MeshRenderer.h"
#include "engine/render3d/Render3D.h"

namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

// Keeps every triangle drawn in the last frame.
class RecordingBackend : public engine::NullRenderBackend {
  public:
    RecordingBackend() : NullRenderBackend({800, 600}) {}
    void Clear(Color) override {
        ++clears;
        triangles.clear();
    }
    void DrawTriangles(const std::vector<engine::Vertex2D>& v,
                       const std::vector<int>& idx) override {
        EXPECT_TRUE(idx.empty());
        for (std::size_t i = 0; i + 2 < v.size(); i += 3)
            triangles.push_back({v[i], v[i + 1], v[i + 2]});
    }
    std::vector<std::array<engine::Vertex2D, 3>> triangles;
    int clears = 0;
};

class Render3DTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto b = std::make_unique<RecordingBackend>();
        backend = b.get();
        world.SetRenderer(std::move(b));
        camera = MakeCamera({0, 0, 0}, 0);
    }
    engine::Camera* MakeCamera(Vec3 at, float depth) {
        engine::GameObject* go = world.CreateObject("Camera");
        go->transform().localPosition = at;
        auto* c = go->AddComponent<engine::Camera>();
        c->depth = depth;
        c->drawSky = false;
        c->fog = false;
        c->fieldOfView = 90;  // focal length = half the height: 300 px
        return c;
    }
    // A renderer with one triangle; by default facing the camera at the origin (-Z normal).
    engine::MeshRenderer* MakeTriangle(Vec3 a, Vec3 b, Vec3 c, Color col = {1, 0, 0, 1},
                                       engine::SortLayer layer = engine::SortLayer::Default) {
        auto m = std::make_shared<engine::Mesh>();
        m->AddTriangle(a, b, c, col, {0, 0, -1});
        m->RecalculateBounds();
        engine::GameObject* go = world.CreateObject("Tri");
        auto* r = go->AddComponent<engine::MeshRenderer>();
        r->mesh = m;
        r->layer = layer;
        r->unlit = true;
        return r;
    }
    // Backends draw only what the pass of the frame gave them.
    const std::vector<std::array<engine::Vertex2D, 3>>& Frame() {
        world.RunFrame(1.0 / 60);
        return backend->triangles;
    }
    const engine::Render3D::Stats& Stats() { return engine::Render3D::Of(world)->lastStats(); }

    engine::World world;
    RecordingBackend* backend = nullptr;
    engine::Camera* camera = nullptr;
};

TEST_F(Render3DTest, ProjectsThroughTheCameraOntoTheScreen) {
    MakeTriangle({0, 0, 10}, {1, 0, 10}, {0, 1, 10});
    const auto& tris = Frame();
    ASSERT_EQ(tris.size(), 1u);
    // Focal length 300 px: a point 1 m off the axis at 10 m lands 30 px from the centre (400, 300).
    std::vector<Vec2> got;
    for (auto& v : tris[0]) got.push_back(v.position);
    // Opaque triangles grow by under a pixel to close seams.
    auto has = [&](Vec2 p) {
        for (Vec2 g : got)
            if (std::abs(g.x - p.x) < 1.0f && std::abs(g.y - p.y) < 1.0f) return true;
        return false;
    };
    EXPECT_TRUE(has({400, 300}));
    EXPECT_TRUE(has({430, 300}));
    EXPECT_TRUE(has({400, 270}));  // +Y is up, screen y grows downwards
    Vec3 s;
    ASSERT_TRUE(camera->WorldToScreenPoint({1, 0, 10}, {800, 600}, s));
    EXPECT_NEAR(s.x, 430, 1e-3f);
    EXPECT_NEAR(s.z, 10, 1e-5f);
}

TEST_F(Render3DTest, TriangleBehindTheCameraIsNotDrawn) {
    MakeTriangle({0, 0, -10}, {1, 0, -10}, {0, 1, -10});
    // The same triangle seen from behind would face the camera: make both windings.
    auto* back = MakeTriangle({0, 0, -5}, {1, 0, -5}, {0, 1, -5});
    back->mesh->doubleSided = true;
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(Stats().drawn, 0);
    EXPECT_EQ(Stats().culledRenderers, 2);  // both skipped whole by their bounds
    Vec3 s;
    EXPECT_FALSE(camera->WorldToScreenPoint({0, 0, -10}, {800, 600}, s));
}

TEST_F(Render3DTest, BackFacesAreCulledUnlessDoubleSided) {
    auto* r = MakeTriangle({0, 0, 10}, {1, 0, 10}, {0, 1, 10});
    // Turn it round: it now faces away from the camera.
    r->transform().localRotation = engine::Quat::Euler(0, 180, 0);
    r->transform().localPosition = {0, 0, 20};
    EXPECT_TRUE(Frame().empty());
    r->mesh->doubleSided = true;
    EXPECT_EQ(Frame().size(), 1u);
}

TEST_F(Render3DTest, NearPlaneClippingKeepsThePartInFront) {
    struct Row {
        const char* what;
        Vec3 a, b, c;
        std::size_t triangles;  // after clipping
    };
    // Ground-like triangles at y = -1 reaching from behind the camera to 10 m ahead.
    const Row rows[] = {
        {"one corner behind", {-1, -1, -2}, {1, -1, 10}, {-1, -1, 10}, 2},
        {"two corners behind", {-1, -1, -2}, {1, -1, -2}, {0, -1, 10}, 1},
        {"all in front", {-1, -1, 2}, {1, -1, 10}, {-1, -1, 10}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        engine::World w;
        auto b = std::make_unique<RecordingBackend>();
        RecordingBackend* rec = b.get();
        w.SetRenderer(std::move(b));
        engine::GameObject* cg = w.CreateObject("Camera");
        auto* cam = cg->AddComponent<engine::Camera>();
        cam->drawSky = false;
        cam->fieldOfView = 90;
        auto m = std::make_shared<engine::Mesh>();
        m->AddTriangle(row.a, row.b, row.c, {0, 1, 0, 1}, {0, 1, 0});
        m->RecalculateBounds();
        w.CreateObject("Ground")->AddComponent<engine::MeshRenderer>()->mesh = m;
        w.RunFrame(1.0 / 60);
        ASSERT_EQ(rec->triangles.size(), row.triangles);
        for (auto& tri : rec->triangles)
            for (auto& v : tri) {
                EXPECT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y));
                // Clipped to the guard band: never far off screen.
                EXPECT_LT(std::abs(v.position.x - 400), 400 * 2.0f + 1);
                EXPECT_LE(v.position.y, 600 * 1.5f + 1);
                // The ground below eye level stays in the lower half of the picture.
                EXPECT_GE(v.position.y, 300);
            }
    }
}

TEST_F(Render3DTest, HugeTrianglesAreClippedToTheGuardBand) {
    auto m = std::make_shared<engine::Mesh>();
    m->AddTriangle({-5000, -1, 0.5f}, {5000, -1, 0.5f}, {0, -1, 5000}, {0, 1, 0, 1}, {0, 1, 0});
    m->RecalculateBounds();
    world.CreateObject("Plain")->AddComponent<engine::MeshRenderer>()->mesh = m;
    const auto& tris = Frame();
    ASSERT_FALSE(tris.empty());
    for (auto& tri : tris)
        for (auto& v : tri) {
            EXPECT_GE(v.position.x, -400 - 1);
            EXPECT_LE(v.position.x, 1200 + 1);
        }
}

TEST_F(Render3DTest, FarTrianglesFirstAndLowerLayersBeforeHigherOnes) {
    // Registered near first; drawn far first.
    MakeTriangle({0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {1, 0, 0, 1});
    MakeTriangle({0, 0, 20}, {1, 0, 20}, {0, 1, 20}, {0, 1, 0, 1});
    // A ground triangle nearer than both is still drawn before them.
    MakeTriangle({0, 0, 2}, {1, 0, 2}, {0, 1, 2}, {0, 0, 1, 1}, engine::SortLayer::Ground);
    const auto& tris = Frame();
    ASSERT_EQ(tris.size(), 3u);
    EXPECT_EQ(tris[0][0].color, (Color{0, 0, 1, 1}));
    EXPECT_EQ(tris[1][0].color, (Color{0, 1, 0, 1}));
    EXPECT_EQ(tris[2][0].color, (Color{1, 0, 0, 1}));
}

TEST_F(Render3DTest, FlatLightBrightensFacesTowardsTheLight) {
    auto* r = MakeTriangle({0, 0, 10}, {1, 0, 10}, {0, 1, 10}, {0.5f, 0.5f, 0.5f, 1});
    r->unlit = false;
    engine::GameObject* lg = world.CreateObject("Sun");
    auto* light = lg->AddComponent<engine::Light>();
    light->color = {1, 1, 1, 1};
    light->intensity = 0.5f;
    auto pass = engine::Render3D::Of(world);
    pass->ambientLight = {0.4f, 0.4f, 0.4f, 1};
    // Light travelling along +Z hits the face (normal -Z) head on: 0.5 * (0.4 + 0.5).
    lg->transform().localRotation = engine::Quat::LookRotation({0, 0, 1});
    EXPECT_NEAR(Frame()[0][0].color.r, 0.45f, 1e-4f);
    // Light from behind the face: ambient only.
    lg->transform().localRotation = engine::Quat::LookRotation({0, 0, -1});
    EXPECT_NEAR(Frame()[0][0].color.r, 0.2f, 1e-4f);
    // Unlit meshes keep their colour.
    r->unlit = true;
    EXPECT_NEAR(Frame()[0][0].color.r, 0.5f, 1e-6f);
}

TEST_F(Render3DTest, FogFadesDistantTrianglesTowardsTheFogColour) {
    camera->fog = true;
    camera->fogColor = {1, 1, 1, 1};
    camera->fogStart = 10;
    camera->fogEnd = 110;
    camera->fogMax = 1;
    camera->farClipPlane = 1000;
    MakeTriangle({0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {0, 0, 0, 1});
    MakeTriangle({0, 0, 60}, {10, 0, 60}, {0, 10, 60}, {0, 0, 0, 1});
    const auto& tris = Frame();
    ASSERT_EQ(tris.size(), 2u);
    EXPECT_NEAR(tris[1][0].color.r, 0.0f, 1e-6f);  // near: untouched
    EXPECT_GT(tris[0][0].color.r, 0.4f);           // about half way into the fog
    EXPECT_LT(tris[0][0].color.r, 0.6f);
    EXPECT_EQ(tris[0][0].color.a, 1.0f);
}

TEST_F(Render3DTest, FarMeshStandsInBeyondItsDistance) {
    auto* r = MakeTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0, 1});
    auto far = std::make_shared<engine::Mesh>();
    far->AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1, 1}, {0, 0, -1});
    far->RecalculateBounds();
    r->farMesh = far;
    r->farDistance = 30;
    struct Row {
        float z;
        Color expected;
    };
    for (Row row : {Row{10, {1, 0, 0, 1}}, Row{29, {1, 0, 0, 1}}, Row{31, {0, 0, 1, 1}},
                    Row{200, {0, 0, 1, 1}}}) {
        SCOPED_TRACE(row.z);
        r->transform().localPosition = {0, 0, row.z};
        const auto& tris = Frame();
        ASSERT_EQ(tris.size(), 1u);
        EXPECT_EQ(tris[0][0].color, row.expected);
    }
}

TEST_F(Render3DTest, TheEnabledCameraWithTheHighestDepthDraws) {
    MakeTriangle({0, 0, 10}, {1, 0, 10}, {0, 1, 10});
    engine::Camera* result = MakeCamera({0, 0, 30}, 1);  // looks away from the triangle
    EXPECT_EQ(engine::MainCamera(world), result);
    EXPECT_TRUE(Frame().empty());
    result->SetEnabled(false);
    EXPECT_EQ(engine::MainCamera(world), camera);
    EXPECT_EQ(Frame().size(), 1u);
    camera->gameObject().SetActive(false);
    EXPECT_EQ(engine::MainCamera(world), nullptr);
    EXPECT_TRUE(Frame().empty());
}

TEST_F(Render3DTest, SkyClearsToTheGroundAndFillsAboveTheHorizon) {
    camera->drawSky = true;
    camera->belowHorizon = {0, 1, 0, 1};
    camera->skyTop = {0, 0, 1, 1};
    Frame();
    EXPECT_GE(backend->clears, 2);  // the frame's clear, then the camera's
    // A level camera: the horizon is the middle row; the sky triangles lie above it.
    ASSERT_FALSE(backend->triangles.empty());
    for (auto& tri : backend->triangles)
        for (auto& v : tri)
            if (v.color == camera->skyTop) {
                EXPECT_LE(v.position.y, 300 + 1e-3f);
            }
}

TEST(MeshBuilders, ShapesFaceOutwards) {
    struct Row {
        const char* what;
        void (*build)(engine::Mesh&);
        Vec3 center;
        int triangles;
    };
    const Row rows[] = {
        {"box",
         [](engine::Mesh& m) {
             engine::mesh::AddBox(m, {1, 2, 3}, {2, 1, 0.5f}, {});
         },
         {1, 2, 3},
         12},
        {"box without bottom and back",
         [](engine::Mesh& m) {
             engine::mesh::AddBox(m, {0, 0, 0}, {1, 1, 1}, {},
                                  engine::mesh::kNegY | engine::mesh::kPosZ);
         },
         {0, 0, 0},
         8},
        {"cylinder",
         [](engine::Mesh& m) {
             engine::mesh::AddCylinder(m, engine::Placement{{0, -1, 0}, {}}, 1, 0.5f, 2, 8, {});
         },
         {0, 0, 0},
         32},
        {"cone",
         [](engine::Mesh& m) {
             engine::mesh::AddCylinder(m, engine::Placement{{0, -1, 0}, {}}, 1, 0, 2, 6, {});
         },
         {0, 0, 0},
         12},
        {"ellipsoid",
         [](engine::Mesh& m) {
             engine::mesh::AddEllipsoid(m, engine::Placement{{0, 0, 0}, {}}, {1, 2, 1}, 8, 6, {});
         },
         {0, 0, 0},
         8 * 2 + 8 * 4 * 2},
        {"limb",
         [](engine::Mesh& m) {
             engine::mesh::AddLimb(m, {0, 1, 0}, {0, -1, 0}, 0.3f, 0.2f, 6, {});
         },
         {0, 0, 0},
         6 + 12 + 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        engine::Mesh m;
        row.build(m);
        ASSERT_EQ(m.triangleCount(), row.triangles);
        ASSERT_EQ(m.triangleColors.size(), static_cast<std::size_t>(row.triangles));
        for (int t = 0; t < m.triangleCount(); ++t) {
            const Vec3 a = m.positions[static_cast<std::size_t>(m.indices[t * 3])];
            const Vec3 b = m.positions[static_cast<std::size_t>(m.indices[t * 3 + 1])];
            const Vec3 c = m.positions[static_cast<std::size_t>(m.indices[t * 3 + 2])];
            const Vec3 n = engine::Cross(b - a, c - a);
            if (n.Length() < 1e-9f) continue;  // degenerate caps of zero height
            EXPECT_GE(engine::Dot(n, (a + b + c) * (1.0f / 3) - row.center), -1e-6f) << t;
        }
    }
}

TEST(MeshBuilders, BoundsAndColours) {
    engine::Mesh m;
    engine::mesh::AddBox(m, {10, 0, 0}, {2, 2, 2}, {1, 0, 0, 1});
    m.RecalculateBounds();
    EXPECT_NEAR(m.boundsCenter.x, 10, 1e-6f);
    EXPECT_NEAR(m.boundsRadius, std::sqrt(3.0f), 1e-5f);
    m.SetColor({0, 0, 1, 1});
    for (const Color& c : m.triangleColors) EXPECT_EQ(c, (Color{0, 0, 1, 1}));
    engine::Mesh digit;
    engine::mesh::AddDigit(digit, engine::Placement{}, 8, 1, 0.1f, {});
    engine::Mesh one;
    engine::mesh::AddDigit(one, engine::Placement{}, 1, 1, 0.1f, {});
    EXPECT_GT(digit.triangleCount(), one.triangleCount() * 3);  // seven bars against two
}

}  // namespace
