#pragma once
// EGL::CFightBehavior: the fight behavior of a military unit that walks
// (leaders, thieves, siege towers).  Beyond fighting from where it stands it
// takes the move, attack-move and stop orders and the pathless moves, and
// walks with the path commands.  A unit with a flocking behavior is nudged
// every tenth turn while it idles.

#include <cstdint>

#include "EGameLogic/Military/FightBehaviorProps.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"

namespace EGL {

class CQueuedEventMove;

class CFightBehavior : public CStationaryFightBehavior {
public:
    static constexpr uint32_t kClassId = 0x7FF14C15u;
    static constexpr uint32_t kOrderHalt = 0x30006;
    static constexpr uint32_t kEventMoveWithoutPathing = 0x20004;
    static constexpr uint32_t kOrderMove = 0x30007;
    static constexpr uint32_t kOrderAttackMove = 0x30008;
    static constexpr uint32_t kEventFlockingNudge = 0x200F4;
    static constexpr uint32_t kFlockingBehaviorClassId = 0x12246915u;
    static constexpr uint32_t kHeroCategory = 15;
    // Tags of the orders kept in the military event queue.
    static constexpr int32_t kTagAttackMove = 0;
    static constexpr int32_t kTagMove = 1;
    static constexpr int32_t kTagStop = 2;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    // Props of another class leave the behavior without props.
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    void AfterCommandsOfTurn() override;
    int32_t GetTurnHooksIdleUntil(int32_t turn) const override;

    void OrderAttack(uint32_t target) override;
    bool IsBusy() const override;
    bool IsStationaryDefending() const override;
    bool IsAttackingTarget(uint32_t id) const override;
    uint32_t GetCurrentTarget() const override;
    uint32_t GetMoveTaskList() const override;
    // A place exists from where the mode reaches the target and that the
    // unit can walk to; sector mode 2 walks the sectors fair to
    // non-hostiles.
    bool CanReachAttackPosition(CEntity& target, int32_t category, int32_t mode, int32_t sectorMode) override;
    void StartTargetAttack(uint32_t target) override;
    void StartDefend() override;
    void OrderRaiseShield() override;
    // A free place near the unit: for a unit of one square the nearest
    // square that does not repel it, for a larger one the nearest place
    // with room for its block.
    C2DVector FindStandPositionNearby() override;

    // The walks; each is pushed on top of the commands at the next pass of
    // the command loop.
    bool QueueAlertPathToPosCommand(uint32_t taskList, const C2DVector& position, float range) override;
    bool QueueAlertPathToTargetCommand(uint32_t taskList, uint32_t target, int32_t category, int32_t mode,
                                       float range) override;
    bool QueueDefendPathToTargetCommand(uint32_t taskList, uint32_t target, int32_t category, int32_t mode,
                                        const C2DVector& defendCentre, float range) override;
    virtual void QueuePathToPosCommand(uint32_t taskList, const C2DVector& position);
    virtual void QueuePathToTargetCommand(uint32_t taskList, uint32_t target, int32_t category, int32_t mode,
                                          int32_t sectorMode);
    virtual void QueueDefendPathToPosCommand(uint32_t taskList, const C2DVector& position,
                                             const C2DVector& defendCentre, float range);
    virtual void QueueTargetAttackCommand(uint32_t target, int32_t kind);
    // The target of a walk to a target on top; 0 while none walks to one.
    virtual uint32_t GetPathTargetID() const;
    // The walk on top goes for the entity (or for a soldier of it).
    virtual bool IsPathTarget(uint32_t entity) const;
    // The best place (shortest on foot) from where the mode reaches the
    // target; the zero vector when there is none.
    C2DVector FindAttackPosition(CEntity& target, int32_t category, int32_t mode, int32_t sectorMode);
    // Holds its place and attacks the target from there.
    virtual void OrderDefendAndAttack(uint32_t target);
    virtual void OrderStop();
    virtual void OrderMoveWithoutPathing(const C2DVector& position);
    virtual void OrderMove(const CQueuedEventMove& order);
    virtual void OrderAttackMove(const CQueuedEventMove& order);

    const CFightBehaviorProps* GetFightBehaviorProps() const;
    // The unit answers that it may not take orders now (a cart under
    // assembly, say).
    bool RefusesOrders() const;
    // The battalion guarding the unit fights one of the unit's attackers (a
    // soldier counts as its battalion).
    static bool IsEscortFightingFor(CEntity& unit);

    // Not stored: recomputed when the entity completes its initialisation.
    bool HasFlockingBehavior = false;

protected:
    // Inside a building, leaving one, blocking one as a thief, or standing
    // on or blocking a wall segment or mountable building.
    bool IsHeld() const;
    // What keeps the unit from taking a move order (held, by default).
    virtual bool IsHeldFromMoving() const { return IsHeld(); }

private:
    void HandleOrderHalt(Tw::CEvent& event);
    void HandleEventMoveWithoutPathing(Tw::CEvent& event);
    void HandleOrderMove(Tw::CEvent& event);
    void HandleOrderAttackMove(Tw::CEvent& event);
    void HandleInitializationComplete(Tw::CEvent& event);
    void HandleMoveOrder(CQueuedEventMove& order, bool attack);
    // The unit leaves its meta-formation (a formation left with fewer than
    // two members is dissolved).
    void LeaveMetaFormation();
    int32_t GetMetaFormationID() const;
    void SetMoveOrientation(const CQueuedEventMove& order);
};

}  // namespace EGL
