#pragma once
// EGL::C2DVector: a position or direction on the map in world units (a map
// square is 100 world units).  Angles are radians, counter-clockwise from the
// positive x axis, in [0, 2 pi).  All arithmetic is single precision.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Tw {
class ISerializer;
}

namespace EGL {

class C2DVector {
public:
    float X = 0.0f;
    float Y = 0.0f;

    C2DVector() = default;
    C2DVector(float x, float y) : X(x), Y(y) {}

    bool operator==(const C2DVector& other) const { return X == other.X && Y == other.Y; }
    bool operator!=(const C2DVector& other) const { return !(*this == other); }

    C2DVector operator+(const C2DVector& other) const { return C2DVector(X + other.X, Y + other.Y); }
    C2DVector operator-(const C2DVector& other) const { return C2DVector(X - other.X, Y - other.Y); }
    C2DVector operator*(float factor) const { return C2DVector(X * factor, Y * factor); }
    C2DVector& operator+=(const C2DVector& other) {
        X += other.X;
        Y += other.Y;
        return *this;
    }
    C2DVector& operator-=(const C2DVector& other) {
        X -= other.X;
        Y -= other.Y;
        return *this;
    }

    // Both coordinates differ by less than the tolerance (strict).
    bool IsNearlyEqual(const C2DVector& other, float tolerance) const {
        return std::fabs(X - other.X) < tolerance && std::fabs(Y - other.Y) < tolerance;
    }
    // Callers pass 1e-10.
    bool IsNearlyZero(float tolerance) const;

    float GetLength() const { return std::sqrt(X * X + Y * Y); }
    float GetDistance(const C2DVector& other) const { return (other - *this).GetLength(); }
    float GetSquaredDistance(const C2DVector& other) const {
        const float dx = other.X - X;
        const float dy = other.Y - Y;
        return dx * dx + dy * dy;
    }

    // The zero vector has no direction: callers test IsNearlyZero(1e-10) first.
    void Normalize() {
        const float inverse = 1.0f / GetLength();
        X *= inverse;
        Y *= inverse;
    }
    C2DVector GetNormalized() const {
        C2DVector copy(*this);
        copy.Normalize();
        return copy;
    }

    void Rotate(float angle) {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        const float x = X * c - Y * s;
        const float y = X * s + Y * c;
        X = x;
        Y = y;
    }
    C2DVector GetRotated(float angle) const {
        C2DVector copy(*this);
        copy.Rotate(angle);
        return copy;
    }
    // Turned by the angle's absolute value, whatever its sign.
    void RotateByAbsoluteAngle(float angle) { Rotate(std::fabs(angle)); }

    // One component first raised to lo, then lowered to hi.
    void ClampX(float lo, float hi) { X = std::min(std::max(X, lo), hi); }
    void ClampY(float lo, float hi) { Y = std::min(std::max(Y, lo), hi); }

    C2DVector& operator/=(float divisor) {
        X /= divisor;
        Y /= divisor;
        return *this;
    }
    C2DVector operator/(float divisor) const { return C2DVector(X / divisor, Y / divisor); }

    // The direction in [0, 2 pi); 0 for a vector not longer than 1e-5.
    float GetAngle() const;
    float GetAngleTo(const C2DVector& other) const { return (other - *this).GetAngle(); }

    // The corners of the bounding box of two points.
    static C2DVector ComponentMin(const C2DVector& a, const C2DVector& b) {
        return C2DVector(a.X < b.X ? a.X : b.X, a.Y < b.Y ? a.Y : b.Y);
    }
    static C2DVector ComponentMax(const C2DVector& a, const C2DVector& b) {
        return C2DVector(a.X > b.X ? a.X : b.X, a.Y > b.Y ? a.Y : b.Y);
    }

    // The member loop (X and Y, both optional); used by member-object entries.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

// The process-wide zero vector.
const C2DVector& GetZero2DVector();

// The vector as a member-object block named name (version 1) holding X and Y.
void SerializeC2DVector(Tw::ISerializer* serializer, C2DVector& value, const char* name, uint32_t flags = 0);

}  // namespace EGL
