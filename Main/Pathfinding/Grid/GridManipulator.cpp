/*
 * Changes one cell word at a time and passes the effects on. Set and Clear work out the new word
 * from the old one and the mask, store it, and outside raw mode hand both words to
 * UpdateAfterChange, which compares them to find what the unit sizes and tilings must hear about.
 * In player mode Set also reports a change of owner, after those updates.
 */
#include "Pathfinding/Grid/GridManipulator.h"

#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Grid/Grid.h"
#include "Pathfinding/Grid/GridMaxUnitSizes.h"
#include "Pathfinding/Tiling/Tiling.h"

namespace EPath {
namespace {

// The kinds of block that several sources may put on one cell. They share the single marker
// 0x8000, which does not tell which kind was doubled.
constexpr uint32_t kSharedBlockBits = CellBlocked | CellBuildBlocked | CellRemovable | CellRepelling;

}  // namespace

CGridManipulator::CGridManipulator(CGrid& grid, ITiling* const tilings[4], CGridMaxUnitSizes& maxUnitSizes,
                                   uint32_t mask, bool rawMode, bool playerMode)
    : m_Grid(grid),
      m_Tilings{tilings[0], tilings[1], tilings[2], tilings[3]},
      m_MaxUnitSizes(maxUnitSizes),
      m_Mask(mask),
      m_RawMode(rawMode),
      m_PlayerMode(playerMode) {}

void CGridManipulator::Set(int32_t x, int32_t y) {
    if (!m_Grid.IsInside(x, y)) return;
    uint32_t& cell = m_Grid.GetCells()[m_Grid.GetIndex(x, y)];
    const uint32_t before = cell;
    uint32_t after = before;
    if (m_RawMode) {
        if (before & m_Mask & CellBlocked) after |= CellMarkedTwice;
    } else if (before & m_Mask & kSharedBlockBits) {
        after |= CellMarkedTwice;
    }
    // The old owner must go before the OR: player 2 over player 5 would otherwise give 7.
    if (m_PlayerMode) after &= ~static_cast<uint32_t>(CellOwnerMask);
    after |= m_Mask;
    // The word has to be stored before UpdateAfterChange, since OnCellBecameFree recomputes the
    // sizes from the grid itself.
    cell = after;
    // Raw mode leaves the counter, unit sizes and tilings as they were;
    // CGridMaxUnitSizes::RebuildFrom can derive the sizes anew from the words.
    if (m_RawMode) return;
    if (after != before) m_Grid.IncreaseChangeCounter();
    UpdateAfterChange(x, y, before, after);
    if (m_PlayerMode) {
        const uint32_t oldOwner = before & CellOwnerMask;
        const uint32_t newOwner = after & CellOwnerMask;
        // Any change of owner re-cuts the tiles: owned land of different
        // players never shares a tile or a sector.
        if (oldOwner != newOwner) {
            for (ITiling* tiling : m_Tilings) {
                if (tiling != nullptr) tiling->OnTerritoryChanged(x, y, newOwner, oldOwner);
            }
        }
    }
}

bool CGridManipulator::Clear(int32_t x, int32_t y) {
    if (!m_Grid.IsInside(x, y)) return false;
    uint32_t& cell = m_Grid.GetCells()[m_Grid.GetIndex(x, y)];
    const uint32_t before = cell;
    if (m_RawMode) {
        cell = before & ~m_Mask;
        return false;
    }
    uint32_t after = before & ~m_Mask;
    const bool marked = (before & CellMarkedTwice) && (m_Mask & kSharedBlockBits);
    if (marked) after &= ~static_cast<uint32_t>(CellMarkedTwice);
    cell = after;
    if (after != before) m_Grid.IncreaseChangeCounter();
    UpdateAfterChange(x, y, before, after);
    return marked;
}

void CGridManipulator::UpdateAfterChange(int32_t x, int32_t y, uint32_t before, uint32_t after) {
    const bool blockedBefore = IsBlockingCell(before, false);
    const bool blockedAfter = IsBlockingCell(after, false);
    // Blocking is compared first because it outweighs wading: a blocked cell has size 0, a
    // wadeable one at most 1. A blocked cell that turns wadeable also goes this way, and the
    // recomputation gives it its 1.
    if (blockedBefore && !blockedAfter) {
        m_MaxUnitSizes.OnCellBecameFree(m_Grid, x, y, m_Tilings);
    } else if (!blockedBefore && blockedAfter) {
        m_MaxUnitSizes.OnCellBecameBlocked(m_Grid, x, y, 0, m_Tilings);
    } else {
        const bool wadeableBefore = IsWadeableCell(before);
        const bool wadeableAfter = IsWadeableCell(after);
        // Here blocking did not change, so losing wadeability lifts the limit of 1. Shallow water
        // that freezes (0x800000 to 0x804000) is such a case, hence the call for a freed cell.
        if (wadeableBefore && !wadeableAfter) {
            m_MaxUnitSizes.OnCellBecameFree(m_Grid, x, y, m_Tilings);
        } else if (!wadeableBefore && wadeableAfter) {
            m_MaxUnitSizes.OnCellBecameBlocked(m_Grid, x, y, 1, m_Tilings);
        }
    }
    // XOR leaves just the bits that differ, so setting an attribute the cell already has tells the
    // tilings nothing.
    const uint32_t changed = before ^ after;
    if (changed & CellAttributeB) {
        for (ITiling* tiling : m_Tilings) {
            if (tiling != nullptr) tiling->OnAttributeBChanged(x, y, (after & CellAttributeB) != 0);
        }
    }
    if (changed & CellAttributeA) {
        for (ITiling* tiling : m_Tilings) {
            if (tiling != nullptr) tiling->OnAttributeAChanged(x, y, (after & CellAttributeA) != 0);
        }
    }
}

}  // namespace EPath
