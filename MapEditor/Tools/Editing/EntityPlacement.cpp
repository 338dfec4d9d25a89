#include "MapEditor/Tools/Editing/EntityPlacement.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "EGameLogic/Editing/EntitiesEditing.h"
#include "EGameLogic/Editing/SurfaceEditing.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "EGameLogic/Props/EntityProps.h"
#include "TwLib/IDManager/IDManager.h"
#include "EGameLogic/Search/EntityIterator.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "MapEditor/Shell/ShellServices.h"
#include "Platform/Win/Ui/Messages.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/SupportSelectionMark.h"
#include "MapEditor/Tools/Undo/EntityActions.h"
#include "MapEditor/Tools/Undo/LandscapeActions.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"

namespace {

int32_t g_PlacementHeightOverride = -1;
bool g_EntityLimitWarningArmed = false;
bool g_GridSnapping = false;
IEntityFootprints* g_Footprints = nullptr;

// The ground recorded before a building or cliff is placed.
constexpr uint32_t kPlacementHeightRect = 128;
constexpr float kRadiansPerDegree = 0.017453293005625408f;
constexpr double kDegreesPerRadian = 57.29577791868205;
constexpr double kDegreeTolerance = 1e-3;
// Static objects, cliffs, batched objects and trees, resource spawn
// points, sounds, animal territories and AI markers.
constexpr uint32_t kEmbeddedCategoriesMask = 768512;
constexpr float kFootprintNeighbourRadius = 6300.0f;

void ShowEntityLimitWarning() {
    Editor::EditorMessageBox(u"You can't place more entites!", u"Error", Platform::Win::MB_OK);
}

std::function<void()>& EntityLimitWarning() {
    static std::function<void()> warning = ShowEntityLimitWarning;
    return warning;
}

const EGL::CEntityProps* PropsOf(uint32_t type) {
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    const EGL::CEntitiesProps* props = logic != nullptr ? logic->GetInitRecord().EntitiesProps : nullptr;
    return props != nullptr ? props->GetProps(type) : nullptr;
}

EGL::IGUIInterface* GUI() {
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    return logic != nullptr ? logic->GetGUIInterface() : nullptr;
}

bool IsTypeInCategory(uint32_t type, uint32_t category) {
    const EGL::CEntityManager* manager = EGL::GetEntityManager();
    if (manager == nullptr) return false;
    const std::vector<uint32_t>& types = manager->GetEntityTypesOfCategory(category);
    return std::find(types.begin(), types.end(), type) != types.end();
}

// The player owns an entity of one of the category's types.
bool PlayerHasEntityOfCategory(int32_t player, uint32_t category) {
    const EGL::CEntityManager* manager = EGL::GetEntityManager();
    const EGL::IPlayersForEntities* players = EGL::GetEntityServices().Players;
    if (manager == nullptr || players == nullptr) return false;
    for (uint32_t type : manager->GetEntityTypesOfCategory(category)) {
        const std::vector<uint32_t>* list = players->GetEntitiesOfType(player, type);
        if (list == nullptr) continue;
        for (uint32_t id : *list) {
            if (IsValidEntity(id)) return true;
        }
    }
    return false;
}

int32_t Rounded(double value, int32_t mode) {
    double result = mode == 1 ? std::ceil(value) : (mode == 2 ? std::floor(value) : std::floor(value + 0.5));
    if (!std::isfinite(result)) result = 0.0;
    return static_cast<int32_t>(std::clamp(result, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

}  // namespace

void SetEntityFootprints(IEntityFootprints* footprints) { g_Footprints = footprints; }
IEntityFootprints* GetEntityFootprints() { return g_Footprints; }

bool IsValidEntity(uint32_t id) {
    EGL::IEntitiesEditing* entities = EditedEntities();
    return entities != nullptr && id != 0 && entities->IsValidEntity(id);
}

EGL::CEntity* GetEntity(uint32_t id) {
    EGL::IEntitiesEditing* entities = EditedEntities();
    return entities != nullptr && id != 0 ? entities->GetEntity(id) : nullptr;
}

bool FillCreatorFromEntity(EGL::CEntityCreator& creator, uint32_t id) {
    if (!IsValidEntity(id)) return false;
    return EditedEntities()->FillEntityCreator(id, creator);
}

int32_t GetPlacementHeightOverride() { return g_PlacementHeightOverride; }
void SetPlacementHeightOverride(int32_t height) { g_PlacementHeightOverride = height; }
bool HasPlacementHeightOverride() { return g_PlacementHeightOverride >= 0; }
bool IsEntityGridSnappingOn() { return g_GridSnapping; }
void SetEntityGridSnappingOn(bool on) { g_GridSnapping = on; }

void SetEntityLimitWarning(std::function<void()> warning) {
    EntityLimitWarning() = warning ? std::move(warning) : std::function<void()>(ShowEntityLimitWarning);
}

bool CheckEntityLimit() {
    const EGL::CEntityManager* manager = EGL::GetEntityManager();
    return CheckEntityLimitFor(manager != nullptr ? manager->GetNumberOfItems() : 0);
}

bool CheckEntityLimitFor(int32_t count) {
    if (count > kEditorEntityLimit) {
        if (g_EntityLimitWarningArmed) {
            g_EntityLimitWarningArmed = false;
            EntityLimitWarning()();
        }
        return false;
    }
    g_EntityLimitWarningArmed = true;
    return true;
}

SGridPoint WorldToGridRounded(const EGL::C2DVector& position, int32_t mode) {
    return SGridPoint{Rounded(position.X / 100.0, mode), Rounded(position.Y / 100.0, mode)};
}

SGridPoint HiResToLowRes(const SGridPoint& position, int32_t mode) {
    return SGridPoint{Rounded(position.X * 0.25, mode), Rounded(position.Y * 0.25, mode)};
}

void SnapToGrid(EGL::C2DVector& position, float& orientation) {
    // Whole degrees toward zero; a float angle of whole degrees (270 degrees
    // is 269.99999 after the turn into radians) keeps its degree.
    const double exact = static_cast<double>(orientation) * kDegreesPerRadian;
    double degrees = std::trunc(exact + std::copysign(kDegreeTolerance, exact));
    if (!std::isfinite(degrees)) degrees = 0.0;
    const int64_t whole = static_cast<int64_t>(std::clamp(degrees, -1.0e9, 1.0e9));
    orientation = static_cast<float>(whole / 90 * 90) * kRadiansPerDegree;
    const SGridPoint grid = WorldToGridRounded(position, 0);
    position = EGL::C2DVector(static_cast<float>(grid.X) * 100.0f, static_cast<float>(grid.Y) * 100.0f);
}

void SnapToGrid(EGL::CEntityCreator& creator) { SnapToGrid(creator.Position, creator.Orientation); }

bool IsTypeInAccessCategories(uint32_t type, uint32_t mask) {
    const EGL::CEntityProps* props = PropsOf(type);
    return props != nullptr && (mask & (1u << (props->AccessCategory % 32))) != 0;
}

bool IsEntityInAccessCategories(uint32_t id, uint32_t mask) {
    const EGL::CEntity* entity = GetEntity(id);
    return entity != nullptr && IsTypeInAccessCategories(entity->EntityType, mask);
}

bool IsMapFileDontSave(uint32_t id) {
    EGL::CEntityCreator creator;
    if (!FillCreatorFromEntity(creator, id)) return true;
    const EGL::CEntityProps* props = PropsOf(creator.EntityType);
    return props != nullptr && props->MapFileDontSave;
}

uint32_t GetGenericClimateZoneID() {
    Tw::CIDManager* zones = Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey);
    return zones != nullptr ? zones->GetIDByName("Generic") : 0;
}

bool ConfirmIrreversibleOperation() {
    return Editor::EditorMessageBox(u"You will not be able to undo this paste!\nDo you want to continue?", u"Warning",
                                    Platform::Win::MB_OKCANCEL) == Platform::Win::IDOK;
}

bool CheckUniqueBuilding(uint32_t type, int32_t player) {
    if (PropsOf(type) == nullptr) return true;
    // One castle, cathedral, marketplace and storehouse per player.
    for (uint32_t category : {EGL::CEntityManager::kCategoryHeadquarters, EGL::CEntityManager::kCategoryCathedrals,
                              EGL::CEntityManager::kCategoryMarketplace, EGL::CEntityManager::kCategoryStorehouse}) {
        if (IsTypeInCategory(type, category) && PlayerHasEntityOfCategory(player, category)) return false;
    }
    return true;
}

bool CanPlaceEntity(uint32_t type, int32_t player, float x, float y, float orientation, bool placement) {
    EGL::CLandscape* landscape = EditedMapLandscape();
    if (landscape == nullptr || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(orientation)) return false;
    const SGridPoint square = WorldToGridRounded(EGL::C2DVector(x, y), 1);
    if (!landscape->GetGrid().IsInside(square.X, square.Y)) return false;
    EGL::IGUIInterface* gui = GUI();
    if (gui == nullptr) return false;
    const bool wall = gui->IsWallType(type);
    const EGL::CEntityProps* props = PropsOf(type);
    const bool building = props != nullptr && props->AccessCategory == EGL::AccessCategoryBuilding;
    if (wall) return true;
    if (building || placement) {
        return gui->CanPlaceEntityType(type, player, x, y, orientation) && CheckUniqueBuilding(type, player);
    }
    return !gui->IsBuildBlockedForType(type, x, y, orientation) && CheckUniqueBuilding(type, player);
}

bool FindBuildingPosition(uint32_t type, int32_t player, EGL::C2DVector& position, float orientation) {
    const EGL::CEntityProps* props = PropsOf(type);
    if (props == nullptr || props->AccessCategory != EGL::AccessCategoryBuilding) return false;
    if (!CheckUniqueBuilding(type, player)) return false;
    EGL::IGUIInterface* gui = GUI();
    if (gui == nullptr) return false;
    EGL::SFreePositionSearch search;
    search.EntityType = type;
    search.X = position.X;
    search.Y = position.Y;
    search.Orientation = orientation;
    search.Radius = -1.0f;
    search.Footprint = true;
    if (!gui->FindFreePositionForType(search) || search.Found == 0) return false;
    position = EGL::C2DVector(search.OutX, search.OutY);
    return true;
}

bool CheckPlacementWithSnap(uint32_t type, int32_t player, EGL::C2DVector& position, float& orientation,
                            bool placement) {
    if (IsEntityGridSnappingOn()) SnapToGrid(position, orientation);
    const EGL::CEntityProps* props = PropsOf(type);
    if (props != nullptr && props->AccessCategory == EGL::AccessCategoryBuilding) {
        return FindBuildingPosition(type, player, position, orientation);
    }
    return CanPlaceEntity(type, player, position.X, position.Y, orientation, placement);
}

void SetTerrainFlagBits(int32_t x, int32_t y, uint8_t bits, bool set) {
    EGL::ISurfaceEditing* terrain = EditedTerrain();
    if (terrain == nullptr) return;
    const uint8_t flags = terrain->GetNodeFlags(x, y);
    terrain->SetNodeFlags(x, y, set ? static_cast<uint8_t>(flags | bits) : static_cast<uint8_t>(flags & ~bits));
}

namespace {

// Neighbours whose footprints shared the cleared ground get it back.
void ReapplyNeighbourFootprints(const EGL::C2DVector& centre) {
    std::vector<EGL::CEntityCreator> neighbours;
    const EGL::C2DVector reach(kFootprintNeighbourRadius, kFootprintNeighbourRadius);
    EGL::CEntityAreaIterator iterator(centre - reach, centre + reach);
    while (iterator.Next()) {
        const EGL::CEntity* entity = iterator.GetCurrentEntity();
        if (entity == nullptr || entity->IsRemoved()) continue;
        const float dx = entity->Position.X - centre.X;
        const float dy = entity->Position.Y - centre.Y;
        if (dx * dx + dy * dy > kFootprintNeighbourRadius * kFootprintNeighbourRadius) continue;
        if (!IsTypeInAccessCategories(entity->EntityType, kEmbeddedCategoriesMask)) continue;
        EGL::CEntityCreator neighbour;
        neighbour.EntityType = entity->EntityType;
        neighbour.Position = entity->Position;
        neighbour.Orientation = entity->Orientation;
        neighbour.Scale = entity->Scale;
        neighbours.push_back(neighbour);
    }
    for (const EGL::CEntityCreator& neighbour : neighbours) ApplyEntityFootprint(neighbour, true);
}

}  // namespace

void ApplyEntityFootprint(const EGL::CEntityCreator& creator, bool apply) {
    IEntityFootprints* footprints = GetEntityFootprints();
    EGL::ISurfaceEditing* terrain = EditedTerrain();
    if (footprints == nullptr || terrain == nullptr || !footprints->HasFootprint(creator.EntityType)) return;
    if (!creator.HasFinitePlacement()) return;
    const SGridPoint centre = WorldToGridRounded(creator.Position, 0);
    uint16_t height = terrain->GetHeight(centre.X, centre.Y);
    const SGridPoint a = WorldToGridRounded(creator.Position, 2);
    const SGridPoint b = WorldToGridRounded(creator.Position, 1);
    const SGridPoint corners[4] = {{a.X, a.Y}, {b.X, a.Y}, {a.X, b.Y}, {b.X, b.Y}};
    if (!apply) {
        for (const SGridPoint& corner : corners) SetTerrainFlagBits(corner.X, corner.Y, kTerrainFlagEmbeddedCorner, false);
    } else {
        if (HasPlacementHeightOverride()) height = static_cast<uint16_t>(std::min(g_PlacementHeightOverride, 0xFFFF));
        // Another footprint owns this ground.
        for (const SGridPoint& corner : corners) {
            if ((terrain->GetNodeFlags(corner.X, corner.Y) & kTerrainFlagEmbeddedCorner) != 0) return;
        }
        for (const SGridPoint& corner : corners) terrain->SetHeight(corner.X, corner.Y, height);
        for (const SGridPoint& corner : corners) SetTerrainFlagBits(corner.X, corner.Y, kTerrainFlagEmbeddedCorner, true);
    }
    SEntityFootprint footprint;
    if (!footprints->GetEntityFootprint(creator.EntityType, creator.Position, creator.Orientation, footprint)) return;
    int32_t minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    for (size_t r = 0; r < footprint.Rows.size(); ++r) {
        const std::vector<SEntityFootprintCell>& row = footprint.Rows[r];
        for (size_t c = 0; c < row.size(); ++c) {
            const int32_t x = footprint.OriginX + static_cast<int32_t>(c);
            const int32_t y = footprint.OriginY + static_cast<int32_t>(r);
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
            const uint8_t flags = terrain->GetNodeFlags(x, y);
            if (apply) {
                terrain->SetHeight(x, y, row[c].Height);
                terrain->SetNodeFlags(x, y, static_cast<uint8_t>(flags | row[c].Flags));
            } else {
                // The fixed-height bit goes first, so the height can be put back.
                terrain->SetNodeFlags(x, y, static_cast<uint8_t>(flags & ~0x03));
                if ((flags & kTerrainFlagEmbeddedCorner) != 0) terrain->SetHeight(x, y, height);
            }
        }
    }
    if (minX <= maxX) RebuildBlocking(minX, minY, maxX, maxY);
    if (!apply) ReapplyNeighbourFootprints(creator.Position);
}

uint32_t CreateEntityWithUndo(EGL::CEntityCreator& creator, bool placement) {
    EGL::IEntitiesEditing* entities = EditedEntities();
    if (entities == nullptr || !CheckEntityLimit()) return 0;
    if (IsEntityGridSnappingOn()) SnapToGrid(creator);
    if (!CanPlaceEntity(creator.EntityType, creator.PlayerID, creator.Position.X, creator.Position.Y,
                        creator.Orientation, placement) &&
        !FindBuildingPosition(creator.EntityType, creator.PlayerID, creator.Position, creator.Orientation)) {
        return 0;
    }
    if (IsActionRecordingEnabled()) {
        // The ground a building levels, or an embedded cliff marks.
        const EGL::CEntityProps* props = PropsOf(creator.EntityType);
        const bool building = props != nullptr && props->AccessCategory == EGL::AccessCategoryBuilding;
        IEntityFootprints* footprints = GetEntityFootprints();
        const bool cliff = props != nullptr && props->AccessCategory == EGL::AccessCategoryCliff &&
                           footprints != nullptr && footprints->HasFootprint(creator.EntityType);
        if (building || cliff) {
            const SGridPoint p = WorldToGridRounded(creator.Position, 0);
            AddUndoAction(new CActionTerrainHeight(p.X, p.Y, kPlacementHeightRect));
        }
    }
    const uint32_t id = entities->CreateEntity(creator);
    if (id == 0) return 0;
    ApplyEntityFootprint(creator, true);
    if (IsActionRecordingEnabled()) AddUndoAction(new CActionEntityAdd(id, creator));
    return id;
}

bool DeleteEntityWithUndo(uint32_t id) {
    if (!IsValidEntity(id)) return false;
    GetSelectionMark().Remove(id);
    EGL::CEntityCreator creator;
    if (!FillCreatorFromEntity(creator, id)) return false;
    // Recorded only once gone: undoing a failed deletion would double the entity.
    if (!EditedEntities()->DeleteEntity(id)) return false;
    if (IsActionRecordingEnabled()) AddUndoAction(new CActionEntityDelete(id, creator));
    ApplyEntityFootprint(creator, false);
    return true;
}
