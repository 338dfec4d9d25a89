// Loading models by name from the models table: bounds, the decal and
// doodad atomics, the selection circle, flags, "_lo" names, and clones.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

#include "EDisplay/Config/ModelsTable.h"
#include "EDisplay/Services/Behaviours/UVAnimBehaviors.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EDisplay/Services/Models/ModelSway.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Scene/Material.h"
#include "Platform/Kit/Scene/Morph.h"
#include "Platform/Kit/Scene/Pipeline.h"
#include "Platform/Kit/Scene/Skin.h"
#include "Platform/Kit/Scene/UVAnim.h"
#include "Platform/Kit/Writer/ModelWriter.h"
#include "EDisplay/Services/Landscape/ModelOutline.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwRwExt/Effects/tests/EffectTestSupport.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwRwExt/Models/AtomicCallbacks.h"
#include "TwRwExt/Models/BoneReduction.h"
#include "TwRwExt/Models/ModelHierarchy.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"

namespace {

namespace Kit = Platform::Kit;

// A box atomic from `min` to `max` (texture coordinates from `uv0` to `uv1`)
// on `frame`.
Kit::Atomic* AddBox(Kit::Clump* clump, Kit::Frame* frame, Kit::Vec3 min, Kit::Vec3 max, Kit::Vec2 uv0 = {0, 0},
                    Kit::Vec2 uv1 = {1, 1}) {
    Kit::Geometry* g = Kit::Geometry::Create(4, 2, Kit::GEO_NORMALS | Kit::GEO_TEXTURED, 1);
    g->Lock(Kit::GEO_LOCK_ALL);
    // The four corners form one sloping quad, not a closed box: two at min y and min z, two at max
    // y and max z. Its bounds still reach from min to max on all three axes, which is what the
    // extent, height and radius checks depend on.
    const Kit::Vec3 corners[4] = {{min.x, min.y, min.z}, {max.x, min.y, min.z}, {min.x, max.y, max.z},
                                  {max.x, max.y, max.z}};
    const Kit::Vec2 uvs[4] = {{uv0.x, uv0.y}, {uv1.x, uv0.y}, {uv0.x, uv1.y}, {uv1.x, uv1.y}};
    for (int i = 0; i < 4; ++i) {
        g->GetMorphTarget(0)->positions[i] = corners[i];
        g->GetMorphTarget(0)->normals[i] = {0, 0, 1};
        g->GetTexCoords(0)[i] = uvs[i];
    }
    Kit::Material* m = Kit::Material::Create();
    Kit::Triangle* t = g->GetTriangles();
    // Both triangles share the edge between vertices 1 and 2 and wind the same way,
    // counterclockwise seen from above, so they face the same side, up, like the normals set
    // above.
    g->TriangleSetVertexIndices(&t[0], 0, 1, 2);
    g->TriangleSetVertexIndices(&t[1], 1, 3, 2);
    g->TriangleSetMaterial(&t[0], m);
    g->TriangleSetMaterial(&t[1], m);
    g->Unlock();
    // Drops only the creator's reference, because the triangles set above keep the material in the
    // geometry. The geometry goes the same way below, once the atomic holds it. Destroying either
    // before it is handed over would leave nothing to hold it.
    Kit::Material::Destroy(m);
    Kit::Atomic* atomic = Kit::Atomic::Create();
    atomic->SetGeometry(g, 0)->SetFrame(frame);
    Kit::Geometry::Destroy(g);
    clump->AddAtomic(atomic);
    return atomic;
}

// Makes a new frame under `root` and stores the properties as one user data entry holding an array
// of strings, one per property. The loader reads keys such as "decal", "wind" and "effect" from
// it. The entry gets its length when it is added, and the strings are then filled in by index.
Kit::Frame* ChildWithProperties(Kit::Frame* root, std::initializer_list<const char*> properties) {
    Kit::Frame* child = Kit::Frame::Create();
    root->AddChild(child);
    // An empty list leaves the frame with no user data entry at all, rather than an entry of zero
    // strings. The first particle atomic of the fire and the bone frames are made this way.
    if (properties.size() == 0) return child;
    const int index = child->UserData().Add("3dsmax User Properties", Kit::UserDataFormat::String,
                                            static_cast<int>(properties.size()));
    int i = 0;
    for (const char* property : properties) child->UserData().Get(index)->strings[i++] = property;
    return child;
}

Kit::Frame* ChildWithProperty(Kit::Frame* root, const char* property) { return ChildWithProperties(root, {property}); }

// Writes the clump out as model file bytes and then destroys it, so the caller gives the clump up
// and must not touch it or its atomics afterwards. The result is a string because that is what the
// test folder's file map is filled with.
std::string Bytes(Kit::Clump* clump) {
    const std::vector<uint8_t> bytes = Kit::Writer::WriteModel(clump);
    Kit::Clump::Destroy(clump);
    return std::string(bytes.begin(), bytes.end());
}

// A house: walls (-200..200 x -100..100, up to 300) plus a ground atomic
// whose frame says "decal=<decal>" (0..350 x 0..150 unless given, texture
// 0.25..0.75).
std::string HouseBytes(const char* decal, Kit::Vec3 decalMin = {0, 0, 0}, Kit::Vec3 decalMax = {350, 150, 0}) {
    Kit::Clump* clump = Kit::Clump::Create();
    Kit::Frame* root = Kit::Frame::Create();
    clump->SetFrame(root);
    AddBox(clump, root, {-200, -100, 0}, {200, 100, 300});
    // A null `decal` gives a house of the walls alone. Otherwise the ground atomic is added after
    // the walls, so it has index 1 in the clump, and the tests look it up by that index.
    if (decal != nullptr) {
        AddBox(clump, ChildWithProperty(root, (std::string("decal=") + decal).c_str()), decalMin, decalMax,
               {0.25f, 0.25f}, {0.75f, 0.75f});
    }
    return Bytes(clump);
}

// Fixture for loading from files held in memory. SetUp puts model bytes into the folder under
// their full paths, Record gives a name its properties, and Load runs a loader over the table and
// returns the model. A test has to call Record before Load, since a name without a record yields
// null.
class LoadedModels : public TwRwTest::CEffectsTest {
protected:
    void SetUp() override {
        CEffectsTest::SetUp();
        ASSERT_NE(Create(), nullptr);
        // The plugins are registered before HouseBytes builds the first clump below, so the clumps
        // written here and the models loaded from them are all created with the atom and clump
        // data in place.
        ASSERT_GE(TwRw::RegisterAtomDataPlugin(), 0);
        ASSERT_TRUE(ED::RegisterClumpDisplayDataPlugin());
        m_IDs = std::make_unique<Tw::CIDManager>();
        // The table is built over the ID manager's raw pointer, so the manager has to exist first.
        // Names turn into IDs in the manager, and the table stores its records under those IDs.
        m_Table = std::make_unique<ED::CModelsProps>(m_IDs.get());
        m_Folder->files["Graphics\\Models\\Plain.dff"] = HouseBytes(nullptr);
        m_Folder->files["Graphics\\Models\\Doodad.dff"] = HouseBytes("Doodad");
        m_Folder->files["Graphics\\Models\\Decal.dff"] = HouseBytes("ground");
        m_Folder->files["Graphics\\Models\\Plain_LO.dff"] = HouseBytes(nullptr);
        // Oak has only a tree file and no .dff beside it, so its name can have a record and still
        // give no clump model.
        m_Folder->files["Graphics\\Models\\Trees\\Oak.spt"] = "tree";
    }
    void TearDown() override {
        // Reverse order of creation: the table was built over the ID manager, so it goes first,
        // and both are gone before the base fixture shuts down.
        m_Table.reset();
        m_IDs.reset();
        CEffectsTest::TearDown();
    }

