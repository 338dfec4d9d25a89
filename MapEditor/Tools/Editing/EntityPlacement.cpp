/*
 * Creates, deletes, validates, snaps and picks map entities, and keeps terrain heights, node flags
 * and blocking in step with their footprints. Creation passes through the entity limit, optional
 * grid snapping and the placement rules, then records the ground, creates the entity, stamps its
 * footprint and records the addition. Deletion copies the entity's description first, removes it,
 * then clears the footprint and stamps the neighbours again. The grid snapping switch, height
 * override, warning latch and installed helper interfaces are process-wide state shared by these
 * functions. Positions are in world units, 100 to a terrain square.
 */
#include "MapEditor/Tools/Editing/EntityPlacement.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "EDisplay/Services/Batches/BatchManager.h"
#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Entities/BuildingPicker.h"
#include "EDisplay/Services/Sorting/DisplayEntityView.h"
#include "EDisplay/Services/Trees/SpeedTreeRenderer.h"
#include "EGameLogic/Editing/EntitiesEditing.h"
#include "EGameLogic/Editing/SurfaceEditing.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Props/BlockingRect.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/EntityPropertiesEx.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "EGameLogic/Search/EntityIterator.h"
#include "Platform/Kit/D3D9/RenderState.h"
#include "Platform/Kit/Im3D/Im3D.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Tools/RwTools/Picker.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "MapEditor/Shell/ShellServices.h"
#include "Platform/Win/Ui/Messages.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "MapEditor/Tools/SupportSelectionMark.h"
#include "MapEditor/Tools/Undo/EntityActions.h"
#include "MapEditor/Tools/Undo/LandscapeActions.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"

namespace {

// A negative value means no override, so a height of 0 is a usable override.
int32_t g_PlacementHeightOverride = -1;
// Starts disarmed, so no warning appears until a limit check has passed once.
bool g_EntityLimitWarningArmed = false;
bool g_GridSnapping = false;
// Both interfaces are borrowed raw pointers and must outlive their use here. Without footprints
// ApplyEntityFootprint does nothing; without attach points SnapEmbeddedEntity answers false.
IEntityFootprints* g_Footprints = nullptr;
IEmbeddedAttachPoints* g_AttachPoints = nullptr;

// The ground recorded before a building or cliff is placed.
constexpr uint32_t kPlacementHeightRect = 128;
constexpr float kRadiansPerDegree = 0.017453293005625408f;
constexpr double kDegreesPerRadian = 57.29577791868205;
constexpr double kDegreeTolerance = 1e-3;
// Static objects, cliffs, batched objects and trees, resource spawn
// points, sounds, animal territories and AI markers.
constexpr uint32_t kEmbeddedCategoriesMask = 768512;
// World units, so 63 terrain squares around the cleared entity.
constexpr float kFootprintNeighbourRadius = 6300.0f;
constexpr float kDoodadSpacing = 50.0f;

void ShowEntityLimitWarning() {
    Editor::EditorMessageBox(u"You can't place more entites!", u"Error", Platform::Win::MB_OK);
}

// Returned by reference so that SetEntityLimitWarning can replace the stored function; the local
// static is built on first use with the message box as its default.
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

// A linear search through the types of the category; without an entity manager no type belongs to
// any category.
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
            // The identifier is checked again, so an entry in the player's list that no longer
            // names a valid entity does not count as owned.
            if (IsValidEntity(id)) return true;
        }
    }
    return false;
}

