/*
 * Checks the model slot on a small real scene: a parent clump with one bone, a model clump to
 * clone from, and a world that takes the copies. The tests call Set with different IDs,
 * hierarchies and frame choices, then look at the copy's frame, world, flags and colour byte. Each
 * slot is a local of its test, so its destructor releases the copy before TearDown destroys the
 * clumps and the world.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "EDisplay/Services/Attachments/ModelSlot.h"
#include "EDisplay/Services/Sorting/DisplayEntityView.h"
#include "EDisplay/Services/Sorting/SceneSorting.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Scene/World.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwRwExt/Engine/AtomData.h"

namespace {

namespace Kit = Platform::Kit;

// Its visibility can be switched by a test, to drive bit 7 of the colour byte on copies with their
// own frame.
class CFoWEntity final : public ED::IDisplayEntityView {
public:
    uint32_t GetEntityID() const override { return 1; }
    float GetDisplayHeight() const override { return 0; }
    void SetCloseUpHidden(bool) override {}
    bool IsVisibleInFoW() const override { return Visible; }
    bool Visible = true;
};

// A parent clump whose root frame carries a hierarchy of one bone (node
// 3, a child frame at (0, 0, 200)) and a model (ID 12) of one atomic.
class ModelSlot : public Kit::Testing::KitDataTest {
protected:
    void SetUp() override {
        KitDataTest::SetUp();
        // Both plugins are registered before the first clump or atomic is made, since the later
        // steps read the data attached to these objects.
        ASSERT_GE(TwRw::RegisterAtomDataPlugin(), 0);
        ASSERT_TRUE(ED::RegisterClumpDisplayDataPlugin());
        m_World = Kit::World::Create(Kit::BBox{{1000, 1000, 1000}, {-1000, -1000, -1000}});
        ASSERT_NE(m_World, nullptr);
        m_Parent = Kit::Clump::Create();
        Kit::Frame* root = Kit::Frame::Create();
        m_Parent->SetFrame(root);
        m_Bone = Kit::Frame::Create();
        m_Bone->SetHAnimNodeID(3);
        m_Bone->Translate({0, 0, 200}, Kit::Combine::Replace);
        root->AddChild(m_Bone);
        // The clump data points at the fixture's member, so a test can change m_Props after SetUp
        // and the slot sees the new values.
        ED::GetClumpDisplayData(m_Parent)->ModelDisplayProps = &m_Props;

        m_Model = Kit::Clump::Create();
        m_Model->SetFrame(Kit::Frame::Create());
        Kit::Geometry* geometry = Kit::Geometry::Create(3, 1, 0, 0);
        Kit::Atomic* atomic = Kit::Atomic::Create();
        atomic->SetGeometry(geometry, 0)->SetFrame(m_Model->GetFrame());
        // The atomic goes on using the geometry, so this gives up only the hold that came from
        // creating it.
        Kit::Geometry::Destroy(geometry);
        atomic->SetFlags(Kit::ATOMIC_RENDER | ED::kAtomicFlagShadowCaster);
        // Bit 7 is set and the low bits hold 5, so a test can tell which part of the byte a copy
        // keeps.
        TwRw::GetAtomData(atomic)->PlayerColor = 0x85;
        m_Model->AddAtomic(atomic);
        m_Services.ModelClump = [this](uint32_t id) { return id == 12 ? m_Model : nullptr; };
        m_Services.World = m_World;
    }
    // Not part of SetUp, so that a test can first run the slot on a parent that has no hierarchy.
    void GiveHierarchy() {
        const int32_t ids[1] = {3};
        Kit::HAnimHierarchy* hierarchy = Kit::HAnimHierarchy::Create(1, nullptr, ids, 0, 36);
        m_Parent->GetFrame()->SetHAnimHierarchy(hierarchy);
        hierarchy->SetParentFrame(m_Parent->GetFrame());
        hierarchy->Attach();
    }
    void TearDown() override {
        for (Kit::Clump* clump : {m_Parent, m_Model}) Kit::Clump::Destroy(clump);  // with its frames
        Kit::World::Destroy(m_World);
        KitDataTest::TearDown();
    }

    Kit::World* m_World = nullptr;
    Kit::Clump* m_Parent = nullptr;
    Kit::Clump* m_Model = nullptr;
    Kit::Frame* m_Bone = nullptr;
    ED::SModelDisplayProps m_Props;
    ED::SModelSlotServices m_Services;
};

TEST_F(ModelSlot, ACopyFollowsTheBoneAndIsNotRebuiltForTheSameModel) {
    GiveHierarchy();
    ED::CModelSlot slot;
    slot.Set(m_Parent, 12, 3, 6, false, m_Services);
    Kit::Atomic* copy = slot.GetCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetFrame(), m_Bone);
    EXPECT_EQ(copy->GetWorld(), m_World);
    const TwRw::CAtomData* atom = TwRw::GetAtomData(copy);
    EXPECT_EQ(atom->Flags & ED::kAtomDisplayAttachedCopy, ED::kAtomDisplayAttachedCopy);
    EXPECT_EQ(atom->PlayerColor, 0x86);  // bit 7 kept, the index taken
    EXPECT_NE(copy->GetFlags() & ED::kAtomicFlagShadowCaster, 0);
    // The colour is now 1 instead of 6, but model and bone are the same, so Set returns early and
    // the copy stays.
    slot.Set(m_Parent, 12, 3, 1, false, m_Services);
    EXPECT_EQ(slot.GetCopy(), copy);
    // A bone the hierarchy lacks: the clump's own frame.
    slot.Set(m_Parent, 12, 99, 1, false, m_Services);
    ASSERT_NE(slot.GetCopy(), nullptr);
    EXPECT_EQ(slot.GetCopy()->GetFrame(), m_Parent->GetFrame());
    slot.Release();
    EXPECT_EQ(slot.GetCopy(), nullptr);
    EXPECT_EQ(slot.GetModelID(), 0u);
    // An unknown model shows nothing but keeps the IDs.
    slot.Set(m_Parent, 13, 3, 1, false, m_Services);
    EXPECT_EQ(slot.GetCopy(), nullptr);
    EXPECT_EQ(slot.GetModelID(), 13u);
}

TEST_F(ModelSlot, AParentWithoutHierarchyShowsNothingButKeepsTheIDs) {
    ED::CModelSlot slot;
    slot.Set(m_Parent, 12, 3, 1, false, m_Services);
    EXPECT_EQ(slot.GetCopy(), nullptr);
    EXPECT_EQ(slot.GetModelID(), 12u);
    EXPECT_EQ(slot.GetBoneID(), 3u);
    // Setting them again does nothing, even once the hierarchy exists.
    GiveHierarchy();
    // The failed attempt stored 12 and 3, so this call matches them and returns before it looks at
    // the hierarchy.
    slot.Set(m_Parent, 12, 3, 1, false, m_Services);
    EXPECT_EQ(slot.GetCopy(), nullptr);
    // Bone 4 is not in the hierarchy either, but it differs from the stored 3. That gets past the
    // early return, and the copy lands on the clump's own frame.
    slot.Set(m_Parent, 12, 4, 1, false, m_Services);
    EXPECT_NE(slot.GetCopy(), nullptr);
}

TEST_F(ModelSlot, AnOwnFrameStandsAtTheBonesPoseWithoutScale) {
    GiveHierarchy();
    m_Parent->GetFrame()->Scale({2, 2, 2}, Kit::Combine::Replace);
    // The translation is applied after the scale, so the bone at z = 200 ends up at 200 * 2 = 400,
    // and the root's x of 10 is not doubled.
    m_Parent->GetFrame()->Translate({10, 20, 0}, Kit::Combine::PostConcat);
    m_Props.Flags = ED::kModelDisplayFlagNoAttachedShadow;
    m_Props.CloseUp = true;
    CFoWEntity entity;
    entity.Visible = false;
    ED::GetClumpDisplayData(m_Parent)->DisplayEntity = static_cast<ED::IDisplayEntityView*>(&entity);
    ED::CModelSlot slot;
    slot.Set(m_Parent, 12, 3, 2, true, m_Services);
    Kit::Atomic* copy = slot.GetCopy();
    ASSERT_NE(copy, nullptr);
    Kit::Frame* own = copy->GetFrame();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, m_Bone);
    const Kit::Matrix* m = own->GetLTM();
    EXPECT_NEAR(m->pos.x, 10.0f, 1e-3);
    EXPECT_NEAR(m->pos.z, 400.0f, 1e-3);
    // The bone's axes have length 2 through the root's scale; a length of 1 here shows that
    // PlaceFrameAtPose removed it.
    EXPECT_NEAR(std::sqrt(m->right.x * m->right.x + m->right.y * m->right.y + m->right.z * m->right.z), 1.0f, 1e-5);
    const TwRw::CAtomData* atom = TwRw::GetAtomData(copy);
    // The cloned 0x85 becomes 0x82 with colour 2, and then loses bit 7 because the entity is not
    // visible.
    EXPECT_EQ(atom->PlayerColor, 0x02);  // not visible in the fog of war
    EXPECT_EQ(atom->Flags & ED::kAtomDisplayCloseUp, ED::kAtomDisplayCloseUp);
    EXPECT_EQ(copy->GetFlags() & ED::kAtomicFlagShadowCaster, 0);
    // The fixed placement does not follow the bone.
    m_Bone->Translate({0, 0, 50}, Kit::Combine::PostConcat);
    // A copy that followed the bone would now stand at (200 + 50) * 2 = 500.
    EXPECT_NEAR(own->GetLTM()->pos.z, 400.0f, 1e-3);
    entity.Visible = true;
    // The other bone ID forces a rebuild; with the same IDs the new visibility would not reach the
    // copy.
    slot.Set(m_Parent, 12, 4, 2, true, m_Services);
    ASSERT_NE(slot.GetCopy(), nullptr);
    EXPECT_EQ(TwRw::GetAtomData(slot.GetCopy())->PlayerColor, 0x82);
    // The first copy left the world when the second was set, and the model's source atomic was
    // never added to it.
    EXPECT_EQ(m_World->Atomics().size(), 1u);
}

}  // namespace
