/*
 * Provides the plain value types that transforms, drawing colours and screen rectangles are
 * computed with. Functions take degrees and convert to radians just before calling the
 * trigonometric functions. Rotations are quaternions that are expected to have unit length, which
 * is why code that chains products normalises the result.
 */
#pragma once
// Small value types: vectors, quaternions, colours and rectangles. Angles are degrees.
#include <algorithm>
#include <cmath>

namespace engine {

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    // Compares the floats exactly, so results of different calculations may differ by rounding
    // alone.
    constexpr bool operator==(const Vec2&) const = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr bool operator==(const Vec3&) const = default;
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    Vec3 Normalized() const {
        float l = Length();
        // A vector too short to have a reliable direction becomes zero instead of dividing by
        // almost nothing; callers can test the length to detect it.
        return l > 1e-8f ? Vec3{x / l, y / l, z / l} : Vec3{};
    }
};
inline constexpr float Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The order of the arguments matters: Cross(X, Y) is Z, Cross(Y, X) is -Z.
inline constexpr Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Vec3 Scale(Vec3 a, Vec3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
// t is not clamped, so values outside 0..1 extrapolate: from 0 to 10 with t = 1.5 gives 15. Use
// Clamp01 on t where that is unwanted.
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
inline float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Rotation as a unit quaternion. Euler angles follow the usual game-engine convention:
// applied Z, then X, then Y (yaw about +Y last); left-handed, +Z forward, +Y up.
struct Quat {
    // The default is the identity, which rotates nothing.
    float x = 0, y = 0, z = 0, w = 1;

    static Quat AngleAxis(float degrees, Vec3 axis) {
        Vec3 a = axis.Normalized();
        // Quaternions use half the angle. 90 degrees about Y gives sin 45 = cos 45 = 0.707, so the
        // result is (0, 0.707, 0, 0.707).
        float h = degrees * kDeg2Rad * 0.5f;
        float s = std::sin(h);
        return {a.x * s, a.y * s, a.z * s, std::cos(h)};
    }
    static Quat Euler(float ex, float ey, float ez) {
        return AngleAxis(ey, {0, 1, 0}) * AngleAxis(ex, {1, 0, 0}) * AngleAxis(ez, {0, 0, 1});
    }
    static Quat Euler(Vec3 e) { return Euler(e.x, e.y, e.z); }
    // Rotation whose forward (+Z) points along `forward`, keeping `up` as close as possible.
    static Quat LookRotation(Vec3 forward, Vec3 up = {0, 1, 0});

    // The right-hand rotation applies first: (a * b) * v equals a * (b * v). Swapping the operands
    // generally gives a different rotation.
    Quat operator*(const Quat& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // Rotates by two cross products without building a matrix. The shortcut holds for unit
    // quaternions only; another length would distort the vector.
    Vec3 operator*(Vec3 v) const {
        Vec3 u{x, y, z};
        Vec3 t = Cross(u, v) * 2.0f;
        return v + t * w + Cross(u, t);
    }
    // This is the conjugate, which equals the inverse only at unit length.
    Quat Inverse() const { return {-x, -y, -z, w}; }
    Quat Normalized() const {
        float l = std::sqrt(x * x + y * y + z * z + w * w);
        // A quaternion of almost no length falls back to the identity, so the result can still be
        // used as a rotation.
        return l > 1e-8f ? Quat{x / l, y / l, z / l, w / l} : Quat{};
    }
    // Yaw about +Y in degrees, 0..360.
    float Yaw() const;
    Vec3 EulerAngles() const;
};

// Normalised linear interpolation, taking the short way round.
Quat Nlerp(const Quat& a, const Quat& b, float t);

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    constexpr Color WithAlpha(float na) const { return {r, g, b, na}; }
};
inline Color Lerp(Color a, Color b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

struct RectF {
    float x = 0, y = 0, w = 0, h = 0;  // top-left origin, y grows downwards (screen space)
    // Left and top edges are inside, right and bottom are not. With x = 0 and w = 10, a point at 0
    // is in and one at 10 is out, so two touching rectangles never both claim a point.
    bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    constexpr bool operator==(const RectF&) const = default;
};

}  // namespace engine