    // Registers the name and stores the record under its ID. Calling it again with the same name
    // replaces the earlier record, and several tests use that to load one file under different
    // settings.
    uint32_t Record(const char* name, const ED::CModelProperties& record = {}) {
        const uint32_t id = m_IDs->RegisterID(name);
        m_Table->SetModel(id, record);
        return id;
    }
    // Each call makes its own loader, which is gone before the caller uses the model, so a model
    // must not depend on its loader. The caller owns the result, which is null when the name
    // cannot be loaded.
    std::unique_ptr<ED::CLoadedModel> Load(const char* name, float decalFactor = 1.0f) {
        ED::SModelLoaderInit init;
        init.Models = m_Table.get();
        init.Effects = m_Effects;
        init.DecalSelectionFactor = decalFactor;
        ED::CModelLoader loader(init);
        return std::unique_ptr<ED::CLoadedModel>(loader.LoadModel(name));
    }

    std::unique_ptr<Tw::CIDManager> m_IDs;
    std::unique_ptr<ED::CModelsProps> m_Table;
};

TEST_F(LoadedModels, BoundsAndTheSelectionRadiusRule) {
    // Radius: half the x-y diagonal of the walls (400 x 200).
    const float radius = 0.5f * std::hypot(400.0f, 200.0f);
    // The three cases of the rule: 0 takes the model's own radius, a positive value is used as it
    // stands, and a negative one is a multiple of the model's radius. The walls give 0.5 *
    // hypot(400, 200), about 223.6, so -1.5 yields about 335.4. Radius itself stays the same in
    // all three.
    const struct {
        float selection;
        float expected;
    } cases[] = {{0.0f, radius}, {75.0f, 75.0f}, {-1.5f, 1.5f * radius}};
    for (const auto& c : cases) {
        ED::CModelProperties record;
        record.SelectionRadius = c.selection;
        record.SelectionOffsetX = 10;
        Record("Plain", record);
        const auto model = Load("Plain");
        ASSERT_NE(model, nullptr);
        EXPECT_FLOAT_EQ(model->Radius, radius);
        EXPECT_FLOAT_EQ(model->SelectionRadius, c.expected) << c.selection;
        EXPECT_FLOAT_EQ(model->SelectionOffsetX, 10.0f);
        EXPECT_FLOAT_EQ(model->Height, 300.0f);
        EXPECT_FLOAT_EQ(model->GetExtentX(), 400.0f);
        EXPECT_FLOAT_EQ(model->GetLargestSide(), 400.0f);
        EXPECT_EQ(model->Name, "Plain");
        // The clump leads back to its model, and its display data points at a member inside the
        // model object. The model must therefore outlive the clump and stay at the same address
        // while the clump is in use.
        EXPECT_EQ(ED::GetLoadedModel(model->GetClump()), model.get());
        EXPECT_EQ(ED::GetClumpDisplayData(model->GetClump())->ModelDisplayProps, &model->SortProps);
    }
}

TEST_F(LoadedModels, ADoodadAtomicLeavesTheClumpAndBecomesTheGroundDecal) {
    Record("Doodad");
    const auto model = Load("Doodad");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetClump()->GetNumAtomics(), 1);
    ASSERT_TRUE(model->HasDoodad);
    EXPECT_EQ(model->Doodad.CellsX, 3);  // 350 / 100, floored
    // The depth of 150 holds one whole cell of 100, and the remaining 50 is dropped. The cells are
    // counted over the decal atomic alone, not over the house.
    EXPECT_EQ(model->Doodad.CellsY, 1);
    EXPECT_FLOAT_EQ(model->Doodad.U0, 0.25f);
    EXPECT_FLOAT_EQ(model->Doodad.V1, 0.75f);
    // The bounds were taken before the doodad left: -100 .. 150.
    EXPECT_FLOAT_EQ(model->GetExtentY(), 250.0f);
}

