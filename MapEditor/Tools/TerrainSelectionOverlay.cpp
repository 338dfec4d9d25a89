/*
 * Draws the selected rectangle as blended lines over the ground. Draw sets colour and area on the
 * landscape grid, which builds vertices and indices from a source of heights and blocking, and
 * then copies them into the immediate-mode arrays. The source is the caller's or one made here
 * that looks up the edited map on every query, so it follows a change of map.
 * ReleaseTerrainSelectionOverlay has to run before the 3D kit stops, as the process's overlay is
 * never deleted.
 */
#include "MapEditor/Tools/TerrainSelectionOverlay.h"

#include <algorithm>

#include "EGameLogic/Landscape/Landscape.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "Pathfinding/System/System.h"
#include "MapEditor/Tools/ToolRenderStates.h"
#include "Platform/Kit/Scene/Camera.h"

namespace Kit = Platform::Kit;

namespace {

// Keeps no pointer to the landscape and copes with there being none: the size is then held at 0 or
// more, heights are 0 and blocking answers false.
class CEditedMapLandscapeSource final : public Editor::IRWLandscapeSource {
public:
    // One less than the number of hi-res positions, since n positions in a row have n - 1 squares
    // between them; an empty map gives 0, not -1.
    int32_t GetWidth() const override { return std::max(GetHiResGridSize().X - 1, 0); }
    int32_t GetHeight() const override { return std::max(GetHiResGridSize().Y - 1, 0); }
    float GetTerrainHeight(int32_t x, int32_t y) const override {
        const EGL::CLandscape* landscape = EditedMapLandscape();
        if (landscape == nullptr) return 0.0f;
        // Negative heights are lifted to 0, so lines never run below the zero level.
        return static_cast<float>(std::max(landscape->GetHiResHeightAtCell(EGL::CGridPosition(x, y)), 0));
    }
    bool GetBlocking(int32_t x, int32_t y, uint32_t& flags) const override {
        const EGL::CLandscape* landscape = EditedMapLandscape();
        if (landscape == nullptr) return false;
        const auto& grid = landscape->GetPathfindingSystem().GetGrid();
        // The cell is read after the bounds check. On false, flags keeps whatever the caller had
        // in it.
        if (!grid.IsInside(x, y)) return false;
        flags = grid.GetCell(x, y);
        return true;
    }
    // The selection has no colours of its own per square.
    bool GetSquareColor(int32_t, int32_t, Editor::SRGBA&) const override { return false; }
    uint32_t GetSquareColorStamp() const override { return 0; }
};

// Packs to 0xAARRGGBB: A 255, R 16, G 32, B 48 give 0xFF102030. Draw takes its colour argument
// apart in the same order.
uint32_t SelectionOverlayArgb(const Editor::SRGBA& colour) {
    return static_cast<uint32_t>(colour.A) << 24 | static_cast<uint32_t>(colour.R) << 16 |
           static_cast<uint32_t>(colour.G) << 8 | colour.B;
}

}  // namespace

std::unique_ptr<Editor::IRWLandscapeSource> MakeEditedMapLandscapeSource() {
    return std::make_unique<CEditedMapLandscapeSource>();
}

// m_OwnSource is declared before m_Grid and therefore made first, which the grid's initialiser
// relies on when it dereferences it.
CTerrainSelectionOverlay::CTerrainSelectionOverlay(const Editor::IRWLandscapeSource* source)
    : m_OwnSource(source != nullptr ? nullptr : MakeEditedMapLandscapeSource()),
      m_Grid(source != nullptr ? *source : *m_OwnSource) {
    // The selection snaps its corners itself; the grid draws lines in the
    // selection's colour, and the blocking colours where the ground blocks.
    m_Grid.Wireframe = true;
    m_Grid.BlockingColors = true;
    m_Grid.SquareColors = false;
}

CTerrainSelectionOverlay::~CTerrainSelectionOverlay() = default;

void CTerrainSelectionOverlay::Draw(const STerrainSelectionRect& rect, uint32_t colour) {
    m_Grid.DefaultColor = Editor::SRGBA{static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                                        static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 24)};
    m_Grid.SetArea(static_cast<float>(rect.MinX), static_cast<float>(rect.MinY), static_cast<float>(rect.MaxX),
                   static_cast<float>(rect.MaxY));
    // The build comes before the camera test, so the built vertices and indices can be inspected
    // even where nothing can be drawn.
    if (!m_Grid.Build(m_Vertices, m_Indices) || m_Indices.empty()) return;
    // Its atomic is made only once a camera draws.
    if (Kit::Camera::GetCurrentCamera() == nullptr) return;
    if (IsVisible() == ERwTools::RenderableHidden) SetVisible(ERwTools::RenderableShown);
    if (!CImRenderable::Render()) return;
    AllocateArrays(static_cast<uint32_t>(m_Vertices.size()), static_cast<uint32_t>(m_Indices.size()));
    Kit::Im3DVertex* vertices = Vertices();
    for (size_t i = 0; i < m_Vertices.size(); ++i) {
        // Clears the whole vertex first, so the fields not set below are zero and not left over
        // from earlier contents.
        vertices[i] = Kit::Im3DVertex{};
        vertices[i].pos = {m_Vertices[i].X, m_Vertices[i].Y, m_Vertices[i].Z};
        vertices[i].argb = SelectionOverlayArgb(m_Vertices[i].Color);
    }
    std::copy(m_Indices.begin(), m_Indices.end(), Indices());
    SetPosition(0.0f, 0.0f, 0.0f);
    // Blended, over the ground without hiding what is drawn after it.
    const CToolRenderStates states{{Kit::RS::VertexAlphaEnable, 1},
                                   {Kit::RS::SrcBlend, Kit::BLEND_SRCALPHA},
                                   {Kit::RS::DestBlend, Kit::BLEND_INVSRCALPHA},
                                   {Kit::RS::ZWriteEnable, 0},
                                   {Kit::RS::TextureRaster, 0}};
    // A line list takes two indices a line, which fits the grid's wireframe setting.
    DrawArrays(Kit::PRIM_LINELIST);
}

CTerrainSelectionOverlay& GetTerrainSelectionOverlay() {
    // Never destroyed: its atomic goes with ReleaseTerrainSelectionOverlay
    // before the kit stops.
    static CTerrainSelectionOverlay* overlay = new CTerrainSelectionOverlay();
    return *overlay;
}

void ReleaseTerrainSelectionOverlay() {
    // Makes the overlay if nothing has used it yet. Hiding it is not final: a later Draw finds it
    // hidden and shows it again.
    GetTerrainSelectionOverlay().SetVisible(ERwTools::RenderableHidden);
    GetTerrainSelectionOverlay().Release(true);
}
