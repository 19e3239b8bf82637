// Small value types shared by the whole engine layer and the game: vectors, colours, rectangles.
#pragma once

#include <cstdint>

#include <algorithm>
#include <cmath>

namespace platform
{

constexpr float kPi = 3.14159265358979323846f;
// Rotated takes degrees while std::cos and std::sin take radians, so angles are multiplied by this
// on the way in: 90 becomes about 1.5708.
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

// World units are metres; the canvas has 100 units per world unit.
constexpr float kCanvasUnitsPerWorldUnit = 100.0f;

struct Vec2
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    // There is no check on s, so the caller must keep it away from zero; Normalized does its own
    // test before dividing.
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vec2& operator-=(Vec2 o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vec2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    // Compares the components exactly, with no tolerance. Values that went through arithmetic are
    // better compared with Distance or math::Approximately.
    constexpr bool operator==(const Vec2&) const = default;

    float Length() const { return std::sqrt(x * x + y * y); }
    // Saves the square root when only comparing lengths, but the limit must then be squared too:
    // (3, 4) gives 25, to be tested against 5 * 5.
    constexpr float LengthSquared() const { return x * x + y * y; }
    Vec2 Normalized() const
    {
        float len = Length();
        // A vector no longer than 1e-6 has no usable direction and gives (0, 0) instead of a
        // division by almost nothing. Callers can therefore get a zero vector, not always a unit
        // one; (3, 4) gives (0.6, 0.8).
        return len > 1e-6f ? Vec2{x / len, y / len} : Vec2{};
    }
    static constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
    static constexpr Vec2 Scale(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
    // t is not held to 0..1: going from 0 to 10 with t = 1.5 gives 15. Clamp t first where
    // overshoot is not wanted.
    static constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t)
    {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    // Rotates counter-clockwise by the angle in degrees.
    Vec2 Rotated(float degrees) const
    {
        // Most objects are not turned. cos(±0) is 1 and sin(±0) is that same zero, so this is
        // the general formula's result to the bit, signed zeros included, without a sine.
        if (degrees == 0.0f)
        {
            const float s = degrees * kDeg2Rad;
            return {x - y * s, x * s + y};
        }
        // With c = cos and s = sin, (1, 0) turned by 90 degrees lands at about (0, 1). The result
        // is rounded, so do not expect an exact 0.
        float c = std::cos(degrees * kDeg2Rad), s = std::sin(degrees * kDeg2Rad);
        return {x * c - y * s, x * s + y * c};
    }
};

constexpr Vec2 operator*(float s, Vec2 v)
{
    return v * s;
}

struct Vec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0.0f) : x(x_), y(y_), z(z_) {}
    // Not explicit, so a Vec2 can be passed wherever a Vec3 is expected. z becomes 0, which means
    // a trip through XY() and back loses the depth.
    constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0.0f) {}

    constexpr Vec2 XY() const { return {x, y}; }
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(Vec3 o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vec3& operator-=(Vec3 o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    static float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
    static constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t)
    {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static constexpr Vec3 One() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vec3 Zero() { return {}; }
};

constexpr Vec3 operator*(float s, Vec3 v)
{
    return v * s;
}

// Linear RGBA in 0..1.
struct Color
{
    // A default Color is opaque white, unlike the vectors, which start at zero.
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    constexpr bool operator==(const Color&) const = default;
    // Alpha is blended like the other channels and t is not clamped. Halfway from White to Clear
    // is (0.5, 0.5, 0.5, 0.5): it darkens as it fades, because Clear is black with no alpha.
    static constexpr Color Lerp(Color x, Color y, float t)
    {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    // From 0xRRGGBB or 0xRRGGBBAA (when hasAlpha).
    static constexpr Color Hex(unsigned v, bool hasAlpha = false)
    {
        // Moves the colour up one byte and fills in full alpha, so both forms are decoded by the
        // same shifts: 0xFF8000 becomes 0xFF8000FF, which gives r = 1, g = 128 / 255, b = 0, a =
        // 1.
        if (!hasAlpha) v = (v << 8) | 0xFFu;
        return {((v >> 24) & 0xFF) / 255.0f, ((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f,
                (v & 0xFF) / 255.0f};
    }
};

// Axis-aligned rectangle: position of the minimum corner and size.
struct Rect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Vec2 Min() const { return {x, y}; }
    constexpr Vec2 Max() const { return {x + width, y + height}; }
    constexpr Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // All four edges count as inside, so two rectangles that share an edge both contain the points
    // on it. A rectangle of zero size contains just its corner.
    constexpr bool Contains(Vec2 p) const
    {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    constexpr bool operator==(const Rect&) const = default;
};

namespace math
{
// Expects lo <= hi. A NaN fails both comparisons and comes back unchanged.
constexpr float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
constexpr int Clamp(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
constexpr float Clamp01(float v)
{
    return Clamp(v, 0.0f, 1.0f);
}
// At t = 1 rounding can miss b when the two values differ greatly in size: from 1e8 to 1 the
// difference rounds to -1e8 and the result is 0.
constexpr float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}
// The tolerance is absolute, not relative to the values. Neighbouring floats from 128 upwards are
// further apart than the default eps, so there it only accepts equal values.
inline bool Approximately(float a, float b, float eps = 1e-5f)
{
    return std::fabs(a - b) <= eps;
}
// a + b held to the int range instead of overflowing (stored counters, coins, scores).
constexpr int SaturatingAdd(int a, int b)
{
    // One operand is widened before adding, because overflow of a plain int sum is undefined.
    // INT32_MAX + 1 is then an ordinary 64-bit value that the next line brings back to INT32_MAX.
    long long sum = static_cast<long long>(a) + b;
    return sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : static_cast<int>(sum));
}
} // namespace math

} // namespace platform
