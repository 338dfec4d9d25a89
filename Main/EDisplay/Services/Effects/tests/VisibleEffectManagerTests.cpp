/*
 * Runs the visible effect manager against fakes and checks what it makes, updates and releases.
 * The fixture wires a fake effect source, a recording factory, a set of visible cells and render
 * settings into one sources struct, from which each test builds its manager. Display effects made
 * by the factory write their creation, updates, drawing and release into a shared log. The tests
 * change the effects, cells or flags between calls to Update, then read that log, the record count
 * and the current instance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EDisplay/Services/Effects/VisibleEffectManager.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EGameLogic/Effects/EffectDisplay.h"
#include "EGameLogic/Services/DisplayServices.h"

namespace {

// A logic effect reduced to an ID and a position. Type, start, duration and player are constants,
// so only the position can decide whether the manager shows it.
struct SFakeEffect final : EGL::IEffectDisplay {
    uint32_t ID = 0;
    float X = 0, Y = 0;
    uint32_t GetEffectType() const override { return 1; }
    void GetTypeAndID(uint32_t& type, uint32_t& id) const override { type = 1, id = ID; }
    void GetPlacement(int32_t& start, int32_t& duration, float& x, float& y, float& orientation) const override {
        start = 0, duration = 0, x = X, y = Y, orientation = 0;
    }
    uint32_t GetPlayerID() const override { return 0; }
};

// Keeps the effects in a map by ID, so iteration runs in ascending ID order and erasing an entry
// makes the effect vanish from the next pass.
class CFakeEffects final : public EGL::IEffectsDisplay {
public:
    std::map<uint32_t, SFakeEffect> Effects;
    float LastX2 = 0, LastY2 = 0;

    class CIterator final : public EGL::IEffectIDIterator {
    public:
        explicit CIterator(std::vector<uint32_t> ids) : m_IDs(std::move(ids)) {}
        bool Next() override { return ++m_At < m_IDs.size(); }
        // Stands one before the first entry: the unsigned -1 wraps to 0 on the first call of Next,
        // so an empty list ends at once.
        void Reset() override { m_At = static_cast<size_t>(-1); }
        uint32_t GetCurrentID() const override { return m_At < m_IDs.size() ? m_IDs[m_At] : 0; }

    private:
        std::vector<uint32_t> m_IDs;
        size_t m_At = static_cast<size_t>(-1);
    };

    // Ignores the asked area and yields all the effects, so whatever is missing from the records
    // was filtered by the manager. The far corner is kept for the tests to check how large an area
    // was asked for.
    EGL::IEffectIDIterator* CreateEffectAreaIterator(float, float, float x2, float y2) override {
        LastX2 = x2, LastY2 = y2;
        std::vector<uint32_t> ids;
        for (const auto& [id, effect] : Effects) ids.push_back(id);
        return new CIterator(ids);
    }
    EGL::IEffectDisplay* GetEffectDisplay(uint32_t id) override {
        auto it = Effects.find(id);
        return it != Effects.end() ? &it->second : nullptr;
    }
    EGL::IEffectIDIterator* CreateEffectAreaIteratorFromCorners(const EGL::C2DVector&, const EGL::C2DVector&) override {
        return nullptr;
    }
    void Add(uint32_t id, float x, float y) {
        SFakeEffect& effect = Effects[id];
        effect.ID = id, effect.X = x, effect.Y = y;
    }
};

struct SLog {
    std::vector<std::string> Lines;
};

// Each line ends with the effect's ID, so "update 11 1" is effect 1 updated at turn 11. The log is
// held by reference and must outlive the effect; the managers are locals of the tests and go
// before the fixture's log.
class CRecordingEffect final : public ED::IDisplayEffect {
public:
    CRecordingEffect(SLog& log, uint32_t id) : m_Log(log), m_ID(id) { Log("create"); }
    ~CRecordingEffect() override { Log("release"); }
    void Update(uint32_t turn, float) override { Log("update " + std::to_string(turn)); }
    void Render() override { Log("render"); }

private:
    void Log(const std::string& what) { m_Log.Lines.push_back(what + " " + std::to_string(m_ID)); }
    SLog& m_Log;
    uint32_t m_ID;
};

class CRecordingFactory final : public ED::IDisplayEffectFactory {
public:
    explicit CRecordingFactory(SLog& log) : m_Log(log) {}
    // While set, creation yields null, as for an effect that cannot be displayed yet.
    bool Fail = false;
    std::unique_ptr<ED::IDisplayEffect> CreateDisplayEffect(EGL::IEffectDisplay& effect) override {
        if (Fail) return nullptr;
        uint32_t type = 0, id = 0;
        effect.GetTypeAndID(type, id);
        return std::make_unique<CRecordingEffect>(m_Log, id);
    }

private:
    SLog& m_Log;
};

class VisibleEffects : public ::testing::Test {
protected:
    // Marks cells (0, 0) and (1, 0) visible in a map of 2 x 2 regions. A region is 32 squares of
    // 100 units, so the map is 6400 units on each side.
    void SetUp() override {
        m_Cells.BeginFrame();
        m_Cells.Mark(0, 0, {0, 0, 32, 32}, 0);
        m_Cells.Mark(1, 0, {32, 0, 64, 32}, 0);
        m_Sources.Effects = &m_Effects;
        m_Sources.Factory = &m_Factory;
        m_Sources.Cells = &m_Cells;
        m_Sources.Settings = &m_Settings;
        m_Sources.RegionCountX = 2, m_Sources.RegionCountY = 2;
        // Squares with x below 40 are visible, the rest explored.
        m_Sources.Exploration = [](int32_t x, int32_t) { return x < 40 ? 2 : 1; };
    }
    SLog m_Log;
    CFakeEffects m_Effects;
    CRecordingFactory m_Factory{m_Log};
    ED::CVisibleCellSet m_Cells;
    ED::CRenderSettingsEx m_Settings;
    ED::SVisibleEffectSources m_Sources;
};

TEST_F(VisibleEffects, VisibleCellsFogOfWarAndGenerations) {
    m_Effects.Add(1, 500, 500);    // visible cell, visible square
    m_Effects.Add(2, 500, 4000);   // cell (0, 1) not visible
    m_Effects.Add(3, 0, 0);        // at (0, 0): not tested against the cells
    m_Effects.Add(4, 5000, 100);   // visible cell, explored square (x 50)
    ED::CVisibleEffectManager manager(m_Sources);
    EXPECT_EQ(ED::GetVisibleEffectManager(), &manager);
    m_Cells.BeginFrame();  // (0, 0) is not visible in this frame: effect 3 still is
    m_Cells.Mark(1, 0, {32, 0, 64, 32}, 0);
    // Moves effect 1 to square 33, inside cell (1, 0), the one still marked, and below the limit
    // of 40 for visible squares. Effects 1 and 3 therefore give the two records expected.
    m_Effects.Effects[1].X = 3300;
    manager.Update(10, 1.0f);
    EXPECT_EQ(m_Effects.LastX2, 6400.0f);
    EXPECT_EQ(manager.GetRecordCount(), 2u);
    EXPECT_NE(manager.GetDisplayEffect(1), nullptr);
    EXPECT_NE(manager.GetDisplayEffect(3), nullptr);
    EXPECT_EQ(manager.GetDisplayEffect(4), nullptr);
    // The fog of war off: the explored square's effect appears next update.
    m_Settings.SetFlag(ED::RenderFlagFogOfWar, true);
    manager.Update(11, 1.1f);
    EXPECT_NE(manager.GetDisplayEffect(4), nullptr);
    // Made once, then updated each pass.
    EXPECT_EQ(std::count(m_Log.Lines.begin(), m_Log.Lines.end(), "create 1"), 1);
    EXPECT_EQ(std::count(m_Log.Lines.begin(), m_Log.Lines.end(), "update 11 1"), 1);
    // An effect that left the view is released and erased.
    m_Effects.Effects.erase(1);
    m_Log.Lines.clear();
    manager.Update(12, 1.2f);
    // The log was cleared before this pass, so a release in front shows that it comes before the
    // updates of the effects that stay.
    EXPECT_EQ(m_Log.Lines.front(), "release 1");
    EXPECT_EQ(manager.GetRecordCount(), 2u);
}

TEST_F(VisibleEffects, EffectsSwitchedOffKeepTheirDisplayEffectsIdle) {
    m_Effects.Add(7, 100, 100);
    ED::CVisibleEffectManager manager(m_Sources);
    // Setting this flag switches the effects off: the pass still creates the display effect but
    // neither updates nor draws it, so the log holds the creation alone until the flag is cleared.
    m_Settings.SetFlag(ED::RenderFlagEffects, true);
    manager.Update(1, 0.1f);
    manager.Render();
    EXPECT_EQ(m_Log.Lines, std::vector<std::string>{"create 7"});
    m_Settings.SetFlag(ED::RenderFlagEffects, false);
    manager.Update(2, 0.2f);
    manager.Render();
    EXPECT_EQ(m_Log.Lines, (std::vector<std::string>{"create 7", "update 2 7", "render 7"}));
}

TEST_F(VisibleEffects, BadPositionsAndFailedCreationAreHandled) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Not a number, left of the map and far beyond it: none of these three gets a record, which
    // leaves effect 4 as the one counted.
    m_Effects.Add(1, nan, 100);
    m_Effects.Add(2, -5000, 100);
    m_Effects.Add(3, 1e9f, 1e9f);
    m_Effects.Add(4, 100, 100);
    m_Factory.Fail = true;
    ED::CVisibleEffectManager manager(m_Sources);
    manager.Update(1, 0.1f);
    EXPECT_EQ(manager.GetRecordCount(), 1u);
    EXPECT_EQ(manager.GetDisplayEffect(4), nullptr);  // kept, tried again
    m_Factory.Fail = false;
    manager.Update(2, 0.2f);
    EXPECT_NE(manager.GetDisplayEffect(4), nullptr);
    // Region counts from a map are cut to the 32 x 32 grid.
    m_Sources.RegionCountX = 5000;
    ED::CVisibleEffectManager big(m_Sources);
    big.Update(3, 0.3f);
    // The count of 5000 is cut to 32, so the area ends at 32 x 3200 = 102400 units.
    EXPECT_EQ(m_Effects.LastX2, 32.0f * 3200.0f);
}

TEST_F(VisibleEffects, DestructionReleasesEverythingAndClearsTheInstance) {
    m_Effects.Add(4, 100, 100);
    {
        ED::CVisibleEffectManager manager(m_Sources);
        manager.Update(1, 0.1f);
    }
    // The manager has left its scope here, and the log outlives it, so the release can still be
    // read.
    EXPECT_EQ(m_Log.Lines.back(), "release 4");
    EXPECT_EQ(ED::GetVisibleEffectManager(), nullptr);
}

}  // namespace
