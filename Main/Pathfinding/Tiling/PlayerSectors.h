#pragma once
// EPath::CPlayerSectors: for each player 1 to 8 and player-sector kind 1 to
// 4, which sectors the player's units of that kind reach together.  Each
// graph has the sectors around owned land as nodes: open nodes are linked
// where the units may pass between the sectors, closed nodes are sectors
// they may not enter.  Components are numbered on the first query after a
// change: closed nodes answer 0, each strongly connected group of open nodes
// a number from 0x8000 up, and a sector that is no node its own id.

#include <bitset>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace EPath {

class CTileTable;
class CLinks;
class ISectorDividingElements;

class CPlayerSectorGraph {
public:
    static constexpr uint32_t kFirstComponent = 0x8000;

    void Reset();
    // A node keeps its links; it is open when any insertion was open.
    uint32_t AddNode(uint32_t sector, bool closed);
    void Link(uint32_t nodeA, uint32_t nodeB);
    // The player sector of a sector (0 for a closed node).
    uint32_t Get(uint32_t sector) const;
    size_t GetNodeCount() const { return m_Nodes.size(); }
    // Listed neighbours of this graph's nodes that the other graph's node of
    // the same sector does not list (a missing node counts all its links).
    int32_t CountMissingIn(const CPlayerSectorGraph& other) const;

private:
    struct SNode {
        uint32_t Sector = 0;
        bool Closed = false;
        std::vector<uint32_t> Links;  // node indices
    };
    void Number() const;

    std::unordered_map<uint32_t, uint32_t> m_NodeOf;
    std::vector<SNode> m_Nodes;
    mutable std::vector<uint32_t> m_Component;
    mutable bool m_Dirty = true;
};

class CPlayerSectors {
public:
    static constexpr uint32_t kPlayers = 8;
    static constexpr uint32_t kKinds = 4;

    // Recomputes every graph from the tiles in use and their links; the pass
    // test registered with the tiling decides which owned tiles are open.
    void Compute(const CTileTable& tiles, const CLinks& links, const ISectorDividingElements* elements);
    // Player 1 to 8 and kind 1 to 4: the graph's answer; otherwise 0 for a
    // sector of owned land and the sector id itself for any other.
    uint32_t Get(uint32_t player, uint32_t kind, uint32_t sector) const;
    bool IsOwnedLandSector(uint32_t sector) const { return sector < m_OwnedSectors.size() && m_OwnedSectors[sector]; }
    // Differences from another set, for players 1 to 8 and the kinds civil,
    // military, thief and military-fair-to-non-hostiles.
    int32_t CountDifferences(const CPlayerSectors& other) const;

private:
    CPlayerSectorGraph m_Graphs[kPlayers][kKinds];
    std::bitset<32768> m_OwnedSectors;
};

}  // namespace EPath
