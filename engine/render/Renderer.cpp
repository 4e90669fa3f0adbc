/*
 * Draws a frame from back to front: background, registered passes in order, then the UI, before
 * presenting it.
 */
#include "engine/render/Renderer.h"

#include "engine/World.h"
#include "engine/render/RenderBackend.h"
#include "engine/ui/UiSystem.h"

namespace engine {

void Renderer::Render(RenderBackend& backend) {
    backend.Clear(clearColor);
    for (std::size_t i = 0; i < passes_.size(); ++i)
        if (passes_[i].fn) passes_[i].fn(backend);
    world_.ui().Render(backend);
    backend.Present();
}

int Renderer::AddPass(std::function<void(RenderBackend&)> pass) {
    // Ids count up from 1, and removing a pass does not free its id for another.
    passes_.push_back({++nextId_, std::move(pass)});
    return nextId_;
}

void Renderer::RemovePass(int id) {
    std::erase_if(passes_, [id](const Pass& p) { return p.id == id; });
}

}  // namespace engine
