/*
 * Turns entities of the map into orders that can build them again. MakeBuildOrderFor picks the
 * maker by the entity's class; the maker gathers what it needs from the entity, the map script or
 * the wall manager, and creates the stamped order only when nothing speaks against it. Rebuild
 * orders copy what they need, so they can outlive the entity, while an upgrade order refers to its
 * building by id.
 */
#include "AI/BuildOrders/BuildOrderMaking.h"

#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallGate.h"
#include "EGameLogic/Walls/WallManager.h"
#include "Script/Lua/LuaState.h"

namespace EAI {

namespace {

constexpr const char* kShouldRebuildCallback = "GameCallback_AIShouldRebuild";

// Without a running logic the stamp is turn 0.
uint32_t OrderMakingTurn() {
    const EGL::CGameLogic* logic = EGL::GetGameLogic();
    return logic != nullptr ? logic->GetCurrentTurn() : 0;
}

template <class TOrder>
std::unique_ptr<TOrder> NewBuildOrder(uint32_t phase) {
    auto order = std::make_unique<TOrder>();
    order->BuildPhase = phase;
    order->Timestamp = OrderMakingTurn();
    return order;
}

}  // namespace

std::unique_ptr<CBuildOrder> MakeBuildOrderFor(const EGL::CEntity& building, uint32_t phase, int32_t player,
                                               EScr::CLuaState* script) {
    // Gates are tested before segments, so an entity that counted as both would become a gate
    // order.
    if (dynamic_cast<const EGL::CWallGate*>(&building) != nullptr) return MakeWallGateOrder(building.GetID(), phase);
    if (dynamic_cast<const EGL::CWallSegment*>(&building) != nullptr) {
        return MakeWallSegmentOrder(building.GetID(), phase);
    }
    return MakeBuildingOrder(building, phase, player, script);
}

std::unique_ptr<CBuildOrderBuilding> MakeBuildingOrder(const EGL::CEntity& building, uint32_t phase, int32_t player,
                                                       EScr::CLuaState* script) {
    const EGL::CEntityProps* props = building.GetTypeProps();
    // Comes before the script is asked, so the callback never hears of such a type.
    if (props != nullptr && props->MapFileDontSave) return nullptr;
    // Only a script that asks for it gets its buildings rebuilt.
    if (script == nullptr || !script->IsGlobalFunction(kShouldRebuildCallback)) return nullptr;
    // Read once, so that the script judges the same place the order will keep.
    const EGL::C2DVector at = building.GetPosition();
    if (!script->CallGlobalFuncBoolPassingIntIntFloatFloat(kShouldRebuildCallback, player,
                                                           static_cast<int32_t>(building.EntityType), at.X, at.Y)) {
        return nullptr;
    }
    auto order = NewBuildOrder<CBuildOrderBuilding>(phase);
    order->BuildingType = building.EntityType;
    order->TargetPosition = at;
    order->Orientation = building.Orientation;
    // The cast helpers take a non-const entity; nothing is changed through this reference.
    auto& entity = const_cast<EGL::CEntity&>(building);
    // An entity that is neither kind keeps level 0. A level of 2 later becomes two upgrade orders
    // once the building is placed.
    if (const EGL::CUpgradableBuilding* upgradable = EGL::CastEntityToUpgradableBuilding(&entity)) {
        order->m_UpgradeLevel = upgradable->NumberOfUpgrades;
    } else if (const EGL::CBuilding* plain = EGL::CEntity::CastEntityToBuilding(&entity)) {
        order->m_UpgradeLevel = plain->GetUpgradeLevel();
    }
    return order;
}

std::unique_ptr<CBuildOrderWallSegment> MakeWallSegmentOrder(uint32_t segment, uint32_t phase) {
    std::vector<EGL::CWallPlan> plans;
    EGL::CWallManager::SegmentToWallPlan(segment, plans);
    if (plans.size() != 1) return nullptr;
    auto order = NewBuildOrder<CBuildOrderWallSegment>(phase);
    order->m_Plan = plans.front();
    // Has to follow the assignment above, which replaces the whole plan.
    order->m_Plan.IgnoreCost = true;
    return order;
}

std::unique_ptr<CBuildOrderWallGate> MakeWallGateOrder(uint32_t gate, uint32_t phase) {
    std::vector<EGL::CWallGatePlan> plans;
    EGL::CWallManager::GateToGatePlan(gate, plans);
    // Unlike for segments, several plans are accepted here and the first one is used.
    if (plans.empty()) return nullptr;
    auto order = NewBuildOrder<CBuildOrderWallGate>(phase);
    order->m_Plan = plans.front();
    order->m_Plan.IgnoreGateCost = true;
    return order;
}

std::unique_ptr<CBuildOrderUpgrade> MakeUpgradeOrder(uint32_t building) {
    // Lower phases are worked through first, so upgrades of placed buildings go ahead of orders
    // with a higher phase.
    auto order = NewBuildOrder<CBuildOrderUpgrade>(0);
    order->UpgradedBuildingID = static_cast<int32_t>(building);
    return order;
}

}  // namespace EAI
