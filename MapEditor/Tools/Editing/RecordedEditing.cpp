/*
 * Changes the map's surfaces, roads, territories and clutter for the tools, and leaves behind the
 * undo actions that reverse them. The surface setters look up the edited surface, drop positions
 * outside its grid, record the old state when recording is on, and then write. Heights are
 * recorded as one rectangle per stroke, types cell by cell. Creating a road runs the other way
 * round, because its action needs the identifier that the creation returns. Undo groups are not
 * begun here; the caller begins them.
 */
#include "MapEditor/Tools/Editing/RecordedEditing.h"

#include "EGameLogic/Editing/SurfaceEditing.h"
#include "EGameLogic/Editing/TerritoryEditing.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EditingForwards.h"
#include "MapEditor/Tools/Editing/EntitiesGivingWay.h"
#include "MapEditor/Tools/Undo/LandscapeActions.h"
#include "MapEditor/Tools/Undo/RoadActions.h"
#include "MapEditor/Tools/Undo/TerritoryAction.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"

namespace {

// One brush stroke records each rectangle once.
constexpr uint32_t kTerrainHeightRect = 128;
// Counted in low-res squares: 32 x 4 = 128 hi-res positions, the same ground as the terrain's
// rectangle.
constexpr uint32_t kWaterHeightRect = 32;

// Clamps instead of letting the cast wrap: -5 becomes 0 and 70000 becomes 65535, so a brush pushed
// past a limit stays at it.
uint16_t ToHeight(int32_t height) {
    return static_cast<uint16_t>(height < 0 ? 0 : (height > 0xFFFF ? 0xFFFF : height));
}

}  // namespace

void SetTerrainHeightWithUndo(int32_t x, int32_t y, int32_t height) {
    EGL::ISurfaceEditing* terrain = EditedTerrain();
    if (terrain == nullptr || !GetHiResGridSize().Contains(x, y)) return;
    // Once a rectangle of the current group covers the position, its old height is already kept,
    // so the rest of the stroke adds no further action.
    if (IsActionRecordingEnabled() && !NewestGroupCovers(x, y)) {
        AddUndoAction(new CActionTerrainHeight(x, y, kTerrainHeightRect));
    }
    terrain->SetHeight(x, y, ToHeight(height));
}

void SetWaterHeightWithUndo(int32_t x, int32_t y, int32_t height) {
    EGL::ISurfaceEditing* water = EditedWater();
    if (water == nullptr || !GetLowResGridSize().Contains(x, y)) return;
    // The history is asked in hi-res positions while the action is built from low-res ones: square
    // (5, 4) is looked up as (20, 16).
    if (IsActionRecordingEnabled() && !NewestGroupCovers(x * 4, y * 4)) {
        AddUndoAction(new CActionWaterHeight(x, y, kWaterHeightRect));
    }
    // Heights go to the facade at hi-res positions, types at low-res cells, hence the factor 4
    // here and none in SetWaterTypeWithUndo.
    water->SetHeight(x * 4, y * 4, ToHeight(height));
}

void SetTerrainTypeWithUndo(int32_t x, int32_t y, uint32_t type) {
    EGL::ISurfaceEditing* terrain = EditedTerrain();
    if (terrain == nullptr || !GetLowResGridSize().Contains(x, y)) return;
    // The old type has to be read before SetType overwrites it. Setting a cell twice gives two
    // actions, which undo takes back last first.
    if (IsActionRecordingEnabled()) AddUndoAction(new CActionTerrainType(GetTerrainType(x, y), type, x, y));
    terrain->SetType(x, y, type);
}

void SetWaterTypeWithUndo(int32_t x, int32_t y, uint32_t type) {
    EGL::ISurfaceEditing* water = EditedWater();
    if (water == nullptr || !GetLowResGridSize().Contains(x, y)) return;
    if (IsActionRecordingEnabled()) {
        // GetWaterType's -1 cannot reach this cast, since the surface and the position were
        // checked above.
        AddUndoAction(new CActionWaterType(static_cast<uint32_t>(GetWaterType(x, y)), type, x, y));
    }
    water->SetType(x, y, type);
}

