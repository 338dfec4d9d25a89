#pragma once
// CircleWrap: the terrain brush's help at the map edge.  A circle that
// sticks out of a rectangle over one edge (or over two edges at a corner)
// gets an edge code; WrapPoint moves a point by the rectangle's width or
// height so that it lies next to the part of the circle outside.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class CircleWrap {
public:
    enum : uint32_t { kRight = 1, kLeft = 2, kTop = 4, kBottom = 8 };

    CircleWrap(const C2DVector& centre, float radius, const C2DVector& minimum, const C2DVector& maximum);

    uint32_t GetEdgeCode() const { return m_Code; }
    // False (the point unchanged) for a code it does not handle: none, both
    // sides of an axis, or three edges and more.
    bool WrapPoint(C2DVector& point) const;

private:
    C2DVector m_Centre;
    float m_Radius;
    float m_Width;
    float m_Height;
    uint32_t m_Code = 0;
};

}  // namespace EGL
