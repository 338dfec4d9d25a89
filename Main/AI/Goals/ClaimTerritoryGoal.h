#pragma once
// EAI::CGoalClaimTerritory: claims a territory for a computer player.  The
// claim's army gathers at the outpost site, the outpost is built (the goal
// waits for its construction), the army goes home, and the goal then waits
// until the territory belongs to the player (completed) or to someone else
// (failed).  The army's soldiers guard the player's knight while the claim
// starts; the army is released when the goal is terminated.
//
// A gather that fails before the outpost stands fails the claim; once it
// stands, a failed gather does not.  An outpost that could not be built
// lets the army go home and fails the claim afterwards.

#include <cstdint>
#include <string>

#include "AI/Goals/GoalBatch.h"
#include "AI/Players/Sections.h"

namespace EAI {

class CGoalClaimTerritory : public CGoalBatch {
public:
    static constexpr uint32_t kClassId = 0x89DD5EB5;
    enum EClaimFlags : uint32_t {
        CLAIM_FLAG_BUILD_FAILED = 0x1,
        CLAIM_FLAG_OUTPOST_BUILT = 0x2,
    };

    explicit CGoalClaimTerritory(int32_t owner = 0, int32_t army = 0, const SClaimData& claim = SClaimData())
        : CGoalBatch(owner), ClaimData(claim), ArmyID(army) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Version 1 stored the army and the flags under the name "ClaimFlags";
    // both forms are read (an old text form gives the army only, the flags
    // start at 0), version 2 is written.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 2; }

    // Traces itself, sets the soldiers' guard goals and queues gather at the
    // site, build, gather at home.
    int32_t DoActivate() override;
    // After the batch: failed without an outpost, else by the territory's
    // owner (the player: completed; nobody: active; anyone else or unknown
    // territory: failed).
    int32_t DoProcess(int32_t turn) override;
    // Releases the army.
    void DoTerminate() override;
    int32_t DoSubGoalFinished(int32_t status) override;
    void AppendDescription(std::string& text) override;

    int32_t GetOutpostID() const { return OutpostID; }
    const SClaimData& GetClaimData() const { return ClaimData; }
    int32_t GetArmyID() const { return ArmyID; }
    uint32_t GetClaimFlags() const { return Flags; }

protected:
    int32_t OutpostID = 0;
    SClaimData ClaimData;
    int32_t ArmyID = 0;
    uint32_t Flags = 0;
};

}  // namespace EAI
