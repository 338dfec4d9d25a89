#pragma once
// EGL::CMilCommandSoldierKidnap: a soldier seizes a settler's spouse,
// carries her to a destination and removes her there.  It gives up when
// the victim cannot be reached, when another kidnapper holds her or when
// the soldier is hurt while carrying (then it drops her where it stands,
// visible again).  While the command runs the soldier ignores its leader.
//
// EGL::CMilCommandSoldierKidnapProps: the model the soldier shows with its
// victim and the task lists it plays empty-handed and carrying.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Fight/MilCommand.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

class CEntity;
class CMovementBehaviorBase;

class CMilCommandSoldierKidnapProps {
public:
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    uint32_t SlaveModelID = 0;
    uint32_t EmptyIdleTL = 0;
    uint32_t EmptyMoveTL = 0;
    uint32_t LoadedIdleTL = 0;
    uint32_t LoadedMoveTL = 0;
};

class CMilCommandSoldierKidnap : public CMilCommand {
public:
    static constexpr uint32_t kClassId = 0x2C539E85u;
    enum ECommandState : int32_t {
        CommandGiveUp = 0,
        CommandApproach = 1,
        CommandSeize = 2,
        CommandDrop = 3,
        CommandCarryHome = 4,
        CommandDeliver = 5,
    };
    // Told to the victim.
    static constexpr uint32_t kEventReleased = 0x200FC;
    static constexpr uint32_t kEventSeized = 0x200FE;
    // The soldier reaches the victim within this distance.
    static constexpr float kSeizeRange = 200.0f;
    // Both axes within this distance of the destination count as arrived.
    static constexpr float kArrivalDistance = 10.0f;
    static constexpr float kCarrySpeedFactor = 0.75f;

    CMilCommandSoldierKidnap() = default;
    CMilCommandSoldierKidnap(CBaseFightBehavior* owner, uint32_t victimId, const C2DVector& destination,
                             const CMilCommandSoldierKidnapProps& props);
    CMilCommandSoldierKidnap(const CMilCommandSoldierKidnap& other) = default;
    ~CMilCommandSoldierKidnap() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandSoldierKidnap(*this); }
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override;

    int32_t TargetID = 0;
    bool HasTarget = false;
    C2DVector DestinationPos;
    int32_t CommandState = CommandGiveUp;
    int32_t InitialHealth = 0;
    CMilCommandSoldierKidnapProps Properties;

private:
    CMovementBehaviorBase* GetMovement() const;
    bool IsAlive() const;
    CEntity* GetVictim() const;
    void SetIndependent(bool independent) const;
    void GiveUp();
    void HeadHome();
    void SetSpeed(float factor) const;
    bool IsVictimUsable() const;
    bool IsVictimEnclosed() const;
    bool IsVictimReachable() const;
    int32_t GetSoldierSector() const;
    bool IsDestinationReachable() const;
    C2DVector GetDestinationPoint() const;
    // A square beside the victim the soldier can stand on; (0, 0) when none.
    C2DVector FindApproachPoint() const;
    void SetVictimShown(bool shown) const;
    void Seize();
    void Release();
    int32_t Approach(int32_t budget);
    int32_t CarryHome(int32_t budget);
    int32_t MoveTo(const C2DVector& position, int32_t budget);
    void ChooseTaskList();
    int32_t StepState(int32_t budget);
};

}  // namespace EGL
