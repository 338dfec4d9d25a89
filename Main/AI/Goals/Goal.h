#pragma once
// EAI::CGoal: a piece of a computer player's work that takes more than one
// turn.  A goal is activated once, updated every AI turn while its status
// is GOAL_STATUS_ACTIVE, then terminated and deleted by its owner.  A goal
// may hand part of its work to one current sub-goal, which it owns and is
// told about when it ends; chains of goals reach down to the unit goals.
//
// Order every owner keeps: construct, Activate once (directly, through
// SetSubGoal or through a goal slot), Update once per AI turn while the
// status is 1, Terminate, delete.  Terminate releases the whole chain below
// (deepest first); deleting without Terminate frees the objects but
// releases nothing the goals hold in the world.
//
// Goals report status codes, never errors.  Everything runs on the logic's
// thread inside the AI turn.

#include <cstdint>
#include <memory>
#include <string>

#include "TwLib/Core/Object.h"

namespace Tw {
class ISerializer;
}

namespace EAI {

class CAIPlayer;

// Status values of goals, goal slots and every operation reporting one.
// Only GOAL_STATUS_ACTIVE keeps a goal running.
enum EGoalStatus : int32_t {
    GOAL_STATUS_FAILED = 0,
    GOAL_STATUS_ACTIVE = 1,
    GOAL_STATUS_INACTIVE = 2,
    GOAL_STATUS_COMPLETED = 3,
};

enum EGoalFlags : uint32_t {
    // DoProcess also runs in turns with a running sub-goal (after it).
    GOAL_FLAG_PROCESS_WITH_SUBGOAL = 0x1,
    // The goal reports its life cycle through the trace; handed to each
    // sub-goal at the moment it is set.
    GOAL_FLAG_TRACE = 0x2,
};

class CGoal : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x42F30585;
    // The script callback that receives trace texts.
    static constexpr const char* kTraceCallback = "GameCallback_AITraceGoal";

    explicit CGoal(int32_t owner = 0);
    ~CGoal() override;
    CGoal(const CGoal&) = delete;
    CGoal& operator=(const CGoal&) = delete;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // Why the goal ended; 0 here, the army goals answer it.
    virtual int32_t GetEndCondition() const { return 0; }
    // The status after activation.
    virtual int32_t DoActivate() = 0;
    // One turn of the goal's own work: 1 while there is a sub-goal, else 3.
    virtual int32_t DoProcess(int32_t turn);
    // Releases what the goal holds in the world.
    virtual void DoTerminate() = 0;
    // The current sub-goal ended with the status: 0 ends this goal as
    // failed, anything else goes on.  Here: go on unless it failed.
    virtual int32_t DoSubGoalFinished(int32_t status);
    // Appends " <class name> " (the class factory's name of the class).
    virtual void AppendDescription(std::string& text);

    // The AI player of the owner, looked up on first use and kept.
    CAIPlayer* GetCore();

    int32_t Activate();
    int32_t Update(int32_t turn);
    void Terminate();
    // Terminates and deletes the current sub-goal, then activates the new
    // one (none only clears).  A traced goal traces its new sub-goal too.
    void SetSubGoal(std::unique_ptr<CGoal> goal);
    int32_t OnSubGoalFinished(int32_t status);
    // Sends the label and the description to the trace callback.
    void Trace(const std::string& label, bool useVirtualDescription);

    int32_t GetOwnerID() const { return OwnerID; }
    // For a goal made through the class factory, before it is activated.
    void SetOwnerID(int32_t owner) {
        OwnerID = owner;
        m_Player = nullptr;
    }
    int32_t GetGoalStatus() const { return GoalStatus; }
    int32_t GetSubGoalStatus() const { return SubGoalStatus; }
    uint32_t GetGoalFlags() const { return GoalFlags; }
    CGoal* GetCurrentSubGoal() const { return CurrentSubGoal.get(); }
    void SetGoalFlags(uint32_t flags, bool on) { GoalFlags = on ? (GoalFlags | flags) : (GoalFlags & ~flags); }

protected:
    // The description of the base class, whatever the goal's own says.
    void AppendBaseDescription(std::string& text);

    int32_t OwnerID = 0;
    int32_t GoalStatus = GOAL_STATUS_INACTIVE;
    int32_t SubGoalStatus = GOAL_STATUS_INACTIVE;
    std::unique_ptr<CGoal> CurrentSubGoal;
    uint32_t GoalFlags = 0;

private:
    CAIPlayer* m_Player = nullptr;
    // Counts the sub-goals set, so that a finished sub-goal is recognised
    // even when its replacement reuses its address.
    uint32_t m_SubGoalSerial = 0;
};

// A goal read from a polymorphic block of the name: none for an empty block;
// a class that is no goal fails with the serializer's exception (the
// serializers bound the nesting of blocks, so no chain is endless).
std::unique_ptr<CGoal> ReadGoalObject(Tw::ISerializer* serializer, const char* name, uint32_t flags);

}  // namespace EAI