// Mode 1 rounds up, mode 2 rounds down and any other value rounds to the nearest whole number with
// halves going up: 2.5 becomes 3 and -2.5 becomes -2.
int32_t Rounded(double value, int32_t mode) {
    double result = mode == 1 ? std::ceil(value) : (mode == 2 ? std::floor(value) : std::floor(value + 0.5));
    // NaN and infinity become 0 here because clamping would let NaN through, and converting NaN to
    // an integer is undefined.
    if (!std::isfinite(result)) result = 0.0;
    return static_cast<int32_t>(std::clamp(result, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Every entity within the radius whose access category is in the mask.
void ForEachEntityWithin(const EGL::C2DVector& centre, float radius, uint32_t mask,
                         const std::function<void(const EGL::CEntity&)>& visit) {
    // The iterator covers the square around the centre; the squared distance test below cuts it
    // down to the circle. An entity exactly on the radius is still visited.
    const EGL::C2DVector reach(radius, radius);
    EGL::CEntityAreaIterator iterator(centre - reach, centre + reach);
    while (iterator.Next()) {
        const EGL::CEntity* entity = iterator.GetCurrentEntity();
        if (entity == nullptr || entity->IsRemoved()) continue;
        const float dx = entity->Position.X - centre.X;
        const float dy = entity->Position.Y - centre.Y;
        if (dx * dx + dy * dy > radius * radius) continue;
        if (IsTypeInAccessCategories(entity->EntityType, mask)) visit(*entity);
    }
}

}  // namespace

void SetEntityFootprints(IEntityFootprints* footprints) { g_Footprints = footprints; }
void SetEmbeddedAttachPoints(IEmbeddedAttachPoints* points) { g_AttachPoints = points; }
IEntityFootprints* GetEntityFootprints() { return g_Footprints; }

// Identifier 0 stands for no entity and is refused before the logic is asked.
bool IsValidEntity(uint32_t id) {
    EGL::IEntitiesEditing* entities = EditedEntities();
    return entities != nullptr && id != 0 && entities->IsValidEntity(id);
}

EGL::CEntity* GetEntity(uint32_t id) {
    EGL::IEntitiesEditing* entities = EditedEntities();
    return entities != nullptr && id != 0 ? entities->GetEntity(id) : nullptr;
}

// The creator is left untouched when the identifier is not valid.
bool FillCreatorFromEntity(EGL::CEntityCreator& creator, uint32_t id) {
    if (!IsValidEntity(id)) return false;
    return EditedEntities()->FillEntityCreator(id, creator);
}

int32_t GetPlacementHeightOverride() { return g_PlacementHeightOverride; }
void SetPlacementHeightOverride(int32_t height) { g_PlacementHeightOverride = height; }
bool HasPlacementHeightOverride() { return g_PlacementHeightOverride >= 0; }
// The override applies just to types that have a footprint; other types get the terrain height at
// the nearest node. The answer is -1 off the map or without a terrain, so callers must check for
// it before using the value as a height.
int32_t GetPlacementHeight(uint32_t type, const EGL::C2DVector& position) {
    IEntityFootprints* footprints = GetEntityFootprints();
    if (HasPlacementHeightOverride() && footprints != nullptr && footprints->HasFootprint(type)) {
        return g_PlacementHeightOverride;
    }
    const SGridPoint square = WorldToGridRounded(position, 0);
    EGL::ISurfaceEditing* terrain = EditedTerrain();
    return terrain != nullptr && GetHiResGridSize().Contains(square.X, square.Y) ? terrain->GetHeight(square.X, square.Y)
                                                                               : -1;
}

bool IsEntityGridSnappingOn() { return g_GridSnapping; }
void SetEntityGridSnappingOn(bool on) { g_GridSnapping = on; }

// An empty function restores the built-in message box, so the stored warning can be called without
// a check.
void SetEntityLimitWarning(std::function<void()> warning) {
    EntityLimitWarning() = warning ? std::move(warning) : std::function<void()>(ShowEntityLimitWarning);
}

bool CheckEntityLimit() {
    const EGL::CEntityManager* manager = EGL::GetEntityManager();
    return CheckEntityLimitFor(manager != nullptr ? manager->GetNumberOfItems() : 0);
}

// A count equal to the limit still passes. The latch gives one warning per crossing: further
// failing checks stay silent until a passing check arms it again.
bool CheckEntityLimitFor(int32_t count) {
    if (count > kEditorEntityLimit) {
        if (g_EntityLimitWarningArmed) {
            // Disarmed before the call, so a limit check made from inside the warning does not
            // warn a second time.
            g_EntityLimitWarningArmed = false;
            EntityLimitWarning()();
        }
        return false;
    }
    g_EntityLimitWarningArmed = true;
    return true;
}

// One grid step is 100 world units: X = 250 gives 3 with mode 0, 3 with mode 1 and 2 with mode 2.
SGridPoint WorldToGridRounded(const EGL::C2DVector& position, int32_t mode) {
    return SGridPoint{Rounded(position.X / 100.0, mode), Rounded(position.Y / 100.0, mode)};
}

// Four high-resolution steps make one low-resolution step: 6 is 1.5 steps, giving 2 with mode 0
// and 1 with mode 2.
SGridPoint HiResToLowRes(const SGridPoint& position, int32_t mode) {
    return SGridPoint{Rounded(position.X * 0.25, mode), Rounded(position.Y * 0.25, mode)};
}

// Moves the position to the nearest grid node and cuts the angle toward zero to a quarter turn, so
// 135 degrees becomes 90 and -100 becomes -90.
void SnapToGrid(EGL::C2DVector& position, float& orientation) {
    // Whole degrees toward zero; a float angle of whole degrees (270 degrees
    // is 269.99999 after the turn into radians) keeps its degree.
    const double exact = static_cast<double>(orientation) * kDegreesPerRadian;
    double degrees = std::trunc(exact + std::copysign(kDegreeTolerance, exact));
    if (!std::isfinite(degrees)) degrees = 0.0;
    // The clamp keeps the conversion to an integer defined for huge angles.
    const int64_t whole = static_cast<int64_t>(std::clamp(degrees, -1.0e9, 1.0e9));
    // Integer division drops the rest of the quarter turn: 269 / 90 is 2, which gives 180. This is
    // why the tolerance above matters, as 269.99999 would otherwise lose a whole quarter.
    orientation = static_cast<float>(whole / 90 * 90) * kRadiansPerDegree;
    const SGridPoint grid = WorldToGridRounded(position, 0);
    position = EGL::C2DVector(static_cast<float>(grid.X) * 100.0f, static_cast<float>(grid.Y) * 100.0f);
}

void SnapToGrid(EGL::CEntityCreator& creator) { SnapToGrid(creator.Position, creator.Orientation); }

// Each access category is one bit of the mask, so 0x800 matches category 11. The remainder keeps
// the shift below 32, where it would be undefined. A type without properties matches no mask.
bool IsTypeInAccessCategories(uint32_t type, uint32_t mask) {
    const EGL::CEntityProps* props = PropsOf(type);
    return props != nullptr && (mask & (1u << (props->AccessCategory % 32))) != 0;
}

bool IsEntityInAccessCategories(uint32_t id, uint32_t mask) {
    const EGL::CEntity* entity = GetEntity(id);
    return entity != nullptr && IsTypeInAccessCategories(entity->EntityType, mask);
}

bool HasDoodadEntity(uint32_t type) { return EGL::GetDoodadEntityOfType(PropsOf(type)) != 0; }

bool EntityHasDoodadEntity(uint32_t id) {
    const EGL::CEntity* entity = GetEntity(id);
    return entity != nullptr && HasDoodadEntity(entity->EntityType);
}

// An entity that cannot be described counts as one not to save, whereas a described entity whose
// type has no properties counts as one to save.
bool IsMapFileDontSave(uint32_t id) {
    EGL::CEntityCreator creator;
    if (!FillCreatorFromEntity(creator, id)) return true;
    const EGL::CEntityProps* props = PropsOf(creator.EntityType);
    return props != nullptr && props->MapFileDontSave;
}

// Answers 0 when the manager of the climate zones is not there.
uint32_t GetGenericClimateZoneID() {
    Tw::CIDManager* zones = Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey);
    return zones != nullptr ? zones->GetIDByName("Generic") : 0;
}

// Blocks on a message box; any answer other than OK counts as a refusal.
bool ConfirmIrreversibleOperation() {
    return Editor::EditorMessageBox(u"You will not be able to undo this paste!\nDo you want to continue?", u"Warning",
                                    Platform::Win::MB_OKCANCEL) == Platform::Win::IDOK;
}

// The rule works by category, not by exact type: owning one valid entity of any type in a category
// rules out a further type of that category. Types outside the four categories pass, and so do
// types without properties.
bool CheckUniqueBuilding(uint32_t type, int32_t player) {
    if (PropsOf(type) == nullptr) return true;
    // One castle, cathedral, marketplace and storehouse per player.
    for (uint32_t category : {EGL::CEntityManager::kCategoryHeadquarters, EGL::CEntityManager::kCategoryCathedrals,
                              EGL::CEntityManager::kCategoryMarketplace, EGL::CEntityManager::kCategoryStorehouse}) {
        if (IsTypeInCategory(type, category) && PlayerHasEntityOfCategory(player, category)) return false;
    }
    return true;
}

// Tests run from general to specific: finite input, inside the map, distance between doodads, then
// the rule for the kind of type. Nothing is changed, and a missing landscape or interface counts
// as a refusal.
bool CanPlaceEntity(uint32_t type, int32_t player, float x, float y, float orientation, bool placement) {
    EGL::CLandscape* landscape = EditedMapLandscape();
    if (landscape == nullptr || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(orientation)) return false;
    // Rounded up, so X = 201 is tested as node 3; a position just past the last inner node is
    // therefore refused.
    const SGridPoint square = WorldToGridRounded(EGL::C2DVector(x, y), 1);
    if (!landscape->GetGrid().IsInside(square.X, square.Y)) return false;
    EGL::IGUIInterface* gui = GUI();
    if (gui == nullptr) return false;
    // Two objects bearing doodads keep their distance.
    if (HasDoodadEntity(type) && gui->IsPositionInWorld(x, y)) {
        bool near = false;
        ForEachEntityWithin(EGL::C2DVector(x, y), kDoodadSpacing, kEmbeddedCategoriesMask,
                            [&](const EGL::CEntity& entity) { near = near || HasDoodadEntity(entity.EntityType); });
        if (near) return false;
    }
    const bool wall = gui->IsWallType(type);
    const EGL::CEntityProps* props = PropsOf(type);
    const bool building = props != nullptr && props->AccessCategory == EGL::AccessCategoryBuilding;
    // Walls leave here, after the map and doodad tests, without the blocking and uniqueness tests
    // that follow.
    if (wall) return true;
    // Buildings always take the full placement test, whatever the placement flag says. Other types
    // take it when the flag is set, and otherwise just need ground that does not block them.
    if (building || placement) {
        return gui->CanPlaceEntityType(type, player, x, y, orientation) && CheckUniqueBuilding(type, player);
    }
    return !gui->IsBuildBlockedForType(type, x, y, orientation) && CheckUniqueBuilding(type, player);
}

// Searches for a free spot starting at the given position, for buildings only. The position is
// overwritten on success and kept on failure; the orientation is fixed throughout.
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
    // Both the call's result and the Found field must report success before the output coordinates
    // are used.
    if (!gui->FindFreePositionForType(search) || search.Found == 0) return false;
    position = EGL::C2DVector(search.OutX, search.OutY);
    return true;
}

