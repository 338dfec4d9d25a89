/*
 * Reads and writes the water type and water height of the low-res terrain of the landscape being
 * edited. Types are addressed by low-res cell, heights by hi-res node, which CellOfNode turns into
 * a cell, so the nodes of one cell share one height. Each call looks the landscape up again and
 * keeps no pointer. Without a landscape or low-res terrain, writes do nothing and reads give 0.
 */
#include "EGameLogic/Editing/EditedLandscape.h"
#include "EGameLogic/Editing/SurfaceEditing.h"

namespace EGL {

namespace {

CTerrainLowRes* LowRes() {
    CLandscape* landscape = GetEditedLandscape();
    return landscape != nullptr ? landscape->GetTerrainLowRes() : nullptr;
}

// The low-res cell of a hi-res node; false for a node outside the hi-res
// grid.
bool CellOfNode(int32_t nodeX, int32_t nodeY, CTerrainCursorLowRes& cell) {
    CLandscape* landscape = GetEditedLandscape();
    const CTerrainHiRes* hiRes = landscape != nullptr ? landscape->GetTerrainHiRes() : nullptr;
    if (hiRes == nullptr || !hiRes->IsNodeInside(nodeX, nodeY)) return false;
    cell = CTerrainCursorLowRes::FromHiRes(nodeX, nodeY);
    return true;
}

}  // namespace

bool CWaterEditing::SetWaterType(int32_t cellX, int32_t cellY, uint32_t type) {
    if (CTerrainLowRes* lowRes = LowRes()) lowRes->SetWaterType(CTerrainCursorLowRes(cellX, cellY), type);
    return true;
}

void CWaterEditing::SetWaterHeight(int32_t nodeX, int32_t nodeY, uint16_t height) {
    CTerrainLowRes* lowRes = LowRes();
    CTerrainCursorLowRes cell;
    if (lowRes != nullptr && CellOfNode(nodeX, nodeY, cell)) lowRes->SetWaterHeight(cell, height);
}

uint32_t CWaterEditing::GetWaterType(int32_t cellX, int32_t cellY) {
    const CTerrainLowRes* lowRes = LowRes();
    return lowRes != nullptr && lowRes->IsNodeInside(cellX, cellY) ? lowRes->GetWaterType(cellX, cellY) : 0;
}

uint16_t CWaterEditing::GetWaterHeight(int32_t nodeX, int32_t nodeY) {
    const CTerrainLowRes* lowRes = LowRes();
    CTerrainCursorLowRes cell;
    // CellOfNode has checked the node against the hi-res grid only, so its cell is checked against
    // the low-res grid too.
    if (lowRes == nullptr || !CellOfNode(nodeX, nodeY, cell) || !lowRes->IsNodeInside(cell.X, cell.Y)) return 0;
    return static_cast<uint16_t>(lowRes->GetWaterHeight(cell.X, cell.Y));
}

}  // namespace EGL
