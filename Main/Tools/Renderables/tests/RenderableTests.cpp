// The renderables against the kit stand-in: a preview copy of a model of
// three atomics (drawn, particle emitter, not drawn), what its states do
// with the world, what is made and destroyed, and an owner-drawn atomic.

#include <gtest/gtest.h>

#include <memory>

#include "Platform/Common/Trace.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Tools/Renderables/ClumpRenderable.h"
#include "Tools/Renderables/ImRenderable.h"
#include "Tools/Testing/ToolSceneTest.h"

namespace {

using namespace ERwTools;
using namespace ToolsTest;

class Renderables : public CToolSceneTest {
protected:
    void SetUp() override {
        CToolSceneTest::SetUp();
        // The model: one atomic drawn (with the flag the copy clears), one
        // emitting particles, one not drawn; all on the model's frame.
        Source = Kit::Clump::Create();
        Kit::Frame* frame = Kit::Frame::Create();
        frame->Translate({5, 6, 7}, Kit::Combine::Replace);
        Source->SetFrame(frame);
        Drawn = MakeBoxAtomic({{0, 0, 0}, {40, 40, 40}, 0, true}, frame);
        Drawn->SetFlags(Kit::ATOMIC_RENDER | 0x02);
        Kit::Atomic* particles = MakeBoxAtomic({{0, 0, 0}, {10, 10, 10}, 0, true}, frame);
        particles->SetParticleData(new Kit::ParticleData);
        Kit::Atomic* hidden = MakeBoxAtomic({{0, 0, 0}, {20, 20, 20}, 0, true}, frame);
        hidden->SetFlags(Kit::ATOMIC_COLLISIONTEST);
        for (Kit::Atomic* atomic : {Drawn, particles, hidden}) Source->AddAtomic(atomic);
        ED::GetClumpDisplayData(Source)->GroundHeight = 12.5f;
    }
    void TearDown() override {
        Kit::Clump::Destroy(Source);
        CToolSceneTest::TearDown();
    }
    bool InWorld(const CRpClumpRenderable& preview) const {
        return preview.GetClump() != nullptr && preview.GetClump()->GetWorld() == World;
    }
    size_t Draws() { return Platform::Count(DeviceTrace(), "Draw*"); }

    Kit::Clump* Source = nullptr;
    Kit::Atomic* Drawn = nullptr;
};

TEST_F(Renderables, ThePreviewIsAStrippedTurnedCopyOfTheModel) {
    const size_t clumps = Kit::Clump::GetLiveCount(), atomics = Kit::Atomic::GetLiveCount();
    CRpClumpRenderable preview;
    preview.Create(Source, 90.0f);
    Kit::Clump* copy = preview.GetClump();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, Source);
    EXPECT_EQ(Kit::Clump::GetLiveCount(), clumps + 1);
    // Only the drawn atomic is kept, without the cleared flag.
    ASSERT_EQ(copy->GetNumAtomics(), 1);
    EXPECT_EQ(Kit::Atomic::GetLiveCount(), atomics + 1);
    EXPECT_EQ(copy->Atomics()[0]->GetFlags(), Kit::ATOMIC_RENDER);
    EXPECT_EQ(Source->GetNumAtomics(), 3);
    EXPECT_EQ(ED::GetClumpDisplayData(copy)->GroundHeight, 0.0f);
    EXPECT_EQ(CRpClumpRenderable::FindByClump(copy), &preview);
    // Turned a quarter about z (x becomes y), kept at the model's place.
    const Kit::Matrix* m = copy->GetFrame()->GetMatrix();
    EXPECT_NEAR(m->right.y, 1.0f, 1e-6f);
    EXPECT_NEAR(m->pos.y, 5.0f, 1e-4f);
    // Placing it keeps the turn.
    preview.SetPosition(100, 200, 30);
    EXPECT_NEAR(m->pos.x, 100.0f, 1e-4f);
    EXPECT_NEAR(m->pos.z, 30.0f, 1e-4f);
    EXPECT_NEAR(m->right.y, 1.0f, 1e-6f);
    EXPECT_EQ(preview.GetFrame(), copy->GetFrame());