// Position and orientation are in and out parameters. With snapping on they are changed even when
// the answer is false, so a caller that needs the originals must keep a copy.
bool CheckPlacementWithSnap(uint32_t type, int32_t player, EGL::C2DVector& position, float& orientation,
                            bool placement) {
    if (IsEntityGridSnappingOn()) SnapToGrid(position, orientation);
    const EGL::CEntityProps* props = PropsOf(type);
    if (props != nullptr && props->AccessCategory == EGL::AccessCategoryBuilding) {
        // Buildings may be moved to a nearby free spot instead of being refused, and the placement
        // flag plays no part for them.
        return FindBuildingPosition(type, player, position, orientation);
    }
    return CanPlaceEntity(type, player, position.X, position.Y, orientation, placement);
}

namespace {

constexpr float kOutlineDoorHalfSide = 96.0f;

// Appends the four corners in order around the rectangle, so consecutive points form its edges,
// and turns them about the origin.
void AppendOutlineRectangle(const EGL::C2DVector& a, const EGL::C2DVector& b, float orientation,
                            std::vector<EGL::C2DVector>& out) {
    for (const EGL::C2DVector& corner : {a, EGL::C2DVector(b.X, a.Y), b, EGL::C2DVector(a.X, b.Y)}) {
        out.push_back(corner.GetRotated(orientation));
    }
}

}  // namespace

