#pragma once
// CTerrainSelectionOverlay: the terrain selection's rectangle drawn on the
// ground of the main view, as the editor's landscape grid (CRWLandscape):
// one line of the grid along every square edge inside the rectangle, 6
// units above the ground, in the selection's colour, and in the blocking
// colours where the pathfinding grid blocks a point.  It draws only when
// the selection hands it a rectangle, so only during a drag.

#include <cstdint>
#include <memory>
#include <vector>

#include "MapEditor/Display/RWLandscape.h"
#include "MapEditor/Tools/SupportTerrainSelection.h"
#include "Tools/Renderables/ImRenderable.h"

class CTerrainSelectionOverlay final : public ITerrainSelectionOverlay, public ERwTools::CImRenderable {
public:
    // The ground and blocking it reads (not owned; null: the open map's).
    explicit CTerrainSelectionOverlay(const Editor::IRWLandscapeSource* source = nullptr);
    ~CTerrainSelectionOverlay() override;

    void Draw(const STerrainSelectionRect& rect, uint32_t colour) override;

    // What the last Draw built (tests).
    const std::vector<Editor::SRWVertex>& GetBuiltVertices() const { return m_Vertices; }
    const std::vector<uint16_t>& GetBuiltIndices() const { return m_Indices; }

private:
    std::unique_ptr<Editor::IRWLandscapeSource> m_OwnSource;
    Editor::CRWLandscape m_Grid;
    std::vector<Editor::SRWVertex> m_Vertices;
    std::vector<uint16_t> m_Indices;
};

// The grid's view of the open map: its hi-res heights and the blocking
// of its pathfinding grid (an empty landscape without a map).
std::unique_ptr<Editor::IRWLandscapeSource> MakeEditedMapLandscapeSource();

// The overlay of the process, made on first use.
CTerrainSelectionOverlay& GetTerrainSelectionOverlay();
// Lets its drawing go (before the 3D engine kit stops).
void ReleaseTerrainSelectionOverlay();
