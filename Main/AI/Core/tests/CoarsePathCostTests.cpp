// The AI's two step prices for the coarse path search over synthetic tile
// records: one table of cases each.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/Core/CoarsePathCosts.h"
#include "EGameLogic/Entities/Services/TerritoryForEntities.h"
#include "Pathfinding/Grid/SquareGrid.h"
#include "Pathfinding/Tiling/Tiling.h"

namespace {

using EPath::STile;

// The player both prices are worked out for. In the case tables this number as owner means own
// land or an own gate.
constexpr int32_t kPlayer = 2;

// Squares with x below 16 lie in territory 1, the rest in territory 2; the
// owners are set per case.
class CTwoTerritories final : public EGL::ITerritoryForEntities {
public:
    void AddToFoWLists(EGL::CEntity&) override {}
    void RemoveFromFoWLists(EGL::CEntity&) override {}
    void MoveInFoWLists(EGL::CEntity&, int32_t, int32_t) override {}
    // The steps go from (0,0) to (20,10), from territory 1 into territory 2. Territory 1 has no
    // owner throughout, so a price that changes with OwnerOfB shows that the target's territory
    // decides.
    uint32_t GetTerritoryAtSquare(int32_t column, int32_t) const override { return column < 16 ? 1 : 2; }
    int32_t GetTerritoryOwner(uint32_t territory) const override { return territory == 2 ? OwnerOfB : 0; }
    int32_t OwnerOfB = 0;
};

// The anchor packs x into the low and y into the high 16 bits: (20,10) gives 20 + 10 * 65536 =
// 655380. The owner word has the owner in its low byte, and 0x100 marks a gate open to all.
STile TileAt(int32_t x, int32_t y, uint32_t flags = 0, uint16_t ownerWord = 0) {
    STile tile;
    tile.Flags = flags;
    tile.Anchor = static_cast<uint32_t>(x) | (static_cast<uint32_t>(y) << 16);
    tile.Territory.State = ownerWord;
    return tile;
}

// The price is the distance shifted left by s and then halved, with 1 as the least: (6, 0) gives
// 3, (3, 0) gives 1, (1, 2) gives 4 >> 1 = 2, and (0, 0) is raised from 0 to 1.
TEST(CoarsePathCosts, ShiftedStepHasAFloorOfOne) {
    EXPECT_EQ(EAI::ShiftedStepCost(0, 0), 1);
    EXPECT_EQ(EAI::ShiftedStepCost(1, 0), 1);
    EXPECT_EQ(EAI::ShiftedStepCost(2, 0), 1);
    EXPECT_EQ(EAI::ShiftedStepCost(3, 0), 1);
    EXPECT_EQ(EAI::ShiftedStepCost(6, 0), 3);
    EXPECT_EQ(EAI::ShiftedStepCost(1, 1), 1);
    EXPECT_EQ(EAI::ShiftedStepCost(1, 2), 2);
}

TEST(CoarsePathCosts, AttackRoute) {
    CTwoTerritories territories;
    EAI::SCoarsePathCostContext context;
    context.Player = kPlayer;
    context.Territories = &territories;
    struct SCase {
        const char* Name;
        int32_t OwnerOfB;
        uint32_t Flags;
        uint16_t OwnerWord;
        int32_t Cost;
    };
    // From (0,0) to (20,10): d = 6 * 20 + 2 * 10 = 140.
    const SCase cases[] = {
        {"own territory: s 0", kPlayer, 0, 0, 70},
        {"no owner: s 1", 0, 0, 0, 140},
        {"another player's: s 4", 5, 0, 0, 1120},
        {"another player's gate: s 8", kPlayer, STile::kClassOwnedLand, 5, 140 << 7},
        {"own gate: the territory decides", 0, STile::kClassOwnedLand, kPlayer, 140},
        {"gate open to all: the territory decides", 5, STile::kClassOwnedLand, 0x100 | 5, 1120},
        {"owner byte without the gate flag", kPlayer, 0, 5, 70},
    };
    const STile from = TileAt(0, 0);
    for (const SCase& c : cases) {
        // The context points to this object, so the new owner takes effect without rebuilding the
        // context.
        territories.OwnerOfB = c.OwnerOfB;
        const STile to = TileAt(20, 10, c.Flags, c.OwnerWord);
        EXPECT_EQ(EAI::AttackRouteTileCost(from, to, &context), c.Cost) << c.Name;
    }
    territories.OwnerOfB = kPlayer;
    EXPECT_EQ(EAI::AttackRouteTileCost(from, TileAt(0, 0), &context), 1) << "a step of distance 0";
}

// A unit-size-3 tiling whose every cell lies in one tile with the case's
// second value.
class CSecondValueTiling final : public EPath::ITiling {
public:
    void SetSecondValue(int32_t value) { m_Tile.Sector = value; }

    // Tile 1 is the one tile there is, and GetTileAt names it for whatever cell is asked. A lookup
    // by cell thus ends at the value set for the case, wherever the step leads.
    const STile* GetTile(uint32_t tile) const override { return tile == 1 ? &m_Tile : nullptr; }
    uint32_t GetTileAt(int32_t) const override { return 1; }