    // A new copy replaces the old one; Create(null) leaves none.
    preview.Create(Source, 0.0f);
    EXPECT_EQ(CRpClumpRenderable::FindByClump(copy), nullptr);
    EXPECT_EQ(Kit::Clump::GetLiveCount(), clumps + 1);
    preview.Create(nullptr, 0.0f);
    EXPECT_EQ(preview.GetClump(), nullptr);
    EXPECT_EQ(preview.GetFrame(), nullptr);
    EXPECT_EQ(Kit::Clump::GetLiveCount(), clumps);
    EXPECT_EQ(Kit::Atomic::GetLiveCount(), atomics);
}

TEST_F(Renderables, TheStatesPutTheCopyInItsWorldAndTakeItOut) {
    CRpClumpRenderable preview;
    preview.Create(Source, 0.0f);
    // Shown tinted before a world is set: stored, in no world.
    preview.SetVisible(RenderableTinted);
    EXPECT_EQ(preview.IsVisible(), RenderableTinted);
    EXPECT_EQ(preview.GetClump()->GetWorld(), nullptr);
    preview.SetWorld(World);
    EXPECT_TRUE(InWorld(preview));
    preview.SetVisible(RenderableShown);
    EXPECT_TRUE(InWorld(preview));
    preview.SetVisible(RenderableHidden);
    EXPECT_FALSE(InWorld(preview));
    preview.SetVisible(RenderableShown);
    EXPECT_TRUE(InWorld(preview));
    // A new copy of a shown preview stands in the world at once.
    preview.Create(Source, 0.0f);
    EXPECT_TRUE(InWorld(preview));
    EXPECT_EQ(World->Clumps().size(), 1u);
    // Without a world a shown preview is hidden.
    preview.SetWorld(nullptr);
    EXPECT_EQ(preview.IsVisible(), RenderableHidden);
    EXPECT_EQ(preview.GetClump()->GetWorld(), nullptr);
    EXPECT_TRUE(World->Clumps().empty());
}

TEST_F(Renderables, TheCopyIsDrawnOnlyWhileShownAndACameraIsCurrent) {
    const size_t clumps = Kit::Clump::GetLiveCount();
    auto preview = std::make_unique<CRpClumpRenderable>();
    preview->Create(Source, 0.0f);
    preview->SetWorld(World);
    preview->SetPosition(2000, 1300, 0);  // in the camera's view
    EXPECT_FALSE(preview->Render());  // hidden, no camera
    preview->SetVisible(RenderableShown);
    EXPECT_FALSE(preview->Render());  // no camera current
    ASSERT_NE(Camera->BeginUpdate(), nullptr);
    DeviceTrace().Clear();
    EXPECT_TRUE(preview->Render());
    EXPECT_GT(Draws(), 0u);
    // Through the world's drawing too, each atomic by its renderable.
    DeviceTrace().Clear();
    World->Render();
    EXPECT_GT(Draws(), 0u);
    DeviceTrace().Clear();
    preview->SetVisible(RenderableHidden);
    EXPECT_FALSE(preview->Render());
    EXPECT_FALSE(preview->RenderAtomic(preview->GetClump()->Atomics()[0]));
    preview->GetClump()->Render();
    EXPECT_EQ(Draws(), 0u);
    Camera->EndUpdate();
    // Going away takes the copy out of the world and destroys it.
    preview->SetVisible(RenderableShown);
    Kit::Clump* copy = preview->GetClump();
    preview.reset();
    EXPECT_TRUE(World->Clumps().empty());
    EXPECT_EQ(CRpClumpRenderable::FindByClump(copy), nullptr);
    EXPECT_EQ(Kit::Clump::GetLiveCount(), clumps);
}

TEST_F(Renderables, APreviewLeavesTheDisplaysManagedClumpsBeforeItIsDestroyed) {
    static std::vector<Kit::Clump*> removed;
    removed.clear();
    GetRenderableDisplay().RemoveManagedClump = [](Kit::Clump* clump) { removed.push_back(clump); };
    {
        CRpClumpRenderable preview;
        preview.Create(Source, 0.0f);
        Kit::Clump* first = preview.GetClump();
        preview.Create(Source, 0.0f);
        EXPECT_EQ(removed, (std::vector<Kit::Clump*>{first}));
    }
    EXPECT_EQ(removed.size(), 2u);
    GetRenderableDisplay().RemoveManagedClump = nullptr;
}

