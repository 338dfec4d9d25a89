// How a building's display follows its logic: clipping of the site and the
// building, the progress within a turn, the night model's threshold, the
// fire and damage nodes, particle lists following their nodes, and the
// upgrade shake and collapse drift from their own generator.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "EDisplay/Services/DisplayEntities/BuildingDisplayRules.h"
#include "TwRwExt/Models/AtomicCallbacks.h"

namespace {

namespace Kit = Platform::Kit;

TEST(BuildingClip, TheSiteRisesFirstAndTheBuildingAfter) {
    const struct {
        float progress;
        bool site, main;
        float clip;
    } cases[] = {
        {0.2f, true, false, 50.0f},   // the site at half its 100 units
        {0.2f, false, true, 0.0f},    // the building not drawn
        {0.7f, false, true, 200.0f},  // the building at half its 400 units
        {0.7f, true, false, -1.0f},   // the site whole
        {1.0f, false, true, -1.0f},
    };
    for (const auto& c : cases) {
        ED::SBuildingClipInput in;
        in.Progress = c.progress;
        in.HasSite = true;
        in.IsSite = c.site;
        in.IsMain = c.main;
        in.SiteHeight = 100.0f;
        in.MainHeight = 400.0f;
        EXPECT_NEAR(ED::BuildingClipHeight(in), c.clip, 1e-3f) << c.progress << " " << c.site;
    }
    ED::SBuildingClipInput noSite;
    noSite.Progress = 0.5f;
    noSite.StoredClip = 33.0f;
    EXPECT_EQ(ED::BuildingClipHeight(noSite), 33.0f);
    noSite.SwapPending = true;
    EXPECT_EQ(ED::BuildingClipHeight(noSite), -1.0f);
}

TEST(BuildingConstruction, TheShownProgressClosesOnTheLogicWithinTheTurn) {
    ED::SBuildingConstruction construction;
    construction.Shown = 0.5f;
    construction.LastTurnProgress = 0.5f;
    ASSERT_TRUE(construction.Update(0.6f, 10, 1.05f));
    EXPECT_NEAR(construction.Shown, 0.55f, 1e-5f);
    ASSERT_TRUE(construction.Update(0.6f, 10, 1.08f));
    EXPECT_NEAR(construction.Shown, 0.59f, 1e-5f);
    ASSERT_TRUE(construction.Update(0.005f, 11, 1.1f));
    EXPECT_EQ(construction.Shown, 0.0f);
    EXPECT_FALSE(construction.Update(1.0f, 12, 1.2f));
}

TEST(BuildingNightModel, TheThresholdAtTheOriginIsThreeTenths) {
    const float threshold = ED::BuildingNightThreshold(0.0f, 0.0f, 10000.0f, 10000.0f);
    EXPECT_FLOAT_EQ(threshold, 0.3f);
    EXPECT_FALSE(ED::IsBuildingNightWanted(threshold, 0.3f, 0.0f, 1.0f));
    EXPECT_TRUE(ED::IsBuildingNightWanted(threshold, 0.31f, 0.0f, 1.0f));
    EXPECT_FALSE(ED::IsBuildingNightWanted(threshold, 0.31f, 0.1f, 1.0f)) << "burning";
    EXPECT_FALSE(ED::IsBuildingNightWanted(threshold, 0.31f, 0.0f, 0.9f)) << "damaged";
    const float quarter = ED::BuildingNightThreshold(500.0f, 0.0f, 10000.0f, 10000.0f);  // sin(pi / 4)
    EXPECT_NEAR(quarter, 0.3f + 0.5f * 0.70710678f, 1e-5f);
    EXPECT_FLOAT_EQ(ED::BuildingNightThreshold(10.0f, 10.0f, 0.0f, 0.0f), 0.3f) << "no map: no division";
}

TEST(BuildingFireNodes, FireComesFirstThenDamageUpToTheLargerShare) {
    const struct {
        uint32_t count;
        float health, fire;
        std::vector<int32_t> fireNodes, damageNodes;
    } cases[] = {
        {8, 0.5f, 0.25f, {300, 301}, {302, 303}},
        {8, 1.0f, 0.5f, {300, 301, 302, 303}, {}},
        {8, 0.75f, 0.5f, {300, 301, 302, 303}, {}},  // the fire covers the damage share
        {4, 0.0f, 0.0f, {}, {300, 301, 302, 303}},
        {0, 0.0f, 1.0f, {}, {}},
        // 1 - 0.6 is 0.39999998 in float: three nodes of ten, so only 302 shows damage.
        {10, 0.6f, 0.2f, {300, 301}, {302}},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> damage, fire;
        ED::SplitBuildingFireNodes(c.count, 1.0f - c.health, c.fire, damage, fire);
        EXPECT_EQ(fire, c.fireNodes) << c.count << " " << c.health << " " << c.fire;
        EXPECT_EQ(damage, c.damageNodes) << c.count << " " << c.health << " " << c.fire;
    }
}

// Particles by handle; a frame's number is its address's index in a table.
class CParticleSpy : public ED::IBuildingParticles {
public:
    uint32_t Start(Kit::Frame* frame, uint32_t, int32_t) override {
        Alive[++m_Next] = frame;
        return m_Next;
    }
    void Stop(uint32_t handle, bool fade) override {
        Alive.erase(handle);
        Stopped.push_back(handle);
        EXPECT_TRUE(fade);
    }
    bool Exists(uint32_t handle) const override { return Alive.count(handle) != 0; }
    void Move(uint32_t, const Kit::Vec3&) override {}
    void SetHeightLimit(uint32_t, float) override {}

