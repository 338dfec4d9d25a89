#pragma once
// The pass test of the player sectors: whether a player's units may pass
// an element that divides player sectors (a gate, a wall or another
// player's blocking element).  The player manager registers one test with
// its context when it is made and clears it when it goes; the player-sector
// computation asks it for each dividing element, with the player-sector
// type 1 to 4 and the player 1 to 8, and treats true as passable.

#include <cstdint>

namespace EPath {

// The state word of a dividing element: the owning player in the low 8
// bits (signed) and two flags.
struct SSectorDividingElement {
    static constexpr uint16_t kFlagOpenToAll = 0x100;   // passable in types 2 and 3
    static constexpr uint16_t kFlagClosedToAll = 0x200; // not passable in type 1

    uint16_t State = 0;

    int32_t GetOwner() const { return static_cast<int8_t>(State & 0xFFu); }
};

// The dividing elements of a grid, by index.
class ISectorDividingElements {
public:
    virtual ~ISectorDividingElements() = default;
    // Null for an index without element.
    virtual const SSectorDividingElement* GetSectorDividingElement(uint32_t index) const = 0;
};

using PlayerSectorPassTest = bool (*)(const ISectorDividingElements* grid, int32_t sectorType, uint32_t element,
                                      int32_t player, void* context);

// Registers the test with its context (null, null: none).
void SetPlayerSectorPassTest(PlayerSectorPassTest test, void* context);
PlayerSectorPassTest GetPlayerSectorPassTest();
void* GetPlayerSectorPassTestContext();
// The registered test's answer; true (passable) without a test.
bool IsSectorElementPassable(const ISectorDividingElements* grid, int32_t sectorType, uint32_t element,
                             int32_t player);

}  // namespace EPath
