/*
 * Leads the editor's tools to the current game logic, its landscape and its entities. The facade
 * getters all go through EditedInterfaces, and the grid sizes through EditedMapLandscape; both ask
 * anew on each call, so nothing here holds a pointer from an earlier map. The tools report back
 * through two callbacks, the modified marker and the player source, which the editor installs and
 * which stay in place until they are replaced.
 */
#include "MapEditor/Tools/Editing/EditingAccess.h"

#include "EGameLogic/Editing/EditedLandscape.h"
#include "EGameLogic/Editing/EditingInterfaces.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"

EGL::IEditingInterfaces* EditedInterfaces() {
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    return logic != nullptr ? logic->GetEditingInterfaces() : nullptr;
}

EGL::ISurfaceEditing* EditedTerrain() {
    EGL::IEditingInterfaces* editing = EditedInterfaces();
    return editing != nullptr ? editing->GetTerrainEditing() : nullptr;
}

EGL::ISurfaceEditing* EditedWater() {
    EGL::IEditingInterfaces* editing = EditedInterfaces();
    return editing != nullptr ? editing->GetWaterEditing() : nullptr;
}

EGL::IClutterEditing* EditedClutter() {
    EGL::IEditingInterfaces* editing = EditedInterfaces();
    return editing != nullptr ? editing->GetClutterEditing() : nullptr;
}

EGL::IEntitiesEditing* EditedEntities() {
    EGL::IEditingInterfaces* editing = EditedInterfaces();
    return editing != nullptr ? editing->GetEntitiesEditing() : nullptr;
}

EGL::ITerritoryEditing* EditedTerritories() {
    EGL::IEditingInterfaces* editing = EditedInterfaces();
    return editing != nullptr ? editing->GetTerritoryEditing() : nullptr;
}

EGL::CLandscape* EditedMapLandscape() { return EGL::GetEditedLandscape(); }

SGridSize GetHiResGridSize() {
    EGL::CLandscape* landscape = EditedMapLandscape();
    const EGL::CTerrainHiRes* grid = landscape != nullptr ? landscape->GetTerrainHiRes() : nullptr;
    return grid != nullptr ? SGridSize{grid->GetSizeX(), grid->GetSizeY()} : SGridSize{};
}

// A landscape without this grid counts like no landscape: the size is 0 by 0, and Contains is then
// false for every position.
SGridSize GetLowResGridSize() {
    EGL::CLandscape* landscape = EditedMapLandscape();
    const EGL::CTerrainLowRes* grid = landscape != nullptr ? landscape->GetTerrainLowRes() : nullptr;
    return grid != nullptr ? SGridSize{grid->GetSizeX(), grid->GetSizeY()} : SGridSize{};
}

void WrapIntoGrid(int32_t& x, int32_t& y, const SGridSize& size) {
    const auto wrap = [](int32_t value, int32_t extent) {
        // Guards the division below against an extent of 0; the coordinate stays as it is.
        if (extent <= 0) return value;
        const int32_t wrapped = value % extent;
        // The remainder keeps the sign of the value in C++. With an extent of 100, -1 gives -1 and
        // becomes 99, while 100 gives 0 and -100 also gives 0. Positions several maps away come
        // back in one step.
        return wrapped < 0 ? wrapped + extent : wrapped;
    };
    x = wrap(x, size.X);
    y = wrap(y, size.Y);
}

std::vector<uint32_t> MapEntityIDs() {
    std::vector<uint32_t> ids;
    const EGL::CEntityManager* entities = EGL::GetEntityManager();
    if (entities == nullptr) return ids;
    // The walk starts at slot 1 and includes the highest used one. Slots in between may be empty,
    // hence the null check.
    for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
        const EGL::CEntity* entity = entities->GetSlot(slot).Item;
        if (entity != nullptr && !entity->IsRemoved()) ids.push_back(entity->GetID());
    }
    return ids;
}

void RebuildBlocking(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) {
    if (EGL::CLandscape* landscape = EditedMapLandscape()) {
        landscape->RebuildBlockingInRect(EGL::CGridPosition(minX, minY), EGL::CGridPosition(maxX, maxY));
    }
}

namespace {
// A static inside the function is built on first use, so a marker can be set during start-up
// whatever the order in which files are initialised.
std::function<void()>& MapModifiedMarker() {
    static std::function<void()> marker;
    return marker;
}
}  // namespace

void MarkMapModified() {
    if (MapModifiedMarker()) MapModifiedMarker()();
}

// Replaces the earlier marker; an empty function switches the marking off. What the function
// captures must live until it is replaced.
void SetMapModifiedMarker(std::function<void()> marker) { MapModifiedMarker() = std::move(marker); }

namespace {
std::function<int32_t()>& ToolPlayerSource() {
    static std::function<int32_t()> source;
    return source;
}
}  // namespace

// Calling an empty std::function throws, so the source is tested first.
int32_t GetToolPlayer() { return ToolPlayerSource() ? ToolPlayerSource()() : 1; }

void SetToolPlayerSource(std::function<int32_t()> source) { ToolPlayerSource() = std::move(source); }
