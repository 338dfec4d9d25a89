#pragma once
// The geometry of the elliptic border that the editor cuts round a map
// (Editor::ApplyMapBorder, run by every save of a map at least
// kBorderMinimumSize wide): the ellipse 16 squares inside the map's edge
// outside which entities go and the terrain turns black, the circle 20
// squares inside the edge outside which no territory lies, and the circle
// outside which the clutter goes.  Whatever makes a map that a save must
// keep whole (the sample map's generator) asks the same questions.
// Positions are hi-res grid positions (nodes, 100 world units apart) unless
// the name says world.

#include <cmath>
#include <cstdint>

#include "EGameLogic/Core/2DVector.h"

namespace Editor {

// The terrain type outside the ellipse.
inline constexpr const char* kBorderTerrainType = "BlackInternalUseOnly";

// The hi-res position of a world position, rounded half up.
inline int32_t HiResCoordinate(float world) { return static_cast<int32_t>(std::floor(world / 100.0f + 0.5f)); }

struct SMapBorder {
    int32_t Width = 0;
    int32_t Height = 0;
    float CentreX = 0.0f;
    float CentreY = 0.0f;
    // The ellipse's half axes.
    float RadiusX = 0.0f;
    float RadiusY = 0.0f;
    // The territories' circle.
    float TerritoryRadius = 0.0f;

    // A map too small for a border (no ellipse or circle of a positive
    // radius) gets none.
    bool Exists() const { return RadiusX > 0.0f && RadiusY > 0.0f && TerritoryRadius > 0.0f; }

    bool IsOutsideEllipse(int32_t x, int32_t y) const {
        const float dx = x - CentreX;
        const float dy = y - CentreY;
        return dx * dx / (RadiusX * RadiusX) + dy * dy / (RadiusY * RadiusY) > 1.0f;
    }

    // The territory grid's square (column, row) loses its territory.
    bool IsOutsideTerritories(int32_t x, int32_t y) const {
        const float dx = x - CentreX;
        const float dy = y - CentreY;
        const float r2 = TerritoryRadius * TerritoryRadius;
        return dx * dx / r2 + dy * dy / r2 > 1.0f;
    }

    // The terrain cell (4 x 4 squares) turns black: one of its positions
    // inside the grid lies outside the ellipse.
    bool BlackensCell(int32_t cellX, int32_t cellY) const {
        for (int32_t y = cellY * 4; y < cellY * 4 + 4 && y < Height; ++y) {
            for (int32_t x = cellX * 4; x < cellX * 4 + 4 && x < Width; ++x) {
                if (IsOutsideEllipse(x, y)) return true;
            }
        }
        return false;
    }

    // The clutter outside the circle of these corners' square goes (world
    // units; the clutter's "outside the inscribed circle").
    EGL::C2DVector ClutterCornerMin() const {
        return EGL::C2DVector((CentreX - RadiusY) * 100.0f, (CentreY - RadiusY) * 100.0f);
    }
    EGL::C2DVector ClutterCornerMax() const {
        return EGL::C2DVector((CentreX + RadiusY) * 100.0f, (CentreY + RadiusY) * 100.0f);
    }
};

// The border of a map with a hi-res grid of width x height positions.
inline SMapBorder MapBorderOf(int32_t width, int32_t height) {
    SMapBorder border;
    border.Width = width;
    border.Height = height;
    border.CentreX = width / 2.0f;
    border.CentreY = height / 2.0f;
    border.RadiusX = width / 2.0f - 16.0f;
    border.RadiusY = height / 2.0f - 16.0f;
    border.TerritoryRadius = width / 2.0f - 20.0f;
    return border;
}

}  // namespace Editor
