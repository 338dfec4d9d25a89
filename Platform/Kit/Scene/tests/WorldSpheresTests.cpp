// A world's packed spheres stay in step with its clumps' atomics as they
// come, go, move and change, and the moved-frame walk sees each object once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/Kit/Core/Plugin.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/World.h"
#include "Platform/Kit/Testing/KitTest.h"

namespace {

using namespace Platform::Kit;

// Holds a world and the clumps made for it. Tests change the scene and call ExpectInStep, which
// compares the world's table with the atomics themselves.
class WorldSpheresTest : public Testing::KitDataTest {
protected:
    void SetUp() override {
        KitDataTest::SetUp();
        m_World = World::Create({{0, 0, 0}, {1000, 1000, 1000}});
        // The queue of moved frames outlives a single test, so it is drained here.
        Frame::ForAllMovedObjects([](Object*) {});  // forget what earlier tests moved
    }
    void TearDown() override {
        // Clumps go while the world still exists. A test that destroys a clump itself has to take
        // it out of m_Clumps first, or it would be destroyed twice.
        for (Clump* clump : m_Clumps) Clump::Destroy(clump);
        World::Destroy(m_World);
        KitDataTest::TearDown();
    }

    // A geometry whose bounding sphere is (centre, radius), counted once for
    // the caller.
    static Geometry* MakeGeometry(Vec3 centre, float radius) {
        Geometry* geometry = Geometry::Create(3, 1, 0, 0);
        // The sphere is written directly, with no Lock and Unlock, since Unlock would work it out
        // again from the vertices.
        geometry->GetMorphTarget(0)->boundingSphere = {centre, radius};
        return geometry;
    }
    // A clump at `at` with `count` atomics: the first on the clump's frame,
    // the others on a child frame one unit up.
    Clump* MakeClump(Vec3 at, int count) {
        Clump* clump = Clump::Create();
        Frame* root = Frame::Create();
        root->Translate(at, Combine::Replace);
        Frame* child = Frame::Create();
        child->Translate({0, 0, 1}, Combine::Replace);
        root->AddChild(child);
        clump->SetFrame(root);
        for (int i = 0; i < count; ++i) {
            // Centres and radii differ by index, so a mixed-up row shows. With `at` (10, 0, 0),
            // atomic 0 is at (10, 0, 0) with radius 1 and atomic 1 at (11, 0, 1) with radius 2.
            Geometry* geometry = MakeGeometry({static_cast<float>(i), 0, 0}, 1.0f + static_cast<float>(i));
            Atomic* atomic = Atomic::Create();
            atomic->SetGeometry(geometry, 0)->SetFrame(i == 0 ? root : child);
            // Drops the reference MakeGeometry returned; the atomic's own keeps the geometry
            // alive.
            Geometry::Destroy(geometry);
            // Odd atomics carry an extra bit, so neighbouring rows have different flags.
            atomic->SetFlags(static_cast<uint8_t>(ATOMIC_RENDER | (i & 1 ? 0x40 : 0)));
            clump->AddAtomic(atomic);
        }
        m_Clumps.push_back(clump);
        return clump;
    }

