/*
 * Saves each listed render state's current value before setting the new one, then undoes this on
 * scope exit, so early returns restore too.
 */
#pragma once
// The kit's render states a tool's drawing sets, given back as they were
// when it ends.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "Platform/Kit/D3D9/RenderState.h"

class CToolRenderStates {
public:
    CToolRenderStates(std::initializer_list<std::pair<Platform::Kit::RS, uintptr_t>> states) {
        for (const auto& [state, value] : states) {
            // States beyond the eighth are neither saved nor set.
            if (m_Count == kMaxStates) break;
            m_Saved[m_Count].first = state;
            Platform::Kit::RenderStateGet(state, &m_Saved[m_Count].second);
            Platform::Kit::RenderStateSet(state, value);
            ++m_Count;
        }
    }
    ~CToolRenderStates() {
        // Backwards, so a state listed twice ends on its first saved value: 0 set to 1, then 2,
        // goes back to 1, then 0.
        for (size_t i = m_Count; i-- > 0;) Platform::Kit::RenderStateSet(m_Saved[i].first, m_Saved[i].second);
    }
    CToolRenderStates(const CToolRenderStates&) = delete;
    CToolRenderStates& operator=(const CToolRenderStates&) = delete;

private:
    static constexpr size_t kMaxStates = 8;
    std::pair<Platform::Kit::RS, uintptr_t> m_Saved[kMaxStates] = {};
    size_t m_Count = 0;
};