    // The remaining overrides just make the class concrete; they do nothing or return neutral
    // values.
    void Build() override {}
    void SetWorld(const EPath::CGrid*, const EPath::CGridMaxUnitSizes*, int32_t) override {}
    void UpdatePlayerSectors() override {}
    void OnCellBlocked(int32_t, int32_t) override {}
    void OnCellFreed(int32_t, int32_t) override {}
    void OnTerritoryChanged(int32_t, int32_t, uint32_t, uint32_t) override {}
    void OnAttributeBChanged(int32_t, int32_t, bool) override {}
    void OnAttributeAChanged(int32_t, int32_t, bool) override {}
    void SetPlayerSectorsEnabled(bool) override {}
    bool ArePlayerSectorsEnabled() const override { return false; }
    void SetUpdatesEnabled(bool) override {}
    bool AreUpdatesEnabled() const override { return false; }
    uint32_t GetFirstTileOfBlock(int32_t, int32_t) const override { return 0; }
    uint32_t GetFirstTileOfBlockAtCell(int32_t, int32_t) const override { return 0; }
    uint32_t GetSectorAt(int32_t) const override { return 0; }
    bool IsSamePlayerSector(uint32_t, uint32_t, int32_t, int32_t) const override { return false; }
    uint32_t GetPlayerSectorAt(uint32_t, uint32_t, int32_t) const override { return 0; }
    uint32_t GetPlayerSector(uint32_t, uint32_t, uint32_t) const override { return 0; }
    const std::vector<uint16_t>& GetCellMap() const override { return m_None; }
    bool AreTilesLinked(uint32_t, uint32_t) const override { return false; }
    const std::vector<uint16_t>& GetLinks(uint32_t) const override { return m_None; }
    bool AreBlocksLinked(uint32_t, uint32_t) const override { return false; }
    int32_t GetSectorCellCount(uint32_t) const override { return 0; }
    int32_t GetCellCount() const override { return 0; }
    int32_t GetLandCellCount() const override { return 0; }
    int32_t GetWaterCellCount() const override { return 0; }
    int32_t Check() override { return 0; }
    void Rebuild() override {}
    bool HasPendingChanges() const override { return false; }
    void ProcessPendingChanges() override {}

private:
    STile m_Tile;
    // Stays empty. It is a member because the interface returns references, which need an object
    // that outlives the call.
    std::vector<uint16_t> m_None;
};

TEST(CoarsePathCosts, GatesOnPath) {
    EPath::CSquareGrid marked;
    marked.Create(64);
    CSecondValueTiling tiling;
    EAI::SCoarsePathCostContext context;
    context.Player = kPlayer;
    context.MarkedSquares = &marked;
    context.Tiling3 = &tiling;
    context.GridSide = 64;
    struct SCase {
        const char* Name;
        int32_t Marked;  // in the block of B's anchor
        int32_t SecondValue;
        uint32_t Flags;
        uint16_t OwnerWord;
        int32_t Shift;
    };
    // In these cases c starts at 1, gains 1 from 25 marked squares or 2 from 49, and 2 more for a
    // second value of 4, so at most 5. The shift is 5 - c, plus 1 for an own gate and plus 1 for
    // bit 30. Own gate with everything: 5 - 5 + 1 = 1. A foreign gate sets c to 0 whatever the
    // block holds, which makes 5, or 6 with bit 30.
    const SCase cases[] = {
        {"no gate, quiet block: c 1", 0, 0, 0, 0, 4},
        {"no gate, 25 marked: c 2", 25, 0, 0, 0, 3},
        {"no gate, 24 marked is not crowded", 24, 0, 0, 0, 4},
        {"no gate, 49 marked: c 3", 49, 0, 0, 0, 2},
        {"no gate, big tile taken: c 3", 0, 4, 0, 0, 2},
        {"no gate, everything: c 5", 49, 4, 0, 0, 0},
        {"no gate, everything and bit 30: c 5", 49, 4, 0x40000000, 0, 1},
        {"own gate keeps c", 49, 4, STile::kClassOwnedLand, kPlayer, 1},
        {"own gate, quiet", 0, 0, STile::kClassOwnedLand, kPlayer, 5},
        {"another player's gate: c 0", 49, 4, STile::kClassOwnedLand, 7, 5},
        {"another player's gate and bit 30", 49, 4, STile::kClassOwnedLand | 0x40000000, 7, 6},
    };
    const STile from = TileAt(0, 0);
    for (const SCase& c : cases) {
        // The count is written straight into the block of the target's anchor, without marking
        // squares one by one. It is overwritten in each round, so nothing carries over from the
        // case before.
        marked.GetCounts()[marked.GetBlockIndex(20, 10)] = c.Marked;
        tiling.SetSecondValue(c.SecondValue);
        const STile to = TileAt(20, 10, c.Flags, c.OwnerWord);
        // The expected price is built with ShiftedStepCost, which has its own test above, so the
        // table lists shifts alone: shift 4 stands for 1120 and shift 0 for 70.
        EXPECT_EQ(EAI::GatesOnPathTileCost(from, to, &context), EAI::ShiftedStepCost(140, c.Shift)) << c.Name;
    }
    // This step ends at (1,0), so the crowding is written for that anchor's block. With the big
    // tile taken as well c is 5 and the shift 0, the cheapest price for a step of this length.
    marked.GetCounts()[marked.GetBlockIndex(1, 0)] = 49;
    tiling.SetSecondValue(4);
    EXPECT_EQ(EAI::GatesOnPathTileCost(from, TileAt(1, 0), &context), 3) << "d 6, s 0: 6 >> 1";
}

}  // namespace