// Both lists are appended to, not cleared, and each group of four points is one rectangle. The
// points are relative to the building's position, so the caller has to add that position before
// drawing them on the map.
void GetBuildingOutlines(const EGL::C2DVector& position, float orientation, uint32_t type, bool skipBlocked,
                         std::vector<EGL::C2DVector>& outline, std::vector<EGL::C2DVector>& blocked) {
    EGL::IGUIInterface* gui = GUI();
    if (gui == nullptr || !gui->IsBuildingType(type)) return;
    EGL::C2DVector offset;
    gui->GetBuildingDoorPosition(type, offset);
    const EGL::C2DVector half(kOutlineDoorHalfSide, kOutlineDoorHalfSide);
    // A square of 192 units a side centred on the negated door offset, turned together with the
    // blocked rectangles.
    AppendOutlineRectangle(EGL::C2DVector() - offset - half, half - offset, orientation, outline);
    std::vector<EGL::CBlockingRect> rectangles;
    gui->GetBuildingBlockedRects(type, rectangles);
    for (const EGL::CBlockingRect& rectangle : rectangles) {
        AppendOutlineRectangle(rectangle.Blocked1, rectangle.Blocked2, orientation, outline);
    }
    if (skipBlocked) return;
    // The logic gives the position less each corner of the ground around
    // that is taken, four a piece.
    std::vector<EGL::C2DVector> offsets;
    gui->CollectPlacementSnapOffsets(position, offsets);
    // Negating turns position minus corner into corner minus position: for a position at 1000 and
    // a corner at 1200 the logic gives -200 and 200 is stored. These points are not rotated, as
    // they describe the ground and not the building.
    for (const EGL::C2DVector& corner : offsets) blocked.push_back(EGL::C2DVector() - corner);
}

