/*
 * Checks how geometries blend between morph targets over time, from the interpolator arithmetic to
 * the vertices that reach the device. The geometry holds the targets and the interpolators, while
 * each atomic keeps its own position in time, so several atomics can share one geometry. The
 * fixture adds and fills the second target between Lock and Unlock, and creates the interpolators
 * before setting them. Drawing goes through a camera update and leaves the blended vertices in a
 * buffer belonging to the geometry, which the tests read back; it holds the latest draw only.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"
#include "Platform/Kit/Scene/Morph.h"
#include "Platform/Kit/Testing/KitTest.h"

namespace {

using namespace Platform::Kit;

// A triangle whose second target stands 10 units further along x (and
// faces y instead of z), blending from the first into the second over two
// seconds.
class KitMorph : public Testing::KitDeviceTest {
protected:
    void SetUp() override {
        // The base class goes first here and last in TearDown, because the objects made in between
        // live on its device.
        KitDeviceTest::SetUp();
        material = Material::Create();
        geometry = Geometry::Create(3, 1, GEO_NORMALS);
        geometry->Lock(GEO_LOCK_ALL);
        const Vec3 corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
        for (int v = 0; v < 3; ++v) geometry->GetMorphTarget(0)->positions[v] = corners[v];
        geometry->TriangleSetVertexIndices(&geometry->GetTriangles()[0], 0, 1, 2)
            ->TriangleSetMaterial(&geometry->GetTriangles()[0], material);
        ASSERT_EQ(geometry->AddMorphTargets(1), 1);
        MorphTarget* second = geometry->GetMorphTarget(1);
        for (int v = 0; v < 3; ++v) {
            second->positions[v] = corners[v] + Vec3{10, 0, 0};
            // Only the second target's normals are written; the first keeps those it was created
            // with, which the blend test expects along z.
            second->normals[v] = {0, 1, 0};
        }
        // Unlocking has to follow the last write to the positions, because the targets' bounding
        // spheres are brought up to date by it.
        geometry->Unlock();
        ASSERT_NE(MorphGeometryCreateInterpolators(geometry, 1), nullptr);
        // Interpolator 0 runs from target 0 to target 1 in 2 seconds, so one second of time is a
        // blend of 0.5.
        ASSERT_NE(MorphGeometrySetInterpolator(geometry, 0, 0, 1, 2.0f), nullptr);
        raster = Raster::Create(32, 32, 32, RASTER_CAMERA);
        camera = Camera::Create();
        cameraFrame = Frame::Create();
        camera->SetFrame(cameraFrame)->SetRaster(raster)->SetNearClipPlane(1)->SetFarClipPlane(100);
    }
    void TearDown() override {
        // The camera goes before the frame and raster it refers to, and the geometry before the
        // material its triangle uses.
        Camera::Destroy(camera);
        Frame::Destroy(cameraFrame);
        Raster::Destroy(raster);
        Geometry::Destroy(geometry);
        Material::Destroy(material);
        KitDeviceTest::TearDown();
    }
    // The first vertex's position and normal as the last draw had them.
    void Drawn(Atomic* atomic, Vec3& position, Vec3& normal) {
        // A failed ASSERT leaves only this helper; the calling test carries on with the position
        // and normal it passed in.
        ASSERT_NE(camera->BeginUpdate(), nullptr);
        ASSERT_NE(atomic->Render(), nullptr);
        camera->EndUpdate();
        const auto bytes = Device()->Contents(geometry->DefaultPipelineInstance().vertices.Get());
        // The first vertex must be there in full: 12 bytes of position followed by 12 bytes of
        // normal.
        ASSERT_GE(bytes.size(), 24u);
        std::memcpy(&position, bytes.data(), 12);
        std::memcpy(&normal, bytes.data() + 12, 12);
    }

    Material* material = nullptr;
    Geometry* geometry = nullptr;
    Raster* raster = nullptr;
    Camera* camera = nullptr;
    Frame* cameraFrame = nullptr;
};

TEST_F(KitMorph, ClonesSharingAGeometryAreEachDrawnAtTheirOwnBlend) {
    EXPECT_EQ(geometry->GetNumMorphTargets(), 2);
    Atomic* halfway = Atomic::Create();
    halfway->SetGeometry(geometry, 0);
    ASSERT_NE(MorphAtomicAddTime(halfway, 1.0f), nullptr);
    Atomic* start = halfway->Clone();  // takes the morph state along ...
    EXPECT_EQ(MorphAtomicGetBlend(start), (MorphBlend{0, 1, 0.5f}));
    MorphAtomicSetTime(start, 0.0f);  // ... and moves on its own
    EXPECT_EQ(MorphAtomicGetBlend(halfway), (MorphBlend{0, 1, 0.5f}));
    Vec3 position{}, normal{};
    Drawn(halfway, position, normal);
    // Half-way between x = 0 and x = 10.
    EXPECT_FLOAT_EQ(position.x, 5.0f);
    // Normals blend and stay unit length: half-way between z and y.
    EXPECT_NEAR(normal.y, std::sqrt(0.5f), 1e-5f);
    // The plain average of (0, 0, 1) and (0, 1, 0) is (0, 0.5, 0.5), of length 0.707. Without
    // normalising, both components would read 0.5.
    EXPECT_NEAR(normal.z, std::sqrt(0.5f), 1e-5f);
    Drawn(start, position, normal);
    EXPECT_FLOAT_EQ(position.x, 0.0f);
    // The draw of the other clone has overwritten the shared buffer, so this one must be blended
    // again even though its own time has not moved since its last draw.
    Drawn(halfway, position, normal);
    EXPECT_FLOAT_EQ(position.x, 5.0f);
    // Both targets' spheres follow an unlock.
    EXPECT_NEAR(geometry->GetMorphTarget(1)->boundingSphere.center.x, 10.5f, 1e-5f);
    Atomic::Destroy(start);
    Atomic::Destroy(halfway);
}

TEST_F(KitMorph, TimeRunsThroughTheInterpolatorsAndRoundAgain) {
    // This replaces the fixture's single interpolator by two, 1 s there and 2 s back, which makes
    // a full round 3 s.
    ASSERT_NE(MorphGeometryCreateInterpolators(geometry, 2), nullptr);
    ASSERT_NE(MorphGeometrySetInterpolator(geometry, 0, 0, 1, 1.0f), nullptr);
    ASSERT_NE(MorphGeometrySetInterpolator(geometry, 1, 1, 0, 2.0f), nullptr);
    Atomic* atomic = Atomic::Create();
    atomic->SetGeometry(geometry, 0);
    EXPECT_EQ(MorphAtomicGetBlend(atomic), (MorphBlend{0, 1, 0.0f}));
    // The first interpolator uses up 1 s; the remaining 0.5 s of the second's 2 s is a blend of
    // 0.25.
    MorphAtomicAddTime(atomic, 1.5f);
    EXPECT_EQ(MorphAtomicGetBlend(atomic), (MorphBlend{1, 0, 0.25f}));
    MorphAtomicAddTime(atomic, 1.75f);  // 3.25 s: round again, a quarter into the first
    EXPECT_EQ(MorphAtomicGetBlend(atomic), (MorphBlend{0, 1, 0.25f}));
    // 3000 s is exactly 1000 rounds of 3 s, and the quarter second left over is still exact in a
    // float of that size.
    MorphAtomicAddTime(atomic, 3000.0f);  // a thousand rounds later, the same
    EXPECT_EQ(MorphAtomicGetBlend(atomic), (MorphBlend{0, 1, 0.25f}));
    // Times that are not finite or go backwards move nothing.
    for (const float bad : {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        // A NaN or infinity added to the stored time would spoil every later blend, so the state
        // must come through unchanged.
        MorphAtomicAddTime(atomic, bad);
        EXPECT_EQ(MorphAtomicGetBlend(atomic), (MorphBlend{0, 1, 0.25f})) << bad;
    }
    // Choosing an interpolator also starts it from its beginning, hence the blend of 0.
    ASSERT_NE(MorphAtomicSetCurrentInterpolator(atomic, 1), nullptr);
    EXPECT_EQ(MorphAtomicGetBlend(atomic), (MorphBlend{1, 0, 0.0f}));
    Atomic::Destroy(atomic);
}

TEST_F(KitMorph, OutOfRangeTargetsAndInterpolatorsAreRefused) {
    EXPECT_EQ(geometry->GetMorphTarget(2), nullptr);
    EXPECT_EQ(geometry->GetMorphTarget(-1), nullptr);
    // Two targets exist already, so adding the full maximum goes over the limit. The call answers
    // -1 and adds none, not as many as would fit.
    EXPECT_EQ(geometry->AddMorphTargets(kMaxMorphTargets), -1);
    EXPECT_EQ(geometry->GetNumMorphTargets(), 2);
    EXPECT_EQ(MorphGeometryCreateInterpolators(geometry, kMaxMorphInterpolators + 1), nullptr);
    struct Case {
        int index, start, end;
        float time;
    };
    // In turn: an interpolator index beyond the only one, a start target beyond the last, a
    // negative end target, a zero duration, which would leave nothing to divide the time by, and
    // an infinite one.
    for (const Case& c : {Case{1, 0, 1, 1.0f}, Case{0, 2, 1, 1.0f}, Case{0, 0, -1, 1.0f}, Case{0, 0, 1, 0.0f},
                          Case{0, 0, 1, std::numeric_limits<float>::infinity()}}) {
        EXPECT_EQ(MorphGeometrySetInterpolator(geometry, c.index, c.start, c.end, c.time), nullptr)
            << c.index << " " << c.start << " " << c.end << " " << c.time;
    }
    Atomic* atomic = Atomic::Create();
    atomic->SetGeometry(geometry, 0);
    EXPECT_EQ(MorphAtomicSetCurrentInterpolator(atomic, 1), nullptr);
    // The interpolator kept its values.
    MorphAtomicAddTime(atomic, 1.0f);
    // One second giving 0.5 shows the 2-second interpolator from SetUp still in force after all
    // the refused calls, including the refused creation.
    EXPECT_EQ(MorphAtomicGetBlend(atomic), (MorphBlend{0, 1, 0.5f}));
    Atomic::Destroy(atomic);
}

}  // namespace
