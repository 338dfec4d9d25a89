#pragma once
// EAI::CTaskClaim: the Director's task that carries out the player's claim
// requests one at a time.  With no claim running it takes the next request
// whose territory is still claimable, forms a claim army (the player's
// knight and up to one free sword battalion, in the first free army) and
// starts a CGoalClaimTerritory.  When that goal ends, the script hears
// "GameCallback_AIOnClaimCompleted" or "GameCallback_AIOnClaimFailed"
// (player, territory) once.

#include <cstdint>

#include "AI/Tasks/EconomyTasks.h"

namespace EAI {

struct SClaimData;

class CTaskClaim : public CTaskWithGoal {
public:
    static constexpr uint32_t kClassId = 0x5C08D7E5;
    static constexpr const char* kClaimCompletedCallback = "GameCallback_AIOnClaimCompleted";
    static constexpr const char* kClaimFailedCallback = "GameCallback_AIOnClaimFailed";

    using CTaskWithGoal::CTaskWithGoal;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    const char* GetName() const override { return "CTaskClaim"; }
    void Execute(int32_t turn) override;

private:
    // The first free army 4..31 with the knight (unless it holds a hero
    // already) and up to one free sword battalion, marked in use; -1 when
    // no army is free or the knight cannot join.
    int32_t FormClaimArmy(CAIPlayer& player, int32_t army);
};

}  // namespace EAI