TEST_F(LoadedModels, ADoodadOfEndlessExtentHasTheMostCells) {
    const float huge = std::numeric_limits<float>::max();
    // The width of 1e12 makes 1e10 cells, more than an int32_t can hold. Converting such a float
    // to an integer is undefined in C++, so the count has to be limited before the conversion, not
    // after it.
    m_Folder->files["Graphics\\Models\\Wide.dff"] = HouseBytes("doodad", {0, 0, 0}, {1e12f, 50, 0});
    // Here the extent is max - (-max), which overflows a float to infinity, so the limit must hold
    // for an infinite width as well as for a merely large one.
    m_Folder->files["Graphics\\Models\\Endless.dff"] = HouseBytes("doodad", {-huge, -huge, 0}, {huge, huge, 0});
    for (const char* name : {"Wide", "Endless"}) {
        Record(name);
        const auto model = Load(name);
        ASSERT_NE(model, nullptr) << name;
        ASSERT_TRUE(model->HasDoodad) << name;
        EXPECT_EQ(model->Doodad.CellsX, std::numeric_limits<int32_t>::max()) << name;
        // The first letter tells the two models apart. Wide is only 50 deep, less than one cell,
        // so it has 0 cells along y and yet still counts as having a doodad.
        EXPECT_EQ(model->Doodad.CellsY, name[0] == 'W' ? 0 : std::numeric_limits<int32_t>::max()) << name;
    }
}

TEST_F(LoadedModels, ADecalAtomicStaysButIsDrawnByTheDecalPass) {
    Record("Decal");
    // With the ground atomic the bounds run from -200 to 350 and from -100 to 150, so the radius
    // is 0.5 * hypot(550, 250), about 302.1, and the factor of 1.25 makes a selection radius of
    // about 377.6.
    const auto model = Load("Decal", 1.25f);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->GetClump()->GetNumAtomics(), 2);
    EXPECT_FALSE(model->HasDoodad);
    Kit::Atomic* decal = model->GetClump()->Atomics()[1];
    // Clearing the render flag keeps the ordinary draw of the clump from showing the decal, while
    // the mark in the atom data singles it out. That 0x20 belongs to the atom data's own flags and
    // is not the 0x20 of the atomic's flags checked in the next test.
    EXPECT_EQ(decal->GetFlags() & Kit::ATOMIC_RENDER, 0);
    EXPECT_NE(TwRw::GetAtomData(decal)->Flags & 0x20, 0);
    EXPECT_NE(model->GetClump()->Atomics()[0]->GetFlags() & Kit::ATOMIC_RENDER, 0);
    // No radius of its own: the model radius (over both atomics) times the factor.
    EXPECT_FLOAT_EQ(model->SelectionRadius, model->Radius * 1.25f);
}

TEST_F(LoadedModels, FlagsFollowTheRecordAndMarkTheAtomics) {
    ED::CModelProperties record;
    record.UseAlphaBlending = true;
    // Distances are kept squared in the model, so 30 becomes 900 and the visibility distance of 10
    // becomes 100. Code that compares against them has to square its own distance too.
    record.OnePassAlphaBlendingDistance = 30.0f;
    record.AlphaBlendHighQualityOnly = true;
    record.CastShadow = false;
    record.TerrainVertexColorPortion = 2.0f;
    record.UseSurfaceHeight = true;
    record.VisibilityDistance = 10.0f;
    Record("Plain", record);
    const auto model = Load("Plain");
    ASSERT_NE(model, nullptr);
    // The two-pass flag appears although this record does not set it: TwoPassAlphaBlending is on
    // by default and counts as soon as blending is switched on.
    EXPECT_EQ(model->Flags, ED::kModelFlagNoShadow | ED::kModelFlagAlphaBlending | ED::kModelFlagTwoPass |
                                ED::kModelFlagOnePassDistance | ED::kModelFlagTerrainTint |
                                ED::kModelFlagSurfaceHeight | ED::kModelFlagAlphaHighQualityOnly);
    EXPECT_FLOAT_EQ(model->OnePassDistanceSquared, 900.0f);
    EXPECT_FLOAT_EQ(model->VisibilityDistanceSquared, 100.0f);
    EXPECT_FLOAT_EQ(model->VertexPortion, 1.0f);  // clamped
    const uint8_t flags = model->GetClump()->Atomics()[0]->GetFlags();
    // The upper three bits carry the blending choices. Blending with two passes switched off and
    // the other settings at their defaults leaves 0x40 alone, as the last case below shows, so
    // 0x80 and 0x20 depend on the further settings.
    EXPECT_EQ(flags & 0xE0, 0x80 | 0x40 | 0x20);
    EXPECT_EQ(flags & 0x02, 0);  // casts no shadow

    // Opaque and shadow casting by default; without two passes one pass alone.
    ED::CModelProperties opaque;
    Record("Plain", opaque);
    const auto plain = Load("Plain");
    EXPECT_EQ(plain->Flags, 0u);
    EXPECT_NE(plain->GetClump()->Atomics()[0]->GetFlags() & 0x02, 0);
    opaque.UseAlphaBlending = true;
    opaque.TwoPassAlphaBlending = false;
    Record("Plain", opaque);
    const auto onePass = Load("Plain");
    EXPECT_EQ(onePass->GetClump()->Atomics()[0]->GetFlags() & 0xE0, 0x40);
}