    std::map<uint32_t, Kit::Frame*> Alive;
    std::vector<uint32_t> Stopped;

private:
    uint32_t m_Next = 0;
};

TEST(BuildingParticles, ListsFollowTheirFramesAtTheirEnd) {
    Kit::Frame* f[5];
    for (int i = 0; i < 5; ++i) f[i] = reinterpret_cast<Kit::Frame*>(0x1000 + 0x10 * i);
    const auto framesOf = [](const std::vector<ED::SBuildingParticle>& list) {
        std::vector<Kit::Frame*> frames;
        for (const auto& p : list) frames.push_back(p.Frame);
        return frames;
    };
    CParticleSpy spy;
    std::vector<ED::SBuildingParticle> back, front;
    ED::SyncBuildingParticles(back, {f[0], f[1], f[2], f[3]}, 0, 2, false, spy);
    ED::SyncBuildingParticles(front, {f[0], f[1], f[2], f[3]}, 0, 3, true, spy);
    EXPECT_EQ(framesOf(back), (std::vector<Kit::Frame*>{f[0], f[1], f[2], f[3]}));
    // Fewer frames: the back list loses its last particles, the front list its first.
    const uint32_t lastOfBack = back.back().Handle, firstOfFront = front.front().Handle;
    ED::SyncBuildingParticles(back, {f[0], f[1], f[2]}, 0, 2, false, spy);
    ED::SyncBuildingParticles(front, {f[0], f[1], f[2]}, 0, 3, true, spy);
    EXPECT_EQ(spy.Stopped, (std::vector<uint32_t>{lastOfBack, firstOfFront}));
    EXPECT_EQ(framesOf(back), (std::vector<Kit::Frame*>{f[0], f[1], f[2]}));
    EXPECT_EQ(framesOf(front), (std::vector<Kit::Frame*>{f[1], f[2], f[3]}));
    // More frames: the back list continues past its end, the front list starts on the first frames.
    ED::SyncBuildingParticles(back, {f[0], f[1], f[2], f[3], f[4]}, 0, 2, false, spy);
    ED::SyncBuildingParticles(front, {f[0], f[1], f[2], f[3], f[4]}, 0, 3, true, spy);
    EXPECT_EQ(framesOf(back), (std::vector<Kit::Frame*>{f[0], f[1], f[2], f[3], f[4]}));
    EXPECT_EQ(framesOf(front), (std::vector<Kit::Frame*>{f[0], f[1], f[1], f[2], f[3]}));
    // A list that lost more than half of its particles starts anew.
    spy.Stopped.clear();
    for (size_t i = 0; i < 3; ++i) spy.Alive.erase(back[i].Handle);
    ED::SyncBuildingParticles(back, {f[0], f[1]}, 0, 2, false, spy);
    EXPECT_EQ(spy.Stopped.size(), 5u);
    EXPECT_EQ(framesOf(back), (std::vector<Kit::Frame*>{f[0], f[1]}));
    for (const auto& p : back) EXPECT_TRUE(spy.Exists(p.Handle));
}

TEST(BuildingRandom, TheShakeDrawsTheGamesNumbersFromItsOwnGenerator) {
    // The shared generator's sequence is not disturbed by the shake.
    TwRw::SetRandom15Seed(5);
    const uint32_t first = TwRw::Random15();
    const uint32_t second = TwRw::Random15();
    TwRw::SetRandom15Seed(5);
    EXPECT_EQ(TwRw::Random15(), first);
    ED::CBuildingRandom random;
    // Seeded with turn 1 the game's generator gives 41 and then 18467.
    const Kit::Vec3 shake = random.ShakeOffset(1, 0.25f, 10.0f, 200.0f);
    EXPECT_NEAR(shake.x, 41.0f / 32767.0f * 15.0f, 1e-5f);
    EXPECT_NEAR(shake.y, 18467.0f / 32767.0f * 15.0f, 1e-4f);
    EXPECT_FLOAT_EQ(shake.z, 10.0f - 150.0f);
    EXPECT_EQ(TwRw::Random15(), second);
    // The same turn jitters the same way.
    const Kit::Vec3 again = random.ShakeOffset(1, 0.5f, 0.0f, 0.0f);
    EXPECT_EQ(again.x, shake.x);
    for (uint32_t turn = 2; turn < 200; ++turn) {
        const Kit::Vec3 s = random.ShakeOffset(turn, 0.0f, 0.0f, 0.0f);
        EXPECT_GE(s.x, 0.0f);
        EXPECT_LE(s.x, 15.0f);
        EXPECT_LE(s.y, 15.0f);
    }
}

TEST(BuildingRandom, CollapseSmokeDriftsTheSameWayEveryFrameAndSinks) {
    ED::CBuildingRandom random;
    const Kit::Vec3 starts[2] = {{110.0f, 90.0f, 400.0f}, {90.0f, 120.0f, 100.0f}};
    std::vector<Kit::Vec3> half, again;
    random.BeginCollapseFrame();
    for (const Kit::Vec3& s : starts) half.push_back(random.CollapsePosition(s, 100.0f, 100.0f, 100.0f, 0.5f));
    random.BeginCollapseFrame();
    for (const Kit::Vec3& s : starts) again.push_back(random.CollapsePosition(s, 100.0f, 100.0f, 100.0f, 0.5f));
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(half[i].x, again[i].x);
        EXPECT_EQ(half[i].y, again[i].y);
    }
    // Away from the building on each axis, by at most m * sqrt(t).
    EXPECT_GT(half[0].x, 110.0f);
    EXPECT_LT(half[0].y, 90.0f);
    EXPECT_LT(half[1].x, 90.0f);
    EXPECT_GT(half[1].y, 120.0f);
    EXPECT_LE(half[0].x - 110.0f, 200.0f * 0.70711f + 1e-3f);
    EXPECT_FLOAT_EQ(half[0].z, 400.0f - 300.0f * 0.125f);
    EXPECT_FLOAT_EQ(ED::CBuildingRandom::kCollapseSeconds, 2.0f);
}

}  // namespace
