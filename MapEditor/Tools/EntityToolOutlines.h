#pragma once
// The ground a previewed building would take, drawn on the ground around
// the tools' model preview: the square before its door (white), the
// rectangles of its footprint (green where it may stand, red where not)
// and, where it may not stand, the ground that others take around it
// (red).  Each rectangle is a loop of lines that follows the ground a
// little above it.  The entity placer and the entity selection tool
// (while it moves entities) fill the outlines of their previews.

#include <cstdint>
#include <vector>

#include "MapEditor/Tools/EntityToolHost.h"
#include "MapEditor/Tools/ToolLineList.h"

inline constexpr uint32_t kOutlineDoorColour = 0xFFFFFFFF;
inline constexpr uint32_t kOutlineValidColour = 0xFF00FF00;
inline constexpr uint32_t kOutlineInvalidColour = 0xFFFF0000;

// The preview's outlines at its place (nothing for types that are no
// buildings): the taken ground around only while its place is not valid.
void FillEntityToolOutlines(SEntityToolPreview& preview);

class CEntityToolOutlines final : public CToolLineList {
public:
    // Builds the lines of every preview's outlines and draws them while a
    // camera draws; false when there is nothing to draw.
    bool Draw(const std::vector<SEntityToolPreview>& previews);

    using SLine = SToolLine;
    // What the last Draw built (tests).
    const std::vector<SLine>& GetBuiltLines() const { return m_Lines; }

private:
    void AddLoop(const SEntityToolPreview& preview, const EGL::C2DVector* corners, uint32_t colour);

    std::vector<SLine> m_Lines;
};

// The outlines of the process, made on first use.
CEntityToolOutlines& GetEntityToolOutlines();
// Lets their drawing go (before the 3D engine kit stops).
void ReleaseEntityToolOutlines();
