// Geometry, atomics, clumps and worlds: meshes, spheres, ray tests, clones
// and rendering.

#include <cstring>
#include <vector>

#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Scene/Material.h"
#include "Platform/Kit/Scene/Pipeline.h"
#include "Platform/Kit/Scene/World.h"
#include "Platform/Kit/Testing/KitTest.h"

namespace {

using namespace Platform;
using namespace Platform::Kit;
using KitGeometry = Platform::Kit::Testing::KitDataTest;

// A 2 x 2 square in the xy plane at z = 0 around the origin: two triangles,
// the first with material `a`, the second with `b`.
Geometry* MakeSquare(Material* a, Material* b, uint32_t flags = GEO_PRELIT) {
    // Each vertex doubles as a corner of the square, so the four positions and four texture
    // coordinates below line up by index.
    Geometry* g = Geometry::Create(4, 2, flags | GEO_TEXTURED, 1);
    // Vertices and triangles are both rewritten, so everything is locked; the matching Unlock
    // builds the meshes and the bounding sphere callers read.
    g->Lock(GEO_LOCK_ALL);
    Vec3* p = g->GetMorphTarget(0)->positions;
    p[0] = {-1, -1, 0};
    p[1] = {1, -1, 0};
    p[2] = {-1, 1, 0};
    p[3] = {1, 1, 0};
    // u grows with x, while v runs from 1 at y = -1 down to 0 at y = 1.
    Vec2* uv = g->GetTexCoords(0);
    uv[0] = {0, 1};
    uv[1] = {1, 1};
    uv[2] = {0, 0};
    uv[3] = {1, 0};
    Triangle* t = g->GetTriangles();
    // Triangle 0 takes b and triangle 1 takes a, so b is met first and becomes material 0.
    // Vertices 1 and 2 belong to both triangles; their shared edge is the line x + y = 0.
    g->TriangleSetVertexIndices(&t[0], 0, 1, 2)->TriangleSetMaterial(&t[0], b);
    g->TriangleSetVertexIndices(&t[1], 2, 1, 3)->TriangleSetMaterial(&t[1], a);
    g->Unlock();
    return g;
}

// Unlock groups triangles by material, so two materials give two meshes of three indices. Later
// locks show that a polygon edit rebuilds the meshes and a vertex edit the sphere.
TEST_F(KitGeometry, UnlockBuildsOneIndexedListPerMaterialAndBumpsTheSerial) {
    Material* a = Material::Create();
    Material* b = Material::Create();
    Geometry* g = MakeSquare(a, b);
    // Materials in the order triangles first used them: b, then a.
    ASSERT_EQ(g->GetNumMaterials(), 2);
    EXPECT_EQ(g->GetMaterial(0), b);
    // One reference comes from Create, the other from the geometry.
    EXPECT_EQ(a->RefCount(), 2);
    const MeshHeader* header = g->GetMeshHeader();
    ASSERT_EQ(header->numMeshes, 2u);
    EXPECT_EQ(header->meshes[0].material, b);
    EXPECT_EQ(std::vector<uint16_t>(header->meshes[0].indices, header->meshes[0].indices + 3),
              (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(header->meshes[1].material, a);
    EXPECT_EQ(header->meshes[1].numIndices, 3u);
    EXPECT_EQ(header->totalIndices, 6u);
    // Moving a triangle to the other material moves it between meshes.
    const uint32_t serial = g->GetLockSerial();
    g->Lock(GEO_LOCK_POLYGONS);
    g->TriangleSetMaterial(&g->GetTriangles()[0], a);
    g->Unlock();
    EXPECT_GT(g->GetLockSerial(), serial);
    // The emptied mesh keeps its place: slot 0 has no indices and slot 1 holds 2 triangles x 3 =
    // 6. Code that walks the meshes has to expect empty ones.
    EXPECT_EQ(g->GetMeshHeader()->meshes[0].numIndices, 0u);
    EXPECT_EQ(g->GetMeshHeader()->meshes[1].numIndices, 6u);
    // The bounding sphere follows vertex locks.
    EXPECT_NEAR(g->GetMorphTarget(0)->boundingSphere.radius, std::sqrt(2.0f), 1e-6f);
    g->Lock(GEO_LOCK_VERTICES);
    g->GetMorphTarget(0)->positions[3] = {3, 3, 0};
    g->Unlock();
    const Sphere& s = g->GetMorphTarget(0)->boundingSphere;
    // The vertices now span -1 to 3 in x and y, so the centre is (1, 1, 0) and the far corner (3,
    // 3, 0) lies sqrt(4 + 4) away.
    EXPECT_NEAR(s.center.x, 1, 1e-6f);
    EXPECT_NEAR(s.radius, std::sqrt(8.0f), 1e-5f);
    Material::Destroy(a);
    Material::Destroy(b);
    Geometry::Destroy(g);
    // A count of 65536 no longer fits in 16 bits, and Create answers with null instead of a
    // geometry.
    EXPECT_EQ(Geometry::Create(65536, 0, 0), nullptr);
}

// Calls the fillers directly on one mesh, with no device, and uses a counter as the instance data
// to see when the geometry lets go of it.
TEST_F(KitGeometry, InstanceDataIsFreedWithTheGeometryAndFillersWriteVertices) {
    Material* m = Material::Create();
    m->SetColor({255, 128, 0, 255});
    Geometry* g = MakeSquare(m, m);
    // Only vertex 1 is coloured; the others keep the white the geometry starts with, which the
    // check on colours[0] relies on.
    g->GetPreLightColors()[1] = {100, 200, 255, 255};
    static int freed = 0;
    // The counter is static, so it is reset in case the test runs again in the same process.
    freed = 0;
    // The data pointer is the counter itself: the destroy callback adds one through it, which
    // shows both that it ran and that it got the right pointer.
    g->Instance().data = &freed;
    g->Instance().destroy = [](void* data) { ++*static_cast<int*>(data); };
    // Both triangles use m, so this single mesh covers all four vertices.
    const MeshHeader::Mesh& mesh = g->GetMeshHeader()->meshes[0];
    std::vector<uint32_t> colours(4, 0);
    FillPrelitColours(g, mesh, colours.data(), 4);
    EXPECT_EQ(colours[0], 0xFFFF8000u);  // white prelit times the material
    // Packed as alpha, red, green, blue: red 100 x 255 / 255 = 100 (0x64), green 200 x 128 / 255 =
    // 100.4, cut to 0x64, and blue 255 x 0 = 0.
    EXPECT_EQ(colours[1], 0xFF646400u);  // (100, 200, 255) * (1, 0.5, 0)
    std::vector<float> tangents(4 * 4, 0);
    FillTangents(g, mesh, tangents.data(), 16);
    // u grows along +x: the tangents point along +x.
    for (int v = 0; v < 4; ++v) {
        EXPECT_NEAR(tangents[v * 4], 1, 1e-6f) << v;
        EXPECT_NEAR(tangents[v * 4 + 1], 0, 1e-6f) << v;
        EXPECT_EQ(tangents[v * 4 + 3], 1.0f);
    }
    Geometry::Destroy(g);
    EXPECT_EQ(freed, 1);
    Material::Destroy(m);
}

// One reported intersection, copied out of the callback so that it can be checked after the walk.
struct Hit {
    int triangle;
    float t;
    Vec3 point;
};

// Moves the atomic by its frame and shoots world-space segments at it, then follows the world
// sphere through moves, a change of frame and the loss of the frame.
TEST_F(KitGeometry, RayTestsReportEveryTriangleHitWithIndexAndFraction) {
    Material* m = Material::Create();
    Geometry* g = MakeSquare(m, m);
    Atomic* atomic = Atomic::Create();
    Frame* frame = Frame::Create();
    atomic->SetGeometry(g, 0)->SetFrame(frame);
    // The square now covers x 9 to 11 and y -1 to 1 at z = 5.
    frame->Translate({10, 0, 5}, Combine::Replace);
    std::vector<Hit> hits;
    // The lambda captures nothing and gets the vector through the data pointer. Returning true
    // lets the walk go on to further triangles.
    const auto collect = [](Atomic*, int triangle, float t, const Vec3& p, void* data) {
        static_cast<std::vector<Hit>*>(data)->push_back(Hit{triangle, t, p});
        return true;
    };
    // Down through the first triangle's corner region at (9.5, -0.5).
    atomic->ForAllIntersections(Line{{9.5f, -0.5f, 10}, {9.5f, -0.5f, 0}}, collect, &hits);
    // In the square's own space the ray passes (-0.5, -0.5), where x + y < 0, so only triangle 0
    // is hit. From z = 10 to 0 it meets z = 5 halfway: t = 0.5.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].triangle, 0);
    EXPECT_NEAR(hits[0].t, 0.5f, 1e-6f);
    // The point is reported in world space; in the geometry's own space z would be 0.
    EXPECT_NEAR(hits[0].point.z, 5, 1e-5f);
    // Through the shared edge: both triangles, each reported.
    hits.clear();
    // This passes the local origin, which lies on the shared edge x + y = 0.
    atomic->ForAllIntersections(Line{{10, 0, 7}, {10, 0, 3}}, collect, &hits);
    EXPECT_EQ(hits.size(), 2u);
    // A segment that stops short misses.
    hits.clear();
    // The segment ends at z = 6, one unit above the square, although its line would hit.
    atomic->ForAllIntersections(Line{{9.5f, -0.5f, 10}, {9.5f, -0.5f, 6}}, collect, &hits);
    EXPECT_TRUE(hits.empty());
    // The world sphere follows the frame.
    EXPECT_NEAR(atomic->GetWorldBoundingSphere()->center.x, 10, 1e-6f);
    // PostConcat adds the move after the existing one: 5 + 100 = 105.
    frame->Translate({0, 0, 100}, Combine::PostConcat);
    EXPECT_NEAR(atomic->GetWorldBoundingSphere()->center.z, 105, 1e-5f);
    // PreConcat scales before the translation, so the radius triples while the frame's position
    // stays where it is.
    frame->Scale({3, 3, 3}, Combine::PreConcat);
    EXPECT_NEAR(atomic->GetWorldBoundingSphere()->radius, 3 * std::sqrt(2.0f), 1e-5f);
    // Another frame places it anew, and so does losing the frame.
    const Sphere local = g->GetMorphTarget(0)->boundingSphere;
    Frame* other = Frame::Create();
    other->Translate({0, 0, -50}, Combine::Replace);
    // The scale belonged to the old frame; under the new one only its move of -50 counts.
    atomic->SetFrame(other);
    EXPECT_NEAR(atomic->GetWorldBoundingSphere()->center.z, local.center.z - 50, 1e-5f);
    // Destroying a frame clears the pointer of the atomic on it, and without a frame the world
    // sphere equals the geometry's local one.
    Frame::Destroy(other);
    EXPECT_EQ(atomic->GetFrame(), nullptr);
    EXPECT_NEAR(atomic->GetWorldBoundingSphere()->center.z, local.center.z, 1e-6f);
    EXPECT_NEAR(atomic->GetWorldBoundingSphere()->radius, local.radius, 1e-6f);
    Atomic::Destroy(atomic);
    Frame::Destroy(frame);
    Geometry::Destroy(g);
    Material::Destroy(m);
}

// Builds a clump with one of each thing a clone must carry, clones it, and checks which parts are
// new and which are shared.
TEST_F(KitGeometry, ClumpClonesCopyFramesUserDataHierarchiesAndShareGeometry) {
    Clump* clump = Clump::Create();
    Frame* root = Frame::Create();
    Frame* bone = Frame::Create();
    root->AddChild(bone);
    bone->Translate({0, 0, 2}, Combine::Replace);
    bone->SetName("bone");
    bone->SetHAnimNodeID(42);
    const int index = bone->UserData().Add("3dsmax User Properties", UserDataFormat::String, 1);
    bone->UserData().Get(index)->strings[0] = "effect=SimpleObject";
    // Attach matches node ids to frames: id 42 is at index 1, so that node gets the bone.
    const int32_t ids[2] = {7, 42};
    root->SetHAnimHierarchy(HAnimHierarchy::Create(2, nullptr, ids, 0, 36));
    root->GetHAnimHierarchy()->Attach();
    EXPECT_EQ(root->GetHAnimHierarchy()->Nodes()[1].frame, bone);
    clump->SetFrame(root);
    Material* m = Material::Create();
    Geometry* g = MakeSquare(m, m);
    Atomic* atomic = Atomic::Create();
    // The extra bit 0x40 shows that the clone copies the flags instead of taking fresh defaults.
    atomic->SetGeometry(g, 0)->SetFrame(bone)->SetFlags(ATOMIC_RENDER | 0x40);
    EmitterProps props;
    props.maxParticles = 10;
    atomic->SetParticleData(new ParticleData);
    atomic->GetParticleData()->emitters.emplace_back(new Emitter(props));
    clump->AddAtomic(atomic);

    Clump* copy = clump->Clone();
    ASSERT_EQ(copy->GetNumAtomics(), 1);
    Atomic* clone = copy->Atomics()[0];
    EXPECT_EQ(clone->GetGeometry(), g);
    // Three holders: the test, the original atomic and its clone. The geometry itself is not
    // copied.
    EXPECT_EQ(g->RefCount(), 3);
    EXPECT_EQ(clone->GetFlags(), ATOMIC_RENDER | 0x40);
    Frame* copiedBone = clone->GetFrame();
    ASSERT_NE(copiedBone, nullptr);
    EXPECT_NE(copiedBone, bone);
    // The copied bone hangs under the copied root, so the frame tree is rebuilt rather than linked
    // to the original.
    EXPECT_EQ(copiedBone->GetParent(), copy->GetFrame());
    EXPECT_EQ(copiedBone->GetName(), "bone");
    EXPECT_EQ(copiedBone->GetHAnimNodeID(), 42);
    EXPECT_NEAR(copiedBone->GetLTM()->pos.z, 2, 1e-6f);
    ASSERT_NE(copiedBone->UserData().Find("3dsmax User Properties"), nullptr);
    EXPECT_EQ(copiedBone->UserData().Find("3dsmax User Properties")->strings[0], "effect=SimpleObject");
    HAnimHierarchy* h = copy->GetFrame()->GetHAnimHierarchy();
    ASSERT_NE(h, nullptr);
    EXPECT_NE(h, root->GetHAnimHierarchy());
    // The new hierarchy must point at the copied frames; nodes still pointing at the originals
    // would make the copy animate the source clump.
    EXPECT_EQ(h->Nodes()[1].frame, copiedBone);
    EXPECT_EQ(h->MaxKeyFrameSize(), 36);
    ASSERT_NE(clone->GetParticleData(), nullptr);
    // Emitters are separate objects with equal properties, so the two atomics do not share one.
    EXPECT_NE(clone->GetParticleData()->emitters[0].get(), atomic->GetParticleData()->emitters[0].get());
    EXPECT_EQ(clone->GetParticleData()->emitters[0]->Props().maxParticles, 10u);
    // The original is untouched by changes to the copy.
    copiedBone->Translate({5, 0, 0}, Combine::PostConcat);
    EXPECT_NEAR(bone->GetLTM()->pos.x, 0, 1e-6f);
    Clump::Destroy(copy);
    Clump::Destroy(clump);
    // Destroying both clumps releases both atomics' references, 3 down to 1, which leaves the
    // test's own.
    EXPECT_EQ(g->RefCount(), 1);
    Geometry::Destroy(g);
    Material::Destroy(m);
}

// Gives each test a camera in a world and one shared square. Tests build and free their own
// clumps, atomics and frames.
class KitWorlds : public Platform::Kit::Testing::KitDeviceTest {
protected:
    void SetUp() override {
        KitDeviceTest::SetUp();
        raster = Raster::Create(64, 64, 32, RASTER_CAMERA);
        camera = Camera::Create();
        cameraFrame = Frame::Create();
        // At the origin looking along +y, up +z: right (up x at) is -x.
        Matrix* m = cameraFrame->GetMatrix();
        // The axes are written straight into the matrix, so UpdateObjects has to follow before the
        // frame is used.
        m->at = {0, 1, 0};
        m->up = {0, 0, 1};
        m->right = {-1, 0, 0};
        cameraFrame->UpdateObjects();
        camera->SetFrame(cameraFrame)->SetRaster(raster)->SetNearClipPlane(1)->SetFarClipPlane(1000);
        world = World::Create(BBox{{1000, 1000, 1000}, {-1000, -1000, -1000}});
        world->AddCamera(camera);
        material = Material::Create();
        geometry = MakeSquare(material, material);
    }
    // The world goes before the camera it lists, and the camera before its frame and raster. The
    // base class comes last because it set up first.
    void TearDown() override {
        World::Destroy(world);
        Camera::Destroy(camera);
        Frame::Destroy(cameraFrame);
        Raster::Destroy(raster);
        Geometry::Destroy(geometry);
        Material::Destroy(material);
        KitDeviceTest::TearDown();
    }
    // Each atomic gets its own frame under the parent, so moving the parent moves them together.
    // The geometry is shared, and the caller must take charge of the atomic.
    Atomic* Place(Frame* parent, float x, float y) {
        Atomic* a = Atomic::Create();
        Frame* f = Frame::Create();
        parent->AddChild(f);
        f->Translate({x, y, 0}, Combine::Replace);
        a->SetGeometry(geometry, 0)->SetFrame(f);
        return a;
    }

    Raster* raster = nullptr;
    Camera* camera = nullptr;
    Frame* cameraFrame = nullptr;
    World* world = nullptr;
    Material* material = nullptr;
    Geometry* geometry = nullptr;
};

TEST_F(KitWorlds, RenderDrawsEachVisibleAtomicWithTheRenderFlagOnce) {
    Clump* clump = Clump::Create();
    Frame* root = Frame::Create();
    clump->SetFrame(root);
    // One atomic passes and three fail for different reasons: flag cleared, behind the camera, and
    // 500 units sideways at only 50 ahead.
    Atomic* visible = Place(root, 0, 50);
    Atomic* hidden = Place(root, 0, 60);
    Atomic* behind = Place(root, 0, -50);
    Atomic* aside = Place(root, 500, 50);
    hidden->SetFlags(hidden->GetFlags() & ~ATOMIC_RENDER);
    for (Atomic* a : {visible, hidden, behind, aside}) clump->AddAtomic(a);
    world->AddClump(clump);
    world->AddAtomic(visible);  // also on its own: still drawn once

    ASSERT_NE(camera->BeginUpdate(), nullptr);
    // Counting from here leaves out draws made earlier on the same device.
    const uint64_t before = Device()->DrawCount();
    ASSERT_NE(world->Render(), nullptr);
    camera->EndUpdate();
    EXPECT_EQ(world->GetLastRenderCount(), 1);
    // The default pipeline: one indexed list per material with triangles.
    ASSERT_EQ(Device()->DrawCount() - before, 1u);
    const Gfx::Recording::DrawRecord& draw = Device()->LastDraw();
    EXPECT_EQ(draw.kind, Gfx::Recording::DrawKind::IndexedPrimitive);
    // One material means one mesh, so both triangles and all four vertices go out in one call.
    EXPECT_EQ(draw.primitiveCount, 2u);
    EXPECT_EQ(draw.numVertices, 4u);
    // The square is prelit and has texture coordinates but no normals, hence position, colour and
    // one texture set.
    EXPECT_EQ(draw.State().Fvf(), Gfx::FVF_XYZ | Gfx::FVF_DIFFUSE | Gfx::FVF_TEX1);
    Gfx::Matrix worldMatrix = draw.State().Transform(Gfx::TS_WORLD);
    // Row 3 holds the translation, so column 1 is the atomic's y of 50.
    EXPECT_FLOAT_EQ(worldMatrix.m[3][1], 50);
    // Moving the clump's frame moves what is visible.
    root->Translate({0, -200, 0}, Combine::Replace);
    ASSERT_NE(camera->BeginUpdate(), nullptr);
    world->Render();
    camera->EndUpdate();
    EXPECT_EQ(world->GetLastRenderCount(), 0);
    // Rendering without a camera update fails.
    EXPECT_EQ(world->Render(), nullptr);
    // This atomic was also added on its own, so that entry is taken out before its clump is
    // destroyed.
    world->RemoveAtomic(visible);
    Clump::Destroy(clump);
    EXPECT_TRUE(world->Clumps().empty());
}

// Renders one textured triangle with no vertex colours and reads the device state it leaves
// behind.
TEST_F(KitWorlds, TheDefaultPipelineModulatesTexturesAndUsesTheMaterialColourWithoutPrelighting) {
    Geometry* plain = Geometry::Create(3, 1, GEO_TEXTURED, 1);
    plain->Lock(GEO_LOCK_ALL);
    plain->GetMorphTarget(0)->positions[1] = {1, 0, 0};
    plain->GetMorphTarget(0)->positions[2] = {0, 0, 1};
    Material* red = Material::Create();
    red->SetColor({255, 0, 0, 255});
    Raster* pixels = Raster::Create(4, 4, 32, RASTER_TEXTURE);
    Texture* texture = Texture::Create(pixels);
    texture->SetFilterMode(FILTER_MIPNEAREST)->SetAddressingU(ADDRESS_CLAMP)->SetAddressingV(ADDRESS_MIRROR);
    red->SetTexture(texture);
    // Gives up the test's reference; the material keeps the texture alive for the draw.
    Texture::Destroy(texture);
    plain->TriangleSetVertexIndices(&plain->GetTriangles()[0], 0, 1, 2)->TriangleSetMaterial(&plain->GetTriangles()[0], red);
    plain->Unlock();
    Atomic* a = Atomic::Create();
    Frame* f = Frame::Create();
    f->Translate({0, 10, 0}, Combine::Replace);
    a->SetGeometry(plain, 0)->SetFrame(f);
    ASSERT_NE(camera->BeginUpdate(), nullptr);
    ASSERT_NE(a->Render(), nullptr);
    camera->EndUpdate();
    const Gfx::Recording::StateSnapshot& state = Device()->LastDraw().State();
    // Red (255, 0, 0, 255) packed as alpha, red, green, blue. With no vertex colours it travels in
    // the texture factor, which stage 0 multiplies with the texture.
    EXPECT_EQ(state.RenderState(Gfx::RS_TEXTUREFACTOR), 0xFFFF0000u);
    EXPECT_EQ(state.StageState(0, Gfx::TSS_COLOROP), Gfx::TOP_MODULATE);
    EXPECT_EQ(state.StageState(0, Gfx::TSS_COLORARG2), Gfx::TA_TFACTOR);
    EXPECT_TRUE(state.Texture(0).Is(pixels->GetD3DTexture()));
    // The texture's filtering and addressing reach its sampler.
    EXPECT_EQ(state.SamplerState(0, Gfx::SAMP_MINFILTER), Gfx::TEXF_POINT);
    EXPECT_EQ(state.SamplerState(0, Gfx::SAMP_MIPFILTER), Gfx::TEXF_POINT);
    EXPECT_EQ(state.SamplerState(0, Gfx::SAMP_ADDRESSU), Gfx::TADDRESS_CLAMP);
    EXPECT_EQ(state.SamplerState(0, Gfx::SAMP_ADDRESSV), Gfx::TADDRESS_MIRROR);
    // An atomic that was never given a pipeline answers with the default one.
    EXPECT_EQ(a->GetPipeline(), Pipeline::GetDefaultAtomicPipeline());
    EXPECT_EQ(Pipeline::GetSkinPipeline()->PluginID(), PLUGIN_SKIN_PIPELINE);
    // A program's own pipeline replaces the default one.
    static int ran = 0;
    // Static, because a lambda without captures can still reach it.
    ran = 0;
    Pipeline* mine = Pipeline::Create("mine", [](Atomic*, void* data) {
        ++ran;
        return static_cast<uint32_t*>(data) != nullptr;
    }, 16);
    a->SetPipeline(mine);
    a->Render();
    EXPECT_EQ(ran, 1);
    Pipeline::Destroy(mine);
    Atomic::Destroy(a);
    Frame::Destroy(f);
    Geometry::Destroy(plain);
    Material::Destroy(red);
}

}  // namespace
