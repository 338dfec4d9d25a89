#pragma once
// EGL::CGameSetup: who plays a game and under which rules.  One player slot
// per participant (name, player number, team, kind of player, banner,
// starting knight, traitor type) and the game-wide choices (number of
// slots, random seed, victory condition, starting resources, network flag).
// The game logic keeps one (see GameSetupApplication.h).
//
// Stored form: a collection "Slots" of "Slot" blocks, each the slot's member
// table, then the setup's own member table.

#include <cstdint>
#include <vector>

#include "TwLib/Strings/Str.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

// The kinds of player a slot holds.
enum EPlayerSlotStatus : int32_t {
    PlayerSlotHuman = 1,
    PlayerSlotComputer = 2,
    PlayerSlotClosed = 3,  // any value other than 1 and 2: nobody plays the slot
};

class CPlayerSlot {
public:
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    bool IsInGame() const { return Status == PlayerSlotHuman || Status == PlayerSlotComputer; }

    // Member table order.
    Tw::CStr Name;             // UTF-8
    int32_t ID = -1;           // player 1..8; below 1: drawn from the numbers no slot claims
    int32_t TeamID = -1;       // slots of equal teams are friends
    int32_t Status = PlayerSlotClosed;
    int32_t ColorIndex = -1;   // -1: the player keeps its colours
    int32_t LogoIndex = -1;    // taken only with ColorIndex
    int32_t PatternIndex = -1; // taken only with ColorIndex
    int32_t KnightIndex = -1;  // -1: no starting knight
    Tw::CStr TraitorTypeName;  // an entity type; only slot 1's counts
};

class CGameSetup {
public:
    // Players are numbered 1 to 8.
    static constexpr int32_t kMaxPlayers = 8;

    // A setup of n default slots; Slotcount is n.
    explicit CGameSetup(uint32_t slotCount = 1);

    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    // Slots by 1-based index.  Outside the slots: null, and the default
    // slot's values.
    CPlayerSlot* FindSlot(int32_t slot);
    const CPlayerSlot& GetSlot(int32_t slot) const;
    int32_t GetSlotStatus(int32_t slot) const { return GetSlot(slot).Status; }
    int32_t GetSlotTeamID(int32_t slot) const { return GetSlot(slot).TeamID; }
    int32_t GetSlotID(int32_t slot) const { return GetSlot(slot).ID; }
    int32_t GetSlotColorIndex(int32_t slot) const { return GetSlot(slot).ColorIndex; }
    int32_t GetSlotLogoIndex(int32_t slot) const { return GetSlot(slot).LogoIndex; }
    int32_t GetSlotPatternIndex(int32_t slot) const { return GetSlot(slot).PatternIndex; }
    int32_t GetSlotKnightIndex(int32_t slot) const { return GetSlot(slot).KnightIndex; }
    const Tw::CStr& GetSlotTraitorTypeName(int32_t slot) const { return GetSlot(slot).TraitorTypeName; }

    // Slot i (1-based) is Slots[i - 1].
    std::vector<CPlayerSlot> Slots;
    // Member table order.
    int32_t Slotcount;  // slots taking part; also the highest player number handed out
    uint32_t RandomSeed = 0;
    int32_t VictoryConditionIndex = -1;     // -1: none
    int32_t ResourceModificatorIndex = -1;  // -1: none
    bool IsNetworkGame = false;
    // The optional special mode, not part of the stored setup: the well
    // type whose wells thieves visit at their ring rather than through a
    // door; 0 without it.
    uint32_t SpecialWellType = 0;
};

}  // namespace EGL