TEST_F(LoadedModels, NamesWithoutARecordTreesAndLowDetailNames) {
    EXPECT_EQ(Load("Plain"), nullptr);  // not registered
    // Registers the ID without storing a record. Both null cases for Plain have to come before
    // Record is called for it, because Record does the two steps at once.
    m_IDs->RegisterID("Plain");
    EXPECT_EQ(Load("Plain"), nullptr);  // no record
    Record("Oak");
    EXPECT_EQ(Load("Oak"), nullptr);  // a tree
    EXPECT_EQ(Load(""), nullptr);

    ED::CModelProperties record;
    record.SelectionRadius = 42.0f;
    Record("Plain", record);
    // Plain_LO has the same walls as Plain, so with default properties its selection radius would
    // be about 223.6. Getting 42 shows that the record was taken from the name without its suffix.
    m_IDs->RegisterID("Plain_LO");  // no record of its own
    const auto low = Load("Plain_LO");
    ASSERT_NE(low, nullptr);
    EXPECT_FLOAT_EQ(low->SelectionRadius, 42.0f);
}

TEST_F(LoadedModels, ClonesShareTheModel) {
    Record("Plain");
    const auto model = Load("Plain");
    ASSERT_NE(model, nullptr);
    Kit::Clump* clone = ED::InstantiateModel(*model);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, model->GetClump());
    EXPECT_EQ(ED::GetLoadedModel(clone), model.get());
    EXPECT_EQ(clone->GetNumAtomics(), 1);
    // The caller owns a clone and destroys it, while the model belongs to the unique_ptr. The
    // clone refers back to the model, so it has to go first.
    Kit::Clump::Destroy(clone);
}

// Clones share the geometry and its materials, yet each clone of a
// UV-animated atomic is drawn at its own animation time: its render
// callback sets and applies that time just before the draw.  Other
// atomics keep the usual drawing.
TEST_F(LoadedModels, ClonesOfAUVAnimatedModelDrawAtTheirOwnTimes) {
    Record("Plain");
    const auto model = Load("Plain");
    ASSERT_NE(model, nullptr);
    // This clone is made before the model's atomic is marked as UV animated. The render callback
    // is chosen when a clone is made, so this one keeps the default and the later two get the
    // animating one.
    Kit::Clump* plain = ED::InstantiateModel(*model);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Atomics()[0]->GetRenderCallBack(), &Kit::Atomic::DefaultRenderCallBack);

    Kit::Atomic* animated = model->GetClump()->Atomics()[0];
    animated->SetFlags(animated->GetFlags() | TwRw::kAtomicUVAnimated);
    auto flow = std::make_shared<Kit::UVAnim>();
    flow->duration = 10.0f;
    // Apart from their first value the two keys differ only in the fifth, 0 against 10, so the
    // offset changes along the animation. The assertion on Evaluate further down makes sure of it,
    // since equal offsets at 2 and 7 would let the draw checks pass without proving anything.
    flow->keys = {{0, 1, 1, 0, 0, 0}, {10, 1, 1, 0, 10, 0}};
    Kit::Material* material = Kit::Material::Create();
    material->UVAnimSlots().push_back({"flow", 0, flow, 0.0f});
    // The material belongs to no triangle; being in the geometry's material list is enough for the
    // animation to reach it. After the Destroy below, the raw pointer stays valid only because the
    // geometry, and so the model, still holds the material.
    animated->GetGeometry()->AddMaterial(material);
    Kit::Material::Destroy(material);
    Kit::Clump* a = ED::InstantiateModel(*model);
    Kit::Clump* b = ED::InstantiateModel(*model);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    Kit::Atomic* first = a->Atomics()[0];
    Kit::Atomic* second = b->Atomics()[0];
    EXPECT_EQ(first->GetRenderCallBack(), &ED::TextureAnimationRenderCallback);
    ED::SetAtomicUVAnimTime(first, 2.0f);
    ED::SetAtomicUVAnimTime(second, 7.0f);  // the shared material now shows 7
    // Reads the x offset now set on the shared material, which is whatever the last draw or
    // SetAtomicUVAnimTime left there. -1 stands for no base matrix.
    const auto offset = [material] {
        const Kit::Matrix* base = nullptr;
        const Kit::Matrix* dual = nullptr;
        material->GetUVTransformMatrices(&base, &dual);
        return base != nullptr ? base->pos.x : -1.0f;
    };
    ASSERT_NE(flow->Evaluate(2.0f).pos.x, flow->Evaluate(7.0f).pos.x);
    Platform::Gfx::IDevice* device = Kit::Engine::GetDevice();
    ASSERT_NE(device, nullptr);
    device->BeginScene();
    // The first clone is drawn again after the second, which shows that its time is applied anew
    // at each draw and not just once. Only the first pair names its type, and that fixes the
    // element type of the list for the others.
    for (const auto& [atomic, time] : {std::pair{first, 2.0f}, {second, 7.0f}, {first, 2.0f}}) {
        atomic->Render();
        EXPECT_FLOAT_EQ(offset(), flow->Evaluate(time).pos.x) << time;
    }
    device->EndScene();
    for (Kit::Clump* clump : {plain, a, b}) Kit::Clump::Destroy(clump);
}

