#pragma once
// EGL::CMilCommand: the base of the military commands, the small state
// machines a fight behavior runs one at a time from the top of its command
// stack.  The command loop drives a command through Run, which starts or
// resumes it as its state asks and then lets it execute within the budget.

#include <cstdint>

#include "TwLib/Core/Object.h"

namespace EGL {

class C2DVector;
class CBaseFightBehavior;
class CBehavior;
class CMovingEntity;
struct SAttackChoice;

class CMilCommand : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x6C56A075u;
    enum EState : int32_t {
        StateNew = 0,
        StateRunning = 1,
        StateSuspended = 2,
        StateFinished = 3,
        StateFinishedDeleteEntity = 4,
    };
    // The moving-entity flag a command sets while it moves the unit.
    static constexpr uint32_t kMovingFlag = 0x2000;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // A new copy of the command, its owner included.
    virtual CMilCommand* Clone() const = 0;
    virtual void SetOwner(CBaseFightBehavior* owner) { m_Owner = owner; }
    // The formation the soldiers take while the command runs (0 for none)
    // and the position the battalion heads for ((0, 0): where it stands).
    virtual uint32_t GetFormation(C2DVector& /*position*/) const { return 0; }
    // Whether queued orders may interrupt the command.
    virtual bool IsIdle() const { return false; }
    virtual bool IsPathToTargetCommand() const { return false; }
    virtual void Start() = 0;
    // Answers the thousandths of a turn used.
    virtual int32_t Execute(int32_t budget) = 0;
    // Asked of a running command after its unit's turn: the first turn from
    // which Execute may do more than use the whole budget and change
    // nothing, as long as nothing wakes the unit first; the next turn when
    // the command cannot tell.
    virtual int32_t GetIdleUntil(int32_t turn) const { return turn + 1; }
    virtual void Resume() = 0;

    // Starts a new or resumes a suspended command (telling the owner unless
    // that suspended or finished it) and executes it; 0 when it is not
    // running afterwards.
    int32_t Run(int32_t budget);

    CBaseFightBehavior* GetOwner() const { return m_Owner; }
    // The moving entity the owner kept while its entity is valid; else null.
    CMovingEntity* GetEntity() const;
    uint32_t GetEntityID() const;
    // The owner's entity looked up by its identifier, as a moving entity.
    CMovingEntity* GetMovingEntity() const;
    CBehavior* GetMovementBehavior() const;
    void SetMovingFlag();
    void ClearMovingFlag();
    // The owner's entity is valid and not leaving the world (what a
    // destructor asks before it touches the unit).
    bool IsUnitInWorld() const;
    // The best target the owner can attack from the position within the
    // range (its adaptive search range set to the range); 0 when none, when
    // the search range holds the search back this turn or when the target
    // found is not within the range.  The choice is reset when there is none.
    uint32_t FindTargetInRange(SAttackChoice& choice, const C2DVector& position, float range);
    // Plays the task list on the unit ahead of anything of lower priority
    // (nothing for list 0 or without the entity).
    void StartTaskListOnUnit(uint32_t taskList);

    int32_t State = StateNew;

protected:
    CBaseFightBehavior* m_Owner = nullptr;
};

}  // namespace EGL