// Reads the flags and writes them back, so bits outside the given ones keep their state.
void SetTerrainFlagBits(int32_t x, int32_t y, uint8_t bits, bool set) {
    EGL::ISurfaceEditing* terrain = EditedTerrain();
    if (terrain == nullptr) return;
    const uint8_t flags = terrain->GetNodeFlags(x, y);
    terrain->SetNodeFlags(x, y, set ? static_cast<uint8_t>(flags | bits) : static_cast<uint8_t>(flags & ~bits));
}

namespace {

// Neighbours whose footprints shared the cleared ground get it back.
void ReapplyNeighbourFootprints(const EGL::C2DVector& centre) {
    // The neighbours are copied first and applied after the walk, so the terrain and blocking are
    // not changed while the area iterator is running. Just the fields that a footprint needs are
    // copied.
    std::vector<EGL::CEntityCreator> neighbours;
    ForEachEntityWithin(centre, kFootprintNeighbourRadius, kEmbeddedCategoriesMask, [&](const EGL::CEntity& entity) {
        EGL::CEntityCreator neighbour;
        neighbour.EntityType = entity.EntityType;
        neighbour.Position = entity.Position;
        neighbour.Orientation = entity.Orientation;
        neighbour.Scale = entity.Scale;
        neighbours.push_back(neighbour);
    });
    // Applying does not come back to this function, since only clearing looks for neighbours; the
    // recursion ends here.
    for (const EGL::CEntityCreator& neighbour : neighbours) ApplyEntityFootprint(neighbour, true);
}

}  // namespace

