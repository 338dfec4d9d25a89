#pragma once
// CSupport_TerrainSelection: a rectangle of the landscape's hi-res
// positions spanned with the left mouse button, for the tools that work on
// a piece of the map (copy and paste).  It reacts only while a tool has
// enabled it; it stands in the tools' input chain behind the brush.
//
// The rectangle is held with its corners ordered; with cell snapping on
// (the default) its corners go to low-res cell boundaries.  The ground
// overlay that shows it is the display's: the selection hands it the
// rectangle and its colour on every frame of a drag.

#include <cstdint>

#include "MapEditor/Tools/ToolManager.h"

struct STerrainSelectionRect {
    int32_t MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
    friend bool operator==(const STerrainSelectionRect&, const STerrainSelectionRect&) = default;
};

// The display's ground overlay of the selection.
class ITerrainSelectionOverlay {
public:
    virtual ~ITerrainSelectionOverlay() = default;
    virtual void Draw(const STerrainSelectionRect& rect, uint32_t colour) = 0;
};

class CSupport_TerrainSelection final : public CSupport {
public:
    // The mouse support's, as the selection has always answered.
    static constexpr uint32_t kClassId = 0x311C4653;
    // Grey, half transparent.
    static constexpr uint32_t kOverlayColour = 0x80C0C0C0;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // While enabled: the left button begins a drag at the position under
    // the mouse (taken); moves and the release span the rectangle from
    // there (left to the others too).
    bool HandleInput(const Tw::CInputEvent& event) override;

    void SetEnabled(int32_t enabled) { m_Enabled = enabled; }
    int32_t GetEnabled() const { return m_Enabled; }
    bool IsDragging() const { return m_Dragging; }
    void GetRect(int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) const;
    const STerrainSelectionRect& GetRect() const { return m_Rect; }
    // Neither empty nor one line thin.
    bool IsValid() const { return m_Rect.MinX < m_Rect.MaxX && m_Rect.MinY < m_Rect.MaxY; }
    // The corners as low-res cells (a quarter, nearest with halves up).
    void GetCellRect(int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) const;
    void Clear();
    // Cell snapping of the rectangle's corners.
    void SetOverlayOption(bool snapToCells) { m_SnapToCells = snapToCells; }
    // Whether the corners snap outwards (else to the nearest boundary).
    void SetSnapOutwards(bool outwards) { m_SnapOutwards = outwards; }
    // Every frame of the main view: while enabled, the overlay draws the
    // rectangle of a drag in progress and the answer is true.
    bool RenderOverlay();

    // The overlay the selection is drawn by (not owned; null: none).
    void SetOverlay(ITerrainSelectionOverlay* overlay) { m_Overlay = overlay; }
    ITerrainSelectionOverlay* GetOverlay() const { return m_Overlay; }

    // Stores the rectangle between two positions as the overlay holds it:
    // ordered, snapped to cells when asked, (0, 0)-(0, 0) when a corner
    // lies outside the landscape.
    void SetRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

private:
    STerrainSelectionRect m_Rect;
    int32_t m_StartX = 0, m_StartY = 0;
    int32_t m_Enabled = 0;
    bool m_Dragging = false;
    bool m_SnapOutwards = true;
    bool m_SnapToCells = true;
    ITerrainSelectionOverlay* m_Overlay = nullptr;
};

// The selection of the process.
CSupport_TerrainSelection& GetTerrainSelection();