// The sample data's morphing flag (two morph targets: flat, and billowed
// out 40 units at its free end over one second) takes the morph callback on
// every clone; each clone moves on by the display clock's step once a
// frame however often it is drawn, and is drawn where its own blend puts
// it: half-way out at half a second (here through the kit's own pipeline;
// the effect pipeline's tests draw a morph through theirs).
TEST_F(LoadedModels, MorphingClonesMoveOnceAFrameAndAreDrawnAtTheirOwnBlend) {
    // Needs the sample data: without TW_DATA_ROOT the test fails instead of being skipped. The
    // file is copied into the test folder so that the loader finds it like the generated models.
    const char* root = std::getenv("TW_DATA_ROOT");
    ASSERT_NE(root, nullptr);
    std::ifstream file(std::string(root) + "/base/shr/graphics/models/xd_morphflag.dff", std::ios::binary);
    ASSERT_TRUE(file.good());
    m_Folder->files["Graphics\\Models\\XD_MorphFlag.dff"] =
        std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    Record("XD_MorphFlag");
    const auto model = Load("XD_MorphFlag");
    ASSERT_NE(model, nullptr);
    Kit::Geometry* geometry = model->GetClump()->Atomics()[0]->GetGeometry();
    ASSERT_EQ(geometry->GetNumMorphTargets(), 2);
    // Vertex 4: the free end's lower corner.
    ASSERT_GT(geometry->GetNumVertices(), 4);
    // In these two shapes vertex 4 has y = 0 and y = -40, so a blend of b puts it at -40 * b. The
    // expected values below are this product: -20 at 0.5 and -30 at 0.75.
    ASSERT_EQ(geometry->GetMorphTarget(0)->positions[4].y, 0.0f);
    ASSERT_EQ(geometry->GetMorphTarget(1)->positions[4].y, -40.0f);
    Kit::Clump* a = ED::InstantiateModel(*model);
    Kit::Clump* b = ED::InstantiateModel(*model);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    Kit::Atomic* first = a->Atomics()[0];
    Kit::Atomic* second = b->Atomics()[0];
    EXPECT_EQ(first->GetRenderCallBack(), &ED::MorphRenderCallback);
    EXPECT_EQ(second->GetRenderCallBack(), &ED::MorphRenderCallback);
    // Without a pipeline of its own the atomic is drawn through the kit's default one, whose
    // vertex buffer drawnY reads back.
    first->SetPipeline(nullptr);
    second->SetPipeline(nullptr);
    auto* recording = Platform::Gfx::Recording::Device::From(Kit::Engine::GetDevice());
    ASSERT_NE(recording, nullptr);
    // Vertex 4's y as the atomic is drawn.
    const auto drawnY = [&](Kit::Atomic* atomic) {
        atomic->Render();
        // The clones share the geometry and therefore this instance, so the buffer has to be read
        // straight after the draw, before the other clone overwrites it.
        const Kit::Geometry::DefaultInstance& instance = geometry->DefaultPipelineInstance();
        const auto bytes = recording->Contents(instance.vertices.Get());
        float y = std::numeric_limits<float>::quiet_NaN();
        // Vertex 4 starts four strides in and its y is the second float, hence the extra 4 bytes.
        // Five whole vertices must be present; otherwise y stays NaN, which equals nothing and
        // fails the check.
        if (bytes.size() >= instance.stride * 5) std::memcpy(&y, bytes.data() + instance.stride * 4 + 4, sizeof y);
        return y;
    };
    ED::CDisplayAnimationClock& clock = ED::GetDisplayAnimationClock();
    recording->BeginScene();
    clock.Tick(0.5f, false);
    EXPECT_FLOAT_EQ(drawnY(first), -20.0f);
    EXPECT_FLOAT_EQ(drawnY(first), -20.0f);  // drawn again in the same frame: not moved again
    EXPECT_FLOAT_EQ(drawnY(second), -20.0f);
    clock.Tick(0.25f, false);
    EXPECT_FLOAT_EQ(drawnY(first), -30.0f);
    // Morph animation switched off: no new stamp.  The first stays; the
    // second, not drawn at the last stamp, takes that frame's step once.
    clock.Tick(0.25f, true);
    EXPECT_FLOAT_EQ(drawnY(first), -30.0f);
    // The second clone was last drawn at blend 0.5 and now adds the 0.25 of the second tick,
    // giving 0.75 and so -30. Had it also taken the step of the third tick, it would stand at -40.
    EXPECT_FLOAT_EQ(drawnY(second), -30.0f);
    EXPECT_FLOAT_EQ(drawnY(second), -30.0f);
    recording->EndScene();
    for (Kit::Clump* clump : {a, b}) Kit::Clump::Destroy(clump);
}

// A skinned figure: one skinned atomic on the root frame, its skeleton of
// `bones` bone frames below the root's first child, which carries the
// hierarchy.
std::string SkinnedBytes(int bones) {
    Kit::Clump* clump = Kit::Clump::Create();
    Kit::Frame* root = Kit::Frame::Create();
    clump->SetFrame(root);
    Kit::Frame* skeleton = ChildWithProperties(root, {});
    std::vector<int32_t> ids(bones);
    // Node IDs run from 1 to `bones`, in the same order in the ID array and on the frames, which
    // is how a hierarchy node and its frame are matched.
    for (int i = 0; i < bones; ++i) {
        ids[i] = i + 1;
        Kit::Frame* bone = ChildWithProperties(skeleton, {});
        bone->SetHAnimNodeID(i + 1);
    }
    Kit::HAnimFrameSetHierarchy(skeleton, Kit::HAnimHierarchy::Create(bones, nullptr, ids.data(), 0, 36));
    Kit::Atomic* body = AddBox(clump, root, {-20, -20, 0}, {20, 20, 180});
    Kit::Skin* skin = Kit::Skin::Create(4, bones);
    for (int v = 0; v < 4; ++v) {
        // Each vertex hangs with full weight on one of the last four bones: with 30 bones these
        // are 29, 28, 27 and 26. All lie past a limit of 24, so reducing the bones has to renumber
        // them. `bones` must be at least 4, or the index turns negative and wraps in the uint8_t.
        skin->VertexBoneIndicesWritable()[v * 4] = static_cast<uint8_t>(bones - 1 - v);
        skin->VertexBoneWeightsWritable()[v * 4] = 1.0f;
    }
    for (int b = 0; b < bones; ++b) skin->SkinToBoneMatricesWritable()[b].m[3][2] = static_cast<float>(b);
    body->GetGeometry()->SetSkin(skin);
    body->SetPipeline(Kit::Pipeline::GetSkinPipeline());
    return Bytes(clump);
}

