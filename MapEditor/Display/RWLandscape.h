#pragma once
// CRWLandscape: a coloured grid over a rectangle of the landscape, which the
// tools draw to show blocking and per-square data.  One vertex per grid
// point of the rectangle, 6 units above the terrain; with blocking colours
// the first matching blocking flag colours a point (0x100 blue, 0x400
// green, 0x20000 cyan, 0x80000 yellow, 0x200 magenta); with per-square
// colours the tools' colour source does (opaque black where it has none).
// Wireframe draws each square's four edges as lines, else two triangles.

#include <cstdint>
#include <vector>

namespace Editor {

struct SRGBA {
    uint8_t R = 0, G = 0, B = 0, A = 255;
    friend bool operator==(const SRGBA&, const SRGBA&) = default;
};

// What the grid reads of the landscape and the tools.
class IRWLandscapeSource {
public:
    virtual ~IRWLandscapeSource() = default;
    // The landscape's size in squares (grid points 0..width).
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual float GetTerrainHeight(int32_t x, int32_t y) const = 0;
    // The blocking flags of a grid point; false outside the blocking grid.
    virtual bool GetBlocking(int32_t x, int32_t y, uint32_t& flags) const = 0;
    // The per-square colour of a grid point; false where there is none.
    virtual bool GetSquareColor(int32_t x, int32_t y, SRGBA& color) const = 0;
    // Changes whenever the per-square colours change.
    virtual uint32_t GetSquareColorStamp() const = 0;
};

struct SRWVertex {
    float X = 0, Y = 0, Z = 0;
    SRGBA Color;
};

class CRWLandscape {
public:
    explicit CRWLandscape(const IRWLandscapeSource& source) : m_Source(source) {}

    // Sorts the corners (truncated to whole squares); both must lie inside
    // the landscape, else the rectangle becomes empty and the answer is false.
    bool SetArea(float x1, float y1, float x2, float y2);
    bool IsEmpty() const { return m_X1 >= m_X2 || m_Y1 >= m_Y2; }

    // Builds what one render draws; false (and nothing built) for an empty
    // rectangle.
    bool Build(std::vector<SRWVertex>& vertices, std::vector<uint16_t>& indices);

    bool Wireframe = true;
    bool BlockingColors = true;
    bool SquareColors = false;
    SRGBA DefaultColor{255, 0, 0, 255};
    SRGBA Blue{0, 0, 255, 255};
    SRGBA Green{0, 255, 0, 255};
    SRGBA Magenta{255, 0, 255, 255};
    SRGBA Cyan{0, 255, 255, 255};
    SRGBA Yellow{255, 255, 0, 255};

    // How often the per-square colours were read (tests).
    uint32_t GetSquareColorRefills() const { return m_Refills; }

private:
    SRGBA BlockingColor(int32_t x, int32_t y) const;
    void RefillSquareColors();

    const IRWLandscapeSource& m_Source;
    int32_t m_X1 = 0, m_Y1 = 0, m_X2 = 0, m_Y2 = 0;
    std::vector<SRGBA> m_SquareColors;
    uint32_t m_Frame = 0;
    bool m_HaveStamp = false;
    uint32_t m_Stamp = 0;
    uint32_t m_Refills = 0;
};

}  // namespace Editor
