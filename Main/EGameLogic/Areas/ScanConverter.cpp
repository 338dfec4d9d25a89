#include "EGameLogic/Areas/ScanConverter.h"

#include <algorithm>

namespace EGL {

void CScanConverter::BeginQuad(const int32_t x[4], const int32_t y[4]) {
    m_Pending.clear();
    m_Active.clear();
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        if (y[i] == y[j]) continue;
        const int lower = y[j] > y[i] ? i : j;
        const int upper = lower == i ? j : i;
        m_Pending.push_back(SEdge{y[lower], y[upper], x[lower], x[lower], x[upper] - x[lower], y[upper] - y[lower]});
    }
    if (m_Pending.empty()) return;
    std::stable_sort(m_Pending.begin(), m_Pending.end(),
                     [](const SEdge& a, const SEdge& b) { return a.LowerY < b.LowerY; });
    m_CurrentY = m_Pending.front().LowerY;
    StartScanLine();
}

void CScanConverter::StartScanLine() {
    // A closed outline keeps an edge active on every row between its lowest
    // and highest corner, so the active list only runs dry past the top.
    m_Active.erase(std::remove_if(m_Active.begin(), m_Active.end(),
                                  [this](const SEdge& e) { return e.UpperY < m_CurrentY; }),
                   m_Active.end());
    size_t moved = 0;
    while (moved < m_Pending.size() && m_Pending[moved].LowerY <= m_CurrentY) {
        m_Active.push_back(m_Pending[moved]);
        ++moved;
    }
    m_Pending.erase(m_Pending.begin(), m_Pending.begin() + static_cast<std::ptrdiff_t>(moved));
    if (m_Active.empty()) {
        // Only reachable for outlines that are not closed: go on at the next
        // pending edge.
        if (m_Pending.empty()) return;
        m_CurrentY = m_Pending.front().LowerY;
        StartScanLine();
        return;
    }
    for (SEdge& e : m_Active) {
        const int64_t offset = static_cast<int64_t>(m_CurrentY - e.LowerY) * e.Dx / e.Dy;
        e.X = e.LowerX + static_cast<int32_t>(offset);
    }
    std::stable_sort(m_Active.begin(), m_Active.end(), [](const SEdge& a, const SEdge& b) { return a.X < b.X; });
    m_CurrentX = m_Active.front().X;
}

void CScanConverter::Step() {
    ++m_CurrentX;
    if (m_Active.empty() || m_Active.back().X < m_CurrentX) {
        ++m_CurrentY;
        StartScanLine();
    }
}

void CScanConverter::NextLine() {
    ++m_CurrentY;
    StartScanLine();
}

}  // namespace EGL
