/*
 * Provides plain float value types that are passed by value and hold no shared state, with the
 * arithmetic the rest of the engine builds on. Affine2 combines rotation, scale and translation
 * into one matrix, maps points through it and can be inverted to go back. Mathf adds clamping,
 * interpolation and rounding for single numbers. Equality compares floats exactly, with no
 * tolerance.
 */
#pragma once
// Small value types of the engine: vectors, colours, rectangles and a few float helpers.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sw {

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  constexpr bool operator==(const Vector2&) const = default;
  float Magnitude() const { return std::sqrt(x * x + y * y); }
  Vector2 Normalized() const {
    float m = Magnitude();
    // A vector of length 1e-5 or less becomes zero, which avoids dividing by nothing.
    return m > 1e-5f ? Vector2{x / m, y / m} : Vector2{};
  }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  // Implicit on purpose of use: a Vector2 can be passed where a Vector3 is expected, with z 0.
  constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}
  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr bool operator==(const Vector3&) const = default;
  constexpr Vector2 xy() const { return {x, y}; }
  float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
  // t is not clamped here, unlike in Mathf::Lerp: from 0 to 10, t = 1.5 gives 15.
  static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 zero() { return {0, 0, 0}; }
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  // Red is the highest byte and alpha the lowest: 0xFF8000FF gives r 1, g 128/255 (about 0.5), b
  // 0, a 1.
  static constexpr Color FromRgba(uint32_t rgba) {
    return {((rgba >> 24) & 255) / 255.f, ((rgba >> 16) & 255) / 255.f, ((rgba >> 8) & 255) / 255.f,
            (rgba & 255) / 255.f};
  }
  static constexpr Color Lerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
  }
  constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  // Sums are not clamped: 0.8 + 0.5 gives 1.3.
  constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;  // x, y: the lower-left corner
  constexpr bool Contains(Vector2 p) const {
    // Edges count as inside, so two rectangles that share an edge both contain the points on it.
    return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
  }
  constexpr Vector2 center() const { return {x + width / 2, y + height / 2}; }
};

// 2D affine transform (rotation about z, non-uniform scale, translation); z travels separately.
struct Affine2 {
  // The brace lists below fill these in declared order, column by column, so reordering the fields
  // would change the results.
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;  // [a c tx; b d ty]
  // Scales first, then rotates, then moves. With t (10, 0), 90 degrees and s (2, 1), the point (1,
  // 0) becomes (2, 0), then (0, 2), then (10, 2).
  static Affine2 TRS(Vector2 t, float degrees, Vector2 s) {
    float r = degrees * 3.14159265358979f / 180.f, cs = std::cos(r), sn = std::sin(r);
    return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
  }
  // The right-hand side applies first: (A * B).Apply(p) equals A.Apply(B.Apply(p)), so a parent
  // goes on the left of its child.
  Affine2 operator*(const Affine2& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // Leaves out the translation, as suits directions and extents.
  Vector2 ApplyVector(Vector2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  Affine2 Inverse() const {
    float det = a * d - b * c;
    // A matrix that flattens the plane has no inverse and yields the identity, so callers who care
    // must test the determinant first. Otherwise, scale 2 with a move of (10, 0) inverts to scale
    // 0.5 with a move of (-5, 0).
    if (std::fabs(det) < 1e-12f) return {};
    float id = 1.f / det;
    return {d * id, -b * id, -c * id, a * id, (c * ty - d * tx) * id, (b * tx - a * ty) * id};
  }
};

namespace Mathf {
constexpr float PI = 3.14159265358979f;
constexpr float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
constexpr float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Rounds to the nearest integer, halves to even (as the game's timer and counters expect).
inline float Round(float v) { return std::nearbyint(v); }
// 2.5 gives 2 and 3.5 gives 4. The value must fit in an int.
inline int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
// Goes 0..length..0 as t grows.
inline float PingPong(float t, float length) {
  // Also keeps a zero divisor out of fmod, which would return NaN.
  if (length <= 0) return 0;
  float m = std::fmod(std::fabs(t), length * 2);
  // With length 3, t = 2 gives 3 - |2 - 3| = 2, t = 4 gives 3 - |4 - 3| = 2, and t = 7 wraps to 1
  // and gives 1.
  return length - std::fabs(m - length);
}
}  // namespace Mathf

}  // namespace sw
