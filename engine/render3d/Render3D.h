#pragma once
// The world's 3D pass: every active MeshRenderer seen through the active Camera, flat-shaded
// per triangle by the enabled Lights plus ambient, with distance fog and a sky gradient. There
// is no depth buffer: triangles are sorted far to near (painter's algorithm) inside sorting
// layers, so ground, markings on the ground and standing objects never fight. Triangles are
// culled by facing, clipped at the near plane and drawn in one DrawTriangles call. Buffers are
// kept between frames so a steady scene draws without allocating.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Math.h"
#include "engine/render/RenderBackend.h"

namespace engine {

class World;
class Camera;
class MeshRenderer;
class Light;

class Render3D {
  public:
    // The world's pass, made and registered with world.renderer() on first use.
    static std::shared_ptr<Render3D> Of(World& w);

    // Ambient light added to every triangle; with no enabled Light a default sun is used.
    Color ambientLight{0.50f, 0.52f, 0.60f, 1};
    Vec3 defaultSunDirection{0.35f, -0.8f, 0.45f};

    // The enabled camera with the highest depth (the earliest made on a tie), or none.
    Camera* ActiveCamera() const;
    // Draws the scene through the active camera (what the registered pass does each frame).
    void Draw(RenderBackend& backend);
    // Draws through a given camera into a target of the given size.
    void Draw(RenderBackend& backend, const Camera& camera);

    struct Stats {
        int renderers = 0;        // mesh renderers looked at
        int culledRenderers = 0;  // skipped whole by their bounds
        int triangles = 0;        // triangles looked at
        int drawn = 0;            // triangles handed to the backend (after clipping)
        // Sum of the drawn triangles' on-screen bounding boxes: software rasterisers pay by it.
        double boxPixels = 0;
    };
    const Stats& lastStats() const { return stats_; }

    // Registration, used by the components themselves.
    void Add(Camera* c);
    void Remove(Camera* c);
    void Add(MeshRenderer* r);
    void Remove(MeshRenderer* r);
    void Add(Light* l);
    void Remove(Light* l);

  private:
    struct Tri {
        Vec2 p[3];
        Color c[3];
    };
    struct Key {
        std::uint64_t key;
        int tri;
    };
    void DrawSky(RenderBackend& b, const Camera& cam, Vec2 size, const Quat& inv, float focal);

    std::vector<Camera*> cameras_;
    std::vector<MeshRenderer*> renderers_;
    std::vector<Light*> lights_;
    // Scratch kept between frames.
    std::vector<Vec3> cameraSpace_;
    std::vector<Tri> tris_;
    std::vector<Key> keys_;
    std::vector<Vertex2D> vertices_;
    std::vector<int> indices_;
    Stats stats_;
};

}  // namespace engine