// Stamps a footprint into the terrain, or clears it when apply is false. Types without a footprint
// are ignored. When clearing, the entity should already be deleted, because the neighbour search
// at the end could otherwise find it and stamp its footprint again.
void ApplyEntityFootprint(const EGL::CEntityCreator& creator, bool apply) {
    IEntityFootprints* footprints = GetEntityFootprints();
    EGL::ISurfaceEditing* terrain = EditedTerrain();
    if (footprints == nullptr || terrain == nullptr || !footprints->HasFootprint(creator.EntityType)) return;
    if (!creator.HasFinitePlacement()) return;
    const SGridPoint centre = WorldToGridRounded(creator.Position, 0);
    uint16_t height = terrain->GetHeight(centre.X, centre.Y);
    // Rounding down and up gives the corners of the square around the position: (250, 330) lies
    // between nodes (2, 3) and (3, 4). For a position exactly on a node the four corners are the
    // same node.
    const SGridPoint a = WorldToGridRounded(creator.Position, 2);
    const SGridPoint b = WorldToGridRounded(creator.Position, 1);
    const SGridPoint corners[4] = {{a.X, a.Y}, {b.X, a.Y}, {a.X, b.Y}, {b.X, b.Y}};
    if (!apply) {
        for (const SGridPoint& corner : corners) SetTerrainFlagBits(corner.X, corner.Y, kTerrainFlagEmbeddedCorner, false);
    } else {
        // Node heights have 16 bits, so an override of 70000 is written as 65535 and does not wrap
        // around.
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
    // The bounds start inverted, so the minimum stays above the maximum until a cell on the map
    // has been handled.
    int32_t minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    const SGridSize grid = GetHiResGridSize();
    for (size_t r = 0; r < footprint.Rows.size(); ++r) {
        const std::vector<SEntityFootprintCell>& row = footprint.Rows[r];
        for (size_t c = 0; c < row.size(); ++c) {
            // Columns run along X and rows along Y: with an origin of (10, 20), row 2 and column 3
            // is node (13, 22).
            const int32_t x = footprint.OriginX + static_cast<int32_t>(c);
            const int32_t y = footprint.OriginY + static_cast<int32_t>(r);
            // Cells beyond the map's squares (its border nodes among them)
            // are not the entity's to change.
            if (!grid.Contains(x, y)) continue;
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
            const uint8_t flags = terrain->GetNodeFlags(x, y);
            if (apply) {
                terrain->SetHeight(x, y, row[c].Height);
                // The cell's flags are added to those already there, so bits set by others
                // survive.
                terrain->SetNodeFlags(x, y, static_cast<uint8_t>(flags | row[c].Flags));
            } else {
                // The fixed-height bit goes first, so the height can be put back.
                terrain->SetNodeFlags(x, y, static_cast<uint8_t>(flags & ~0x03));
                if ((flags & kTerrainFlagEmbeddedCorner) != 0) terrain->SetHeight(x, y, height);
            }
        }
    }
    // Blocking is rebuilt once for the box around the changed cells, and not at all when the whole
    // footprint lay off the map.
    if (minX <= maxX) RebuildBlocking(minX, minY, maxX, maxY);
    if (!apply) ReapplyNeighbourFootprints(creator.Position);
}

// Answers the new identifier, or 0 when the limit, the placement rules or the logic refuse. The
// creator is changed on the way: snapping can alter its position and angle, and the building
// search can move it.
uint32_t CreateEntityWithUndo(EGL::CEntityCreator& creator, bool placement) {
    EGL::IEntitiesEditing* entities = EditedEntities();
    if (entities == nullptr || !CheckEntityLimit()) return 0;
    if (IsEntityGridSnappingOn()) SnapToGrid(creator);
    // The search is a fallback for buildings whose exact spot is refused; for other types it
    // answers false at once, so the refusal stands.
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
            // Has to be made before the entity is created and its footprint applied, since both
            // may change the ground it is to bring back.
            AddUndoAction(new CActionTerrainHeight(p.X, p.Y, kPlacementHeightRect));
        }
    }
    const uint32_t id = entities->CreateEntity(creator);
    if (id == 0) return 0;
    ApplyEntityFootprint(creator, true);
    // Uses the creator as it stands after snapping and searching, so the action holds the place
    // where the entity was really put.
    if (IsActionRecordingEnabled()) AddUndoAction(new CActionEntityAdd(id, creator));
    return id;
}

// The description must be read before the deletion, as it serves both the undo action and the
// clearing of the footprint afterwards. The entity leaves the selection first, so the mark does
// not keep a deleted identifier.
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

namespace {

// The picks' picker: one for the process, owned here.
std::unique_ptr<Tw::IObject>& EntityPickerObject() {
    static std::unique_ptr<Tw::IObject> picker;
    return picker;
}

ERwTools::IPicker* EntityPicker() {
    std::unique_ptr<Tw::IObject>& object = EntityPickerObject();
    // Created on first use and again after ReleaseEntityPicker. If there is no class factory the
    // pointer stays null and the next pick tries again.
    if (object == nullptr) {
        Tw::IClassFactory* factory = Tw::GetClassFactory();
        object.reset(factory != nullptr ? factory->CreateObject(ERwTools::CRwPicker::kClassId) : nullptr);
    }
    // The returned interface belongs to the stored object and must not be kept beyond
    // ReleaseEntityPicker.
    return object != nullptr ? static_cast<ERwTools::IPicker*>(object->CastToIdentifier(ERwTools::kPickerId)) : nullptr;
}

IEntityScreenPickers*& EntityScreenPickers() {
    static IEntityScreenPickers* pickers = nullptr;
    return pickers;
}

// The entity of the first model hit, 0 when none stands for one.
uint32_t PickEntityModelAt(Platform::Kit::Camera* camera, int32_t x, int32_t y) {
    ERwTools::IPicker* picker = EntityPicker();
    if (picker == nullptr) return 0;
    ERwTools::PickResults results;
    // Just the first result is looked at: when it has no entity behind it, later hits are not
    // tried and the caller goes on to its other pickers.
    if (picker->PickInWorld(results, camera, x, y, nullptr) == 0 || results.empty() || results[0]->Atomic == nullptr) {
        return 0;
    }
    const ED::IDisplayEntityView* view =
        ED::GetDisplayEntityView(ED::GetClumpDisplayData(results[0]->Atomic->GetClump()));
    return view != nullptr ? view->GetEntityID() : 0;
}

}  // namespace