// A fire: a hearth and three particle atomics whose frames say how they
// take the wind.
std::string FireBytes() {
    Kit::Clump* clump = Kit::Clump::Create();
    Kit::Frame* root = Kit::Frame::Create();
    clump->SetFrame(root);
    AddBox(clump, root, {-50, -50, 0}, {50, 50, 40});
    // In clump order, after the hearth at index 0: index 1 has no properties, index 2 has a wind
    // of 0, and index 3 has a wind of 2.5 and its own effect. The keys differ in case and in the
    // spaces around the equals sign, so reading them has to allow for both.
    for (std::initializer_list<const char*> properties :
         {std::initializer_list<const char*>{}, {"wind = 0"}, {"WIND=2.5", "effect=Glow"}}) {
        Kit::Atomic* sparks = AddBox(clump, ChildWithProperties(root, properties), {-5, -5, 40}, {5, 5, 60});
        sparks->SetParticleData(new Kit::ParticleData);
        sparks->GetParticleData()->emitters.emplace_back(new Kit::Emitter(Kit::EmitterProps{}));
    }
    return Bytes(clump);
}

// Adds a skinned figure, a fire and a set of small effects to the base fixture. LoadWith records
// and loads in one step and can set the animation quality and the particle registrar; EffectName
// tells which of the known effects an atomic ended up with.
class LoadedModelParts : public LoadedModels {
protected:
    void SetUp() override {
        LoadedModels::SetUp();
        m_Folder->files["Graphics\\Models\\Figure.dff"] = SkinnedBytes(30);
        m_Folder->files["Graphics\\Models\\Fire.dff"] = FireBytes();
        const char* plain = "// tw-effect 1\ntechnique T { pass P0 { } }\n";
        // The EffectProperty_ParticleEffect declaration is the only difference between the two
        // sources, so it alone marks an effect as made for particles. Glow is deliberately among
        // the plain ones below and is still used on a particle atomic.
        const char* particle = "// tw-effect 1\nbool EffectProperty_ParticleEffect = true;\ntechnique T { pass P0 { } }\n";
        for (const char* name : {"SimpleObject", "SkinnedObject", "Stone", "Glow"}) AddBoth(std::string(name) + ".fx", plain);
        for (const char* name : {"SimpleParticle", "SimpleParticleAdditive", "Sparks"}) {
            AddBoth(std::string(name) + ".fx", particle);
        }
    }
    std::unique_ptr<ED::CLoadedModel> LoadWith(const char* name, const ED::CModelProperties& record,
                                               int32_t animationQuality = 2,
                                               ED::FRegisterParticles registrar = {}) {
        Record(name, record);
        ED::SModelLoaderInit init;
        init.Models = m_Table.get();
        init.Effects = m_Effects;
        init.AnimationQuality = animationQuality;
        init.RegisterParticles = std::move(registrar);
        ED::CModelLoader loader(init);
        return std::unique_ptr<ED::CLoadedModel>(loader.LoadModel(name));
    }
    // Compares the atomic's effect with the proxy found under each known name. An empty string
    // means no effect is set, and "?" one that is not in the list, so a new effect in SetUp has to
    // be added here as well.
    std::string EffectName(Kit::Atomic* atomic) {
        const TwRw::CAtomData* data = TwRw::GetAtomData(atomic);
        for (const char* name : {"SimpleObject", "SkinnedObject", "Stone", "Glow", "SimpleParticle",
                                 "SimpleParticleAdditive", "Sparks"}) {
            if (data->Effect.Get() == m_Effects->GetProxyByName(name).Get()) return name;
        }
        return data->Effect.IsEmpty() ? "" : "?";
    }
};

TEST_F(LoadedModelParts, FlagsComeFromTheClumpAndTheRecord) {
    struct SCase {
        const char* Model;
        void (*Set)(ED::CModelProperties&);
        uint32_t Flags;
    };
    // The flags are compared as a whole, so a stray one fails too. ShareShadowRaster sets its flag
    // on Plain but not on the figure that keeps its hierarchy, and keeping the hierarchy also
    // removes the single skin flag.
    const SCase cases[] = {
        {"Figure", [](ED::CModelProperties&) {}, ED::kModelFlagSkinned | ED::kModelFlagSingleSkin},
        {"Figure", [](ED::CModelProperties& r) { r.DoNotDestroyHierarchy = r.ShareShadowRaster = true; },
         ED::kModelFlagSkinned},
        {"Plain", [](ED::CModelProperties& r) { r.ShareShadowRaster = r.ForceAddToVisibileList = true; },
         ED::kModelFlagShareShadowRaster | ED::kModelFlagForceVisibleList},
        {"Fire", [](ED::CModelProperties& r) { r.TerrainLightColorPortion = 0.5f; },
         ED::kModelFlagParticles | ED::kModelFlagTerrainTint},
        // The alpha flags need alpha blending.
        {"Plain", [](ED::CModelProperties& r) { r.OnePassAlphaBlendingDistance = 20.0f; }, 0},
        {"Plain",
         [](ED::CModelProperties& r) {
             r.UseAlphaBlending = true;
             r.TwoPassAlphaBlending = false;
         },
         ED::kModelFlagAlphaBlending},
    };
    for (const SCase& c : cases) {
        ED::CModelProperties record;
        c.Set(record);
        const auto model = LoadWith(c.Model, record);
        ASSERT_NE(model, nullptr) << c.Model;
        EXPECT_EQ(model->Flags, c.Flags) << c.Model << " " << c.Flags;
        // Holds even for the case with a distance of 20: without alpha blending the distance is
        // dropped, not stored as 400.
        EXPECT_EQ(model->OnePassDistanceSquared, 0.0f) << c.Model;
    }
}

