#pragma once
// EGL::CMilCommandSoldierLeaveSiegeTower: a soldier steps from a siege tower
// onto a wall segment: it walks off the tower straight ahead, is put onto
// the segment (no longer raised by the tower, linked to the segment as
// standing on and blocking it), walks to its formation place on the
// segment and then fights from there against its leader's target.  A
// soldier whose command is dropped before it reached the segment is still
// put onto it, so that none is left between tower and wall.

#include <cstdint>

#include "EGameLogic/Fight/MilCommand.h"

namespace EGL {

class CLeaderFightBehavior;
class CSoldierFightBehavior;
class CWallSegment;

class CMilCommandSoldierLeaveSiegeTower : public CMilCommand {
public:
    static constexpr uint32_t kClassId = 0xE8362685u;
    enum ECommandState : int32_t { CommandNone = 0, CommandWalkingOffTower = 1, CommandWalkingToPlace = 2 };
    // Told when the soldier's link to the segment breaks.
    static constexpr int32_t kEventSegmentSide = 0x14003;
    static constexpr int32_t kEventSoldierSide = 0x2006C;

    CMilCommandSoldierLeaveSiegeTower() = default;
    CMilCommandSoldierLeaveSiegeTower(CBaseFightBehavior* owner, uint32_t segmentId);
    CMilCommandSoldierLeaveSiegeTower(const CMilCommandSoldierLeaveSiegeTower& other);
    ~CMilCommandSoldierLeaveSiegeTower() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandSoldierLeaveSiegeTower(*this); }
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override;

    int32_t WallSegmentID = 0;
    int32_t CommandState = CommandNone;

private:
    CSoldierFightBehavior* GetSoldierFight() const;
    CLeaderFightBehavior* GetLeaderFight() const;
    // The segment while its ID names a live one; the cached pointer is
    // dropped when it does not.
    CWallSegment* GetSegment() const;
    // The soldier, its leader and the segment exist.
    bool IsValid() const;
    // Off the tower's height and linked to the segment.
    void PutOnSegment();
    bool HasReachedMoveTarget() const;

    // Not stored.
    mutable CWallSegment* m_Segment = nullptr;
};

}  // namespace EGL