void SetEntityScreenPickers(IEntityScreenPickers* pickers) { EntityScreenPickers() = pickers; }

// Tries the models first, then falls back to buildings and trees, and answers 0 when nothing is
// hit. Installed screen pickers replace the display's own fallback completely, including its
// batched entities.
uint32_t PickEntityAt(Platform::Kit::Camera* camera, int32_t x, int32_t y) {
    if (camera == nullptr) return 0;
    if (const uint32_t id = PickEntityModelAt(camera, x, y)) return id;
    IEntityScreenPickers* pickers = EntityScreenPickers();
    if (pickers == nullptr) {
        // The display's own: its buildings, its batched entities, then its
        // trees.
        const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
        if (const uint32_t id = ED::PickBuildingAt(camera, fx, fy)) return id;
        const ED::CGlobalsLogicEx* logic = ED::GetGlobalsLogic();
        if (logic == nullptr) return 0;
        if (logic->Batches != nullptr) {
            if (const uint32_t id = logic->Batches->Pick(camera, fx, fy)) return id;
        }
        return logic->Trees != nullptr ? logic->Trees->PickTree(camera, fx, fy) : 0;
    }
    if (const uint32_t id = pickers->PickBuilding(x, y)) return id;
    return pickers->PickTree(x, y);
}

// Without a main camera the null is passed on and the pick answers 0.
uint32_t PickEntityUnderMouse() {
    ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
    Platform::Kit::Camera* camera =
        base != nullptr && base->MainCamera != nullptr ? base->MainCamera->GetKitCamera() : nullptr;
    return PickEntityAt(camera, MouseScreenPosition.X, MouseScreenPosition.Y);
}

void ReleaseEntityPicker() { EntityPickerObject().reset(); }

// Draws a vertical line from the ground to the given height and answers the colour used, or 0 when
// the input is not finite or drawing fails.
uint32_t DrawHeightMarker(float x, float y, float z, const uint32_t* colour) {
    constexpr uint32_t kMarkerBelow = 0xFFFF0000;
    constexpr uint32_t kMarkerAbove = 0xFF0000FF;
    constexpr float kMarkerOffMap = 2000.0f;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return 0;
    const SGridPoint square = WorldToGridRounded(EGL::C2DVector(x, y), 0);
    EGL::ISurfaceEditing* terrain = EditedTerrain();
    // Off the map the ground is taken to be at 2000, so a height of 1500 there gets the colour for
    // below. A height equal to the ground gets the colour for above.
    const float ground = terrain != nullptr && GetHiResGridSize().Contains(square.X, square.Y)
                             ? static_cast<float>(terrain->GetHeight(square.X, square.Y))
                             : kMarkerOffMap;
    const uint32_t drawn = colour != nullptr ? *colour : (z < ground ? kMarkerBelow : kMarkerAbove);
    Platform::Kit::Im3DVertex line[2] = {};
    line[0].pos = {x, y, ground};
    line[1].pos = {x, y, z};
    line[0].argb = line[1].argb = drawn;
    // The line is drawn without a texture; the caller's texture is saved here and put back at the
    // end, on failure as well.
    uintptr_t texture = 0;
    Platform::Kit::RenderStateGet(Platform::Kit::RS::TextureRaster, &texture);
    Platform::Kit::RenderStateSet(Platform::Kit::RS::TextureRaster, 0);
    bool done = Platform::Kit::Im3D::Transform(line, 2, nullptr, Platform::Kit::IM3D_VERTEXRGBA | Platform::Kit::IM3D_NOLIGHT) !=
                nullptr;
    // End pairs with a successful Transform, so it is skipped when Transform failed but still runs
    // when RenderLine did.
    if (done) {
        done = Platform::Kit::Im3D::RenderLine(0, 1);
        Platform::Kit::Im3D::End();
    }
    Platform::Kit::RenderStateSet(Platform::Kit::RS::TextureRaster, texture);
    return done ? drawn : 0;
}