TEST_F(LoadedModelParts, ASingleSkinLosesItsBoneFramesUnlessTheRecordKeepsThem) {
    ED::CModelProperties record;
    const auto stripped = LoadWith("Figure", record);
    ASSERT_NE(stripped, nullptr);
    Kit::Frame* skeleton = stripped->GetClump()->GetFrame()->Children().front();
    EXPECT_TRUE(skeleton->Children().empty());
    Kit::HAnimHierarchy* hierarchy = TwRw::GetClumpHierarchy(stripped->GetClump());
    ASSERT_NE(hierarchy, nullptr);
    // The hierarchy and its nodes remain after the bone frames are gone, but with null frame
    // pointers. Code that walks the nodes of a loaded model has to expect that and work from the
    // hierarchy itself.
    for (int i = 0; i < hierarchy->NumNodes(); ++i) EXPECT_EQ(hierarchy->Nodes()[i].frame, nullptr) << i;
    EXPECT_EQ(stripped->GetClump()->GetNumAtomics(), 1);

    record.DoNotDestroyHierarchy = true;
    const auto kept = LoadWith("Figure", record);
    EXPECT_EQ(kept->GetClump()->GetFrame()->Children().front()->Children().size(), 30u);
}

TEST_F(LoadedModelParts, SkinsAreReducedToTheBoneLimitOfTheAnimationQuality) {
    ED::CModelProperties record;
    record.DoNotDestroyHierarchy = true;
    // 30 bones: within the limit of quality 2 (56), beyond that of 0 (24).
    for (const auto& [quality, reduced] : {std::pair{2, false}, std::pair{0, true}}) {
        const auto model = LoadWith("Figure", record, quality);
        ASSERT_NE(model, nullptr);
        Kit::HAnimHierarchy* hierarchy = TwRw::GetClumpHierarchy(model->GetClump());
        ASSERT_NE(hierarchy, nullptr);
        // With 30 bones, quality 0 has to reduce the skin to fit 24 and marks the hierarchy as
        // reduced, while quality 2 leaves it as it was loaded.
        EXPECT_EQ((hierarchy->Flags() & TwRw::kHAnimHierarchyReduced) != 0, reduced) << quality;
    }
}

TEST_F(LoadedModelParts, EffectsFromTheUserPropertyTheRecordOrTheDefault) {
    ED::CModelProperties record;
    // An atomic's own "effect" property comes first, then the effect of the record, then a default
    // chosen by the kind of atomic. Stone is no particle effect, so the hearth takes it and the
    // particle atomic without a property falls back to its default.
    record.Effect = "Stone";
    const auto stone = LoadWith("Fire", record);
    ASSERT_NE(stone, nullptr);
    const auto& atomics = stone->GetClump()->Atomics();
    ASSERT_EQ(atomics.size(), 4u);
    EXPECT_EQ(EffectName(atomics[0]), "Stone");
    // A particle atomic takes no effect that is not made for particles.
    EXPECT_EQ(EffectName(atomics[1]), "SimpleParticleAdditive");
    EXPECT_EQ(EffectName(atomics[3]), "Glow");  // its own, whatever it is

    record.Effect = "Sparks";
    const auto sparks = LoadWith("Fire", record);
    EXPECT_EQ(EffectName(sparks->GetClump()->Atomics()[1]), "Sparks");
    // The restriction works one way only: the hearth has no particles and still takes the particle
    // effect named by the record.
    EXPECT_EQ(EffectName(sparks->GetClump()->Atomics()[0]), "Sparks");

    const auto plain = LoadWith("Figure", ED::CModelProperties{});
    EXPECT_EQ(EffectName(plain->GetClump()->Atomics()[0]), "SkinnedObject");
}

