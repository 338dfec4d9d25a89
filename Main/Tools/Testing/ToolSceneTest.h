#pragma once
// A kit scene for the tests of the scene tools and renderables (header
// only, for test programs): the kit started on the recording device with the
// display's clump data and the engine's atom data registered, a world, and a
// camera 1,500 units above the map looking down at it tilted towards north,
// with a 160 x 120 raster.  Boxes are clumps of one atomic (8 corners, 12
// triangles) placed by their frame; a pickable box belongs to a display
// object.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"
#include "Platform/Kit/Scene/World.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwRwExt/Engine/AtomData.h"

namespace ToolsTest {

namespace Kit = Platform::Kit;

inline constexpr int32_t kRasterWidth = 160;
inline constexpr int32_t kRasterHeight = 120;

struct SBox {
    Kit::Vec3 Centre{0, 0, 0};
    Kit::Vec3 Half{50, 50, 50};
    float Degrees = 0.0f;  // about the z axis
    bool Pickable = true;
};

// The box's corner i (bit 0 x, bit 1 y, bit 2 z) in its own space.
inline Kit::Vec3 BoxCorner(const SBox& box, int i) {
    return {(i & 1) != 0 ? box.Half.x : -box.Half.x, (i & 2) != 0 ? box.Half.y : -box.Half.y,
            (i & 4) != 0 ? box.Half.z : -box.Half.z};
}

// The 12 triangles of a box over its corners, two per face.
inline const uint16_t (&BoxTriangles())[12][3] {
    static const uint16_t triangles[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                              {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    return triangles;
}

inline Kit::Geometry* MakeBoxGeometry(const SBox& box) {
    Kit::Geometry* geometry = Kit::Geometry::Create(8, 12, Kit::GEO_POSITIONS);
    geometry->Lock(Kit::GEO_LOCK_ALL);
    for (int i = 0; i < 8; ++i) geometry->GetMorphTarget(0)->positions[i] = BoxCorner(box, i);
    Kit::Triangle* triangles = geometry->GetTriangles();
    Kit::Material* material = Kit::Material::Create();
    for (int t = 0; t < 12; ++t) {
        geometry->TriangleSetVertexIndices(&triangles[t], BoxTriangles()[t][0], BoxTriangles()[t][1],
                                           BoxTriangles()[t][2]);
        geometry->TriangleSetMaterial(&triangles[t], material);
    }
    geometry->Unlock();
    Kit::Material::Destroy(material);
    return geometry;
}

// An atomic of a box on a frame of its own (turned, then moved to its centre).
inline Kit::Atomic* MakeBoxAtomic(const SBox& box, Kit::Frame* frame) {
    Kit::Geometry* geometry = MakeBoxGeometry(box);
    Kit::Atomic* atomic = Kit::Atomic::Create();
    atomic->SetGeometry(geometry, 0);
    Kit::Geometry::Destroy(geometry);
    atomic->SetFrame(frame);
    return atomic;
}

class CToolSceneTest : public Kit::Testing::KitDeviceTest {
protected:
    void SetUp() override {
        // An earlier test may have made atomics with the kit down, which
        // locks the plug-ins: a life of the kit starts them anew.
        if (Kit::Engine::GetState() == Kit::EngineState::Closed && Kit::Engine::Init(nullptr, 0, 16u << 20)) {
            Kit::Engine::Term();
        }
        KitDeviceTest::SetUp();
        ASSERT_TRUE(ED::RegisterClumpDisplayDataPlugin());
        // Registered once a process, before its first atomic (as the
        // engine's start does); an earlier test may have done it.
        if (TwRw::GetAtomDataOffset() < 0) ASSERT_GE(TwRw::RegisterAtomDataPlugin(), 0);
        World = Kit::World::Create(Kit::BBox{{20000, 20000, 5000}, {-20000, -20000, -5000}});
        CameraFrame = Kit::Frame::Create();
        Raster = Kit::Raster::Create(kRasterWidth, kRasterHeight, 32, Kit::RASTER_CAMERA);
        ZRaster = Kit::Raster::Create(kRasterWidth, kRasterHeight, 24, Kit::RASTER_ZBUFFER);
        Camera = Kit::Camera::Create();
        Camera->SetFrame(CameraFrame)->SetRaster(Raster)->SetZRaster(ZRaster);
        Camera->SetNearClipPlane(10.0f)->SetFarClipPlane(10000.0f)->SetViewWindow({0.6f, 0.45f});
        World->AddCamera(Camera);
        Camera->SetWorld(World);
        LookAtMap();
    }
    void TearDown() override {
        for (Kit::Clump* clump : Clumps) Kit::Clump::Destroy(clump);
        Clumps.clear();
        if (Camera != nullptr) {
            World->RemoveCamera(Camera);
            Kit::Camera::Destroy(Camera);
        }
        Kit::Frame::Destroy(CameraFrame);
        Kit::Raster::Destroy(Raster);
        Kit::Raster::Destroy(ZRaster);
        Kit::World::Destroy(World);
        KitDeviceTest::TearDown();
    }

    // Above (2000, -500) at 1,500 units, looking north and 50 degrees down.
    void LookAtMap() {
        Kit::Matrix* m = CameraFrame->GetMatrix();
        const float down = 50.0f * 3.14159265f / 180.0f;
        m->at = {0.0f, std::cos(down), -std::sin(down)};
        m->up = {0.0f, std::sin(down), std::cos(down)};
        m->right = {-1.0f, 0.0f, 0.0f};  // up x at
        m->pos = {2000.0f, -500.0f, 1500.0f};
        CameraFrame->UpdateObjects();
    }
    // A camera looking up into the sky (no ground below any pixel).
    void LookAtSky() {
        Kit::Matrix* m = CameraFrame->GetMatrix();
        m->at = {0.0f, 0.0f, 1.0f};
        m->up = {0.0f, 1.0f, 0.0f};
        m->right = {1.0f, 0.0f, 0.0f};
        CameraFrame->UpdateObjects();
    }

    // A box clump in the world.
    Kit::Clump* AddBox(const SBox& box) {
        Kit::Clump* clump = Kit::Clump::Create();
        Kit::Frame* frame = Kit::Frame::Create();
        frame->Rotate({0, 0, 1}, box.Degrees, Kit::Combine::Replace);
        frame->Translate(box.Centre, Kit::Combine::PostConcat);
        clump->SetFrame(frame);
        clump->AddAtomic(MakeBoxAtomic(box, frame));
        if (box.Pickable) ED::GetClumpDisplayData(clump)->DisplayEntity = &m_DisplayObject;
        World->AddClump(clump);
        Clumps.push_back(clump);
        return clump;
    }

    // The pixel nearest to where a world point shows.
    Kit::Vec2 PixelOf(const Kit::Vec3& point) {
        Kit::Matrix view{};
        EXPECT_TRUE(Camera->GetViewMatrix(&view));
        Kit::Vec3 v{};
        Kit::V3dTransformPoint(&v, point, view);
        return {std::floor(v.x / v.z * kRasterWidth), std::floor(v.y / v.z * kRasterHeight)};
    }

    Kit::World* World = nullptr;
    Kit::Frame* CameraFrame = nullptr;
    Kit::Raster* Raster = nullptr;
    Kit::Raster* ZRaster = nullptr;
    Kit::Camera* Camera = nullptr;
    std::vector<Kit::Clump*> Clumps;

private:
    int m_DisplayObject = 0;
};

}  // namespace ToolsTest
