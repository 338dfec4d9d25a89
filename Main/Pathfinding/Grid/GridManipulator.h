#pragma once
// EPath::CGridManipulator: the one way the landscape changes cell words.
// Built for one mask (or, in player mode, a player number that replaces the
// owner byte); outside raw mode it keeps the largest unit sizes and the
// tilings up to date and counts changes.  Raw mode (the system's bulk
// updates) only writes the bits.
//
// Set marks a cell; when the cell already carries a shared kind of block of
// the mask (0x100, 0x400, 0x800 or 0x400000) it is marked twice (0x8000).
// Clear removes the mask's bits and answers true when it met such a double
// mark (then also removed): the caller must let the other sources of that
// block apply it again.

#include <cstdint>

namespace EPath {

class CGrid;
class CGridMaxUnitSizes;
class ITiling;

class CGridManipulator {
public:
    CGridManipulator(CGrid& grid, ITiling* const tilings[4], CGridMaxUnitSizes& maxUnitSizes, uint32_t mask,
                     bool rawMode, bool playerMode);
    virtual ~CGridManipulator() = default;

    // Cells outside the grid are ignored (Clear answers false).
    virtual void Set(int32_t x, int32_t y);
    virtual bool Clear(int32_t x, int32_t y);

    uint32_t GetMask() const { return m_Mask; }

private:
    void UpdateAfterChange(int32_t x, int32_t y, uint32_t before, uint32_t after);

    CGrid& m_Grid;
    ITiling* m_Tilings[4];
    CGridMaxUnitSizes& m_MaxUnitSizes;
    uint32_t m_Mask;
    bool m_RawMode;
    bool m_PlayerMode;
};

}  // namespace EPath
