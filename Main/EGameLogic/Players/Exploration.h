#pragma once
// The players' exploration as the player manager keeps it: one exploration
// handler per existing player (whose view it is and with which players it
// shares what it explores) and the one exploration update that merges the
// players' views over several turns, stepped once per turn with the table
// of the nine handlers (index = player number, null for a missing player).
//
// What the fog of war computes in those steps (the explored maps, the
// territory visibility) belongs to the fog of war and is not built here; the
// update keeps its step in the cycle and the range of players it covers.

#include <array>
#include <cstdint>

#include "TwLib/Core/Object.h"

namespace EGL {

class CPlayerExplorationHandler : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0xEE20FA93u;

    // The class factory's: player 0, sharing with nobody.
    CPlayerExplorationHandler() = default;
    // Shares with itself only.
    explicit CPlayerExplorationHandler(int32_t player);

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table: PlayerID, ShareExplorationWithPlayersMask.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // Sets or clears the other player's bit; other players outside 1 to 8
    // and the handler's own player are ignored.
    void SetShareExplorationWithPlayer(int32_t other, bool share);
    bool SharesExplorationWithPlayer(int32_t other) const;

    int32_t PlayerID = 0;
    int32_t ShareExplorationWithPlayersMask = 0;  // bit n: player n
};

using TExplorationHandlerTable = std::array<CPlayerExplorationHandler*, 9>;

class CPlayerExplorationUpdate : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x081E57CDu;
    // The steps of one cycle.
    static constexpr int32_t kStepCount = 7;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table: State, FirstPlayerToUpdate, LastPlayerToUpdate.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // One step of the cycle over the players' handlers; the step after the
    // last begins the next cycle.
    virtual void Step(const TExplorationHandlerTable& handlers);
    // The next step begins the cycle from its first step.
    void Restart() { State = 0; }
    // The players covered; the cycle restarts.
    void SetPlayerRange(int32_t first, int32_t last);
    int32_t GetFirstPlayer() const { return FirstPlayerToUpdate; }
    int32_t GetLastPlayer() const { return LastPlayerToUpdate; }

    int32_t State = 0;  // the next step, 0 to kStepCount - 1
    int32_t FirstPlayerToUpdate = 1;
    int32_t LastPlayerToUpdate = 1;
};

}  // namespace EGL
