// The sample models as the entity display loads them, and the
// display_loaded_models golden.
//
// The build's models table and stocks are read from the sample data; every
// model it names loads from its own file, the stock piles have their
// numbered variants and a building's "_lo" name loads its low-detail file
// with the building's record.  On the GL device (EGL, llvmpipe), seen from
// the south-west and above: the tavern (left) has lost its ground decal,
// so the ground in front of it shows the clear colour; the rock (right,
// front), a pile of seven timbers (right, back) and a full large banner
// (middle) stand where they were put.  The picture is drawn into an
// off-screen render target and read back from its raster.  Without the
// data root or an EGL display the tests skip.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Config/ModelsTable.h"
#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Services/Environment/SeasonColorSets.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "EDisplay/Services/Utils/RenderTarget.h"
#include "Platform/Gfx/Testing/GoldenImage.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "Platform/Kit/Raster/Image.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwRwExt/Effects/tests/EffectTestSupport.h"
#include "TwRwExt/Effects/tests/GLEngineTestSupport.h"

namespace {

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

constexpr int32_t kSize = 256;
constexpr float kWindow = 0.5f;
// The camera: at (0, -1600, 1000), looking at the origin.
const Kit::Vec3 kEye{0, -1600, 1000};
const float kEyeDistance = std::sqrt(1600.0f * 1600.0f + 1000.0f * 1000.0f);
const Kit::Vec3 kAt{0, 1600 / kEyeDistance, -1000 / kEyeDistance};
const Kit::Vec3 kUp{0, 1000 / kEyeDistance, 1600 / kEyeDistance};

float Dot(const Kit::Vec3& a, const Kit::Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Where a world point shows in the picture.
void Project(const Kit::Vec3& p, int32_t& x, int32_t& y) {
    const Kit::Vec3 d{p.x - kEye.x, p.y - kEye.y, p.z - kEye.z};
    const float depth = Dot(d, kAt);
    x = std::clamp(static_cast<int32_t>((d.x / depth / kWindow + 1.0f) * 0.5f * kSize), 0, kSize - 1);
    y = std::clamp(static_cast<int32_t>((1.0f - Dot(d, kUp) / depth / kWindow) * 0.5f * kSize), 0, kSize - 1);
}

class SampleModelsOnGL : public ::testing::Test {
protected:
    void SetUp() override {
        TwRwTest::ResetEffectWorld();
        TwRwTest::StartSampleGLEngine("graphics/models/b_tavern.dff", "Unused.fx",
                                      "// tw-effect 1\ntechnique T { pass P0 { } }\n", kSize, &m_Engine);
        if (m_Engine == nullptr) return;
        ASSERT_TRUE(ED::RegisterClumpDisplayDataPlugin());
        ED::FillSeasonVisibilityIDs(m_Seasons);
        m_Table = ED::LoadModelsTable(*Tw::GetFileSystemMgr(), &m_Models);
        m_Stocks = ED::LoadStocks(*Tw::GetFileSystemMgr(), *m_Table);
        // The type data registers a building's "_lo" name for its LOD distance.
        m_Models.RegisterID("B_Tavern_lo");
        ED::SModelLoaderInit init;
        init.Models = m_Table.get();
        init.Effects = m_Engine->m_Effects;
        m_Loader = std::make_unique<ED::CModelLoader>(init);
    }
    void TearDown() override {
        for (Kit::Clump* clump : m_Clumps) Kit::Clump::Destroy(clump);
        m_Loaded.clear();
        m_Loader.reset();
        m_Stocks.reset();
        m_Table.reset();
        TwRwTest::ResetEffectWorld();
    }

    ED::CLoadedModel* Load(const char* name) {
        m_Loaded.emplace_back(m_Loader->LoadModel(name));
        return m_Loaded.back().get();
    }
    // A clone of the model, scaled and placed at `at`.
    Kit::Clump* Place(const char* name, const Kit::Vec3& at, float scale = 1.0f) {
        ED::CLoadedModel* model = Load(name);
        EXPECT_NE(model, nullptr) << name;
        if (model == nullptr) return nullptr;
        Kit::Clump* clone = ED::InstantiateModel(*model);
        clone->GetFrame()->Scale({scale, scale, scale}, Kit::Combine::Replace);
        clone->GetFrame()->Translate(at, Kit::Combine::PostConcat);
        m_Clumps.push_back(clone);
        return clone;
    }

    TwRw::CEngine* m_Engine = nullptr;
    Tw::CIDManager m_Seasons{ED::kSeasonVisibilityIDManagerKey};
    Tw::CIDManager m_Animations{ED::kAnimationsIDManagerKey};
    Tw::CIDManager m_Models{ED::kModelsIDManagerKey};
    std::unique_ptr<ED::CModelsProps> m_Table;
    std::unique_ptr<ED::CStockProps> m_Stocks;
    std::unique_ptr<ED::CModelLoader> m_Loader;
    std::vector<std::unique_ptr<ED::CLoadedModel>> m_Loaded;
    std::vector<Kit::Clump*> m_Clumps;
};

TEST_F(SampleModelsOnGL, EveryModelOfTheTableLoadsFromItsOwnFile) {
    // The stock pile's variants 02 to 10 exist as files and share its record.
    const uint32_t pile = m_Models.GetIDByName("G_Wood_Pile01");
    ASSERT_NE(m_Table->GetModel(pile), nullptr);
    for (int i = 2; i <= 10; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "G_Wood_Pile%02d", i);
        const uint32_t id = m_Models.GetIDByName(name);
        ASSERT_NE(id, 0u) << name;
        ASSERT_NE(m_Table->GetModel(id), nullptr) << name;
        EXPECT_TRUE(m_Table->GetModel(id)->AlignToTerrain) << name;
    }
    EXPECT_EQ(m_Models.GetIDByName("ZXBox102"), 0u);  // the box has no variants
    std::vector<std::string> names;
    for (uint32_t id = 1; id < m_Table->GetSize(); ++id) {
        if (m_Table->GetModel(id) != nullptr) names.emplace_back(m_Models.GetName(id).c_str());
    }
    names.emplace_back("B_Tavern_lo");
    EXPECT_GE(names.size(), 25u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Its own file: no placeholder stands in for it.
        EXPECT_TRUE(Tw::Exists(*Tw::GetFileSystemMgr(), ED::MakeModelPath(name.c_str()), Tw::ExistsNoDirectories));
        ED::CLoadedModel* model = Load(name.c_str());
        ASSERT_NE(model, nullptr);
        EXPECT_GT(model->Height, 0.0f);
    }

    ED::CLoadedModel* tavern = Load("B_Tavern");
    EXPECT_TRUE(tavern->HasDoodad);
    // The body and its two chimneys' smoke (the decal went to the doodad).
    EXPECT_EQ(tavern->GetClump()->GetNumAtomics(), 3);
    EXPECT_NE(tavern->Flags & ED::kModelFlagParticles, 0u);
    ED::CLoadedModel* low = Load("B_Tavern_lo");
    EXPECT_FALSE(low->HasDoodad);
    EXPECT_NEAR(low->SelectionRadius, 0.8f * low->Radius, 1e-3f);  // the tavern's -0.8
    EXPECT_GT(Load("G_Wood_Pile07")->Height, Load("G_Wood_Pile01")->Height);
    ED::CLoadedModel* banner = Load("Banner_Small_Full");
    EXPECT_NEAR(banner->Height, 180.0f, 1e-3f);
    EXPECT_NE(banner->Flags & ED::kModelFlagNoShadow, 0u);
    EXPECT_EQ(Load("D_Flowers")->SeasonVisibility, 14u);  // winter, spring and summer
}

bool NearColour(const uint8_t* p, int r, int g, int b, int tolerance = 3) {
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

std::string Show(const uint8_t* p) { return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]); }

