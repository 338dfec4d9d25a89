// The behavior base and the entity functions behaviors share: the entity
// accessors, the moving-entity state test, detaching an attached entity and
// the random position in a ring.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "EGameLogic/Entities/EntityUtility.h"
#include "EGameLogic/Entities/tests/EntityTestWorld.h"
#include "EGameLogic/Entities/tests/TestBehaviors.h"

namespace EntityTest {
namespace {

using BehaviorBase = CEntityWorld;

class CMovingTestEntity : public CEntity, public IMovingEntityState {
public:
    uint32_t GetMovingEntityFlags() const override { return Flags; }
    uint32_t Flags = 0;
};

TEST_F(BehaviorBase, AccessorsFollowTheEntityOutOfTheWorld) {
    CJournalBehavior loose;
    EXPECT_FALSE(loose.IsEntityInvalid());  // never attached
    EXPECT_EQ(loose.GetEntity(), nullptr);
    EXPECT_EQ(loose.GetClassIdentifier(), CJournalBehavior::kClassId);
    EXPECT_EQ(loose.CBehavior::GetClassIdentifier(), 0x31CB9670u);
    EXPECT_EQ(loose.GetSerializationVersion(), 1u);

    CEntity* entity = Create(TypePlain);
    CJournalBehavior behavior;
    behavior.EntityID = static_cast<int32_t>(entity->GetID());
    EXPECT_FALSE(behavior.IsEntityInvalid());
    EXPECT_EQ(behavior.GetEntity(), entity);
    EXPECT_EQ(CBehavior::GetEntityIfValid(entity->GetID()), entity);
    // Left the world, not deleted yet: invalid; the entity manager frees
    // the identifier's slot as the entity leaves, so no lookup finds it.
    entity->RemoveFromWorld(false);
    EXPECT_TRUE(entity->IsRemoved());
    EXPECT_TRUE(behavior.IsEntityInvalid());
    EXPECT_EQ(behavior.GetEntity(), nullptr);
    entity->Delete(false);
    EXPECT_TRUE(behavior.IsEntityInvalid());
    EXPECT_EQ(CBehavior::GetEntityIfValid(static_cast<uint32_t>(behavior.EntityID)), nullptr);
    EXPECT_EQ(CBehavior::GetEntityIfValid(0), nullptr);
    m_Logic.DeleteQueued();
}

TEST_F(BehaviorBase, MovingStateAndDetachingAttachedEntities) {
    CMovingTestEntity moving;
    EXPECT_TRUE(IsMovingEntityInDefaultState(&moving));
    moving.Flags = 0x1100;  // flags above the result byte do not count
    EXPECT_TRUE(IsMovingEntityInDefaultState(&moving));
    moving.Flags = 0x102;  // failed
    EXPECT_FALSE(IsMovingEntityInDefaultState(&moving));
    EXPECT_FALSE(IsMovingEntityInDefaultState(Create(TypePlain)));
    EXPECT_FALSE(IsMovingEntityInDefaultState(nullptr));

    CEntity* worker = Create(TypePlain);
    CEntity* workplace = Create(TypePlain);
    CEntity* other = Create(TypePlain);
    constexpr int32_t kType = CEntityAttachments::kWorkerWorkplace;
    EXPECT_EQ(DetachAttachedEntity(worker, kType), 0u);  // nothing attached: nothing changes
    EXPECT_EQ(worker->GetAttachedEntityOfType(kType), 0u);
    worker->AttachEntity(kType, other->GetID(), 0, 0);
    worker->AttachEntity(kType, workplace->GetID(), 0, 0);
    EXPECT_EQ(DetachAttachedEntity(worker, kType), workplace->GetID());  // the last one of the type
    EXPECT_EQ(worker->GetAttachedEntityOfType(kType), other->GetID());
    other->Delete(false);
    EXPECT_EQ(DetachAttachedEntity(worker, kType), 0u);  // gone
    EXPECT_EQ(DetachAttachedEntity(nullptr, kType), 0u);
    m_Logic.DeleteQueued();
}

// A world of 1,000 x 1,000 units; blocked where the test says; the free
// position is the candidate itself.
class CRingLandscape : public EntityUtility::IRingLandscape {
public:
    bool IsPositionInWorld(const C2DVector& p) const override {
        return p.X >= 0.0f && p.Y >= 0.0f && p.X <= 1000.0f && p.Y <= 1000.0f;
    }
    bool IsPositionBlocked(const C2DVector& p) const override { return !IsPositionInWorld(p) || Blocked(p); }
    C2DVector FindFreePositionNear(const C2DVector& p) const override { return p; }
    std::function<bool(const C2DVector&)> Blocked = [](const C2DVector&) { return false; };
};

float Distance(const C2DVector& a, const C2DVector& b) { return std::hypot(a.X - b.X, a.Y - b.Y); }

TEST(EntityUtility, RandomTorusPositions) {
    using EntityUtility::GetRandomTorusPosition;
    using EntityUtility::GetRandomTorusPositionFullCircle;
    CRingLandscape land;
    const C2DVector center(500.0f, 500.0f);
    EXPECT_EQ(GetRandomTorusPosition(land, center, 0.0f, 1.0f, 50.0f, 80.0f, 0), C2DVector(0.0f, 0.0f));
    EXPECT_EQ(GetRandomTorusPosition(land, C2DVector(-5.0f, 500.0f), 0.0f, 1.0f, 50.0f, 80.0f, 10),
              C2DVector(0.0f, 0.0f));
    // A sector of no width: straight along the angle, within the radii.
    for (int i = 0; i < 20; ++i) {
        const C2DVector p = GetRandomTorusPosition(land, center, 0.0f, 0.0f, 50.0f, 80.0f, 1);
        EXPECT_NEAR(p.Y, 500.0f, 1e-3f);
        EXPECT_GE(p.X, 549.99f);
        EXPECT_LE(p.X, 580.01f);
    }
    for (int i = 0; i < 20; ++i) {
        const C2DVector p = GetRandomTorusPositionFullCircle(land, center, 100.0f, 200.0f, 1);
        EXPECT_GE(Distance(p, center), 99.9f);
        EXPECT_LE(Distance(p, center), 200.1f);
    }

    // A blocked centre in a blocked disc of radius 25: the candidate is
    // measured from the first free step (30) outwards.
    land.Blocked = [&](const C2DVector& p) { return Distance(p, center) < 25.0f; };
    for (int i = 0; i < 20; ++i) {
        const C2DVector p = GetRandomTorusPositionFullCircle(land, center, 10.0f, 40.0f, 1);
        EXPECT_GE(Distance(p, center), 39.9f);
        EXPECT_LE(Distance(p, center), 70.1f);
    }
    // With a largest radius of 10 no step is tried: the candidate lies at 10
    // from the centre itself, inside the blocked disc, so nothing is found.
    EXPECT_EQ(GetRandomTorusPositionFullCircle(land, center, 10.0f, 10.0f, 5), C2DVector(0.0f, 0.0f));
    land.Blocked = [&](const C2DVector& p) { return Distance(p, center) < 5.0f; };
    const C2DVector near = GetRandomTorusPositionFullCircle(land, center, 10.0f, 10.0f, 1);
    EXPECT_NEAR(Distance(near, center), 10.0f, 1e-3f);
}

}  // namespace
}  // namespace EntityTest
