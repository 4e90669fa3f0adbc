/*
 * Finds the centre of a course arc and converts between points round that centre and angles.
 */
#include "game/race/CoursePointScript.h"

#include <cmath>

using engine::Vec3;

Vec3 CoursePointScript::GetOriginPosition() const {
    if (!IsCurve() || !curveStartEnd[0] || !curveStartEnd[1]) return transform().position();
    const Vec3 a = curveStartEnd[0]->position();
    const Vec3 b = curveStartEnd[1]->position();
    const Vec3 d = a - b;
    // With A at (4,0,0), B at (0,0,0) and a deflaction of 0.5, the centre is (2,0,-2).
    Vec3 perpendicular{d.z, d.y, -d.x};
    const float len = perpendicular.Length();
    // Markers that coincide give no direction, so the centre becomes their midpoint.
    perpendicular = len > 1e-5f ? perpendicular * (1.0f / len) : Vec3{};
    return (a + b) * 0.5f + perpendicular * (d.Length() * originPointDeflaction);
}

float CourseAngleDeg(Vec3 o, Vec3 p) {
    return std::atan2(o.x - p.x, o.z - p.z) * 57.29578f;
}

Vec3 CoursePointOnCircle(Vec3 o, float r, float theta) {
    return {o.x + r * std::cos(theta), o.y, o.z + r * std::sin(theta)};
}