TEST_F(SampleModelsOnGL, LoadedModelsDrawnIntoARenderTarget) {
    Place("B_Tavern", {-380, 0, 0});
    Place("D_Rock", {420, -200, 0}, 2.0f);
    Place("G_Wood_Pile07", {420, 320, 0}, 1.5f);
    Place("Banner_Large_Full", {40, 200, 0});

    const float light[3] = {-0.3f, 0.6f, -0.75f};
    TwRw::IEffects& effects = *m_Engine->m_Effects;
    effects.SetAmbientColors({0.6f, 0.6f, 0.6f, 1.0f}, {0.35f, 0.35f, 0.35f, 1.0f});
    effects.SetDirectionalLights({0.5f, 0.5f, 0.5f, 1.0f}, light, 1.0f, {0, 0, 0, 1}, light, 0.0f);

    ED::CRenderTarget target(kSize, Gfx::FMT_A8R8G8B8);
    ASSERT_NE(target.GetRaster(), nullptr);
    Kit::Camera* camera = target.GetCamera();
    Kit::Matrix* m = camera->GetFrame()->GetMatrix();
    m->at = kAt;
    m->up = kUp;
    m->right = {-1, 0, 0};
    m->pos = kEye;
    camera->GetFrame()->UpdateObjects();
    camera->SetNearClipPlane(100)->SetFarClipPlane(6000)->SetViewWindow({kWindow, kWindow});
    const Kit::RGBA clear{90, 120, 160, 255};
    target.BeginUpdate(3, clear, nullptr);
    EXPECT_EQ(Kit::Camera::GetCurrentCamera(), camera);
    effects.UpdateCameraMatrices();
    for (Kit::Clump* clump : m_Clumps) clump->Render();
    target.EndUpdate();

    Kit::Image* read = Kit::Image::Create(kSize, kSize, 32);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->AllocatePixels(), nullptr);
    ASSERT_NE(read->SetFromRaster(target.GetRaster()), nullptr);
    Gfx::Image image = Gfx::Image::Rgba(kSize, kSize);
    for (int32_t i = 0; i < kSize * kSize * 4; ++i) image.pixels[i] = i % 4 == 3 ? 255 : read->GetPixels()[i];
    Kit::Image::Destroy(read);
    const auto at = [&](const Kit::Vec3& p) {
        int32_t x = 0, y = 0;
        Project(p, x, y);
        return &image.pixels[(y * kSize + x) * 4];
    };

    // The corners show the clear colour.
    for (const uint8_t* p : {&image.pixels[0], &image.pixels[(kSize - 1) * 4], &image.pixels[(kSize * kSize - 1) * 4]}) {
        EXPECT_TRUE(NearColour(p, clear.red, clear.green, clear.blue)) << Show(p);
    }
    // Red pixels (roof tiles, banner cloth) within `radius` pixels of where
    // a point shows.
    const auto reds = [&](const Kit::Vec3& p, int32_t radius) {
        int32_t cx = 0, cy = 0, count = 0;
        Project(p, cx, cy);
        for (int32_t y = std::max(cy - radius, 0); y <= std::min(cy + radius, kSize - 1); ++y) {
            for (int32_t x = std::max(cx - radius, 0); x <= std::min(cx + radius, kSize - 1); ++x) {
                const uint8_t* q = &image.pixels[(y * kSize + x) * 4];
                count += q[0] > q[1] + 40 && q[0] > q[2] + 40 ? 1 : 0;
            }
        }
        return count;
    };
    // The tavern's red roof on the left, nothing red where a mirror would
    // put it.
    EXPECT_GT(reds({-380, 0, 420}, 16), 60);
    EXPECT_EQ(reds({380, 0, 420}, 16), 0);
    // The ground in front of the tavern shows the clear colour: its decal
    // left the model.
    int32_t gx = 0, gy = 0, covered = 0;
    Project({-380, -260, 2}, gx, gy);
    for (int32_t y = gy - 3; y <= gy + 3; ++y) {
        for (int32_t x = gx - 8; x <= gx + 8; ++x) {
            covered += NearColour(&image.pixels[(y * kSize + x) * 4], clear.red, clear.green, clear.blue, 6) ? 0 : 1;
        }
    }
    EXPECT_EQ(covered, 0);
    // The grey rock: its channels close together, neither clear nor black.
    const uint8_t* rock = at({420, -200, 80});
    EXPECT_LT(std::abs(rock[0] - rock[2]), 30) << Show(rock);
    EXPECT_GT(rock[0] + rock[1] + rock[2], 120) << Show(rock);
    EXPECT_FALSE(NearColour(rock, clear.red, clear.green, clear.blue, 10)) << Show(rock);
    // The banner's cloth, red, hanging from the pole's top.
    EXPECT_GT(reds({40 + 3 + 42, 200, 280 - 4 - 63}, 6), 10);
    Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_loaded_models", image);
}

}  // namespace
