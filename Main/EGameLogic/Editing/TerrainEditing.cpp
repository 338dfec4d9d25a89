/*
 * Reads and changes the terrain of the edited map: types per low-res cell, heights, flags and
 * colours per hi-res node, and the city levels kept in the map's properties. Each call fetches its
 * grid or property object again through small helpers that return null when a link in the chain is
 * absent, and the callers turn that null into a neutral answer. Changing a type is the one
 * operation with a rule of its own, as it must not put blocking ground under a building. The other
 * grid setters hand their arguments straight to the grid.
 */
#include <algorithm>

#include "EGameLogic/Editing/EditedLandscape.h"
#include "EGameLogic/Editing/SurfaceEditing.h"
#include "EGameLogic/MapLoader/MapProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Props/TerrainTypeProps.h"
#include "EGameLogic/Landscape/LandscapeHost.h"
#include "Pathfinding/Grid/CellTests.h"

namespace EGL {

namespace {

CTerrainHiRes* HiRes() {
    CLandscape* landscape = GetEditedLandscape();
    return landscape != nullptr ? landscape->GetTerrainHiRes() : nullptr;
}

// A building stands on one of the low-res cell's 4 x 4 squares.
bool IsBuildingOnCell(const CLandscape& landscape, int32_t cellX, int32_t cellY) {
    const EPath::CGrid& grid = landscape.GetGrid();
    // One low-res cell spans 4 squares each way: cell (2, 3) covers x 8 to 11 and y 12 to 15. A
    // border cell at -1 starts at square -4, which is why IsInside must come before GetCell.
    for (int32_t y = cellY * 4; y < cellY * 4 + 4; ++y) {
        for (int32_t x = cellX * 4; x < cellX * 4 + 4; ++x) {
            if (grid.IsInside(x, y) && (grid.GetCell(x, y) & EPath::CellBuildBlocked) != 0) return true;
        }
    }
    return false;
}

const CLogicProperties* LogicProperties() {
    CGameLogic* logic = GetGameLogic();
    return logic != nullptr ? logic->GetLogicProperties() : nullptr;
}

// Gives a pointer to the map's own list, not a copy, so SetCityLevel writes directly into the map
// properties.
std::vector<int32_t>* CityLevels() {
    CGameLogic* logic = GetGameLogic();
    CMapProps* props = logic != nullptr ? logic->GetMapProps() : nullptr;
    return props != nullptr ? &props->CityLevels : nullptr;
}

}  // namespace

bool CTerrainEditing::SetTerrainType(int32_t cellX, int32_t cellY, uint32_t type) {
    CLandscape* landscape = GetEditedLandscape();
    CTerrainLowRes* lowRes = landscape != nullptr ? landscape->GetTerrainLowRes() : nullptr;
    if (lowRes == nullptr || !lowRes->IsNodeInside(cellX, cellY)) return false;
    const ILandscapeHost* host = landscape->GetHost();
    const CTerrainProps* terrain = host != nullptr ? host->GetTerrainProps() : nullptr;
    const CTerrainTypeProps* props = terrain != nullptr ? &terrain->GetTerrainTypeProps(type) : nullptr;
    // The building test needs the type's properties; without a host or terrain properties it is
    // skipped and the type is set anyway. The corner cell (-1, -1) is exempt as well. A type that
    // is neither blocked nor build-blocked passes without looking at the squares.
    if (props != nullptr && (props->Blocked || props->BuildBlocked) && !(cellX == -1 && cellY == -1) &&
        IsBuildingOnCell(*landscape, cellX, cellY)) {
        return false;
    }
    // The grid stores the type, reports the change and, when "Blocked"
    // differs from the old type's, has the cell's blocking updated.
    lowRes->SetTerrainType(CTerrainCursorLowRes(cellX, cellY), type);
    return true;
}

uint32_t CTerrainEditing::GetTerrainType(int32_t cellX, int32_t cellY) {
    CLandscape* landscape = GetEditedLandscape();
    const CTerrainLowRes* lowRes = landscape != nullptr ? landscape->GetTerrainLowRes() : nullptr;
    // The range test comes first, so the grid is never read outside its nodes; an outside cell
    // answers 0.
    return lowRes != nullptr && lowRes->IsNodeInside(cellX, cellY) ? lowRes->GetTerrainType(cellX, cellY) : 0;
}

void CTerrainEditing::SetHeight(int32_t nodeX, int32_t nodeY, uint16_t height) {
    // Neither the node's range nor its fixed-height flag is tested here; both are left to the
    // grid's own setter.
    if (CTerrainHiRes* hiRes = HiRes()) hiRes->SetHeight(nodeX, nodeY, height);
}

uint16_t CTerrainEditing::GetHeight(int32_t nodeX, int32_t nodeY) {
    const CTerrainHiRes* hiRes = HiRes();
    return hiRes != nullptr && hiRes->IsNodeInside(nodeX, nodeY) ? hiRes->GetHeight(nodeX, nodeY) : 0;
}

void CTerrainEditing::SetVertexColor(int32_t nodeX, int32_t nodeY, const SVertexColor& color) {
    CLandscape* landscape = GetEditedLandscape();
    if (CTerrainVertexColors* colors = landscape != nullptr ? landscape->GetVertexColors() : nullptr) {
        colors->SetTerrainColorCell(nodeX, nodeY, color);
    }
}

SVertexColor CTerrainEditing::GetVertexColor(int32_t nodeX, int32_t nodeY) {
    CLandscape* landscape = GetEditedLandscape();
    const CTerrainVertexColors* colors = landscape != nullptr ? landscape->GetVertexColors() : nullptr;
    // The base class is named explicitly to get its grey default of four 0x80 bytes; an
    // unqualified call would enter this same method again.
    return colors != nullptr ? colors->GetTerrainColorCell(nodeX, nodeY) : ISurfaceEditing::GetVertexColor(nodeX, nodeY);
}

void CTerrainEditing::SetNodeFlags(int32_t nodeX, int32_t nodeY, uint8_t flags) {
    if (CTerrainHiRes* hiRes = HiRes()) hiRes->SetFlags(nodeX, nodeY, flags);
}

uint8_t CTerrainEditing::GetNodeFlags(int32_t nodeX, int32_t nodeY) {
    const CTerrainHiRes* hiRes = HiRes();
    return hiRes != nullptr && hiRes->IsNodeInside(nodeX, nodeY) ? hiRes->GetFlags(nodeX, nodeY) : 0;
}

int32_t CTerrainEditing::GetCityLevel(int32_t index) {
    const std::vector<int32_t>* levels = CityLevels();
    // Indices count from 1: with three levels, index 3 reads element 2, while 0 and 4 answer -1.
    // The lower bound also keeps the subtraction below from wrapping around.
    if (levels == nullptr || index < 1 || static_cast<size_t>(index) > levels->size()) return -1;
    return (*levels)[static_cast<size_t>(index) - 1];
}

void CTerrainEditing::SetCityLevel(int32_t index, int32_t value) {
    std::vector<int32_t>* levels = CityLevels();
    // Negative values are refused, so no level written here can be mistaken for the -1 that
    // GetCityLevel gives for a bad index.
    if (levels == nullptr || index < 1 || static_cast<size_t>(index) > levels->size() || value < 0) return;
    (*levels)[static_cast<size_t>(index) - 1] = value;
}

int32_t CTerrainEditing::GetMaxDeltaForCityTerrain() {
    const CLogicProperties* rules = LogicProperties();
    return rules != nullptr ? rules->GetMaxDeltaForCityTerrain() : 0;
}

int32_t CTerrainEditing::GetMaxDeltaForOuterRimTerrain() {
    const CLogicProperties* rules = LogicProperties();
    return rules != nullptr ? rules->GetMaxDeltaForOuterRimTerrain() : 0;
}

}  // namespace EGL
