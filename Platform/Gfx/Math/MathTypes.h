/*
 * Defines the plain float aggregates that the graphics maths passes around, with componentwise
 * arithmetic for the vectors and exact comparison for vectors and matrices. None has a
 * constructor, so a bare local declaration holds indeterminate values until it is assigned.
 */
#pragma once
// Vector, quaternion, plane and matrix types of the graphics maths.
// Conventions: row vectors (v' = v * M), so Multiply(A, B) applies A first;
// matrices are row-major, 16 floats, the translation in the fourth row;
// left-handed helpers with depth 0 .. 1.

#include <cstdint>

namespace Platform::Gfx {

struct Vec2 {
    float x, y;
};

// Three packed floats, 12 bytes; the bounds functions take this size as their smallest stride.
struct Vec3 {
    float x, y, z;
};

struct Vec4 {
    float x, y, z, w;
};

// The vector part is x, y, z and the scalar part w, so no rotation is (0, 0, 0, 1).
struct Quat {
    float x, y, z, w;
};

struct Plane {
    float a, b, c, d;
};

struct Matrix {
    float m[4][4];

    // Indices are zero-based and unchecked; (3, 0) is the x translation.
    float& operator()(int row, int column) { return m[row][column]; }
    float operator()(int row, int column) const { return m[row][column]; }
};

// The comparisons use no tolerance: values that differ by one rounding step are unequal, -0 equals
// 0, and a NaN makes an object unequal even to itself.
inline bool operator==(const Vec2& p, const Vec2& q) { return p.x == q.x && p.y == q.y; }
inline bool operator==(const Vec3& p, const Vec3& q) { return p.x == q.x && p.y == q.y && p.z == q.z; }
inline bool operator==(const Vec4& p, const Vec4& q) { return p.x == q.x && p.y == q.y && p.z == q.z && p.w == q.w; }
inline bool operator==(const Matrix& p, const Matrix& q) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (p.m[r][c] != q.m[r][c]) return false;
        }
    }
    return true;
}

inline Vec2 operator+(Vec2 p, Vec2 q) { return {p.x + q.x, p.y + q.y}; }
inline Vec2 operator-(Vec2 p, Vec2 q) { return {p.x - q.x, p.y - q.y}; }
inline Vec2 operator*(Vec2 p, float s) { return {p.x * s, p.y * s}; }
inline Vec3 operator+(Vec3 p, Vec3 q) { return {p.x + q.x, p.y + q.y, p.z + q.z}; }
inline Vec3 operator-(Vec3 p, Vec3 q) { return {p.x - q.x, p.y - q.y, p.z - q.z}; }
inline Vec3 operator-(Vec3 p) { return {-p.x, -p.y, -p.z}; }
inline Vec3 operator*(Vec3 p, float s) { return {p.x * s, p.y * s, p.z * s}; }
// Forwards to the other order, so both spellings give the same result.
inline Vec3 operator*(float s, Vec3 p) { return p * s; }
inline Vec4 operator+(Vec4 p, Vec4 q) { return {p.x + q.x, p.y + q.y, p.z + q.z, p.w + q.w}; }
inline Vec4 operator-(Vec4 p, Vec4 q) { return {p.x - q.x, p.y - q.y, p.z - q.z, p.w - q.w}; }
inline Vec4 operator*(Vec4 p, float s) { return {p.x * s, p.y * s, p.z * s, p.w * s}; }

inline constexpr float kPi = 3.14159265358979323846f;

}  // namespace Platform::Gfx
