/*
 * Each test gets a fresh cache that takes its turns from m_Turns, so a test moves time by
 * assigning a number; TearDown puts back whichever cache was installed before.
 */
#pragma once
// Fixtures of the area tests: a settable turn source and a cache installed
// as the game logic's for the length of a test.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "EGameLogic/Areas/RectangleAreaDefinitionCache.h"
#include "EGameLogic/Core/TurnSource.h"
#include "EGameLogic/Landscape/GridPosition.h"

namespace EGLTest {

class CFakeTurnSource final : public EGL::ITurnSource {
public:
    uint32_t GetCurrentTurn() const override {
        // Counted so that a test can show that a lookup never asked for the turn.
        ++m_Queries;
        return m_Turn;
    }
    uint32_t m_Turn = 0;
    mutable int m_Queries = 0;
};

class CAreaCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Cache = std::make_unique<EGL::CRectangleAreaDefinitionCache>(m_Turns);
        m_Previous = EGL::SetRectangleAreaDefinitionCache(m_Cache.get());
    }
    void TearDown() override {
        // Uninstalled before it is deleted, so the global pointer never refers to a dead cache.
        EGL::SetRectangleAreaDefinitionCache(m_Previous);
        m_Cache.reset();
    }

    // Declared before m_Cache, which keeps a reference to it and so must be destroyed first.
    CFakeTurnSource m_Turns;
    std::unique_ptr<EGL::CRectangleAreaDefinitionCache> m_Cache;
    EGL::CRectangleAreaDefinitionCache* m_Previous = nullptr;
};

inline std::vector<EGL::CGridPosition> Cells(std::initializer_list<std::pair<int32_t, int32_t>> list) {
    std::vector<EGL::CGridPosition> cells;
    for (const auto& [x, y] : list) cells.emplace_back(x, y);
    return cells;
}

}  // namespace EGLTest

namespace EGL {
// In the namespace of CGridPosition because GoogleTest finds PrintTo by argument-dependent lookup.
inline void PrintTo(const CGridPosition& cell, std::ostream* os) { *os << "(" << cell.X << ", " << cell.Y << ")"; }
}  // namespace EGL
