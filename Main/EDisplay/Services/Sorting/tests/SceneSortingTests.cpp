/*
 * Runs ED::CSceneSorter over hand-made clumps and checks which render lists their atomics land in,
 * along with the visible clumps, unit count, aura calls and animated materials it gathers. The
 * lists are replaced by recorders, and entities and the main camera by fakes with settable
 * answers. Each frame starts with BeginFrame, which takes the context and resets the lists,
 * followed by SortClumps or SortWorld. Tests change the context, the model properties or the atom
 * flags between frames and sort again. The last test demands that both ways of sorting give
 * identical results on a large random scene.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "EDisplay/Services/Sorting/SceneSorting.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"
#include "Platform/Kit/Scene/UVAnim.h"
#include "Platform/Kit/Scene/World.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwRwExt/Engine/AtomData.h"

namespace {

namespace Kit = Platform::Kit;

// Keeps atomics in the order they arrive, repeats included, which lets the world test compare
// order as well as content. Reset empties the items but the reset count runs on across frames.
class CRecordingList final : public ED::IRenderList {
public:
    void Reset() override {
        Items.clear();
        ++Resets;
    }
    void Add(Kit::Atomic* atomic) override { Items.push_back(atomic); }
    std::vector<Kit::Atomic*> Items;
    int Resets = 0;
};

// HiddenCalls keeps every value passed to SetCloseUpHidden, so an empty vector means the sorter
// left the entity alone. DistanceSquared is not part of the interface; CFakeMainCamera reads it
// from here.
class CFakeEntity final : public ED::IDisplayEntityView {
public:
    uint32_t GetEntityID() const override { return ID; }
    float GetDisplayHeight() const override { return Height; }
    void SetCloseUpHidden(bool hidden) override { HiddenCalls.push_back(hidden); }
    bool IsVisibleInFoW() const override { return true; }
    uint32_t ID = 1;
    float Height = 0.0f;
    float DistanceSquared = 0.0f;
    std::vector<bool> HiddenCalls;
};

// LookAt 0 means no entity is looked at, which turns close-up culling off. The default atomic
// distance is far beyond the culling margin, so a test has to lower it to have an effect.
class CFakeMainCamera final : public ED::ICloseUpCamera {
public:
    uint32_t GetLookAtEntityID() const override { return LookAt; }
    float GetDistanceSquaredToEntity(ED::IDisplayEntityView* entity) const override {
        // The downcast holds as long as each entity given to the sorter together with this camera
        // is a CFakeEntity.
        return static_cast<CFakeEntity*>(entity)->DistanceSquared;
    }
    float GetDistanceSquaredToAtomic(Kit::Atomic*) const override { return AtomicDistanceSquared; }
    float GetHeightAboveTerrain() const override { return HeightAboveTerrain; }
    uint32_t LookAt = 0;
    float AtomicDistanceSquared = 1e9f;
    float HeightAboveTerrain = 500.0f;
};

// A camera at (0, 0, 1000) looking straight down with a view window of
// 0.5: the ground from -500 to 500 is in view.
class SceneSorting : public Kit::Testing::KitDataTest {
protected:
    void SetUp() override {
        KitDataTest::SetUp();
        ASSERT_GE(TwRw::RegisterAtomDataPlugin(), 0);
        ASSERT_TRUE(ED::RegisterClumpDisplayDataPlugin());
        m_CameraFrame = Kit::Frame::Create();
        Kit::Matrix* m = m_CameraFrame->GetMatrix();
        // The axes must stay at right angles with right = up x at: (0, 1, 0) x (0, 0, -1) = (-1,
        // 0, 0).
        m->at = {0, 0, -1};
        m->up = {0, 1, 0};
        m->right = {-1, 0, 0};
        m->pos = {0, 0, 1000};
        // The matrix was written in place, so the frame has to be told that it changed before the
        // camera relies on it.
        m_CameraFrame->UpdateObjects();
        m_Camera = Kit::Camera::Create();
        m_Camera->SetFrame(m_CameraFrame);
        m_Camera->SetNearClipPlane(10)->SetFarClipPlane(10000)->SetViewWindow({0.5f, 0.5f});
        // The sorter gets plain pointers into m_Lists; the fixture owns the lists and must outlive
        // it.
        for (int i = 0; i < ED::RenderListCount; ++i) m_ListPointers[i] = &m_Lists[i];
        m_Sorter = std::make_unique<ED::CSceneSorter>(m_ListPointers);
        m_Context.Camera = m_Camera;
        // Looking up an unknown atomic in the map inserts 0, so atomics a test doesn't mention
        // have no effect flags.
        m_Context.EffectFlags = [this](Kit::Atomic* atomic) { return m_EffectFlags[atomic]; };
        m_Context.GlobalVisibleClumps = &m_GlobalClumps;
    }
    void TearDown() override {
        // The sorter goes first, since it works on the clumps and lists by pointer. The camera is
        // destroyed before the frame it is attached to.
        m_Sorter.reset();
        for (Kit::Clump* clump : m_Clumps) Kit::Clump::Destroy(clump);  // with its frame
        Kit::Camera::Destroy(m_Camera);
        Kit::Frame::Destroy(m_CameraFrame);
        KitDataTest::TearDown();
    }

    // A clump at the origin's frame with `count` atomics whose world sphere
    // is (centre, radius).
    Kit::Clump* MakeClump(Kit::Vec3 centre, float radius, int count = 1, uint8_t kitFlags = Kit::ATOMIC_RENDER,
                          uint8_t displayFlags = 0) {
        Kit::Clump* clump = Kit::Clump::Create();
        Kit::Frame* frame = Kit::Frame::Create();
        clump->SetFrame(frame);
        for (int i = 0; i < count; ++i) {
            // Each atomic gets a geometry of its own, so a test can give the atomics of one clump
            // different materials.
            Kit::Geometry* geometry = Kit::Geometry::Create(3, 1, 0, 0);
            geometry->GetMorphTarget(0)->boundingSphere = {centre, radius};
            Kit::Atomic* atomic = Kit::Atomic::Create();
            atomic->SetGeometry(geometry, 0)->SetFrame(frame);
            Kit::Geometry::Destroy(geometry);
            // Two separate flag bytes: these belong to the Kit atomic and say among other things
            // whether it is rendered, while the next ones sit in the atom data.
            atomic->SetFlags(kitFlags);
            TwRw::GetAtomData(atomic)->Flags = displayFlags;
            clump->AddAtomic(atomic);
        }
        // All clumps share m_Props unless a test replaces the pointer, so changing one field there
        // affects the whole scene at the next sort.
        ED::GetClumpDisplayData(clump)->ModelDisplayProps = &m_Props;
        m_Clumps.push_back(clump);
        return clump;
    }
    // Each call makes a clump of its own, so every atomic made this way has separate clump display
    // data.
    Kit::Atomic* MakeAtomic(Kit::Vec3 centre, float radius, uint8_t kitFlags = Kit::ATOMIC_RENDER,
                            uint8_t displayFlags = 0) {
        return MakeClump(centre, radius, 1, kitFlags, displayFlags)->Atomics()[0];
    }
    void Sort() {
        // The context is handed over anew each time, which is how changes to m_Context between two
        // sorts take effect.
        m_Sorter->BeginFrame(m_Context);
        m_Sorter->SortClumps(m_Clumps);
    }
    // The lists an atomic landed in.
    std::set<int> ListsOf(Kit::Atomic* atomic) const {
        // A set tells which lists hold the atomic but not how often; an atomic entered twice in
        // one list looks the same as one entered once.
        std::set<int> lists;
        for (int i = 0; i < ED::RenderListCount; ++i) {
            for (Kit::Atomic* item : m_Lists[i].Items)
                if (item == atomic) lists.insert(i);
        }
        return lists;
    }

    Kit::Frame* m_CameraFrame = nullptr;
    Kit::Camera* m_Camera = nullptr;
    CRecordingList m_Lists[ED::RenderListCount];
    std::array<ED::IRenderList*, ED::RenderListCount> m_ListPointers{};
    std::unique_ptr<ED::CSceneSorter> m_Sorter;
    ED::SSceneSortContext m_Context;
    ED::SModelDisplayProps m_Props;
    std::map<Kit::Atomic*, uint32_t> m_EffectFlags;
    std::vector<void*> m_GlobalClumps;
    std::vector<Kit::Clump*> m_Clumps;
};

TEST_F(SceneSorting, AtomicsGoToTheListOfTheirKind) {
    using namespace ED;
    constexpr uint8_t R = Kit::ATOMIC_RENDER;
    // The checks after the loop address rows by position (3 opaque, 9 hidden decal, 10 hidden
    // non-decal), so new rows belong at the end. Particles go by their blend pair: destination 2
    // (one) is additive, 6 (inverse source alpha) is not. The effect-list row also has the alpha
    // blend bit, so that effect flag wins over blending, and 0xC0, with both alpha bits, counts as
    // blend and not as test.
    struct Case {
        const char* name;
        uint8_t kitFlags, displayFlags, source, destination;
        uint32_t effectFlags;
        std::set<int> lists;
    } cases[] = {
        {"additive particle", R | kAtomicFlagParticle, 0, 5, 2, 0, {RenderListParticlesA}},
        {"other particle", R | kAtomicFlagParticle, 0, 5, 6, 0, {RenderListParticlesB}},
        {"effect-list effect", R | kAtomicAlphaBlend, 0, 5, 2, kEffectFlagEffectList, {RenderListEffects}},
        {"opaque", R, 0, 5, 2, 0, {RenderListOpaque}},
        {"blend 0x40", R | 0x40, 0, 5, 2, 0, {RenderListAlphaBlend}},
        {"blend 0xC0", R | 0xC0, 0, 5, 2, 0, {RenderListAlphaBlend}},
        {"test", R | 0x80, 0, 5, 2, 0, {RenderListAlphaTest}},
        {"occluder", R, kAtomDisplayOcclusion, 5, 2, 0, {RenderListOcclusion, RenderListOpaque}},
        {"shadow caster", R | kAtomicFlagShadowCaster, 0, 5, 2, 0, {RenderListOpaque, RenderListShadowCasters}},
        {"hidden decal", 0, kAtomDisplayDecalCandidate, 5, 2, kEffectFlagDecal, {RenderListDecalAtomics}},
        {"hidden non-decal", 0, kAtomDisplayDecalCandidate, 5, 2, 0, {RenderListOpaque}},
        {"hidden plain", 0, 0, 5, 2, kEffectFlagDecal, {}},
    };
    std::vector<Kit::Atomic*> atomics;
    for (const Case& c : cases) {
        Kit::Atomic* atomic = MakeAtomic({0, 0, 0}, 10, c.kitFlags, c.displayFlags);
        TwRw::GetAtomData(atomic)->SourceBlend = c.source;
        TwRw::GetAtomData(atomic)->DestinationBlend = c.destination;
        // The effect flags reach the sorter through the context's callback, not through the atom
        // data.
        m_EffectFlags[atomic] = c.effectFlags;
        atomics.push_back(atomic);
    }
    Sort();
    // The sets are compared whole, so an atomic in one list too many fails as well as one in too
    // few.
    for (size_t i = 0; i < atomics.size(); ++i) EXPECT_EQ(ListsOf(atomics[i]), cases[i].lists) << cases[i].name;
    // The non-decal candidate lost its bit for good: an ordinary hidden
    // atomic next frame.
    EXPECT_EQ(TwRw::GetAtomData(atomics[10])->Flags & kAtomDisplayDecalCandidate, 0);
    // A candidate whose effect really is a decal keeps its bit and is found again in the next
    // frame.
    EXPECT_EQ(TwRw::GetAtomData(atomics[9])->Flags & kAtomDisplayDecalCandidate, kAtomDisplayDecalCandidate);
    Sort();
    EXPECT_TRUE(ListsOf(atomics[10]).empty());
    // Two sorts so far, hence one reset per list and frame, including lists that received nothing.
    for (const CRecordingList& list : m_Lists) EXPECT_EQ(list.Resets, 2);

    // The fog-of-war effect comes from the model properties.
    m_Props.FogOfWarEffect = true;
    // The atomic keeps its opaque entry; the fog-of-war list comes on top of it.
    Sort();
    EXPECT_EQ(ListsOf(atomics[3]), (std::set<int>{RenderListFogOfWarEffect, RenderListOpaque}));
}

TEST_F(SceneSorting, OutsideAtomicsOnlyCastTheirGroundShadow) {
    using namespace ED;
    // The casters here are rendered too, so it is their position outside the view and not a
    // missing flag that keeps them from the ordinary lists.
    const uint8_t caster = Kit::ATOMIC_RENDER | kAtomicFlagShadowCaster;
    // A steep light from -x: the shadow of (3000, 0, 500) falls at (0, 0, 0).
    m_Context.ShadowLight = {-6.0f / std::sqrt(37.0f), 0, -1.0f / std::sqrt(37.0f)};
    // For each unit down the light moves 6 along -x: falling 500 to the ground shifts the shadow
    // by 3000, from x = 3000 to 0, the middle of the view.
    Kit::Atomic* inShadow = MakeAtomic({3000, 0, 500}, 10, caster);
    Kit::Atomic* notCaster = MakeAtomic({3000, 0, 500}, 10);
    // The same fall of 500 leaves this shadow at 9000 - 3000 = 6000, far outside the 500 in view.
    Kit::Atomic* farShadow = MakeAtomic({9000, 0, 500}, 10, caster);
    // Above the camera, which stands at 1000 and looks down. Its shadow lands at x = -6 * 2000 =
    // -12000, out of view as well.
    Kit::Atomic* behind = MakeAtomic({0, 0, 2000}, 10, caster);
    // The clump's ground height decides where the shadow lands.
    Kit::Clump* raised = MakeClump({3000, 0, 500}, 10, 1, caster);
    // Same place and light as inShadow, but the ground is now level with the atomic's centre. The
    // shadow no longer travels along x and stays at 3000, out of view.
    ED::GetClumpDisplayData(raised)->GroundHeight = 500.0f;
    ED::GetClumpDisplayData(raised)->GroundHeightValid = 1;
    Sort();
    EXPECT_EQ(ListsOf(inShadow), std::set<int>{RenderListShadowCasters});
    EXPECT_TRUE(ListsOf(notCaster).empty());
    EXPECT_TRUE(ListsOf(farShadow).empty());
    EXPECT_TRUE(ListsOf(behind).empty());
    EXPECT_TRUE(ListsOf(raised->Atomics()[0]).empty());
    // Outside atomics are no visible clumps.
    EXPECT_TRUE(m_Sorter->GetVisibleClumps().empty());
}

TEST_F(SceneSorting, RenderFlagsLimitTheShadowCasters) {
    using namespace ED;
    const uint8_t caster = Kit::ATOMIC_RENDER | kAtomicFlagShadowCaster;
    Kit::Atomic* plain = MakeAtomic({0, 0, 0}, 10, caster);
    Kit::Atomic* alpha = MakeAtomic({0, 0, 0}, 10, caster | kAtomicAlphaTest);
    // Each flag takes casters away: the first all of them, the second those with alpha test, the
    // third those without. The last two columns give what is left for the plain and the
    // alpha-tested atomic.
    struct Case {
        bool objects, alphaTestPass, nonAlpha, plainCasts, alphaCasts;
    } cases[] = {
        {false, false, false, true, true},
        {true, false, false, false, false},
        {false, false, true, false, true},
        {false, true, false, true, false},
    };
    for (const Case& c : cases) {
        m_Context.FlagObjects = c.objects;
        m_Context.FlagObjectsAlphaTestPass = c.alphaTestPass;
        m_Context.FlagObjectsNonAlpha = c.nonAlpha;
        Sort();
        EXPECT_EQ(ListsOf(plain).count(RenderListShadowCasters) == 1, c.plainCasts) << c.objects << c.alphaTestPass << c.nonAlpha;
        EXPECT_EQ(ListsOf(alpha).count(RenderListShadowCasters) == 1, c.alphaCasts) << c.objects << c.alphaTestPass << c.nonAlpha;
        // The flags touch the shadow list alone; the plain atomic is still drawn as opaque in
        // every case.
        EXPECT_EQ(ListsOf(plain).count(RenderListOpaque), 1u);
    }
}

TEST_F(SceneSorting, TheCloseUpCameraHidesWhatStandsInItsWay) {
    CFakeMainCamera camera;
    m_Context.MainCamera = &camera;
    m_Props.CloseUp = true;
    CFakeEntity tall, low, distant;
    // Two separate decisions. A squared distance below 700 drops the atomic from the lists. The
    // entity is told it is hidden if, besides, its height plus 100 exceeds the camera's 500 above
    // the terrain: 450 + 100 = 550 does, 400 + 100 = 500 does not.
    tall.DistanceSquared = 699.0f, tall.Height = 450.0f;        // 550 > 500
    low.DistanceSquared = 699.0f, low.Height = 400.0f;          // 500 does not exceed 500
    distant.DistanceSquared = 700.0f, distant.Height = 450.0f;  // not under the margin
    Kit::Atomic* atomics[3];
    CFakeEntity* entities[3] = {&tall, &low, &distant};
    for (int i = 0; i < 3; ++i) {
        atomics[i] = MakeAtomic({0, 0, 0}, 10);
        ED::GetClumpDisplayData(atomics[i]->GetClump())->DisplayEntity = static_cast<ED::IDisplayEntityView*>(entities[i]);
    }
    Kit::Atomic* bare = MakeAtomic({0, 0, 0}, 10);  // no display entity: the atomic's distance
    // Without a look-at entity nothing is culled.
    Sort();
    for (Kit::Atomic* atomic : atomics) EXPECT_EQ(ListsOf(atomic).size(), 1u);
    // Any entity to look at switches the culling on; 7 is none of the entities standing in the
    // way.
    camera.LookAt = 7;
    camera.AtomicDistanceSquared = 10.0f;
    Sort();
    EXPECT_TRUE(ListsOf(atomics[0]).empty());
    // Exactly one call with true, so the sort before, without a look-at entity, did not report
    // anything.
    EXPECT_EQ(tall.HiddenCalls, std::vector<bool>{true});
    EXPECT_TRUE(ListsOf(atomics[1]).empty());
    // Near enough to be dropped but not tall enough to be told; being absent from the lists does
    // not imply a call.
    EXPECT_TRUE(low.HiddenCalls.empty());
    EXPECT_EQ(ListsOf(atomics[2]).size(), 1u);
    EXPECT_TRUE(distant.HiddenCalls.empty());
    EXPECT_TRUE(ListsOf(bare).empty());
    // Not a close-up candidate: kept.
    m_Props.CloseUp = false;
    Sort();
    EXPECT_EQ(ListsOf(atomics[0]).size(), 1u);
    // The atom data's close-up bit makes one too.
    TwRw::GetAtomData(atomics[0])->Flags = ED::kAtomDisplayCloseUp;
    Sort();
    EXPECT_TRUE(ListsOf(atomics[0]).empty());
    // Out of view and throwing no shadow, a close-up entity is still hidden.
    m_Props.CloseUp = true;
    // A fresh entity, because the record of tall already holds calls from the sorts above.
    CFakeEntity aside;
    aside.DistanceSquared = 699.0f, aside.Height = 450.0f;
    // At x = 3000 it is outside the view, and it has no shadow caster flag. The entity is told all
    // the same, so the close-up check can't be skipped for atomics that are culled.
    Kit::Atomic* outside = MakeAtomic({3000, 0, 0}, 10);
    ED::GetClumpDisplayData(outside->GetClump())->DisplayEntity = static_cast<ED::IDisplayEntityView*>(&aside);
    Sort();
    EXPECT_TRUE(ListsOf(outside).empty());
    EXPECT_EQ(aside.HiddenCalls, std::vector<bool>{true});
}

TEST_F(SceneSorting, ClumpBookkeepingRunsOncePerClumpAndFrame) {
    std::vector<std::pair<Kit::Clump*, uint32_t>> auras;
    m_Context.Aura = [&](const ED::SModelDisplayProps*, Kit::Clump* clump, uint32_t value) {
        auras.emplace_back(clump, value);
    };
    m_Props.AuraValue = 9;
    // Three atomics in one clump: the checks below would give three units or three aura calls if
    // the bookkeeping ran per atomic.
    Kit::Clump* units = MakeClump({0, 0, 0}, 10, 3, Kit::ATOMIC_RENDER, ED::kAtomDisplayUnit);
    ED::GetClumpDisplayData(units)->Aura = 1;
    ED::SModelDisplayProps hiddenProps;
    // A negative SortByte keeps the clump out of the global list, though it still counts as
    // visible.
    hiddenProps.SortByte = -1;
    Kit::Clump* negative = MakeClump({0, 0, 0}, 10, 2);
    ED::GetClumpDisplayData(negative)->ModelDisplayProps = &hiddenProps;
    m_GlobalClumps.push_back(nullptr);  // last frame's entry is dropped
    // The second round shows that the state starts afresh: the vectors and the unit count don't
    // grow, while auras, which the test itself collects, gains one entry per frame.
    for (int frame = 1; frame <= 2; ++frame) {
        Sort();
        EXPECT_EQ(m_Sorter->GetVisibleClumps(), (std::vector<Kit::Clump*>{units, negative}));
        EXPECT_EQ(m_GlobalClumps, std::vector<void*>{units});
        EXPECT_EQ(m_Sorter->GetUnitCount(), 1);
        // The clump carries the stamp of the current frame after each sort, which marks it as
        // already gathered.
        EXPECT_EQ(ED::GetClumpDisplayData(units)->GatheringStamp, m_Sorter->GetGatheringStamp());
        ASSERT_EQ(auras.size(), static_cast<size_t>(frame));
        EXPECT_EQ(auras.back(), std::make_pair(units, 9u));
    }
}

TEST_F(SceneSorting, SeasonDeadEntitiesAndUVMaterials) {
    Kit::Atomic* winterOnly = MakeAtomic({0, 0, 0}, 10);
    ED::SModelDisplayProps winter;
    winter.SeasonMask = 8;
    ED::GetClumpDisplayData(winterOnly->GetClump())->ModelDisplayProps = &winter;
    // Mask 8 has bit 0 clear, so its factor is 0 and the atomic is dropped. The water clump, with
    // the shared properties, still passes.
    m_Context.SeasonFactor = [](uint32_t mask) { return (mask & 1) != 0 ? 1.0f : 0.0f; };

    CFakeEntity gone;
    gone.ID = 5;
    Kit::Atomic* ofGone = MakeAtomic({0, 0, 0}, 10);
    ED::GetClumpDisplayData(ofGone->GetClump())->DisplayEntity = static_cast<ED::IDisplayEntityView*>(&gone);
    // An entity reported as not alive takes its atomic out of the frame; here that is ID 5, while
    // the default ID is 1.
    m_Context.IsAliveEntity = [](ED::IDisplayEntityView* entity) { return entity->GetEntityID() != 5; };

    // Two atomics share an animated material; a third skips collection.
    auto anim = std::make_shared<Kit::UVAnim>();
    Kit::Material* animated = Kit::Material::Create();
    // Having an animation slot is what makes a material count as animated. The material named
    // still has none and must not be listed, although all three atomics use it.
    animated->UVAnimSlots().push_back({"wave", 0, anim, 0.0f});
    Kit::Material* still = Kit::Material::Create();
    Kit::Material* skipped = Kit::Material::Create();
    skipped->UVAnimSlots().push_back({"wave", 0, anim, 0.0f});
    Kit::Clump* water = MakeClump({0, 0, 0}, 10, 3);
    for (int i = 0; i < 3; ++i) {
        Kit::Geometry* geometry = water->Atomics()[i]->GetGeometry();
        // The first two atomics share one animated material, which has to appear once in the
        // result. The third gets its own, so its absence can be traced to the skip bit.
        geometry->AddMaterial(i < 2 ? animated : skipped);
        geometry->AddMaterial(still);
    }
    TwRw::GetAtomData(water->Atomics()[2])->Flags = ED::kAtomDisplaySkipUVCollection;
    // Gives up the test's references. The geometries keep the materials alive, so comparing with
    // the pointer after the sort is still valid.
    Kit::Material::Destroy(animated);
    Kit::Material::Destroy(still);
    Kit::Material::Destroy(skipped);

    Sort();
    EXPECT_TRUE(ListsOf(winterOnly).empty());
    EXPECT_TRUE(ListsOf(ofGone).empty());
    EXPECT_EQ(m_Sorter->GetUVAnimatedMaterials(), std::vector<Kit::Material*>{animated});
    // Clumps whose atomics were all dropped, by season or by a dead entity, do not count as
    // visible.
    EXPECT_EQ(m_Sorter->GetVisibleClumps(), std::vector<Kit::Clump*>{water});
    // The recorders hand out no effect indices, so the counter still shows the value a frame
    // starts with.
    EXPECT_EQ(ED::CSceneSorter::EffectBucketCounter(), 0u);
}

TEST_F(SceneSorting, SortingTheWorldMatchesSortingItsClumps) {
    using namespace ED;
    // Clumps all around the view, some above the camera (beyond the near
    // plane), of every kind of atomic, some standing on a known ground.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> across(-3000.0f, 3000.0f), height(0.0f, 1500.0f), size(5.0f, 400.0f);
    // The last two kinds lack ATOMIC_RENDER, so hidden atomics, with and without the caster flag,
    // are mixed in.
    const uint8_t kitKinds[] = {Kit::ATOMIC_RENDER,
                                Kit::ATOMIC_RENDER | kAtomicFlagShadowCaster,
                                Kit::ATOMIC_RENDER | kAtomicAlphaTest | kAtomicFlagShadowCaster,
                                Kit::ATOMIC_RENDER | kAtomicAlphaBlend,
                                Kit::ATOMIC_RENDER | kAtomicFlagParticle,
                                kAtomicFlagShadowCaster,
                                0};
    const uint8_t displayKinds[] = {0, kAtomDisplayOcclusion, kAtomDisplayUnit, kAtomDisplayDecalCandidate,
                                    kAtomDisplayCloseUp, kAtomDisplaySkipUVCollection};
    const uint32_t effectKinds[] = {0, kEffectFlagEffectList, kEffectFlagDecal};
    // Across, the spheres reach at most 3000 + 400 = 3400, and 3800 after the shift near the end,
    // so they stay within the world's 4000.
    Kit::World* world = Kit::World::Create({{-4000, -4000, 0}, {4000, 4000, 2000}});
    std::vector<Kit::Atomic*> atomics;
    for (int c = 0; c < 300; ++c) {
        // One to four atomics in turn, 75 clumps of each size, 750 atomics in all. Those of one
        // clump share a sphere but differ in flags.
        const int count = 1 + c % 4;
        Kit::Clump* clump = MakeClump({across(random), across(random), height(random)}, size(random), count);
        for (Kit::Atomic* atomic : clump->Atomics()) {
            atomic->SetFlags(kitKinds[random() % std::size(kitKinds)]);
            TwRw::GetAtomData(atomic)->Flags = displayKinds[random() % std::size(displayKinds)];
            m_EffectFlags[atomic] = effectKinds[random() % std::size(effectKinds)];
            atomics.push_back(atomic);
        }
        if (c % 7 == 0) {
            GetClumpDisplayData(clump)->GroundHeightValid = 1;
            GetClumpDisplayData(clump)->GroundHeight = 200.0f;
        }
        world->AddClump(clump);
    }
    // Runs parallel to atomics: entry i belongs to atomic i. It is taken before the first sort,
    // and both vectors must keep their order.
    std::vector<uint8_t> displayFlags;
    for (Kit::Atomic* atomic : atomics) displayFlags.push_back(TwRw::GetAtomData(atomic)->Flags);
    // Everything one sort gives, from the atom data as made (a sort may
    // clear a decal candidate's bit).
    struct SResult {
        // The defaulted comparison goes element by element, so the two sorts have to agree on the
        // order within each list and not just on the contents.
        std::vector<std::vector<Kit::Atomic*>> Lists;
        std::vector<Kit::Clump*> Visible;
        std::vector<void*> Global;
        int32_t Units = 0;
        bool operator==(const SResult&) const = default;
    };
    const auto sort = [&](bool byWorld) {
        // Without this the second sort would find decal bits cleared by the first and could differ
        // for that reason alone.
        for (size_t i = 0; i < atomics.size(); ++i) TwRw::GetAtomData(atomics[i])->Flags = displayFlags[i];
        m_Sorter->BeginFrame(m_Context);
        if (byWorld) {
            m_Sorter->SortWorld(world);
        } else {
            // Takes the world's own clump sequence, so that both ways can be held to the same
            // order.
            m_Sorter->SortClumps(world->Clumps());
        }
        SResult result;
        // Copied, because the next BeginFrame empties the recorders.
        for (const CRecordingList& list : m_Lists) result.Lists.push_back(list.Items);
        result.Visible = m_Sorter->GetVisibleClumps();
        result.Global = m_GlobalClumps;
        result.Units = m_Sorter->GetUnitCount();
        return result;
    };
    CFakeMainCamera closeUp;
    closeUp.LookAt = 7;
    // None of these clumps has a display entity, so the camera's distance to the atomic decides.
    // 100 is under the margin of 700, and close-up candidates are dropped.
    closeUp.AtomicDistanceSquared = 100.0f;
    struct Variant {
        const char* name;
        // A plain function pointer, which lambdas without captures convert to; the camera is
        // therefore passed in as an argument.
        void (*set)(SSceneSortContext&, CFakeMainCamera*);
    };
    const Variant variants[] = {
        {"plain", [](SSceneSortContext&, CFakeMainCamera*) {}},
        {"light from the side", [](SSceneSortContext& c, CFakeMainCamera*) {
             c.ShadowLight = {-6.0f / std::sqrt(37.0f), 0, -1.0f / std::sqrt(37.0f)};
         }},
        {"flag 16", [](SSceneSortContext& c, CFakeMainCamera*) { c.FlagObjects = true; }},
        {"flag 18", [](SSceneSortContext& c, CFakeMainCamera*) { c.FlagObjectsAlphaTestPass = true; }},
        {"flag 19", [](SSceneSortContext& c, CFakeMainCamera*) { c.FlagObjectsNonAlpha = true; }},
        {"close-up camera", [](SSceneSortContext& c, CFakeMainCamera* camera) { c.MainCamera = camera; }},
        {"light from below", [](SSceneSortContext& c, CFakeMainCamera*) { c.ShadowLight = {0, 0, 1}; }},
    };
    const SSceneSortContext plain = m_Context;
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        // Each variant starts from the untouched context, so settings do not pile up from one to
        // the next.
        m_Context = plain;
        v.set(m_Context, &closeUp);
        const SResult byClumps = sort(false);
        const SResult byWorld = sort(true);
        // Some clumps must be visible and some must not, or two sorts that found nothing, or took
        // everything, would agree without proving anything.
        EXPECT_FALSE(byClumps.Visible.empty());
        EXPECT_LT(byClumps.Visible.size(), world->Clumps().size());
        EXPECT_TRUE(byWorld == byClumps);
        // Repeats part of the comparison above, one list at a time, so that a failure names the
        // list that differs.
        for (int i = 0; i < RenderListCount; ++i) EXPECT_EQ(byWorld.Lists[i], byClumps.Lists[i]) << "list " << i;
    }
    // Moved clumps are sorted where they are now.
    m_Context = plain;
    // Moves every third clump, 100 of them, from where it stands. The world is not told, so
    // SortWorld has to pick up the new positions from the frames.
    for (size_t c = 0; c < world->Clumps().size(); c += 3) {
        world->Clumps()[c]->GetFrame()->Translate({400, -300, 0}, Kit::Combine::PostConcat);
    }
    // The language leaves open which side runs first. That does no harm, as each call restores the
    // atom flags and begins its own frame.
    EXPECT_TRUE(sort(true) == sort(false));
    // The world goes before the clumps, which are still in m_Clumps and are destroyed by TearDown.
    Kit::World::Destroy(world);
}

}  // namespace