TEST_F(LoadedModelParts, ParticlesFollowTheWindUnlessTheirFrameSaysNoAndClonesAreRegistered) {
    std::vector<std::pair<Kit::Clump*, size_t>> registered;
    // Called when a model with particles is instantiated, not when it is loaded: after one load
    // and one clone the list below has one entry. The atomics handed over belong to the clone, not
    // to the model it was made from.
    const auto registrar = [&](Kit::Clump* clone, const std::vector<Kit::Atomic*>& wind) {
        for (Kit::Atomic* atomic : wind) {
            EXPECT_EQ(atomic->GetClump(), clone);
            EXPECT_TRUE(TwRw::IsParticleAtomic(atomic));
        }
        registered.emplace_back(clone, wind.size());
    };
    ED::CModelProperties record;
    record.ParticlesAffectedByEnvironment = true;
    const auto windy = LoadWith("Fire", record, 2, registrar);
    ASSERT_NE(windy, nullptr);
    // The atomic without a wind entry and the one of 2.5 follow, "wind = 0" not.
    ASSERT_EQ(windy->WindAtomics.size(), 2u);
    EXPECT_EQ(windy->WindAtomics[0], windy->GetClump()->Atomics()[1]);
    EXPECT_EQ(windy->WindAtomics[1], windy->GetClump()->Atomics()[3]);
    Kit::Clump* clone = ED::InstantiateModel(*windy);
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0], std::make_pair(clone, size_t{2}));
    // The display gives their emitters the wind: each update pushes the
    // particles along x by half the wind times the atomic's "wind" (1
    // without one); "wind = 0" keeps still, as does the hearth.
    const float pushes[] = {0.0f, 2.0f, 0.0f, 5.0f};
    const auto& atomics = clone->Atomics();
    ASSERT_EQ(atomics.size(), 4u);
    Kit::EmitterProps steady;
    steady.flags = Kit::EMITTER_EMIT, steady.rate = 1.0f, steady.life = 10.0f, steady.maxParticles = 4;
    for (size_t i = 0; i < atomics.size(); ++i) {
        // A particle a second that stays where it is emitted, at the origin.
        if (i > 0) atomics[i]->GetParticleData()->emitters[0] = std::make_unique<Kit::Emitter>(steady);
        EXPECT_EQ(ED::SetupWindParticles(atomics[i], true, [] { return 4.0f; }), pushes[i] != 0.0f) << i;
        if (i == 0) continue;
        Kit::Emitter& emitter = *atomics[i]->GetParticleData()->emitters[0];
        EXPECT_EQ(emitter.HasUpdateCallBack(), pushes[i] != 0.0f) << i;
        Kit::Matrix at = Kit::MatrixIdentityKit();
        emitter.Update(at, 1.0f);
        // The push counts per update and not per second: steps of 1.0 and 0.5 move the particle by
        // two equal pushes. For the last atomic that is 2 * 5 = 10 along x.
        emitter.Update(at, 0.5f);
        Kit::Sphere bounds{};
        ASSERT_TRUE(emitter.GetBounds(&bounds)) << i;
        EXPECT_NEAR(bounds.center.x, 2.0f * pushes[i], 1e-4f) << i;
    }
    // An atomic that is no particle atomic, or no wind to ask, sets up nothing.
    EXPECT_FALSE(ED::SetupWindParticles(atomics[1], true, {}));
    EXPECT_FALSE(ED::SetupWindParticles(nullptr, true, [] { return 4.0f; }));
    Kit::Clump::Destroy(clone);

    record.ParticlesAffectedByEnvironment = false;
    const auto still = LoadWith("Fire", record, 2, registrar);
    // With the record's setting off, even the atomic with a wind of 2.5 is left out. The clone is
    // still registered, with an empty list, because it has particles.
    EXPECT_TRUE(still->WindAtomics.empty());
    clone = ED::InstantiateModel(*still);
    ASSERT_EQ(registered.size(), 2u);
    EXPECT_EQ(registered[1], std::make_pair(clone, size_t{0}));
    Kit::Clump::Destroy(clone);

    // Without particles nothing is registered.
    const auto plain = LoadWith("Plain", record, 2, registrar);
    clone = ED::InstantiateModel(*plain);
    EXPECT_EQ(registered.size(), 2u);
    Kit::Clump::Destroy(clone);
}

TEST_F(LoadedModelParts, OcclusionNormalMapAndFootprintMarksFollowTheRecord) {
    ED::CModelProperties record;
    // The two occlusion settings show up in the atom data, the 0x10000 usage sits on the geometry,
    // which clones share, and the footprint belongs to the model and carries its name. With a
    // default record there are no such atom flags and the footprint is null, so it has to be
    // checked before use.
    record.OcclusionCaster = record.OcclusionReceiver = record.IsNormalMapped = record.IsEmbedded = true;
    const auto marked = LoadWith("Plain", record);
    ASSERT_NE(marked, nullptr);
    Kit::Atomic* atomic = marked->GetClump()->Atomics()[0];
    EXPECT_EQ(TwRw::GetAtomData(atomic)->Flags & (TwRw::kAtomFlag2 | TwRw::kAtomFlag4),
              TwRw::kAtomFlag2 | TwRw::kAtomFlag4);
    EXPECT_EQ(atomic->GetGeometry()->D3D9Usage(), 0x10000u);
    ASSERT_NE(marked->Footprint, nullptr);
    EXPECT_STREQ(marked->Footprint->Name.c_str(), "Plain");

    const auto plain = LoadWith("Plain", ED::CModelProperties{});
    atomic = plain->GetClump()->Atomics()[0];
    EXPECT_EQ(TwRw::GetAtomData(atomic)->Flags & (TwRw::kAtomFlag2 | TwRw::kAtomFlag4), 0);
    EXPECT_EQ(plain->Footprint, nullptr);
}

TEST_F(LoadedModelParts, TheDecalKeyIsFoundInAnyCase) {
    m_Folder->files["Graphics\\Models\\Shout.dff"] = [] {
        Kit::Clump* clump = Kit::Clump::Create();
        Kit::Frame* root = Kit::Frame::Create();
        clump->SetFrame(root);
        AddBox(clump, root, {-200, -100, 0}, {200, 100, 300});
        // HouseBytes writes the key in lower case and without spaces, so this model is built by
        // hand. Key and value are both in capitals here, and 250 / 100 gives 2 whole cells.
        AddBox(clump, ChildWithProperty(root, "DECAL = DOODAD"), {0, 0, 0}, {250, 250, 0});
        return Bytes(clump);
    }();
    const auto model = LoadWith("Shout", ED::CModelProperties{});
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->HasDoodad);
    EXPECT_EQ(model->GetClump()->GetNumAtomics(), 1);
    EXPECT_EQ(model->Doodad.CellsX, 2);
}

}  // namespace