namespace {

constexpr float kSnapSearchRadius = 5000.0f;
constexpr float kSnapBestStart = 90000.0f;  // 300 units, squared
constexpr double kSnapDirectionTolerance = 1e-10;
constexpr uint32_t kSnapCliffMask = 0x800;

// Turns counterclockwise in the X and Y plane: (1, 0) turned by 90 degrees becomes (0, 1).
EGL::C2DVector SnapTurned(const EGL::C2DVector& v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return EGL::C2DVector(v.X * c - v.Y * s, v.X * s + v.Y * c);
}

// A direction with both parts near zero has no usable angle, so the snapping skips points that
// carry one.
bool SnapHasDirection(const EGL::C2DVector& v) {
    return std::abs(v.X) > kSnapDirectionTolerance || std::abs(v.Y) > kSnapDirectionTolerance;
}

}  // namespace

// Joins an embedded entity to the nearest fitting attach point of a cliff around it. The outputs
// are written as candidates are accepted and stay untouched when the answer is false. The snapped
// position must be a different variable from the input position, because the search keeps
// measuring from the input while the output changes.
bool SnapEmbeddedEntity(uint32_t type, const EGL::C2DVector& position, float orientation,
                        EGL::C2DVector& snappedPosition, float& snappedOrientation) {
    SEmbeddedAttachPoints own;
    if (g_AttachPoints == nullptr || !g_AttachPoints->GetAttachPoints(type, own)) return false;
    if (!std::isfinite(position.X) || !std::isfinite(position.Y) || !std::isfinite(orientation)) return false;
    // The attach points are stored relative to the entity, so they are turned by its angle and
    // moved to its position before distances are measured.
    const EGL::C2DVector ownPoints[2] = {position + SnapTurned(own.Points[0], orientation),
                                         position + SnapTurned(own.Points[1], orientation)};
    float best = kSnapBestStart;
    bool found = false;
    ForEachEntityWithin(position, kSnapSearchRadius, kSnapCliffMask, [&](const EGL::CEntity& entity) {
        SEmbeddedAttachPoints other;
        if (!g_AttachPoints->GetAttachPoints(entity.EntityType, other)) return;
        // Candidate 1: our first point onto its second; 2: our second onto its first.
        for (int candidate = 0; candidate < 2; ++candidate) {
            // Opposite ends are paired, so candidate 0 joins own point 0 to the other's point 1,
            // and pieces continue each other in a chain.
            const int mine = candidate, theirs = 1 - candidate;
            if (!SnapHasDirection(own.Directions[mine]) || !SnapHasDirection(other.Directions[theirs])) continue;
            const EGL::C2DVector target = entity.Position + SnapTurned(other.Points[theirs], entity.Orientation);
            const float ex = ownPoints[mine].X - target.X, ey = ownPoints[mine].Y - target.Y;
            const float distance = ex * ex + ey * ey;
            // Keeps the nearest candidate so far. Exactly 300 units still counts, and of two equal
            // distances the later one wins.
            if (distance > best) continue;
            best = distance;
            found = true;
            // Makes the own direction point the same way as the other's direction in the world.
            // With the neighbour at 0 degrees, its direction (0, 1) and the own direction (1, 0),
            // the result is 0 + 90 - 0 = 90 degrees. The angle is not brought back into one full
            // turn.
            snappedOrientation = entity.Orientation +
                                 std::atan2(other.Directions[theirs].Y, other.Directions[theirs].X) -
                                 std::atan2(own.Directions[mine].Y, own.Directions[mine].X);
            // Needs the new angle from the line before: the own point is turned by it and
            // subtracted, so that it lands on the target. For a target of (1000, 500), an own
            // point of (100, 0) and 90 degrees, the turned point is (0, 100) and the position
            // becomes (1000, 400).
            snappedPosition = target - SnapTurned(own.Points[mine], snappedOrientation);
        }
    });
    return found;
}
