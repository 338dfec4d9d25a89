#pragma once
// The goals that build for a computer player.
//
// EAI::CGoalBuildBuilding carries out one build order: it tries once per
// update until the order can be carried out (six failed tries fail it),
// then places it and either completes at once or waits for the
// construction to finish.  Nothing is tried while the wall defence runs
// (fact "FDEF" 1).
//
// EAI::CGoalRebuildBuilding rebuilds what the enemy destroyed: one build
// goal after the other, taking the orders of the destroyed buildings
// ("DEBL"), wall segments ("DEWL") and gates ("DEWG") in that order, until
// the three lists are empty.  A failed build goal is passed over.

#include <cstdint>
#include <memory>

#include "AI/BuildOrders/BuildOrder.h"
#include "AI/Goals/Goal.h"

namespace EAI {

class CAIPlayer;

class CGoalBuildBuilding : public CGoal {
public:
    static constexpr uint32_t kClassId = 0x507FB475;
    // The failed try of this number fails the goal.
    static constexpr int32_t kMaxFailures = 6;

    explicit CGoalBuildBuilding(int32_t owner = 0, std::unique_ptr<CBuildOrder> order = nullptr,
                                bool waitUntilDone = false);

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Stored goals of version 1 read the same members.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 2; }

    int32_t DoActivate() override { return GOAL_STATUS_ACTIVE; }
    int32_t DoProcess(int32_t turn) override;
    // Drops the order.
    void DoTerminate() override { BuildOrder.reset(); }

    CBuildOrder* GetBuildOrder() const { return BuildOrder.get(); }
    int32_t GetBuildingID() const { return BuildingID; }
    int32_t GetFailCounter() const { return FailCounter; }
    bool GetWaitUntilDone() const { return WaitUntilDone; }

protected:
    std::unique_ptr<CBuildOrder> BuildOrder;
    int32_t BuildingID = 0;
    int32_t FailCounter = 0;
    bool WaitUntilDone = false;
};

class CGoalRebuildBuilding : public CGoal {
public:
    static constexpr uint32_t kClassId = 0x983F6735;

    explicit CGoalRebuildBuilding(int32_t owner = 0) : CGoal(owner) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // Fails when there is nothing to rebuild.
    int32_t DoActivate() override;
    // Completes once no build goal runs (the last one has ended).
    int32_t DoProcess(int32_t /*turn*/) override { return GOAL_STATUS_COMPLETED; }
    void DoTerminate() override {}
    // Starts the build goal of the next order whatever the finished one
    // reported.
    int32_t DoSubGoalFinished(int32_t status) override;

private:
    // Sets the build goal of the next order; false when none is left.
    bool StartNextOrder();
};

// The next rebuild order of the player, taken out of the first non-empty
// list of "DEBL", "DEWL", "DEWG" (the list is recomputed at its next read);
// null when all three are empty or missing.
std::unique_ptr<CBuildOrder> TakeNextRebuildOrder(CAIPlayer& player);

}  // namespace EAI