int32_t GetTerrainHeight(int32_t x, int32_t y) {
    EGL::ISurfaceEditing* terrain = EditedTerrain();
    return terrain != nullptr && GetHiResGridSize().Contains(x, y) ? terrain->GetHeight(x, y) : -1;
}

// The answer 0 is also a possible type index, so a caller that must tell the two apart has to
// check the position itself.
uint32_t GetTerrainType(int32_t x, int32_t y) {
    EGL::ISurfaceEditing* terrain = EditedTerrain();
    return terrain != nullptr && GetLowResGridSize().Contains(x, y) ? terrain->GetType(x, y) : 0;
}

int32_t GetWaterType(int32_t x, int32_t y) {
    EGL::ISurfaceEditing* water = EditedWater();
    return water != nullptr && GetLowResGridSize().Contains(x, y) ? static_cast<int32_t>(water->GetType(x, y)) : -1;
}

int32_t GetWaterHeight(int32_t x, int32_t y) {
    EGL::ISurfaceEditing* water = EditedWater();
    return water != nullptr && GetLowResGridSize().Contains(x, y) ? water->GetHeight(x * 4, y * 4) : -1;
}

uint32_t CreateRoadWithUndo(int32_t player, const EGL::C2DVector& start, const EGL::C2DVector& end, bool trail) {
    EGL::CRoadManager* roads = EGL::CRoadManager::Get();
    if (roads == nullptr) return 0;
    EGL::CRoadCreator creator;
    creator.Start = start;
    creator.End = end;
    creator.PlayerID = player;
    creator.Trail = trail;
    // Must exist before CreateRoad, which may clear entities from the road's way; afterwards
    // RecordGone can record those that went.
    const CEntitiesGivingWay givingWay;
    const uint32_t id = roads->CreateRoad(creator);
    if (id != 0 && IsActionRecordingEnabled()) {
        // Recorded ahead of the road, so that undo, going backwards, removes the road first and
        // then brings the entities back onto free ground.
        givingWay.RecordGone();
        AddUndoAction(new CActionRoadAdd(id, creator));
    }
    return id;
}

void DeleteRoadWithUndo(uint32_t roadID) {
    EGL::CRoadManager* roads = EGL::CRoadManager::Get();
    const EGL::CRoad* road = roads != nullptr && roadID != 0 ? roads->GetRoad(roadID) : nullptr;
    if (road == nullptr) return;
    if (IsActionRecordingEnabled()) {
        EGL::CRoadCreator creator;
        // The description is taken while the road still exists; after DeleteRoad there is nothing
        // left to fill it from.
        road->FillCreator(creator);
        AddUndoAction(new CActionRoadDelete(roadID, creator));
    }
    DeleteRoad(roadID);
}

bool DeleteRoad(uint32_t roadID) {
    EGL::CRoadManager* roads = EGL::CRoadManager::Get();
    if (roads == nullptr || roadID == 0 || roads->GetRoad(roadID) == nullptr) return false;
    roads->DeleteRoad(roadID);
    return true;
}

bool IsRoadDeletable(uint32_t roadID) {
    EGL::CRoadManager* roads = EGL::CRoadManager::Get();
    const EGL::CRoad* road = roads != nullptr && roadID != 0 ? roads->GetRoad(roadID) : nullptr;
    return road != nullptr && road->Deletable;
}

void SetTerritoryAt(int32_t x, int32_t y, uint32_t territory, CActionTerritory* recorder) {
    EGL::ITerritoryEditing* territories = EditedTerritories();
    EGL::CLandscape* landscape = EditedMapLandscape();
    if (territories == nullptr || landscape == nullptr || !GetHiResGridSize().Contains(x, y) ||
        !landscape->GetGrid().IsInside(x, y)) {
        return;
    }
    // The old value is read before the write below. Without a recorder the change goes unrecorded,
    // whatever the recording switch says.
    if (recorder != nullptr) recorder->Add(x, y, territories->GetTerritoryAtGridPosition(x, y), territory);
    territories->SetTerritoryAtGridPosition(territory, x, y);
}

void SaveClutterStateWithUndo() {
    if (IsActionRecordingEnabled()) AddUndoAction(new CActionClutter());
    // Saved even when recording is off; the switch decides just about the action.
    SaveClutterState();
}
