// The GUI interface's queries of resources, wells and building types: wood
// providers, respawning resources, what the geologist refills, a building
// type's position, the entity of an upgrade category at a position, and
// the work targets of a building type.

#include <algorithm>
#include <cmath>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Landscape/BuildingPlacementCheck.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Players/BuildingUpgradeManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Resources/ResourceProviderPredicate.h"
#include "EGameLogic/Search/EntityIterator.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "EGameLogic/Services/GUIInterfaceSupport.h"
#include "EGameLogic/Services/GUIOperationNeighbours.h"
#include "EGameLogic/Services/ResourceEntity.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/System/Fpu.h"

namespace EGL {

using namespace GUISupport;

namespace {

// Answers questions about resources, wells and building types by resolving an identifier or
// scanning the entities, then reading behaviour parts, properties or logic constants. The
// building-type queries share this one pointer, which is null until SetBuildingTypeNeighbours
// installs an object. GetBuildingTypePosition still works without it, treating the type as
// unreplaced and its offset as zero, while CollectBuildingWorkTargets then adds nothing.
// CollectBuildingWorkTargetPositions runs the latter and turns its identifiers into positions.
IBuildingTypeNeighbours* g_BuildingTypeNeighbours = nullptr;

// Replacement chains longer than this lead back into themselves.
constexpr int32_t kMaxReplacements = 16;

}  // namespace

IBuildingTypeNeighbours* GetBuildingTypeNeighbours() { return g_BuildingTypeNeighbours; }

// Hands back the pointer it replaces, so a caller can install its own object for a while and
// restore the old one afterwards. Only the pointer is stored, so the object must stay alive as
// long as it is installed.
IBuildingTypeNeighbours* SetBuildingTypeNeighbours(IBuildingTypeNeighbours* neighbours) {
    IBuildingTypeNeighbours* previous = g_BuildingTypeNeighbours;
    g_BuildingTypeNeighbours = neighbours;
    return previous;
}

void CGUIInterface::GetResourceProviders(std::vector<CEntity*>& out) {
    Tw::SetFpuSinglePrecision();
    out.clear();
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    // The iterator is given the predicate's address, so the predicate has to be declared before it
    // and live through the loop.
    const CResourceProviderPredicate wood(goods != nullptr ? goods->GetWoodGoodType() : 0);
    CEntityIterator iterator(&wood);
    while (iterator.Next()) {
        if (CEntity* entity = iterator.GetCurrentEntity()) out.push_back(entity);
    }
}

void CGUIInterface::GetBuildingTypePosition(uint32_t type, const C2DVector& position, float orientation, float& outX,
                                            float& outY) {
    Tw::SetFpuSinglePrecision();
    outX = 0.0f;
    outY = 0.0f;
    IBuildingTypeNeighbours* neighbours = GetBuildingTypeNeighbours();
    // The properties are checked again for each type along the replacement chain. If a type
    // without them turns up, the loop ends and the outputs keep the zeros set above.
    for (int32_t step = 0; GetPlacementBuildingProps(type) != nullptr; ++step) {
        const uint32_t replacement = neighbours != nullptr ? neighbours->GetReplacementType(type) : 0;
        // Steps 0 to 15 may each follow a replacement. At step 16 a further replacement is ignored
        // and the type reached by then is placed, so a chain that leads back into itself still
        // ends.
        if (replacement != 0 && step < kMaxReplacements) {
            type = replacement;
            continue;
        }
        const C2DVector offset = neighbours != nullptr ? neighbours->GetPositionOffset(type) : C2DVector();
        const C2DVector placed = position + offset.GetRotated(orientation);
        outX = placed.X;
        outY = placed.Y;
        return;
    }
}

// Scans for the player's first entity whose type belongs to the upgrade category given as key. An
// unknown player, an empty category and no match all give 0.
uint32_t CGUIInterface::FindPlayerEntityAtPosition(float x, float y, uint32_t key, int32_t player) {
    Tw::SetFpuSinglePrecision();
    CPlayerStatus* status = Status(player);
    const CUpgradeManager* upgrades = status != nullptr ? status->GetBuildingUpgradeManager() : nullptr;
    if (upgrades == nullptr) return 0;
    std::vector<uint32_t> types;
    upgrades->GetTypesOfCategory(key, types);
    if (types.empty()) return 0;
    CEntityIterator iterator;
    while (iterator.Next()) {
        CEntity* entity = iterator.GetCurrentEntity();
        if (entity == nullptr || entity->PlayerID != player) continue;
        if (std::find(types.begin(), types.end(), entity->EntityType) == types.end()) continue;
        const C2DVector& at = entity->GetPosition();
        // The tolerance is far below the spacing of floats of ordinary map size (about 0.0000076
        // at 100), so the caller must pass the coordinates exactly as the entity holds them, not
        // rounded.
        if (std::fabs(at.X - x) <= 1e-10f && std::fabs(at.Y - y) <= 1e-10f) return entity->GetID();
    }
    return 0;
}

int32_t CGUIInterface::GetRespawnResourceValue(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    const IRespawnResource* respawn = FindBehaviorPart<IRespawnResource>(Lookup(id));
    return respawn != nullptr ? respawn->GetRespawnResourceValue() : 0;
}

bool CGUIInterface::HasRespawnResource(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    return FindBehaviorPart<IRespawnResource>(Lookup(id)) != nullptr;
}

// Answers 2 when the question does not apply, 1 for the stone or iron mine type and 0 for other
// resource entities. The cast of a null entity gives null, so a bad identifier also ends in 2.
int32_t CGUIInterface::IsGeologistRefillable(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    const CLogicConstantsEx1* constants = GetLogicConstantsEx1();
    CEntity* entity = Lookup(id);
    if (constants == nullptr || dynamic_cast<IResourceEntity*>(entity) == nullptr) return 2;
    const uint32_t type = entity->EntityType;
    // Type 0 is ruled out first, so a mine type left at 0 in the constants cannot match an entity
    // without a type.
    return type != 0 && (type == constants->StoneMineEntityType || type == constants->IronMineEntityType) ? 1 : 0;
}

int32_t CGUIInterface::IsRefillableWell(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    const CLogicConstantsEx1* constants = GetLogicConstantsEx1();
    CEntity* entity = Lookup(id);
    // A non-null behaviour part also proves that the entity exists, which the next line relies on.
    if (constants == nullptr || FindBehaviorPart<IWellBehavior>(entity) == nullptr) return 2;
    return entity->EntityType != 0 && entity->EntityType == constants->CisternEntityType ? 1 : 0;
}

void CollectBuildingWorkTargets(uint32_t type, int32_t player, const C2DVector& position,
                                std::vector<uint32_t>& out) {
    IBuildingTypeNeighbours* neighbours = GetBuildingTypeNeighbours();
    if (GetPlacementBuildingProps(type) == nullptr || neighbours == nullptr) return;
    C2DVector centre = position;
    // The centre already holds the requested position, so without a landscape the ranges are
    // measured from there.
    if (const CLandscape* landscape = GetLogicLandscape()) landscape->FindFreePositionNear(centre, position, 0, 100.0f);
    IBuildingTypeNeighbours::SGathererInfo gatherer;
    if (neighbours->GetGathererInfo(type, gatherer)) {
        // Huntables take precedence: a gatherer with both a huntables category and a produced good
        // collects only the huntables.
        if (gatherer.HuntablesCategory != 0) {
            neighbours->CollectHuntablesInRange(out, centre, gatherer.MaxEffectRange, player,
                                                gatherer.HuntablesCategory);
        } else if (gatherer.ProducedGood != 0) {
            neighbours->CollectResourcesOfGoodInRange(out, centre, gatherer.MaxEffectRange, player,
                                                      gatherer.ProducedGood);
        }
    }
    IBuildingTypeNeighbours::SFarmerInfo farmer;
    // Checked independently of the gatherer part, so a type with both roles adds both sets to the
    // same list.
    if (neighbours->GetFarmerInfo(type, farmer) && farmer.ProducedGood != 0) {
        neighbours->CollectFarmTargetsInRange(out, centre, farmer.MaxEffectRange, player, farmer.PastureType,
                                              farmer.HarvestableCategory, farmer.ProducedGood);
    }
}

void CollectBuildingWorkTargetPositions(uint32_t type, int32_t player, const C2DVector& position,
                                        std::vector<C2DVector>& out) {
    std::vector<uint32_t> targets;
    CollectBuildingWorkTargets(type, player, position, targets);
    for (const uint32_t id : targets) {
        // Targets that no longer resolve are skipped, so the positions can be fewer than the
        // identifiers and must not be paired with them by index.
        if (const CEntity* target = Lookup(id)) out.push_back(target->Position);
    }
}

}  // namespace EGL
