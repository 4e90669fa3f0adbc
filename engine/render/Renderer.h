#pragma once
// The render pass of a frame: clear, the 3D passes that screens register, then the UI.
#include <functional>
#include <vector>

#include "engine/Math.h"

namespace engine {

class World;
class RenderBackend;

class Renderer {
  public:
    explicit Renderer(World& w) : world_(w) {}
    void Render(RenderBackend& backend);
    Color clearColor{0.08f, 0.09f, 0.12f, 1};
    // World-space passes drawn under the UI in registration order; the id removes one again.
    int AddPass(std::function<void(RenderBackend&)> pass);
    void RemovePass(int id);

  private:
    World& world_;
    struct Pass {
        int id;
        std::function<void(RenderBackend&)> fn;
    };
    std::vector<Pass> passes_;
    int nextId_ = 0;
};

}  // namespace engine
