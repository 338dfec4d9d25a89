#pragma once
// EAI::CGoalArmyGather: moves an army as one meta-formation to a position
// and waits until most of it stands in its places.  The move is given again
// every kReissueInterval turns and whenever the formation is gone; the goal
// ends when more than three quarters of the formation stand within
// kPlaceDistance of their places, when the army has no unit left, or after
// kTimeOut turns unless the time-out is disabled.

#include <cstdint>

#include "AI/Goals/Goal.h"
#include "AI/Military/MilitaryUnitManager.h"
#include "EGameLogic/Core/2DVector.h"

namespace EAI {

// Moves the units as one meta-formation to the position, facing the
// orientation; the formation the first unit then walks in, 0 without
// units or formation.
int32_t MoveAsMetaFormation(int32_t owner, const CMilitaryUnitManager::CUnitList& units,
                            const EGL::C2DVector& position, float orientation);
// The meta-formation the entity walks in, 0 for none (or no entity).
int32_t MetaFormationOfEntity(uint32_t id);

class CGoalArmyGather : public CGoal {
public:
    static constexpr uint32_t kClassId = 0xE5753205;
    static constexpr int32_t kTimeOut = 600;
    static constexpr int32_t kReissueInterval = 41;
    static constexpr float kPlaceDistance = 500.0f;
    static constexpr float kArrivedShare = 0.75f;

    explicit CGoalArmyGather(int32_t owner = 0, uint32_t army = 0, const EGL::C2DVector& position = EGL::C2DVector(),
                             float orientation = 0.0f, bool disableTimeOut = false)
        : CGoal(owner),
          ArmyID(army),
          GatherPosition(position),
          Orientation(orientation),
          DisableTimeOut(disableTimeOut) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 2; }

    // Every unit of the army drops its unit goal.
    int32_t DoActivate() override;
    int32_t DoProcess(int32_t turn) override;
    void DoTerminate() override {}

    // The meta-formation move of every unit of the army to the position:
    // GOAL_STATUS_COMPLETED when the army has no unit, else
    // GOAL_STATUS_ACTIVE with the new formation noted.
    int32_t IssueMove();

    uint32_t GetArmyID() const { return ArmyID; }
    const EGL::C2DVector& GetGatherPosition() const { return GatherPosition; }
    uint32_t GetLastUpdate() const { return LastUpdate; }
    uint32_t GetGoalStartTurn() const { return GoalStartTurn; }
    int32_t GetMetaFormationID() const { return MetaFormationID; }

protected:
    uint32_t ArmyID = 0;
    EGL::C2DVector GatherPosition;
    float Orientation = 0.0f;
    uint32_t LastUpdate = 0;
    uint32_t GoalStartTurn = 0;
    int32_t MetaFormationID = 0;
    bool DisableTimeOut = false;

private:
    // The share of the formation's members standing near their places: -1
    // when the formation is listed but cannot be read, 0 without members.
    float ArrivedShare() const;
};

}  // namespace EAI
