/*
 * Builds, for each player and kind, a graph of the sectors around owned land and answers which of
 * them are joined. Compute empties the graphs, walks the owned tiles, asks the pass test and adds
 * nodes and links; Get then turns a sector into its node's component. Changes to a graph only set
 * a dirty flag, and the first lookup of a sector that has a node runs Number, which fills mutable
 * members from a const method. The answers describe the tiles as they stood at Compute, so later
 * tile changes need another Compute.
 */
#include "Pathfinding/Tiling/PlayerSectors.h"

#include <algorithm>

#include "Pathfinding/Tiling/Links.h"
#include "Pathfinding/Tiling/TileTable.h"

namespace EPath {

void CPlayerSectorGraph::Reset() {
    m_NodeOf.clear();
    m_Nodes.clear();
    m_Component.clear();
    m_Dirty = true;
}

// Several tiles of one sector may insert it with different answers. Open wins in either order: a
// closed node is opened by a later open insertion, while a closed insertion leaves an existing
// open node alone. The index returned stays valid until Reset, since nodes are only appended.
uint32_t CPlayerSectorGraph::AddNode(uint32_t sector, bool closed) {
    auto [it, added] = m_NodeOf.try_emplace(sector, static_cast<uint32_t>(m_Nodes.size()));
    if (added) {
        m_Nodes.push_back(SNode{sector, closed, {}});
        m_Dirty = true;
    } else if (!closed && m_Nodes[it->second].Closed) {
        m_Nodes[it->second].Closed = false;
        m_Dirty = true;
    }
    return it->second;
}

void CPlayerSectorGraph::Link(uint32_t nodeA, uint32_t nodeB) {
    if (nodeA == nodeB) return;
    std::vector<uint32_t>& links = m_Nodes[nodeA].Links;
    // Looking at one side is enough, because links are entered on both nodes together.
    if (std::find(links.begin(), links.end(), nodeB) != links.end()) return;
    links.push_back(nodeB);
    m_Nodes[nodeB].Links.push_back(nodeA);
    m_Dirty = true;
}

// Strongly connected components of the open nodes (Tarjan's index and
// low-link with an explicit stack, so deep graphs cannot overflow the call
// stack).
void CPlayerSectorGraph::Number() const {
    const uint32_t count = static_cast<uint32_t>(m_Nodes.size());
    constexpr uint32_t kUnvisited = 0xFFFFFFFFu;
    std::vector<uint32_t> index(count, kUnvisited);
    std::vector<uint32_t> lowLink(count, 0);
    std::vector<uint8_t> onStack(count, 0);
    std::vector<uint32_t> stack;
    struct SFrame {
        uint32_t Node;
        uint32_t NextLink;
    };
    std::vector<SFrame> calls;
    m_Component.assign(count, 0);
    uint32_t nextIndex = 0;
    uint32_t nextComponent = kFirstComponent;
    for (uint32_t root = 0; root < count; ++root) {
        if (m_Nodes[root].Closed || index[root] != kUnvisited) continue;
        calls.push_back({root, 0});
        index[root] = lowLink[root] = nextIndex++;
        stack.push_back(root);
        onStack[root] = 1;
        while (!calls.empty()) {
            SFrame& frame = calls.back();
            const SNode& node = m_Nodes[frame.Node];
            if (frame.NextLink < node.Links.size()) {
                const uint32_t next = node.Links[frame.NextLink++];
                // Closed nodes are never entered or used as roots, so they keep the component 0
                // given by the assign above.
                if (m_Nodes[next].Closed) continue;
                if (index[next] == kUnvisited) {
                    index[next] = lowLink[next] = nextIndex++;
                    stack.push_back(next);
                    onStack[next] = 1;
                    // This push may move the frames and leave the frame reference dangling, so
                    // nothing below uses it before the loop fetches it again.
                    calls.push_back({next, 0});
                } else if (onStack[next]) {
                    lowLink[frame.Node] = std::min(lowLink[frame.Node], index[next]);
                }
                continue;
            }
            const uint32_t done = frame.Node;
            calls.pop_back();
            if (!calls.empty()) lowLink[calls.back().Node] = std::min(lowLink[calls.back().Node], lowLink[done]);
            // A node whose low link is still its own index is the first visited of its component,
            // and the rest lie above it on the stack. With nodes 0 and 1 linked, node 1 sees 0 on
            // the stack and gets low link 0, which differs from its index 1, so it stays; node 0
            // then ends with low link 0 equal to its index, and both are popped into 0x8000.
            if (lowLink[done] != index[done]) continue;
            const uint32_t component = nextComponent++;
            uint32_t member = 0;
            do {
                member = stack.back();
                stack.pop_back();
                onStack[member] = 0;
                m_Component[member] = component;
            } while (member != done);
        }
    }
    m_Dirty = false;
}

uint32_t CPlayerSectorGraph::Get(uint32_t sector) const {
    const auto it = m_NodeOf.find(sector);
    // Sector ids stay below 0x8000, so an id returned unchanged cannot be mistaken for a component
    // number.
    if (it == m_NodeOf.end()) return sector;
    if (m_Dirty) Number();
    return m_Component[it->second];
}

int32_t CPlayerSectorGraph::CountMissingIn(const CPlayerSectorGraph& other) const {
    int32_t missing = 0;
    for (const SNode& node : m_Nodes) {
        const auto it = other.m_NodeOf.find(node.Sector);
        for (uint32_t link : node.Links) {
            if (it == other.m_NodeOf.end()) {
                ++missing;
                continue;
            }
            const SNode& mirror = other.m_Nodes[it->second];
            // Node indices depend on insertion order and differ between graphs, so links are
            // compared by sector id.
            const uint32_t sector = m_Nodes[link].Sector;
            const bool listed = std::any_of(mirror.Links.begin(), mirror.Links.end(),
                                            [&](uint32_t n) { return other.m_Nodes[n].Sector == sector; });
            if (!listed) ++missing;
        }
    }
    return missing;
}

// Say an owned tile of sector 5 touches land sectors 3 and 7, with no other owned tile near. If
// the player may pass, 5 is linked to both and all three answer one component. If not, 5 becomes a
// closed node answering 0, while 3 and 7 get no node and answer 3 and 7, so they stay apart.
void CPlayerSectors::Compute(const CTileTable& tiles, const CLinks& links, const ISectorDividingElements* elements) {
    for (auto& row : m_Graphs) {
        for (CPlayerSectorGraph& graph : row) graph.Reset();
    }
    m_OwnedSectors.reset();
    const uint32_t highest = tiles.GetHighestId();
    for (uint32_t id = CTileTable::kFirstId; id <= highest; ++id) {
        const STile& tile = tiles[id];
        if (tile.IsOwnedLand() && tile.Sector > 0) m_OwnedSectors.set(static_cast<size_t>(tile.Sector));
    }
    std::vector<uint32_t> neighbours;
    for (uint32_t id = CTileTable::kFirstId; id <= highest; ++id) {
        const STile& tile = tiles[id];
        // Free records below the highest id are skipped here too, as IsOwnedLand requires a tile
        // in use.
        if (!tile.IsOwnedLand() || tile.Sector <= 0) continue;
        neighbours.clear();
        for (uint16_t link : links.Get(id)) {
            const STile& other = tiles[link];
            if (!other.IsInUse() || other.Sector <= 0) continue;
            // Linked owned tiles of one owner share a sector even when their attributes differ, so
            // they give the graph no link between sectors.
            if (other.IsOwnedLand() && other.GetOwner() == tile.GetOwner()) continue;
            neighbours.push_back(link);
        }
        const uint32_t sector = static_cast<uint32_t>(tile.Sector);
        for (uint32_t player = 1; player <= kPlayers; ++player) {
            for (uint32_t kind = 1; kind <= kKinds; ++kind) {
                CPlayerSectorGraph& graph = m_Graphs[player - 1][kind - 1];
                const int32_t p = static_cast<int32_t>(player);
                const int32_t k = static_cast<int32_t>(kind);
                if (!IsSectorElementPassable(elements, k, id, p)) {
                    graph.AddNode(sector, true);
                    continue;
                }
                for (uint32_t n : neighbours) {
                    const STile& other = tiles[n];
                    const uint32_t otherSector = static_cast<uint32_t>(other.Sector);
                    if (!other.IsOwnedLand() || IsSectorElementPassable(elements, k, n, p)) {
                        const uint32_t a = graph.AddNode(sector, false);
                        const uint32_t b = graph.AddNode(otherSector, false);
                        graph.Link(a, b);
                    } else {
                        // The neighbour is closed by this tile's view only; another tile of that
                        // sector that passes the test can still open it.
                        graph.AddNode(otherSector, true);
                    }
                }
            }
        }
    }
}

uint32_t CPlayerSectors::Get(uint32_t player, uint32_t kind, uint32_t sector) const {
    if (sector == 0 || sector >= m_OwnedSectors.size()) return 0;
    if (player >= 1 && player <= kPlayers && kind >= 1 && kind <= kKinds) {
        return m_Graphs[player - 1][kind - 1].Get(sector);
    }
    return m_OwnedSectors[sector] ? 0 : sector;
}

int32_t CPlayerSectors::CountDifferences(const CPlayerSectors& other) const {
    static constexpr uint32_t kOrder[kKinds] = {1, 2, 4, 3};
    int32_t differences = 0;
    for (uint32_t player = 1; player <= kPlayers; ++player) {
        for (uint32_t kind : kOrder) {
            const CPlayerSectorGraph& mine = m_Graphs[player - 1][kind - 1];
            const CPlayerSectorGraph& theirs = other.m_Graphs[player - 1][kind - 1];
            // Unequal node counts score a single difference and skip the link comparison for this
            // graph.
            if (mine.GetNodeCount() != theirs.GetNodeCount()) {
                ++differences;
                continue;
            }
            // Both directions are needed to catch links that only one side has. One extra link
            // counts twice, since each of its two end nodes lists it.
            differences += mine.CountMissingIn(theirs) + theirs.CountMissingIn(mine);
        }
    }
    return differences;
}

}  // namespace EPath
