#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Areas/RectangleAreaDefinitionCache.h"
#include "EGameLogic/Areas/tests/AreaTestSupport.h"
#include "Script/Bindings/ScriptBinding.h"
#include "Script/Lua/tests/LuaTestSupport.h"

namespace {

using EGL::C2DVector;
using EGL::CRectangleAreaDefinitionCache;
using CHandle = EGL::CRectangleAreaDefinitionCache::CHandle;

// A distinct rectangle per key.
CHandle LookupKey(CRectangleAreaDefinitionCache& cache, int key) {
    return cache.Lookup(C2DVector(0, 0), C2DVector(100.0f + static_cast<float>(key) * 100.0f, 200.0f), 0.25f);
}

bool HoldsKey(const CRectangleAreaDefinitionCache& cache, int key) {
    const float x = 100.0f + static_cast<float>(key) * 100.0f;
    for (size_t i = 0; i < cache.GetEntryCount(); ++i) {
        const EGL::CRectangleAreaDefinition& d = cache.GetEntry(i).GetDefinition();
        if (d.GetLowerCorner().X == x) return true;
    }
    return false;
}

using RectangleAreaCache = EGLTest::CAreaCacheTest;

TEST_F(RectangleAreaCache, DegenerateRectangleGivesTheSharedEmptyDefinitionWithoutTouchingAnything) {
    m_Turns.m_Turn = 1000;
    {
        CHandle kept = LookupKey(*m_Cache, 1);
        ASSERT_EQ(m_Cache->GetEntryCount(), 1u);
    }
    const int queries = m_Turns.m_Queries;
    const int32_t lastPrune = m_Cache->GetLastPruneTurn();
    m_Turns.m_Turn = 5000;
    CHandle empty = m_Cache->Lookup(C2DVector(30, 40), C2DVector(30.0f + 1e-11f, 40), 1.0f);
    EXPECT_EQ(empty.GetEntry(), &CRectangleAreaDefinitionCache::GetSharedEmptyEntry());
    EXPECT_TRUE(empty.GetRuns().empty());
    EXPECT_EQ(m_Turns.m_Queries, queries);
    EXPECT_EQ(m_Cache->GetLastPruneTurn(), lastPrune);
    EXPECT_EQ(m_Cache->GetEntryCount(), 1u);  // the old entry was not aged out
    EXPECT_EQ(m_Cache->GetEntry(0).GetUseCount(), 1);
}

TEST_F(RectangleAreaCache, SameKeyTwiceIsOneEntryAndHandlesCount) {
    m_Turns.m_Turn = 7;
    CHandle a = LookupKey(*m_Cache, 1);
    CHandle b = LookupKey(*m_Cache, 1);
    ASSERT_EQ(m_Cache->GetEntryCount(), 1u);
    const auto& entry = m_Cache->GetEntry(0);
    EXPECT_EQ(a.GetEntry(), &entry);
    EXPECT_EQ(b.GetEntry(), &entry);
    EXPECT_EQ(entry.GetUseCount(), 2);
    EXPECT_EQ(entry.GetLastUseTurn(), 7);
    EXPECT_EQ(entry.GetReferenceCount(), 2);
    EXPECT_FALSE(entry.GetDefinition().GetRuns().empty());

    CHandle copy = a;  // copies count
    EXPECT_EQ(entry.GetReferenceCount(), 3);
    CHandle moved = std::move(copy);  // moves do not
    EXPECT_EQ(entry.GetReferenceCount(), 3);
    EXPECT_TRUE(copy.IsEmpty());
    moved = b;  // overwriting releases what it held and takes the other
    EXPECT_EQ(entry.GetReferenceCount(), 3);
    moved.Release();
    a.Release();
    b = CHandle();
    EXPECT_EQ(entry.GetReferenceCount(), 0);
}

TEST_F(RectangleAreaCache, AnAngleOneBitApartIsAnotherEntry) {
    const C2DVector a(-50, -50);
    const C2DVector b(150, 250);
    CHandle first = m_Cache->Lookup(a, b, 0.8f);
    CHandle second = m_Cache->Lookup(a, b, std::nextafter(0.8f, 1.0f));
    EXPECT_EQ(m_Cache->GetEntryCount(), 2u);
    EXPECT_NE(first.GetEntry(), second.GetEntry());
    // The same bits again find the first.
    CHandle third = m_Cache->Lookup(a, b, 0.8f);
    EXPECT_EQ(third.GetEntry(), first.GetEntry());
    EXPECT_EQ(m_Cache->GetEntryCount(), 2u);
}

TEST_F(RectangleAreaCache, LaterUseMovesAnEntryForward) {
    m_Turns.m_Turn = 1;
    LookupKey(*m_Cache, 1);
    m_Turns.m_Turn = 2;
    LookupKey(*m_Cache, 2);
    LookupKey(*m_Cache, 3);
    LookupKey(*m_Cache, 3);
    // Turn 2 before turn 1; within turn 2 the more used first.
    EXPECT_TRUE(m_Cache->GetEntry(0).GetUseCount() == 2 && m_Cache->GetEntry(0).GetLastUseTurn() == 2);
    EXPECT_EQ(m_Cache->GetEntry(1).GetLastUseTurn(), 2);
    EXPECT_EQ(m_Cache->GetEntry(2).GetLastUseTurn(), 1);
    m_Turns.m_Turn = 3;
    LookupKey(*m_Cache, 1);
    EXPECT_EQ(m_Cache->GetEntry(0).GetLastUseTurn(), 3);
    EXPECT_TRUE(HoldsKey(*m_Cache, 1));
}

// An entry moves ahead only of entries used in an earlier turn, or as often
// in the same turn but less; on a full tie the one ahead stays ahead, and
// the count prune drops from the back.
TEST_F(RectangleAreaCache, OnATieTheEntryAheadStaysAhead) {
    const auto keyAt = [this](size_t index) {
        return static_cast<int>(std::lround((m_Cache->GetEntry(index).GetDefinition().GetLowerCorner().X - 100.0f) /
                                            100.0f));
    };
    const auto keys = [&]() {
        std::vector<int> order;
        for (size_t i = 0; i < m_Cache->GetEntryCount(); ++i) order.push_back(keyAt(i));
        return order;
    };
    m_Turns.m_Turn = 5;
    LookupKey(*m_Cache, 1);
    LookupKey(*m_Cache, 2);
    LookupKey(*m_Cache, 3);
    EXPECT_EQ(keys(), (std::vector<int>{1, 2, 3}));  // full ties: the order of first use
    LookupKey(*m_Cache, 3);
    EXPECT_EQ(keys(), (std::vector<int>{3, 1, 2}));
    LookupKey(*m_Cache, 2);  // as often as 3 in the same turn: behind it
    EXPECT_EQ(keys(), (std::vector<int>{3, 2, 1}));
    m_Cache->SetMaxEntries(2);
    EXPECT_EQ(keys(), (std::vector<int>{3, 2}));
    m_Cache->SetMaxEntries(1);
    EXPECT_EQ(keys(), (std::vector<int>{3}));
}

TEST_F(RectangleAreaCache, CountPruneDropsTheLeastValuableUnlessHeld) {
    m_Cache->SetMaxEntries(2);
    for (int turn = 10; turn <= 12; ++turn) {
        m_Turns.m_Turn = static_cast<uint32_t>(turn);
        LookupKey(*m_Cache, turn);
    }
    // All three are kept until the next lookup prunes.
    EXPECT_EQ(m_Cache->GetEntryCount(), 3u);
    LookupKey(*m_Cache, 12);
    EXPECT_EQ(m_Cache->GetEntryCount(), 2u);
    EXPECT_FALSE(HoldsKey(*m_Cache, 10));
    EXPECT_TRUE(HoldsKey(*m_Cache, 11));
    EXPECT_TRUE(HoldsKey(*m_Cache, 12));

    // A held entry survives; the unreferenced ones are cut behind it.
    m_Turns.m_Turn = 20;
    CHandle held = LookupKey(*m_Cache, 20);  // oldest after the next two
    m_Turns.m_Turn = 21;
    LookupKey(*m_Cache, 21);
    m_Turns.m_Turn = 22;
    LookupKey(*m_Cache, 22);
    LookupKey(*m_Cache, 22);
    EXPECT_EQ(m_Cache->GetEntryCount(), 2u);
    EXPECT_TRUE(HoldsKey(*m_Cache, 20));
    EXPECT_TRUE(HoldsKey(*m_Cache, 22));
    EXPECT_EQ(held.GetEntry()->GetReferenceCount(), 1);
    EXPECT_FALSE(held.GetRuns().empty());

    // When the held entries alone reach the maximum they all stay and every
    // unreferenced entry goes.
    CHandle held2 = LookupKey(*m_Cache, 22);
    m_Turns.m_Turn = 23;
    LookupKey(*m_Cache, 23);
    EXPECT_EQ(m_Cache->GetEntryCount(), 3u);
    m_Cache->SetMaxEntries(1);
    EXPECT_EQ(m_Cache->GetEntryCount(), 2u);
    EXPECT_FALSE(HoldsKey(*m_Cache, 23));
    EXPECT_TRUE(HoldsKey(*m_Cache, 20));
    EXPECT_TRUE(HoldsKey(*m_Cache, 22));
}

// In a turn that does not advance a new entry ranks last and the next
// lookup's prune drops it; asked for again it comes back as a new entry
// with the shape a fresh build gives, and never beside an entry of the same
// shape made from other corners.
TEST_F(RectangleAreaCache, ADroppedShapeComesBackAsANewEntry) {
    const auto keys = [this]() {
        std::vector<float> order;
        for (size_t i = 0; i < m_Cache->GetEntryCount(); ++i) {
            order.push_back(m_Cache->GetEntry(i).GetDefinition().GetLowerCorner().X);
        }
        return order;
    };
    m_Cache->SetMaxEntries(2);
    m_Turns.m_Turn = 3;
    for (int i = 0; i < 3; ++i) {
        LookupKey(*m_Cache, 1);
        LookupKey(*m_Cache, 2);
    }
    LookupKey(*m_Cache, 5);
    LookupKey(*m_Cache, 6);  // drops 5
    EXPECT_FALSE(HoldsKey(*m_Cache, 5));
    const CHandle back = LookupKey(*m_Cache, 5);  // drops 6
    EXPECT_EQ(keys(), (std::vector<float>{200.0f, 300.0f, 600.0f}));
    EXPECT_EQ(back.GetEntry(), &m_Cache->GetEntry(2));
    EXPECT_EQ(back.GetEntry()->GetUseCount(), 1);
    EXPECT_EQ(back.GetEntry()->GetLastUseTurn(), 3);
    const CHandle fresh = CRectangleAreaDefinitionCache::BuildUncached(C2DVector(0, 0), C2DVector(600, 200), 0.25f);
    EXPECT_TRUE(back.GetDefinition() == fresh.GetDefinition());
    ASSERT_EQ(back.GetRuns().size(), fresh.GetRuns().size());
    for (size_t i = 0; i < fresh.GetRuns().size(); ++i) {
        const EGL::SCellRun& a = back.GetRuns()[i];
        const EGL::SCellRun& b = fresh.GetRuns()[i];
        EXPECT_TRUE(a.X == b.X && a.Y == b.Y && a.Count == b.Count) << i;
    }

    // (-200, -200)-(200, 200) and its corners swapped give one shape.
    const C2DVector low(-200, -200);
    const C2DVector high(200, 200);
    m_Cache->Lookup(low, high, 0.5f).Release();
    LookupKey(*m_Cache, 7);  // drops the square
    m_Turns.m_Turn = 4;
    const CHandle swapped = m_Cache->Lookup(high, low, 0.5f);  // built again, drops 7
    const CHandle again = m_Cache->Lookup(low, high, 0.5f);
    EXPECT_EQ(again.GetEntry(), swapped.GetEntry());
    EXPECT_EQ(again.GetEntry()->GetUseCount(), 2);
    size_t squares = 0;
    for (size_t i = 0; i < m_Cache->GetEntryCount(); ++i) {
        squares += m_Cache->GetEntry(i).GetDefinition() == swapped.GetDefinition() ? 1 : 0;
    }
    EXPECT_EQ(squares, 1u);
}

TEST_F(RectangleAreaCache, SizeZeroKeepsOnlyHeldEntries) {
    m_Cache->SetMaxEntriesFromScript(0);
    CHandle held = LookupKey(*m_Cache, 1);
    for (int key = 2; key < 200; ++key) LookupKey(*m_Cache, key);
    // Each lookup prunes what the one before left: at most the held entry
    // and the newest.
    EXPECT_EQ(m_Cache->GetEntryCount(), 2u);
    EXPECT_TRUE(HoldsKey(*m_Cache, 1));
    EXPECT_TRUE(HoldsKey(*m_Cache, 199));
}

TEST_F(RectangleAreaCache, AgePruneAtTurn605) {
    // An entry last used at turn 5 survives a prune at turn 604 ...
    m_Turns.m_Turn = 5;
    LookupKey(*m_Cache, 1);
    m_Turns.m_Turn = 604;
    LookupKey(*m_Cache, 3);
    EXPECT_EQ(m_Cache->GetLastPruneTurn(), 604);
    EXPECT_TRUE(HoldsKey(*m_Cache, 1));

    // ... and goes at the first due prune from turn 605 on, unless held.
    EGLTest::CFakeTurnSource turns;
    CRectangleAreaDefinitionCache cache(turns);
    turns.m_Turn = 5;
    LookupKey(cache, 1);
    CHandle held = LookupKey(cache, 2);
    turns.m_Turn = 599;
    LookupKey(cache, 3);  // not due yet
    EXPECT_EQ(cache.GetLastPruneTurn(), 0);
    turns.m_Turn = 605;
    LookupKey(cache, 4);
    EXPECT_EQ(cache.GetLastPruneTurn(), 605);
    EXPECT_FALSE(HoldsKey(cache, 1));
    EXPECT_TRUE(HoldsKey(cache, 2));
    EXPECT_TRUE(HoldsKey(cache, 3));
    EXPECT_TRUE(HoldsKey(cache, 4));
}

TEST_F(RectangleAreaCache, SetMaxEntriesPrunesOnlyOnChange) {
    for (int key = 0; key < 5; ++key) LookupKey(*m_Cache, key);
    m_Cache->SetMaxEntries(64);
    EXPECT_EQ(m_Cache->GetEntryCount(), 5u);
    m_Cache->SetMaxEntries(3);
    EXPECT_EQ(m_Cache->GetEntryCount(), 3u);

    struct SCase {
        int64_t size;
        uint32_t expected;
    };
    const SCase cases[] = {{5000, 3}, {-1, 3}, {4294967296 + 2, 3}, {4999, 4999}, {0, 0}, {7, 7}};
    for (const SCase& c : cases) {
        m_Cache->SetMaxEntriesFromScript(c.size);
        EXPECT_EQ(m_Cache->GetMaxEntries(), c.expected) << c.size;
    }
    EXPECT_EQ(m_Cache->GetEntryCount(), 0u);  // size 0 dropped them all
}

TEST_F(RectangleAreaCache, HandlesOutliveTheCache) {
    auto turns = std::make_unique<EGLTest::CFakeTurnSource>();
    auto cache = std::make_unique<CRectangleAreaDefinitionCache>(*turns);
    CHandle held = LookupKey(*cache, 1);
    LookupKey(*cache, 2);
    const size_t runs = held.GetRuns().size();
    cache.reset();
    turns.reset();
    // The entry lives on with its handle and goes with it (the leak checker
    // and the address checker watch both).
    EXPECT_EQ(held.GetRuns().size(), runs);
    CHandle copy = held;
    held.Release();
    EXPECT_EQ(copy.GetEntry()->GetReferenceCount(), 1);
    copy.Release();
}

TEST_F(RectangleAreaCache, LookupWithoutAGameLogicBuildsForOneUse) {
    EGL::SetRectangleAreaDefinitionCache(nullptr);
    CHandle a = EGL::LookupRectangleAreaDefinition(C2DVector(0, 0), C2DVector(100, 200), 0.0f);
    CHandle b = EGL::LookupRectangleAreaDefinition(C2DVector(0, 0), C2DVector(100, 200), 0.0f);
    EXPECT_NE(a.GetEntry(), b.GetEntry());
    EXPECT_EQ(a.GetDefinition(), b.GetDefinition());
    EXPECT_EQ(a.GetDefinition().GetCellCount(), 6);
    EGL::SetRectangleAreaDefinitionCache(m_Cache.get());
    CHandle c = EGL::LookupRectangleAreaDefinition(C2DVector(0, 0), C2DVector(100, 200), 0.0f);
    EXPECT_EQ(m_Cache->GetEntryCount(), 1u);
    EXPECT_EQ(c.GetDefinition(), a.GetDefinition());
}

class RectangleAreaCacheScript : public EScrTest::CLuaTest {
protected:
    void SetUp() override {
        CLuaTest::SetUp();
        m_Previous = EGL::SetRectangleAreaDefinitionCache(&m_Cache);
        EScr::RegisterScriptBindings(EScr::GetLogicScriptBindingList(), m_State, "Logic");
    }
    void TearDown() override {
        EGL::SetRectangleAreaDefinitionCache(m_Previous);
        CLuaTest::TearDown();
    }
    EGLTest::CFakeTurnSource m_Turns;
    CRectangleAreaDefinitionCache m_Cache{m_Turns};
    CRectangleAreaDefinitionCache* m_Previous = nullptr;
};

TEST_F(RectangleAreaCacheScript, SizesFromZeroTo4999) {
    const std::pair<const char*, uint32_t> steps[] = {
        {"5000", 64}, {"-1", 64}, {"4999", 4999}, {"12", 12}, {"'x'", 0}, {"nil", 0}, {"33.9", 33},
    };
    for (const auto& [argument, expected] : steps) {
        Run(std::string("Logic.SetRectangleAreaDefinitionCacheSize(") + argument + ")");
        EXPECT_EQ(m_Cache.GetMaxEntries(), expected) << argument;
    }
    EGL::SetRectangleAreaDefinitionCache(nullptr);
    Run("Logic.SetRectangleAreaDefinitionCacheSize(5)");  // no game logic: nothing
    EXPECT_EQ(m_Cache.GetMaxEntries(), 33u);
}

}  // namespace
