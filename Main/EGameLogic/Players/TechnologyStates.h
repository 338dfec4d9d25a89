#pragma once
// EGL::CTechnologyStateMgr: one player's state of every technology
// (prohibited, locked, unlocked or researched) and the signal through which
// the game logic learns that the player has researched one.  Part of the
// player status, saved with it as its member "TechnologyStates"; the signal
// is not saved.

#include <cstdint>
#include <functional>
#include <vector>

#include "EGameLogic/Events/NetEvents.h"
#include "TwLib/Events/Signal.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

class CGoodAmounts;
struct STechnologyEntry;

enum ETechnologyState : uint32_t {
    TechnologyStateProhibited = 0,
    TechnologyStateLocked = 1,
    TechnologyStateUnlocked = 2,
    TechnologyStateResearched = 3,
};

class CTechnologyStateMgr {
public:
    using CResearchedSignal = Tw::TSignal1<const CNetEventTechnology&>;

    CTechnologyStateMgr() = default;
    CTechnologyStateMgr(const CTechnologyStateMgr&) = delete;
    CTechnologyStateMgr& operator=(const CTechnologyStateMgr&) = delete;

    // The player; one entry per technology ID of the technology ID manager
    // (ID 0 included), each unlocked.
    void Init(int32_t player);

    // An ID beyond the table reads entry 0.
    uint32_t GetState(uint32_t technology) const;
    // Nothing for ID 0 or beyond the table; a state above 3 is not stored.
    // Becoming researched raises the signal (event id 0, the player, the
    // technology); nothing else does.
    void SetState(uint32_t technology, uint32_t state);
    // An unlocked technology with a definition is researched when the
    // player pays its research costs (payCosts answers whether it paid).
    void Research(uint32_t technology, const STechnologyEntry* definition,
                  const std::function<bool(const CGoodAmounts&)>& payCosts);

    CResearchedSignal& GetResearchedSignal() { return m_Researched; }
    int32_t GetPlayerID() const { return PlayerID; }
    uint32_t GetSize() const { return static_cast<uint32_t>(m_States.size()); }

    // The member table (PlayerID), then the collection "TechnologyState" of
    // "TechnologyStates" blocks, each holding State.  Reading replaces every
    // state.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    int32_t PlayerID = 0;

private:
    std::vector<uint32_t> m_States;
    CResearchedSignal m_Researched;
};

}  // namespace EGL
