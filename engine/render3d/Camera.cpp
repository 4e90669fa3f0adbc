/*
 * Keeps a camera registered with the world's 3D pass while it is enabled, and projects world
 * points to pixels by way of camera space.
 */
#include "engine/render3d/Camera.h"

#include <cmath>

#include "engine/render3d/Render3D.h"

namespace engine {

Camera::Camera() = default;

Camera::~Camera() {
    if (pass_) pass_->Remove(this);
}

void Camera::Awake() {
    pass_ = Render3D::Of(world());
}

void Camera::OnEnable() {
    if (pass_) pass_->Add(this);
}

void Camera::OnDisable() {
    if (pass_) pass_->Remove(this);
}

Vec3 Camera::WorldToCameraPoint(Vec3 world) const {
    return transform().rotation().Inverse() * (world - transform().position());
}

float Camera::FocalLength(float screenHeight) const {
    // Half the height over the tangent of half the angle: 720 pixels at 90 degrees give 360.
    return screenHeight * 0.5f / std::tan(fieldOfView * 0.5f * kDeg2Rad);
}

float Camera::FocalLength(Vec2 screenSize) const {
    // With minAspect 1, a 600 by 1200 target gets the focal length of a 600 high one.
    if (minAspect > 0 && screenSize.y > 0 && screenSize.x / screenSize.y < minAspect)
        return FocalLength(screenSize.x / minAspect);
    return FocalLength(screenSize.y);
}

bool Camera::WorldToScreenPoint(Vec3 world, Vec2 screenSize, Vec3& out) const {
    const Vec3 c = WorldToCameraPoint(world);
    if (c.z < nearClipPlane) return false;
    const float f = FocalLength(screenSize);
    // Pixel y grows downwards while camera y grows upwards, hence the minus.
    out = {screenSize.x * 0.5f + c.x * f / c.z, screenSize.y * 0.5f - c.y * f / c.z, c.z};
    return true;
}

Camera* MainCamera(World& w) {
    return Render3D::Of(w)->ActiveCamera();
}

}  // namespace engine
