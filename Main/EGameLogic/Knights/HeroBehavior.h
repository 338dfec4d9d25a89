#pragma once
// EGL::CHeroBehavior: what makes a settler a knight.  A knight is never
// killed: at health 0 it is knocked out, lies comatose for the logic's
// resurrection time and stands up again with full health.  It walks to
// NPCs and interactive objects and talks to them (which tells the map
// script), can be ported to its headquarters and ordered into defend mode.
// It answers the knight queries of the script and the interface.

#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"
#include "TwLib/Events/Event.h"

namespace EGL {

class CEntity;
class CMovingEntity;
class CTaskArgs;

class CHeroBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0xFCB04BADu;
    // Task states the behavior installs.
    static constexpr int32_t kStateComatose = 10;
    static constexpr int32_t kStateApproachNpc = 11;
    static constexpr int32_t kStateApproachObject = 45;
    // Events it handles.
    static constexpr uint32_t kQueryIsKnight = 0x17002;
    static constexpr uint32_t kQueryResurrectionTime = 0x1500B;
    static constexpr uint32_t kQueryResurrectionProgress = 0x15016;
    static constexpr uint32_t kQuerySpawnTurn = 0x15015;
    static constexpr uint32_t kEventInteractWithNpc = 0x15011;
    static constexpr uint32_t kEventInteractWithObject = 0x1501D;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The base, then ResurrectionTimePassed, SpawnTurn, FriendNear, EnemyNear.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;

    bool IsComatose() const;
    // The share of the coma already lain: 1 when not comatose, and 1 as
    // well while the logic's resurrection time is not above 0.
    float GetResurrectionProgress() const;
    // The distance within which the knight uses the object: its own
    // activation distance when it is an interactive object, else the
    // logic's object interaction distance.
    static float ObjectInteractionDistance(const CEntity& object);

    int32_t ResurrectionTimePassed = 0;
    int32_t SpawnTurn = 0;
    bool FriendNear = false;
    bool EnemyNear = false;

private:
    CMovingEntity* GetKnight() const;
    // The partner attached under the type when it is alive, else null.
    CEntity* AttachedPartner(int32_t attachmentType) const;
    void BackToDefaultTaskList();
    void StartInteraction(Tw::CEvent& event, int32_t attachmentType, const char* taskList);
    // Moves by the budget; the part of it used.
    int32_t MoveByBudget(int32_t budget);

    void HandleQueryIsKnight(Tw::CEvent& event);
    void HandleKnockOut(Tw::CEvent& event);
    void HandleQueryResurrectionTime(Tw::CEvent& event);
    void HandleQueryResurrectionProgress(Tw::CEvent& event);
    void HandleQuerySpawnTurn(Tw::CEvent& event);
    void HandleEventInteractWithNpc(Tw::CEvent& event);
    void HandleEventInteractWithObject(Tw::CEvent& event);

    void HandleTaskBecomeComatose(CTaskArgs& task);
    void HandleTaskGoToNpc(CTaskArgs& task);
    void HandleTaskInteractWithNpc(CTaskArgs& task);
    void HandleTaskGoToObject(CTaskArgs& task);
    void HandleTaskInteractWithObject(CTaskArgs& task);
    void HandleTaskPortToCastle(CTaskArgs& task);
    void HandleTaskDefendMode(CTaskArgs& task);

    int32_t ComatoseState(int32_t budget);
    int32_t ApproachNpcState(int32_t budget);
    int32_t ApproachObjectState(int32_t budget);
};

}  // namespace EGL
