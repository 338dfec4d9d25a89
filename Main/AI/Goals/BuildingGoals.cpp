#include "AI/Goals/BuildingGoals.h"

#include <algorithm>

#include "AI/Facts/BuildingFacts.h"
#include "AI/Facts/FactKinds.h"
#include "AI/Goals/UnitCommands.h"
#include "AI/Players/AIPlayer.h"
#include "EGameLogic/Buildings/Building.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Reflection/MemberTableHelpers.inl"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EAI::CGoalBuildBuilding, EAI::CGoalBuildBuilding::kClassId);
TW_REGISTER_CLASS(EAI::CGoalRebuildBuilding, EAI::CGoalRebuildBuilding::kClassId);

namespace EAI {

namespace {

constexpr uint32_t kBuildGoalWallDefenceFact = FS::MakeFactCode("FDEF");
// The rebuild lists in the order they are worked through: buildings, wall
// segments, gates.
constexpr uint32_t kBuildGoalRebuildFacts[] = {FS::MakeFactCode("DEBL"), FS::MakeFactCode("DEWL"),
                                               FS::MakeFactCode("DEWG")};

bool IsBuildGoalHeldByWallDefence(CAIPlayer* player) {
    auto* fact = player != nullptr ? player->GetFactAs<CFactSimpleNumericInt>(kBuildGoalWallDefenceFact) : nullptr;
    return fact != nullptr && fact->GetValue() == 1;
}

}  // namespace

// --- build
// ----------------------------------------------------------------------------------

CGoalBuildBuilding::CGoalBuildBuilding(int32_t owner, std::unique_ptr<CBuildOrder> order, bool waitUntilDone)
    : CGoal(owner), BuildOrder(std::move(order)), WaitUntilDone(waitUntilDone) {}

int32_t CGoalBuildBuilding::DoProcess(int32_t /*turn*/) {
    CAIPlayer* player = GetCore();
    if (IsBuildGoalHeldByWallDefence(player)) return GOAL_STATUS_ACTIVE;
    if (BuildingID != 0) {
        const EGL::CBuilding* building = GetValidBuilding(static_cast<uint32_t>(BuildingID));
        if (building == nullptr) return GOAL_STATUS_FAILED;
        return building->GetConstructionProgress() == 1.0f ? GOAL_STATUS_COMPLETED : GOAL_STATUS_ACTIVE;
    }
    // A stored goal may come without an order: nothing can be built then.
    if (BuildOrder == nullptr) return GOAL_STATUS_FAILED;
    if (!BuildOrder->CanBeBuilt(OwnerID)) {
        ++FailCounter;
        return FailCounter < kMaxFailures ? GOAL_STATUS_ACTIVE : GOAL_STATUS_FAILED;
    }
    // The upgrade orders of a placed building join the rebuild orders.
    IBuildOrderSink* sink =
        player != nullptr ? player->GetFactAs<CFactListOfOwnDestroyedBuildings>(kBuildGoalRebuildFacts[0]) : nullptr;
    if (!BuildOrder->Build(OwnerID, sink)) return GOAL_STATUS_FAILED;
    if (const auto* placed = dynamic_cast<const CBuildOrderBuilding*>(BuildOrder.get())) {
        BuildingID = placed->BuildingID;
    }
    return WaitUntilDone ? GOAL_STATUS_ACTIVE : GOAL_STATUS_COMPLETED;
}

void CGoalBuildBuilding::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CGoalBuildBuilding;
        Tw::InitMemberDescBaseClass<G, CGoal>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, BuildingID), "BuildingID", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, FailCounter), "FailCounter", 1);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(G, WaitUntilDone), "WaitUntilDone", 1);
    });
    table.Serialize(serializer, this);
    if (serializer->IsReading()) {
        // A stored count outside the tries a goal can have made would never
        // fail the goal or overflow.
        FailCounter = std::clamp(FailCounter, 0, kMaxFailures);
        BuildOrder = ReadBuildOrder(*serializer, "BuildOrder");
    } else {
        serializer->WriteObject(BuildOrder.get(), "BuildOrder", 0);
    }
}

// --- rebuild
// --------------------------------------------------------------------------------

std::unique_ptr<CBuildOrder> TakeNextRebuildOrder(CAIPlayer& player) {
    for (uint32_t code : kBuildGoalRebuildFacts) {
        auto* list = player.GetFactAs<CFactListOfOwnDestroyedBuildings>(code);
        if (list != nullptr && !list->IsEmpty()) return list->TakeOrder(0);
    }
    return nullptr;
}

bool CGoalRebuildBuilding::StartNextOrder() {
    CAIPlayer* player = GetCore();
    std::unique_ptr<CBuildOrder> order = player != nullptr ? TakeNextRebuildOrder(*player) : nullptr;
    if (order == nullptr) return false;
    SetSubGoal(std::make_unique<CGoalBuildBuilding>(OwnerID, std::move(order), false));
    return true;
}

int32_t CGoalRebuildBuilding::DoActivate() { return StartNextOrder() ? GOAL_STATUS_ACTIVE : GOAL_STATUS_FAILED; }

int32_t CGoalRebuildBuilding::DoSubGoalFinished(int32_t /*status*/) {
    // Without a next order the finished goal goes and the next update
    // completes this one.
    return StartNextOrder() ? GOAL_STATUS_ACTIVE : GOAL_STATUS_COMPLETED;
}

void CGoalRebuildBuilding::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    Tw::SerializeBaseClassOnly<CGoalRebuildBuilding, CGoal>(serializer, this);
}

}  // namespace EAI
