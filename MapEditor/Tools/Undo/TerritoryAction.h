#pragma once
// The undo action of a territory brush stroke: every grid position it
// changed with its territory before and after.

#include <cstdint>
#include <vector>

#include "MapEditor/Tools/Undo/Action.h"

class CActionTerritory final : public IAction {
public:
    struct SChange {
        int32_t X = 0;
        int32_t Y = 0;
        uint32_t Old = 0;
        uint32_t New = 0;
    };

    CActionTerritory() : IAction(ActionTerritory) {}
    void Add(int32_t x, int32_t y, uint32_t oldTerritory, uint32_t newTerritory) {
        m_Changes.push_back(SChange{x, y, oldTerritory, newTerritory});
    }
    const std::vector<SChange>& GetChanges() const { return m_Changes; }
    // The old territories, last change first.
    void Undo() override;
    // The new territories, first change first.
    void Redo() override;

private:
    std::vector<SChange> m_Changes;
};