// Draws a triangle of its own where its frame stands.
class COutline final : public CImRenderable {
public:
    void Create() override {
        CImRenderable::Create();
        AllocateArrays(3, 3);
        for (uint16_t i = 0; i < 3; ++i) {
            Vertices()[i] = {{i == 1 ? 50.0f : 0.0f, i == 2 ? 50.0f : 0.0f, 0.0f}, {0, 0, 1}, 0xFFFFFF00u, 0, 0};
            Indices()[i] = i;
        }
    }
    bool Render() override {
        ++Renders;
        return CImRenderable::Render() && DrawArrays(Kit::PRIM_TRILIST);
    }
    int Renders = 0;
};

TEST_F(Renderables, AnOwnerDrawnAtomicIsMadeOnDemandAndReleasedWithOrWithoutIt) {
    const size_t atomics = Kit::Atomic::GetLiveCount(), frames = Kit::Frame::GetLiveCount();
    auto outline = std::make_unique<COutline>();
    EXPECT_EQ(outline->GetAtomic(), nullptr);
    EXPECT_EQ(outline->GetFrame(), nullptr);
    outline->SetVisible(1);
    Kit::Atomic* atomic = outline->GetAtomic();
    ASSERT_NE(atomic, nullptr);
    EXPECT_EQ(atomic->GetFlags(), Kit::ATOMIC_RENDER);
    EXPECT_EQ(CImRenderable::FindByAtomic(atomic), outline.get());
    EXPECT_EQ(outline->GetVertexCount(), 3u);
    EXPECT_EQ(Kit::Atomic::GetLiveCount(), atomics + 1);
    EXPECT_EQ(Kit::Frame::GetLiveCount(), frames + 1);
    outline->SetPosition(300, 400, 10);
    EXPECT_EQ(outline->GetFrame()->GetLTM()->pos.x, 300.0f);

    // The atomic's drawing reaches the renderable, which draws while visible
    // and a camera is current.
    ASSERT_NE(Camera->BeginUpdate(), nullptr);
    DeviceTrace().Clear();
    atomic->Render();
    EXPECT_EQ(outline->Renders, 1);
    EXPECT_GT(Draws(), 0u);
    outline->SetVisible(0);
    EXPECT_FALSE(outline->Render());
    Camera->EndUpdate();
    outline->SetVisible(1);
    EXPECT_FALSE(outline->Render());

    // Release(false) frees the arrays and keeps the atomic and its frame.
    outline->Release(false);
    EXPECT_EQ(outline->GetVertexCount(), 0u);
    EXPECT_EQ(outline->GetAtomic(), atomic);
    EXPECT_NE(outline->GetFrame(), nullptr);
    EXPECT_EQ(Kit::Frame::GetLiveCount(), frames + 1);
    // A world the atomic was put in lets it go on Create.
    World->AddAtomic(atomic);
    outline->Create();
    EXPECT_EQ(atomic->GetWorld(), nullptr);
    EXPECT_EQ(outline->GetAtomic(), atomic);
    outline->Release(true);
    EXPECT_EQ(outline->GetAtomic(), nullptr);
    EXPECT_EQ(CImRenderable::FindByAtomic(atomic), nullptr);
    EXPECT_EQ(Kit::Atomic::GetLiveCount(), atomics);
    EXPECT_EQ(Kit::Frame::GetLiveCount(), frames);
    // Rendering makes it again; the destructor releases it.
    ASSERT_NE(Camera->BeginUpdate(), nullptr);
    EXPECT_TRUE(outline->Render());
    Camera->EndUpdate();
    EXPECT_NE(outline->GetAtomic(), nullptr);
    outline.reset();
    EXPECT_EQ(Kit::Atomic::GetLiveCount(), atomics);
    EXPECT_EQ(Kit::Frame::GetLiveCount(), frames);
}

}  // namespace
