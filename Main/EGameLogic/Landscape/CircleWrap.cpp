/*
 * Finds out once, when constructed, which edges of a rectangle a circle crosses, and keeps them as
 * bits; WrapPoint then shifts points by that code alone. With one edge crossed each point is
 * shifted, while at a corner each axis is decided separately.
 */
#include "EGameLogic/Landscape/CircleWrap.h"

namespace EGL {

CircleWrap::CircleWrap(const C2DVector& centre, float radius, const C2DVector& minimum, const C2DVector& maximum)
    : m_Centre(centre), m_Radius(radius), m_Width(maximum.X - minimum.X), m_Height(maximum.Y - minimum.Y) {
    // The comparisons are strict, so a circle that only touches an edge gets no bit for it.
    if (centre.X + radius > maximum.X) m_Code |= kRight;
    if (centre.X - radius < minimum.X) m_Code |= kLeft;
    if (centre.Y + radius > maximum.Y) m_Code |= kTop;
    if (centre.Y - radius < minimum.Y) m_Code |= kBottom;
}

bool CircleWrap::WrapPoint(C2DVector& point) const {
    const bool beforeX = point.X < m_Centre.X - m_Radius;
    const bool afterX = point.X > m_Centre.X + m_Radius;
    const bool beforeY = point.Y < m_Centre.Y - m_Radius;
    const bool afterY = point.Y > m_Centre.Y + m_Radius;
    switch (m_Code) {
        case kRight: point.X += m_Width; return true;
        case kLeft: point.X -= m_Width; return true;
        case kTop: point.Y += m_Height; return true;
        case kBottom: point.Y -= m_Height; return true;
        // For a rectangle from 0 to 100 and a circle at 95 with radius 10, x = 2 lies before 85
        // and becomes 102, while x = 90 stays. The answer is true even when neither axis moved.
        case kRight | kTop:
            if (beforeX) point.X += m_Width;
            if (beforeY) point.Y += m_Height;
            return true;
        case kLeft | kTop:
            if (afterX) point.X -= m_Width;
            if (beforeY) point.Y += m_Height;
            return true;
        case kRight | kBottom:
            if (beforeX) point.X += m_Width;
            if (afterY) point.Y -= m_Height;
            return true;
        case kLeft | kBottom:
            if (afterX) point.X -= m_Width;
            if (afterY) point.Y -= m_Height;
            return true;
        default: return false;
    }
}

}  // namespace EGL
