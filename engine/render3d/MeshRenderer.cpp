/*
 * Signs mesh renderers and lights in and out of their world's shared 3D pass: Awake fetches it,
 * enabling lists the raw pointer, and disabling or destruction unlists it so that the pass keeps
 * no dangling pointer.
 */
#include "engine/render3d/MeshRenderer.h"

#include "engine/render3d/Render3D.h"

namespace engine {

MeshRenderer::MeshRenderer() = default;

MeshRenderer::~MeshRenderer() {
    if (pass_) pass_->Remove(this);
}

void MeshRenderer::Awake() {
    pass_ = Render3D::Of(world());
}

void MeshRenderer::OnEnable() {
    if (pass_) pass_->Add(this);
}

void MeshRenderer::OnDisable() {
    if (pass_) pass_->Remove(this);
}

Light::Light() = default;

Light::~Light() {
    if (pass_) pass_->Remove(this);
}

void Light::Awake() {
    pass_ = Render3D::Of(world());
}

void Light::OnEnable() {
    if (pass_) pass_->Add(this);
}

void Light::OnDisable() {
    if (pass_) pass_->Remove(this);
}

}  // namespace engine
