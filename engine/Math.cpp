/*
 * Holds the longer quaternion conversions: from a direction, back to Euler angles, and blending.
 * They share the axis and order conventions of Quat::Euler, so a change there has to be matched
 * here.
 */
#include "engine/Math.h"

namespace engine {

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.Normalized();
    if (f.Length() < 1e-6f) return {};
    Vec3 r = Cross(up, f).Normalized();
    // When up is parallel to forward their cross product vanishes, so a fixed right axis stands
    // in.
    if (r.Length() < 1e-6f) r = {1, 0, 0};
    Vec3 u = Cross(f, r);
    // Rotation matrix columns r, u, f -> quaternion.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    // Each branch solves for a component that is large enough to divide by. For the identity the
    // trace is 3, so s = 4 and w = 1.
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

float Quat::Yaw() const {
    Vec3 f = (*this) * Vec3{0, 0, 1};
    // Facing -X gives atan2(-1, 0) = -90, returned as 270.
    float deg = std::atan2(f.x, f.z) * kRad2Deg;
    if (deg < 0) deg += 360.0f;
    return deg;
}

Vec3 Quat::EulerAngles() const {
    // Inverse of Euler(): yaw (Y) outermost, then pitch (X), then roll (Z).
    Vec3 f = (*this) * Vec3{0, 0, 1};
    Vec3 u = (*this) * Vec3{0, 1, 0};
    // Rounding can push the value just past 1, for which asin gives NaN.
    float pitch = std::asin(std::clamp(-f.y, -1.0f, 1.0f)) * kRad2Deg;
    float yaw = std::atan2(f.x, f.z) * kRad2Deg;
    // Roll is the angle between the actual up axis and the one that yaw and pitch alone would
    // give.
    Quat noRoll = Euler(pitch, yaw, 0);
    Vec3 u0 = noRoll * Vec3{0, 1, 0};
    Vec3 r0 = noRoll * Vec3{1, 0, 0};
    float roll = std::atan2(-Dot(u, r0), Dot(u, u0)) * kRad2Deg;
    auto wrap = [](float a) { return a < 0 ? a + 360.0f : a; };
    return {wrap(pitch), wrap(yaw), wrap(roll)};
}

Quat Nlerp(const Quat& a, const Quat& b, float t) {
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation; flipping b when the dot product is negative avoids the long
    // way round.
    float s = d < 0 ? -1.0f : 1.0f;
    Quat q{Lerp(a.x, b.x * s, t), Lerp(a.y, b.y * s, t), Lerp(a.z, b.z * s, t),
           Lerp(a.w, b.w * s, t)};
    return q.Normalized();
}

}  // namespace engine
