#pragma once
// The economy tasks of a computer player, run by its CEO:
//
// - CTaskProcessBuildPhases starts, at most once per 150 turns, the first
//   order of the build list ("BLDP", in phase order) that can be built now
//   and whose phase the script allows ("BPMX");
// - CTaskRebuildMisc rebuilds destroyed wall segments, gates and buildings
//   ("DEWL", "DEWG", "DEBL") while the script allows it ("BARB") and the
//   threat level is at most 8;
// - CTaskRepairSpecialStructures raises the fire alarm on a damaged special
//   structure that burns and the repair alarm on any other ("DMSS");
// - CTaskBuyTroups buys the next unit the player wants by its unit maxima
//   and minima;
// - CTaskControlFire is kept for stored games only and does nothing.
//
// Each task except the last two holds at most one goal and starts a new one
// only when its slot is empty; the slot is stored after the task's base
// members as "CurrentGoal".

#include <cstdint>
#include <memory>

#include "AI/Goals/GoalSlot.h"
#include "AI/Tasks/Task.h"

namespace EAI {

class CAIPlayer;

// A task that works through one goal at a time.  Not made by the class
// factory itself.
class CTaskWithGoal : public TS::CTask {
public:
    using TS::CTask::CTask;

    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The goal held is terminated and goes.
    void OnRemoved() override { CurrentGoal.Reset(); }

    CGoalSlot& GetGoalSlot() { return CurrentGoal; }

protected:
    // Puts the goal in the slot and activates it; its status.
    int32_t StartGoal(std::unique_ptr<CGoal> goal) { return CurrentGoal.SetGoal(std::move(goal)); }
    // The held goal's update; false (nothing done) when the slot is empty.
    bool UpdateHeldGoal(int32_t turn);

    CGoalSlot CurrentGoal;
};

class CTaskProcessBuildPhases : public CTaskWithGoal {
public:
    static constexpr uint32_t kClassId = 0x6E2A4B15;
    static constexpr int32_t kInterval = 150;

    using CTaskWithGoal::CTaskWithGoal;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    const char* GetName() const override { return "CTaskProcessBuildPhases"; }
    void Execute(int32_t turn) override;

    // The phase of the order last started.
    int32_t GetCurrentPhase() const { return CurrentPhase; }

private:
    int32_t CurrentPhase = 0;
};

class CTaskRebuildMisc : public CTaskWithGoal {
public:
    static constexpr uint32_t kClassId = 0x1D7C39A5;
    static constexpr int32_t kInterval = 120;
    // Above this threat level nothing is rebuilt.
    static constexpr int32_t kMaxThreatLevel = 8;

    using CTaskWithGoal::CTaskWithGoal;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    const char* GetName() const override { return "CTaskRebuildMisc"; }
    void Execute(int32_t turn) override;
};

class CTaskRepairSpecialStructures : public CTaskWithGoal {
public:
    static constexpr uint32_t kClassId = 0x4B90E6C5;
    static constexpr int32_t kInterval = 50;
    static constexpr uint32_t kCommandFireAlarm = 0x21004;
    static constexpr uint32_t kCommandRepairAlarm = 0x21005;

    using CTaskWithGoal::CTaskWithGoal;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    const char* GetName() const override { return "CTaskRepairSpecialStructures"; }
    void Execute(int32_t turn) override;
};

class CTaskBuyTroups : public CTaskWithGoal {
public:
    static constexpr uint32_t kClassId = 0x93F1A2D5;
    static constexpr int32_t kInterval = 80;

    using CTaskWithGoal::CTaskWithGoal;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    const char* GetName() const override { return "CTaskBuyTroups"; }
    void Execute(int32_t turn) override;

    // The first rule that applies starts its goal; false when none does.
    bool BuyNextUnit(CAIPlayer& player);
};

class CTaskControlFire : public TS::CTask {
public:
    static constexpr uint32_t kClassId = 0x27B54F95;

    using TS::CTask::CTask;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    const char* GetName() const override { return "CTaskControlFire"; }
    void Execute(int32_t /*turn*/) override {}
};

// The producer of the unit type for the player among the buildings of the
// good fact: the first member holding at least the type's cost in that
// good where the player can pay for the unit and which can make it now; 0
// when there is none.
uint32_t FindUnitProducer(CAIPlayer& player, uint32_t unitType, uint32_t goodFact);

}  // namespace EAI