    // The table against each atomic asked afresh, in the world's order.
    void ExpectInStep() {
        // The table is fetched before any atomic is asked for its sphere. It has to catch up by
        // itself and cannot profit from spheres that the checks below refresh.
        const WorldSpheres& s = m_World->GetSpheres();
        std::vector<Atomic*> atomics;
        std::vector<Clump*> clumps;
        for (Clump* clump : m_World->Clumps()) {
            for (Atomic* atomic : clump->Atomics()) {
                atomics.push_back(atomic);
                clumps.push_back(clump);
            }
        }
        // These stop the helper on a mismatch, because the loop below uses the atomics' count to
        // index the table.
        ASSERT_EQ(s.atomics, atomics);
        ASSERT_EQ(s.clumps, clumps);
        ASSERT_EQ(s.x.size(), atomics.size());
        for (size_t i = 0; i < atomics.size(); ++i) {
            const Sphere& w = *atomics[i]->GetWorldBoundingSphere();
            // Compared exactly, without a tolerance: the table should hold the same floats the
            // atomic gives.
            EXPECT_EQ(s.x[i], w.center.x) << i;
            EXPECT_EQ(s.y[i], w.center.y) << i;
            EXPECT_EQ(s.z[i], w.center.z) << i;
            EXPECT_EQ(s.radius[i], w.radius) << i;
            EXPECT_EQ(s.flags[i], atomics[i]->GetFlags()) << i;
            EXPECT_EQ(s.geometries[i], atomics[i]->GetGeometry()) << i;
            EXPECT_EQ(s.plugins[i], atomics[i]->PluginData(0)) << i;
        }
        EXPECT_EQ(s.plugins.size(), atomics.size());
        EXPECT_EQ(s.pluginSize, Detail::AtomicPlugins().TotalSize());
    }

