/*
 * Answers a resource list's questions about the open map and carries out the changes chosen there,
 * using the game logic's editing interfaces, the type property tables and the display's memory
 * figures. The quad counts taken by BeginCollect are the only stored state; the other queries read
 * the live map on each call, and a missing interface gives 0, false or an empty result. Terrain
 * and water types are addressed by cells of 4 by 4 hi-res points, heights are read by point.
 * Changes go through the undo-aware operations and mark the document modified; the caller opens
 * the undo group beforehand.
 */
#include "MapEditor/MapOps/LogicResourceMap.h"

#include <algorithm>
#include <set>

#include "EDisplay/Services/Resources/ModelMemory.h"

#include "EGameLogic/Editing/EditingInterfaces.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/TerrainTypeProps.h"
#include "EGameLogic/Props/WaterTypeProps.h"
#include "MapEditor/Document/MapEditorDocument.h"
#include "MapEditor/Tools/Editing/EditingForwards.h"
#include "MapEditor/MapOps/MapOperations.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "TwLib/IDManager/IDManager.h"

namespace Editor {

namespace {

// An absent name table, a negative type or an unregistered ID gives an empty name. The sign is
// tested before the cast, since -1 would otherwise become a huge unsigned ID.
std::string NameIn(const Tw::CIDManager* names, int32_t type) {
    if (names == nullptr || type < 0 || !names->IsValidID(static_cast<uint32_t>(type))) return std::string();
    return names->GetName(static_cast<uint32_t>(type)).c_str();
}

// Type 0 and below have no properties. Callers take the null result as "neither executes turns nor
// is ornamental".
const EGL::CEntityProps* EntityTypeProps(int32_t type) {
    const EGL::CEntitiesProps* props = EGL::GetLogicPointers().EntitiesProps;
    return props != nullptr && type > 0 ? props->GetProps(static_cast<uint32_t>(type)) : nullptr;
}

// Keeps the list free of repeats by comparing texture pointers, so a texture shared by several
// types is added to the byte totals once.
void ResourceMapAddTextures(const std::vector<Platform::Kit::Texture*>& textures,
                            std::vector<Platform::Kit::Texture*>& into) {
    for (Platform::Kit::Texture* texture : textures) {
        if (std::find(into.begin(), into.end(), texture) == into.end()) into.push_back(texture);
    }
}

// Adds up whatever is in the list, so it relies on ResourceMapAddTextures having kept repeats out.
double ResourceMapTextureBytes(const std::vector<Platform::Kit::Texture*>& textures) {
    double bytes = 0;
    for (Platform::Kit::Texture* texture : textures) bytes += static_cast<double>(ED::GetTextureMemory(texture));
    return bytes;
}

void MarkModified() {
    if (MapEditorDocument* document = GetDocument()) document->SetModified(true);
}

// Every entity of the type, deleted and (with a new type) made again.
void RemakeEntitiesOfType(int32_t type, int32_t newType) {
    EGL::IEntitiesEditing* editing = GetEntitiesEditing();
    if (editing == nullptr) return;
    // AllEntities returns a copy of the IDs, so entities deleted or created in the loop do not
    // disturb it, and a remade entity is not visited again.
    for (const uint32_t id : AllEntities()) {
        if (editing->GetEntityType(id) != static_cast<uint32_t>(type)) continue;
        EGL::CEntityCreator creator;
        // The description has to be taken before the deletion, while the entity still exists. With
        // a new type of 0, or when the description fails, the entity is deleted and nothing is
        // made in its place.
        const bool described = newType > 0 && editing->FillEntityCreator(id, creator);
        DeleteEntityWithUndo(id);
        if (described) {
            creator.EntityType = static_cast<uint32_t>(newType);
            const uint32_t remade = CreateEntityWithUndo(creator, false);
            // The remade entity has an ID of its own, which takes the old one's place in the
            // history. An ID of 0 means that creation failed, so there is nothing to substitute.
            if (remade != 0) ReplaceEntityInHistory(id, remade);
        }
    }
    MarkModified();
}

}  // namespace

// The length test guards the index 2. "PX_" passes, "P_X" does not, and the second character may
// be anything.
bool IsPlayerEntityTypeName(const std::string& name) { return name.size() >= 3 && name[0] == 'P' && name[2] == '_'; }

void CLogicResourceMap::BeginCollect() { m_Quads = ED::GetTerrainTypeQuadCounts(); }

// Reads the counts of the last BeginCollect, so edits made since then do not show. Before the
// first collection the vector is empty and the answer is 0 for every type.
int32_t CLogicResourceMap::TerrainQuads(int32_t type) {
    return type >= 0 && static_cast<size_t>(type) < m_Quads.size() ? static_cast<int32_t>(m_Quads[static_cast<size_t>(type)])
                                                                      : 0;
}

int32_t CLogicResourceMap::GridWidth() { return MapGridWidth(); }
int32_t CLogicResourceMap::GridHeight() { return MapGridHeight(); }

// Takes a hi-res point and divides it down to the cell that holds the type: x = 7 falls in cell 1,
// as do 4, 5 and 6.
int32_t CLogicResourceMap::TerrainTypeAt(int32_t x, int32_t y) {
    EGL::ISurfaceEditing* terrain = GetTerrainEditing();
    return terrain != nullptr ? static_cast<int32_t>(terrain->GetType(x / 4, y / 4)) : 0;
}

int32_t CLogicResourceMap::WaterTypeAt(int32_t x, int32_t y) {
    EGL::ISurfaceEditing* water = GetWaterEditing();
    return water != nullptr ? static_cast<int32_t>(water->GetType(x / 4, y / 4)) : 0;
}

int32_t CLogicResourceMap::WaterHeightAt(int32_t x, int32_t y) {
    EGL::ISurfaceEditing* water = GetWaterEditing();
    return water != nullptr ? water->GetHeight(x, y) : 0;
}

int32_t CLogicResourceMap::TerrainHeightAt(int32_t x, int32_t y) {
    EGL::ISurfaceEditing* terrain = GetTerrainEditing();
    return terrain != nullptr ? terrain->GetHeight(x, y) : 0;
}

// One element per entity, not per type: a type placed five times appears five times.
std::vector<int32_t> CLogicResourceMap::EntityTypes() {
    std::vector<int32_t> types;
    EGL::IEntitiesEditing* editing = GetEntitiesEditing();
    if (editing == nullptr) return types;
    for (const uint32_t id : AllEntities()) types.push_back(static_cast<int32_t>(editing->GetEntityType(id)));
    return types;
}

std::string CLogicResourceMap::TerrainTypeName(int32_t type) {
    const EGL::CTerrainProps* props = EGL::GetLogicPointers().TerrainProps;
    return NameIn(props != nullptr ? props->GetTerrainTypeIDManager() : nullptr, type);
}

std::string CLogicResourceMap::WaterTypeName(int32_t type) {
    const EGL::CWaterProps* props = EGL::GetLogicPointers().WaterProps;
    return NameIn(props != nullptr ? props->GetWaterTypeIDManager() : nullptr, type);
}

std::string CLogicResourceMap::EntityTypeName(int32_t type) { return NameIn(EGL::GetLogicPointers().EntityTypes, type); }

bool CLogicResourceMap::EntityTypeExecutesTurns(int32_t type) {
    const EGL::CEntityProps* props = EntityTypeProps(type);
    return props != nullptr && !props->DoNotExecute;
}

bool CLogicResourceMap::EntityTypeIsOrnamental(int32_t type) {
    const EGL::CEntityProps* props = EntityTypeProps(type);
    return props != nullptr && props->AccessCategory == EGL::AccessCategoryOrnamental;
}

// Works in two passes. The entries give the figures by type (vertices, textures, quad sizes), and
// the entities on the map then give the figures by placed object. A type's vertices therefore
// count once per entry, however many entities use it.
SResourceStatistics CLogicResourceMap::Statistics(const std::vector<SResourceEntry>& entries) {
    SResourceStatistics statistics;
    // The display's share: the entity types' models as far as it has
    // loaded them, and the textures of those models and of the terrain
    // types in use, each texture counted once.
    std::vector<Platform::Kit::Texture*> entityTextures, playerTextures, terrainTextures;
    std::set<uint32_t> quadTextures[3];
    for (const SResourceEntry& entry : entries) {
        if (entry.Kind == ResourceWaterLevel) ++statistics.WaterLevels;
        if (entry.Kind == ResourceTerrain && entry.Id > 0) {
            ResourceMapAddTextures(ED::GetTerrainTypeTextures(static_cast<uint32_t>(entry.Id)), terrainTextures);
            // The types of quad size 1, 2 and 4 and their base textures.
            const ED::STerrainTypeTiling tiling = ED::GetTerrainTypeTiling(static_cast<uint32_t>(entry.Id));
            // Any other quad size gives -1 and is left out of the quad figures, though its
            // textures are already in the terrain total.
            const int slot = tiling.Quads == 1 ? 0 : tiling.Quads == 2 ? 1 : tiling.Quads == 4 ? 2 : -1;
            if (slot >= 0) {
                ++statistics.QuadTypes[slot];
                // The set counts distinct base textures: two types of quad size 2 sharing one base
                // texture make QuadTypes[1] 2 but QuadTextures[1] 1.
                quadTextures[slot].insert(tiling.BaseTexture);
            }
        }
        if (entry.Kind != ResourceEntity) continue;
        ++statistics.EntityTypes;
        const bool player = IsPlayerEntityTypeName(EntityTypeName(entry.Id));
        if (player) ++statistics.PlayerEntityTypes;
        // An entry without a valid type ID still counts as an entity type, but has no models to
        // ask the display for.
        if (entry.Id <= 0) continue;
        const ED::SModelMemory models = ED::GetEntityModelMemory(static_cast<uint32_t>(entry.Id));
        statistics.Vertices += static_cast<double>(models.Vertices);
        ResourceMapAddTextures(models.Textures, entityTextures);
        if (!player) continue;
        statistics.PlayerVertices += static_cast<double>(models.Vertices);
        // Player textures are in both lists, so the player bytes are a part of the entity bytes
        // and must not be added to them.
        ResourceMapAddTextures(models.Textures, playerTextures);
    }
    statistics.EntityTextureBytes = ResourceMapTextureBytes(entityTextures);
    statistics.PlayerEntityTextureBytes = ResourceMapTextureBytes(playerTextures);
    statistics.TerrainTextureBytes = ResourceMapTextureBytes(terrainTextures);
    for (int slot = 0; slot < 3; ++slot) statistics.QuadTextures[slot] = static_cast<int32_t>(quadTextures[slot].size());
    EGL::IEntitiesEditing* editing = GetEntitiesEditing();
    // Without the editing interface the figures by type are still returned; only the counts of
    // placed entities are missing.
    if (editing == nullptr) return statistics;
    for (const uint32_t id : AllEntities()) {
        const int32_t type = static_cast<int32_t>(editing->GetEntityType(id));
        ++statistics.Entities;
        if (IsPlayerEntityTypeName(EntityTypeName(type))) ++statistics.PlayerEntities;
        if (EntityTypeIsOrnamental(type)) ++statistics.Ornamental;
        if (EntityTypeExecutesTurns(type)) {
            ++statistics.Executing;
            if (editing->GetPlayerID(id) == 1) ++statistics.ExecutingOfPlayer1;
        }
    }
    return statistics;
}

// The leading :: selects the global function; without it the method would call itself without end.
void CLogicResourceMap::BeginUndoGroup() { ::BeginUndoGroup(); }

void CLogicResourceMap::SetTerrainTypeAt(int32_t x, int32_t y, int32_t type) {
    SetTerrainTypeWithUndo(x / 4, y / 4, static_cast<uint32_t>(type));
    MarkModified();
}

void CLogicResourceMap::SetWaterTypeAt(int32_t x, int32_t y, int32_t type) {
    SetWaterTypeWithUndo(x / 4, y / 4, static_cast<uint32_t>(type));
    MarkModified();
}

void CLogicResourceMap::SetWaterHeightAt(int32_t x, int32_t y, int32_t height) {
    SetWaterHeightWithUndo(x / 4, y / 4, height);
    MarkModified();
}

// A new type of 0 or less makes this a plain deletion, which is how DeleteEntitiesOfType uses the
// same helper.
void CLogicResourceMap::ReplaceEntityType(int32_t from, int32_t to) { RemakeEntitiesOfType(from, to); }

void CLogicResourceMap::DeleteEntitiesOfType(int32_t type) { RemakeEntitiesOfType(type, 0); }

void CLogicResourceMap::FocusCamera(int32_t x, int32_t y) {
    if (MapEditorDocument* document = GetDocument()) document->FocusCamera(static_cast<float>(x), static_cast<float>(y));
}

}  // namespace Editor