    World* m_World = nullptr;
    std::vector<Clump*> m_Clumps;
};

// Checks the table after each change in membership, so a failure points to the step that caused
// it.
TEST_F(WorldSpheresTest, FollowClumpsAndAtomicsComingAndGoing) {
    ExpectInStep();  // empty
    Clump* a = MakeClump({10, 0, 0}, 3);
    Clump* b = MakeClump({20, 0, 0}, 2);
    m_World->AddClump(a)->AddClump(b);
    ExpectInStep();
    EXPECT_EQ(m_World->GetSpheres().Size(), 5u);

    // An atomic added to a clump of the world, one taken out, one destroyed.
    Geometry* geometry = MakeGeometry({0, 0, 5}, 2);
    Atomic* extra = Atomic::Create();
    extra->SetGeometry(geometry, 0)->SetFrame(a->GetFrame());
    Geometry::Destroy(geometry);
    // The new atomic joins the first clump, so its row belongs before the second clump's rows, not
    // at the end of the table.
    a->AddAtomic(extra);
    ExpectInStep();
    Atomic* taken = b->Atomics()[0];
    b->RemoveAtomic(taken);
    ExpectInStep();
    // This one has already left its clump; the next is destroyed while still a member, and the
    // clump has to drop it.
    Atomic::Destroy(taken);
    Atomic::Destroy(a->Atomics()[1]);
    ExpectInStep();

    // Clumps removed, destroyed, and moved to another world.
    m_World->RemoveClump(a);
    ExpectInStep();
    // Added again, the clump now follows b, so the rows change order.
    m_World->AddClump(a);
    ExpectInStep();
    World* other = World::Create({{0, 0, 0}, {1, 1, 1}});
    // The clump is still in the first world when the second one takes it.
    other->AddClump(b);
    ExpectInStep();
    EXPECT_EQ(other->GetSpheres().atomics, b->Atomics());
    // The clump outlives this world and is freed in TearDown through m_Clumps.
    World::Destroy(other);
    m_Clumps.erase(std::find(m_Clumps.begin(), m_Clumps.end(), a));
    Clump::Destroy(a);
    ExpectInStep();
    // Zero rows also shows that b left this world when the other one took it.
    EXPECT_EQ(m_World->GetSpheres().Size(), 0u);
}

// Runs a list of changes on the same two clumps, one after another, comparing the table after
// each.
TEST_F(WorldSpheresTest, FollowFramesThatMoveAndAtomicsThatChange) {
    Clump* a = MakeClump({10, 0, 0}, 3);
    Clump* b = MakeClump({20, 0, 0}, 2);
    m_World->AddClump(a)->AddClump(b);
    ExpectInStep();

    // The changes are plain functions that get both clumps and capture nothing.
    struct Case {
        const char* what;
        void (*change)(Clump* a, Clump* b);
    };
    // The effects add up, so the order matters. Each clump starts with one child frame; b gains
    // a's, then gives one to a, and still has one left for the last case to destroy.
    const Case cases[] = {
        {"root moved (the child frame's atomics follow)",
         [](Clump* a, Clump*) { a->GetFrame()->Translate({5, 6, 7}, Combine::PostConcat); }},
        {"child scaled", [](Clump* a, Clump*) { a->GetFrame()->Children()[0]->Scale({2, 2, 2}, Combine::PreConcat); }},
        {"matrix written", [](Clump*, Clump* b) {
             b->GetFrame()->GetMatrix()->pos = {-40, 3, 2};
             // A write through GetMatrix goes unnoticed until UpdateObjects reports it.
             b->GetFrame()->UpdateObjects();
         }},
        {"child frame moved under another clump's frame",
         [](Clump* a, Clump* b) { b->GetFrame()->AddChild(a->GetFrame()->Children()[0]); }},
        {"frame taken out of one tree and put into another", [](Clump* a, Clump* b) {
             Frame* frame = b->GetFrame()->Children()[0];
             // Between these two calls the frame has no parent, so its atomics' place changes
             // twice before the table is looked at.
             frame->RemoveChild();
             a->GetFrame()->AddChild(frame);
         }},
        {"flags", [](Clump* a, Clump*) { a->Atomics()[0]->SetFlags(0x82); }},
        {"geometry", [](Clump* a, Clump*) {
             Geometry* g = Geometry::Create(3, 1, 0, 0);
             g->GetMorphTarget(0)->boundingSphere = {{1, 2, 3}, 9};
             a->Atomics()[1]->SetGeometry(g, 0);
             Geometry::Destroy(g);
         }},
        {"geometry unlocked with new vertices", [](Clump*, Clump* b) {
             Geometry* g = b->Atomics()[0]->GetGeometry();
             g->Lock(GEO_LOCK_VERTICES);
             Vec3* p = g->GetMorphTarget(0)->positions;
             // Unlock replaces the hand-set sphere with one around these points: centre (15, 15,
             // 0), radius sqrt(225 + 225), about 21.2.
             p[0] = {0, 0, 0}, p[1] = {30, 0, 0}, p[2] = {0, 30, 0};
             g->Unlock();
         }},
        {"atomic put on another frame", [](Clump* a, Clump* b) { a->Atomics()[2]->SetFrame(b->GetFrame()); }},
        {"frame destroyed under an atomic", [](Clump*, Clump* b) {
             Frame* child = b->GetFrame()->Children()[0];
             child->RemoveChild();
             // Atomics on the destroyed frame lose it, and their spheres fall back to the
             // geometry's local ones.
             Frame::Destroy(child);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(a, b);
        ExpectInStep();
    }
    // Several changes between two looks.
    a->GetFrame()->Translate({1, 1, 1}, Combine::PostConcat);
    // Two moves and a flag change pile up with no look at the table between them; one look has to
    // bring in all three.
    b->GetFrame()->Translate({-1, 0, 0}, Combine::PostConcat);
    a->Atomics()[0]->SetFlags(0x04);
    ExpectInStep();
}

// Moves frames in an awkward order and lists which objects the walk reports.
TEST_F(WorldSpheresTest, TheMovedFrameWalkVisitsEachObjectOnceAndForgetsDestroyedFrames) {
    Frame* root = Frame::Create();
    Frame* child = Frame::Create();
    Frame* gone = Frame::Create();
    root->AddChild(child);
    Atomic* onRoot = Atomic::Create();
    Atomic* onChild = Atomic::Create();
    onRoot->SetFrame(root);
    onChild->SetFrame(child);
    // Static, so that the callback, which captures nothing, can fill it.
    static std::vector<Object*> seen;
    const auto walk = [] {
        seen.clear();
        Frame::ForAllMovedObjects([](Object* object) { seen.push_back(object); });
        // Sorted because the order of the visits is not part of what is checked.
        std::sort(seen.begin(), seen.end());
        return seen;
    };
    // Empties the queue of whatever building the frames and atomics put there.
    walk();
    // Child first, then its parent: each object once.
    child->Translate({1, 0, 0}, Combine::Replace);
    root->Translate({0, 1, 0}, Combine::Replace);
    gone->Translate({0, 0, 1}, Combine::Replace);
    Frame::Destroy(gone);  // queued, then destroyed: not walked
    std::vector<Object*> both{onRoot, onChild};
    std::sort(both.begin(), both.end());
    // onChild is affected twice, by its own frame's move and by the parent's, but may appear only
    // once.
    EXPECT_EQ(walk(), both);
    // A walk uses up the queue, so a second one without moves in between finds nothing.
    EXPECT_TRUE(walk().empty());
    child->Translate({2, 0, 0}, Combine::Replace);
    // Moving the child leaves the parent's object out.
    EXPECT_EQ(walk(), std::vector<Object*>{onChild});
    Atomic::Destroy(onRoot);
    Atomic::Destroy(onChild);
    Frame::Destroy(root);
}

TEST_F(WorldSpheresTest, ThePluginColumnLeadsToEachAtomicsOwnData) {
    // Returns the byte offset of the new data, or a negative number on failure. It runs before the
    // clumps are made, so their atomics have room for the 20 bytes.
    const int32_t offset = RegisterAtomicPlugin(20, 0x7301, nullptr, nullptr, nullptr);
    ASSERT_GE(offset, 0);
    Clump* a = MakeClump({10, 0, 0}, 3);
    Clump* b = MakeClump({20, 0, 0}, 2);
    m_World->AddClump(a)->AddClump(b);
    ExpectInStep();
    const WorldSpheres& s = m_World->GetSpheres();
    ASSERT_EQ(s.pluginSize, Detail::AtomicPlugins().TotalSize());
    ASSERT_GE(s.pluginSize, static_cast<size_t>(offset) + 20);
    // Writes through the column are the atomics' own, each apart from the
    // others, and the data are aligned as the object's own room is.
    for (size_t i = 0; i < s.Size(); ++i) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s.plugins[i]) % 16, 0u) << i;
        // Fills the rows with 1 to 5 in a loop of its own: if two rooms overlapped, a later write
        // would spoil an earlier one and the read-back below would show it.
        std::memset(s.plugins[i] + offset, static_cast<int>(i + 1), 20);
    }
    for (size_t i = 0; i < s.Size(); ++i) {
        // Reads through the atomic instead of the column, which shows that both lead to the same
        // bytes.
        const uint8_t* data = s.atomics[i]->PluginData(offset);
        for (int k = 0; k < 20; ++k) ASSERT_EQ(data[k], i + 1) << i << " " << k;
    }
    // A fresh atomic in a freed place starts from zeroed data.
    Atomic* gone = a->Atomics()[1];
    Atomic::Destroy(gone);
    Atomic* fresh = Atomic::Create();
    // The destroyed atomic's bytes were all 2, so zeros show that nothing is left over from it.
    for (int k = 0; k < 20; ++k) EXPECT_EQ(fresh->PluginData(offset)[k], 0) << k;
    // It has neither frame nor geometry, and must still get a row.
    b->AddAtomic(fresh);
    ExpectInStep();
}

// Makes and frees 600 atomics, then checks that one made afterwards carries nothing over from
// them.
TEST_F(WorldSpheresTest, AtomicsComeFromAlignedSlotsThatAreReused) {
    std::vector<Atomic*> atomics;
    for (int i = 0; i < 600; ++i) atomics.push_back(Atomic::Create());
    for (Atomic* atomic : atomics) EXPECT_EQ(reinterpret_cast<uintptr_t>(atomic) % alignof(Atomic), 0u);
    for (Atomic* atomic : atomics) Atomic::Destroy(atomic);
    // A fresh atomic is whole: flags and geometry as made.
    Atomic* fresh = Atomic::Create();
    EXPECT_EQ(fresh->GetFlags(), ATOMIC_RENDER | ATOMIC_COLLISIONTEST);
    EXPECT_EQ(fresh->GetGeometry(), nullptr);
    Atomic::Destroy(fresh);
}

}  // namespace
