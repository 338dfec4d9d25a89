/*
 * Renders whole frames against fake landscape, shadow map, scattering and fog objects, then checks
 * the step names the display logic wrote to a trace, the frame counters, the camera's clip planes
 * and the device states. The fixture makes a display, attaches the logic and points the global
 * logic record at its fakes; after that, each test sets options, flags or fake answers before it
 * asks for a frame. Setting a render flag to true switches its work off rather than on. A test's
 * frame times rise from call to call, because elapsed time is the difference between them. The
 * clip-plane and depth-bias tests call plain functions and need no display.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <cmath>

#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/tests/DisplayTestSupport.h"
#include "EDisplay/Services/Landscape/LandscapeFogOfWar.h"
#include "EDisplay/Services/Models/ModelSway.h"
#include "EDisplay/Services/Quality/RenderQualityOptions.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "Platform/Common/FailPoints.h"
#include "Platform/Common/Trace.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "EDisplay/Services/Sorting/SceneSorting.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/World.h"
#include "TwRwExt/Engine/AtomData.h"

namespace {

using namespace EDTest;
namespace Kit = Platform::Kit;

// Flat ground: each point has the height in Surface, so a test moves the whole terrain by writing
// one number. FogTexture is only borrowed; the test that creates the texture also destroys it.
class CFakeLandscape final : public ED::IDisplayLandscape {
public:
    float GetSurfaceHeight(float, float) const override { return Surface; }
    bool GetHeight(float, float, float& height) const override {
        height = Surface;
        return true;
    }
    // The hit is the ray's end point, Start plus Direction, whatever Surface holds. A ray from
    // height 10 with direction -4 hits at 6, even with the ground at 0.
    bool IntersectRay(const ED::SRay& ray, float hit[3]) const override {
        for (int i = 0; i < 3; ++i) hit[i] = ray.Start[i] + ray.Direction[i];
        return true;
    }
    Kit::Texture* GetFogOfWarTexture() override { return FogTexture; }
    float Surface = 0.0f;
    Kit::Texture* FogTexture = nullptr;
};

// The shadow map, the scattering and the landscape fog of war as the frame
// and its lists reach them; each records what it is asked.
class CFakeShadowMap final : public ED::IShadowMap {
public:
    explicit CFakeShadowMap(std::vector<std::string>* log) : m_Log(log) {}
    // Only logs, and must not delete: the fake lives on the test's stack.
    void Release() override { m_Log->push_back("ShadowMap Release"); }
    bool IsValid() const override { return Valid; }
    // Logs before it answers, so a refused begin still leaves its line. Only the number of points
    // is kept: "BeginRender 0" is a begin with no caster bounds.
    bool BeginRender(const std::vector<Platform::Gfx::Vec3>& points) override {
        m_Log->push_back("BeginRender " + std::to_string(points.size()));
        return Begins;
    }
    void EndRender() override { m_Log->push_back("EndRender"); }
    bool BeginLandscapeShadow() override { return false; }
    void EndLandscapeShadow() override {}
    bool QueryShadowFlag() const override { return false; }
    void ShadowHook() override {}
    void SetUseOption(bool use) override { m_Log->push_back(use ? "Use on" : "Use off"); }
    // Effects go into their own list, which leaves the log free for tests that compare it as a
    // whole.
    void ApplyToEffect(TwRw::CEffect* effect) override { Applied.push_back(effect); }
    bool IsPlanar() const override { return false; }
    const float* GetLightBounds() const override { return m_Bounds; }
    Platform::Gfx::IBaseTexture* GetShadowTexture() const override { return nullptr; }
    const Platform::Gfx::Matrix& GetTextureMatrix() const override { return m_Matrix; }
    Platform::Gfx::IBaseTexture* GetColorTexture() const override { return nullptr; }
    int32_t GetSize() const override { return 256; }
    bool CreateResources() override { return true; }
    void ReleaseResources() override {}
    void OnDeviceReset() override {}
    void OnDeviceLost() override {}
    bool Valid = true;
    bool Begins = true;
    std::vector<TwRw::CEffect*> Applied;

private:
    // Borrowed from the test and possibly shared with the scattering fake, so the vector must
    // outlive both and holds their calls in one order.
    std::vector<std::string>* m_Log;
    float m_Bounds[6] = {};
    Platform::Gfx::Matrix m_Matrix{};
};

class CFakeScattering final : public ED::IScattering {
public:
    explicit CFakeScattering(std::vector<std::string>* log) : m_Log(log) {}
    void Release() override { m_Log->push_back("Scattering Release"); }
    // The distance is cut to a whole number, and " weather" is appended only when a weather object
    // is passed. A test that does not care about the weather has to compare the start of the line.
    void RenderScattering(ED::IWeather* weather, float, const Platform::Gfx::Matrix&, float farDistance) override {
        m_Log->push_back("RenderScattering " + std::to_string(static_cast<int>(farDistance)) +
                         (weather != nullptr ? " weather" : ""));
    }
    void BindScatteringTexture(TwRw::CEffect* effect) override { Bound.push_back(effect); }
    std::vector<TwRw::CEffect*> Bound;

private:
    std::vector<std::string>* m_Log;
};

// Only SetupEffect leaves a record; Begin answers false and the other calls do nothing.
class CFakeFogOfWar final : public ED::ILandscapeFogOfWar {
public:
    void Delete() override {}
    void BindFogTexture(TwRw::CEffect*) override {}
    void SetupEffect(TwRw::CEffect* effect) override { SetUp.push_back(effect); }
    void SetColorModifier(TwRw::CEffect*) override {}
    void Update(const ED::CVisibleCellSet&, const ED::IExplorationHandler*, const ED::ITerritorySquareRuns*) override {}
    const Platform::Gfx::Matrix& GetTextureTransform() const override { return m_Transform; }
    bool Begin() override { return false; }
    void End() override {}
    std::vector<TwRw::CEffect*> SetUp;

private:
    Platform::Gfx::Matrix m_Transform{};
};

class CFakeRegions final : public ED::IDisplayLandscapeRegions {
public:
    // This query doubles as a hook inside the frame. Arming the fail point here, and not before
    // the frame, lets the frame's first camera begin succeed and makes later ones fail.
    float GetFarthestVisibleDistance(const float[3]) const override {
        if (ArmBeginFailures > 0) Platform::FailPoints::Arm("kit.camera.beginupdate", ArmBeginFailures);
        return Distance;
    }
    float Distance = 5000.0f;
    int ArmBeginFailures = 0;
};

class DisplayFrameTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        // The kit's plug-ins go before its first atomic, as at the engine's
        // start: the display makes the sky's.
        TwRw::RegisterAtomDataPlugin();
        ED::RegisterClumpDisplayDataPlugin();
        MakeDisplay();
        Display->AttachLogic(&Logic);
        // The globals keep plain pointers to members of the fixture. They are filled after
        // AttachLogic, and the spread-start test fills them again after each further attach.
        ED::CGlobalsLogicEx* globals = ED::GetGlobalsLogic();
        globals->Landscape = &Landscape;
        globals->LandscapeRegions = &Regions;
    }
    // The time is absolute: 5.0 followed by 5.5 is a step of 0.5. The display logic holds a
    // pointer to the local trace, so it must be taken back before the return or later frames would
    // write into a dead vector.
    std::vector<std::string> Frame(float time = 1.0f) {
        std::vector<std::string> trace;
        Display->GetDisplayLogic()->SetTrace(&trace);
        Display->RenderMainView(time);
        Display->GetDisplayLogic()->SetTrace(nullptr);
        return trace;
    }
    // Compares whole names, so "ShadowPass" does not match "ShadowPass batches", nor "Landscape"
    // match "LandscapePrepass". Several tests rely on that difference.
    static bool Has(const std::vector<std::string>& trace, const std::string& step) {
        return std::find(trace.begin(), trace.end(), step) != trace.end();
    }
    ED::CRenderSettingsEx& Settings() { return *Base().RenderSettings; }
    Kit::Camera* MainCamera() { return Base().MainCamera->GetKitCamera(); }
    // Replace makes the height absolute, so repeated calls do not add up.
    void PlaceCamera(float z) { MainCamera()->GetFrame()->Translate({500.0f, 500.0f, z}, Kit::Combine::Replace); }

    CFakeLandscape Landscape;
    CFakeRegions Regions;
};

TEST_F(DisplayFrameTest, PassesRunInTheFrameOrder) {
    // The shadow map option must be on for the shadow steps to be part of the frame.
    Base().QualityOptions->SetUserOption(ED::QualityShadowMapSize, 1);
    const std::vector<std::string> trace = Frame();
    const std::vector<std::string> order = {
        "FogOfWarTexture", "Sort", "lap 11", "Scattering", "LandscapePrepass", "Environment", "lap 12", "Synchronize",
        "lap 10", "UVAnimation", "Landscape", "Roads", "DecalAtomics", "TerrainSelections", "Opaque mode 192",
        "SelectionDecals", "BorderPins", "Water", "Auras", "LandscapeFogOfWar", "TreeBranches", "AlphaBlend depth",
        "AlphaBlend mode 192", "DiagnosticGrid", "PathVisualizer", "Particles", "Effects", "Final", "lap 12"};
    // The search resumes just behind the last match, so other steps may lie between two names but
    // none may come too early, and the closing "lap 12" must be a second one. The assertion has to
    // leave the test on a miss: going on would put the start beyond the end of the trace.
    size_t at = 0;
    for (const std::string& step : order) {
        const auto found = std::find(trace.begin() + static_cast<std::ptrdiff_t>(at), trace.end(), step);
        ASSERT_NE(found, trace.end()) << step << " missing or out of order";
        at = static_cast<size_t>(found - trace.begin()) + 1;
    }
    EXPECT_EQ(Display->GetFramesRendered(), 1u);
    EXPECT_EQ(Display->GetDisplayLogic()->GetStatistics().GetFrameCount(), 1u);
}

TEST_F(DisplayFrameTest, ASpreadStartDrawsGrassRoadsPinsParticlesEffectsCastersAndTheMarkerFromTheSecondFrame) {
    // The setting is static and outlives the display. The destructor switches it off however the
    // loop body is left, so later tests start without it.
    struct SSpreadStart {
        explicit SSpreadStart(bool on) { ED::CDisplayLogic::SetSpreadStart(on); }
        ~SSpreadStart() { ED::CDisplayLogic::SetSpreadStart(false); }
    };
    struct SCase {
        bool Spread;
        bool ScreenshotMode;
    };
    // With a spread start these are missing from the first frame and present in the second.
    // Screenshot mode overrides that, since a single picture has to be complete.
    const std::vector<std::string> later = {"Clutter",   "Roads",        "BorderPins", "Particles",
                                            "Effects",   "ShadowCasters", "Synchronize"};
    for (const SCase c : {SCase{true, false}, SCase{true, true}, SCase{false, false}}) {
        SCOPED_TRACE(testing::Message() << "spread " << c.Spread << ", screenshot mode " << c.ScreenshotMode);
        Options.ScreenshotMode = c.ScreenshotMode;
        // ScreenshotMode is set before the display is made anew, and the old display goes before
        // its successor exists. The quality options belong to the new display and so are set again
        // below.
        Display.reset();
        MakeDisplay();
        Display->AttachLogic(&Logic);
        ED::GetGlobalsLogic()->Landscape = &Landscape;
        ED::GetGlobalsLogic()->LandscapeRegions = &Regions;
        Base().QualityOptions->SetUserOption(ED::QualityClutter, 1);
        Base().QualityOptions->SetUserOption(ED::QualityShadowMapSize, 1);
        const SSpreadStart spread(c.Spread);
        const std::vector<std::string> first = Frame(1.0f);
        const std::vector<std::string> second = Frame(2.0f);
        // The ground, the objects and the water are in the first frame.
        for (const char* step : {"Landscape", "Opaque mode 192", "Water"}) EXPECT_TRUE(Has(first, step)) << step;
        // The first frame's shadow map is cleared (nothing shadowed), not left as it was.
        EXPECT_TRUE(Has(first, "ShadowPass") || Has(first, "ShadowPass batches"));
        EXPECT_FALSE(Has(first, "ShadowPassFailed"));
        for (const std::string& step : later) {
            // Spread without screenshot mode gives false, so the step must be absent; spread with
            // screenshot mode and no spread at all both give true.
            EXPECT_EQ(Has(first, step), !c.Spread || c.ScreenshotMode) << step;
            EXPECT_TRUE(Has(second, step)) << step;
        }
        // A new map's display logic starts again.
        Display->AttachLogic(&Logic);
        ED::GetGlobalsLogic()->Landscape = &Landscape;
        ED::GetGlobalsLogic()->LandscapeRegions = &Regions;
        // The third frame is the first one of the newly attached logic, so roads are held back
        // again in the spread case although this display has already drawn them.
        EXPECT_EQ(Has(Frame(3.0f), "Roads"), !c.Spread || c.ScreenshotMode);
    }
}

// Sets one flag at a time. The Skipped steps must vanish, while the Kept ones show that the frame
// still ran and did not simply end early. The landscape flag also takes water and fog of war with
// it; the terrain flag takes only the ground.
TEST_F(DisplayFrameTest, RenderFlagsGateTheirPasses) {
    struct SCase {
        ED::ERenderFlag Flag;
        std::vector<std::string> Skipped;
        std::vector<std::string> Kept;
    };
    const SCase cases[] = {
        {ED::RenderFlagLandscape, {"LandscapePrepass", "Landscape", "Water", "LandscapeFogOfWar"}, {"Opaque mode 192"}},
        {ED::RenderFlagTerrain, {"LandscapePrepass", "Landscape"}, {"Water", "LandscapeFogOfWar"}},
        {ED::RenderFlagObjects, {"AlphaTest mode 192", "Opaque mode 192", "SecondAlphaTest"}, {"AlphaBlend mode 192"}},
        {ED::RenderFlagFogOfWar, {"FogOfWarTexture", "LandscapeFogOfWar"}, {"Landscape"}},
        {ED::RenderFlagDecals, {"Roads", "SelectionDecals", "TerrainSelections"}, {"BorderPins"}},
        {ED::RenderFlagWater, {"Water"}, {"Landscape"}},
        {ED::RenderFlagEffects, {"Effects"}, {"Particles"}},
        {ED::RenderFlagParticles, {"Particles", "ParticlesUpdate"}, {"Effects"}},
    };
    // Brings "SecondAlphaTest" into the normal frame, which is checked first; without it, its
    // absence under the objects flag would prove nothing.
    Base().QualityOptions->SetUserOption(ED::QualityTwoPassAlpha, 2);
    Base().QualityOptions->SetUserOption(ED::QualityShadowMapSize, 1);
    const std::vector<std::string> all = Frame(1.0f);
    EXPECT_TRUE(Has(all, "SecondAlphaTest"));
    EXPECT_TRUE(Has(all, "ShadowPass batches"));
    float time = 2.0f;
    for (const SCase& c : cases) {
        // Clears the flag of the previous case, so that each trace shows the effect of one flag.
        Settings().Reset();
        Settings().SetFlag(c.Flag, true);
        const std::vector<std::string> trace = Frame(time++);
        for (const std::string& step : c.Skipped) EXPECT_FALSE(Has(trace, step)) << c.Flag << " " << step;
        for (const std::string& step : c.Kept) EXPECT_TRUE(Has(trace, step)) << c.Flag << " " << step;
    }
    // Flag 16 leaves the shadow pass's batching to flag 15 alone.
    Settings().Reset();
    Settings().SetFlag(ED::RenderFlagObjects, true);
    EXPECT_TRUE(Has(Frame(time++), "ShadowPass batches"));
    // Here the flag turns batching off, not the pass: the step is still traced, but under its
    // plain name.
    Settings().SetFlag(ED::RenderFlagBatches, true);
    EXPECT_TRUE(Has(Frame(time++), "ShadowPass"));
}

TEST_F(DisplayFrameTest, AFailingBeginUpdateEndsTheFrame) {
    {
        // The frame's first camera begin fails, so nothing is sorted or drawn. The statistics
        // still count the frame, while the rendered-frames counter does not.
        Platform::FailPoints::Scoped fail("kit.camera.beginupdate");
        const std::vector<std::string> trace = Frame();
        EXPECT_TRUE(Has(trace, "BeginUpdateFailed"));
        EXPECT_FALSE(Has(trace, "Sort"));
    }
    EXPECT_EQ(Display->GetDisplayLogic()->GetStatistics().GetFrameCount(), 1u);
    EXPECT_EQ(Display->GetFramesRendered(), 0u);
    // The begin of step 13 and that of step 18 fail (the shadow map's own
    // camera, which begins in between, is left out).
    Settings().SetFlag(ED::RenderFlagShadows, true);
    // Two failures are armed from within the frame. The shadow flag above removes the shadow pass,
    // whose own camera begin would otherwise use up one of them.
    Regions.ArmBeginFailures = 2;
    const std::vector<std::string> trace = Frame(2.0f);
    Regions.ArmBeginFailures = 0;
    // Drops any failure left armed, so that it cannot hit a later test.
    Platform::FailPoints::Reset();
    // The frame gets as far as the prepass and stops before the landscape itself.
    EXPECT_TRUE(Has(trace, "LandscapePrepass"));
    EXPECT_FALSE(Has(trace, "Landscape"));
    EXPECT_EQ(Display->GetDisplayLogic()->GetStatistics().GetFrameCount(), 2u);
    EXPECT_EQ(Display->GetFramesRendered(), 0u);
}

TEST_F(DisplayFrameTest, TheStatisticsCountTheVisibleCellsAndTheirBox) {
    ED::CVisibleCellSet& cells = *Base().MainVisibleCells;
    Frame();  // an empty set adds nothing
    EXPECT_EQ(Display->GetDisplayLogic()->GetStatistics().Counters().VisibleCells, 0.0);
    cells.BeginFrame();
    // Each cell is 32 units wide here: cell (2, 3) spans 64 to 96 and 96 to 128. The three marks
    // cover columns 2 to 4 and rows 3 to 5, which gives a box of 3 by 3 with only 3 of its 9 cells
    // visible.
    cells.Mark(2, 3, {64, 96, 96, 128}, 0);
    cells.Mark(4, 3, {128, 96, 160, 128}, 0);
    cells.Mark(3, 5, {96, 160, 128, 192}, 0);
    Frame(2.0f);
    const ED::SFrameCounters& c = Display->GetDisplayLogic()->GetStatistics().Counters();
    EXPECT_EQ(c.VisibleCells, 3.0);
    EXPECT_EQ(c.BoxWidth, 3.0);
    EXPECT_EQ(c.BoxHeight, 3.0);
}

TEST_F(DisplayFrameTest, TheFrameSortsTheWorldsAtomicsAndCountsTheLists) {
    // Looking straight down from 1000 at a clump of two atomics at the
    // origin: a unit casting a shadow and an alpha-blended one.
    ASSERT_GE(TwRw::GetAtomDataOffset(), 0);
    // A negative offset means the plug-in is not registered. The per-atomic and per-clump data
    // written below live at these offsets.
    ASSERT_GE(ED::GetClumpDisplayDataOffset(), 0);
    Kit::Matrix* m = MainCamera()->GetFrame()->GetMatrix();
    // The axes are written straight into the matrix, so right must be kept equal to up cross at:
    // (0, 1, 0) x (0, 0, -1) = (-1, 0, 0). When the view is turned below, right changes its sign
    // together with at.
    m->at = {0, 0, -1};
    m->up = {0, 1, 0};
    m->right = {-1, 0, 0};
    m->pos = {0, 0, 1000};
    // Direct writes to the matrix do not reach the camera by themselves; this call passes them on.
    MainCamera()->GetFrame()->UpdateObjects();
    Kit::Clump* clump = Kit::Clump::Create();
    clump->SetFrame(Kit::Frame::Create());
    const uint8_t flags[2] = {Kit::ATOMIC_RENDER | ED::kAtomicFlagShadowCaster, Kit::ATOMIC_RENDER | ED::kAtomicAlphaBlend};
    for (uint8_t f : flags) {
        Kit::Geometry* geometry = Kit::Geometry::Create(3, 1, 0, 0);
        // The vertices are never filled in, so the sphere is set by hand to give the atomic an
        // extent that can be tested against the view.
        geometry->GetMorphTarget(0)->boundingSphere = {{0, 0, 0}, 10};
        Kit::Atomic* atomic = Kit::Atomic::Create();
        atomic->SetGeometry(geometry, 0)->SetFrame(clump->GetFrame());
        // Gives up only the creator's hold; the atomic goes on using the geometry.
        Kit::Geometry::Destroy(geometry);
        atomic->SetFlags(f);
        TwRw::GetAtomData(atomic)->Flags = ED::kAtomDisplayUnit;
        clump->AddAtomic(atomic);
    }
    // Lives on the stack while the clump points to it, so the clump must be destroyed before the
    // test returns.
    ED::SModelDisplayProps props;
    ASSERT_NE(ED::GetClumpDisplayData(clump), nullptr);
    ED::GetClumpDisplayData(clump)->ModelDisplayProps = &props;
    Base().World->GetKitWorld()->AddClump(clump);
    Frame(1.0f);
    // A reference, not a copy: the checks after the second frame read the counters as they stand
    // then.
    const ED::SFrameCounters& c = Display->GetDisplayLogic()->GetStatistics().Counters();
    EXPECT_EQ(c.VisibleClumps, 1.0);
    // Both atomics carry the unit flag, yet they share one clump and count as one unit. The lists
    // are counted by atomic: one alpha-blended, one opaque.
    EXPECT_EQ(c.Units, 1.0);
    EXPECT_EQ(c.AlphaBlend, 1.0);
    EXPECT_EQ(c.EffectsAndOpaque, 1.0);
    EXPECT_EQ(c.ShadowCasters, 1.0);
    ASSERT_NE(ED::GetGlobalsLogic()->VisibleClumps, nullptr);
    EXPECT_EQ(*ED::GetGlobalsLogic()->VisibleClumps, std::vector<void*>{clump});
    // Turned away, the frame sees nothing.
    m->at = {0, 0, 1};
    m->right = {1, 0, 0};
    MainCamera()->GetFrame()->UpdateObjects();
    Frame(2.0f);
    // The counter keeps the 1 from the first frame although this frame saw nothing; only the list
    // of visible clumps is emptied.
    EXPECT_EQ(c.VisibleClumps, 1.0);
    EXPECT_TRUE(ED::GetGlobalsLogic()->VisibleClumps->empty());
    // Removal comes first, or the world would be left with a pointer to a destroyed clump.
    Base().World->GetKitWorld()->RemoveClump(clump);
    Kit::Clump::Destroy(clump);
}

TEST_F(DisplayFrameTest, AnisotropyFollowsTheQualityOption) {
    // Both pairs fit 2 to the power of the level: level 0 gives 1, level 3 gives 8.
    for (const auto& [level, expected] : {std::pair{0, 1u}, std::pair{3, 8u}}) {
        Base().QualityOptions->SetUserOption(ED::QualityAnisotropy, level);
        // Reading the option back shows whether the level was accepted as asked; if it was
        // lowered, the expected sampler value no longer applies.
        if (Base().QualityOptions->Get(ED::QualityAnisotropy) != level) GTEST_SKIP() << "the device caps the level";
        Frame(1.0f + level);
        for (uint32_t sampler = 0; sampler < 8; ++sampler) {
            uint32_t value = 0;
            Kit::D3D9::GetSamplerState(sampler, Platform::Gfx::SAMP_MAXANISOTROPY, &value);
            EXPECT_EQ(value, expected) << "level " << level << " sampler " << sampler;
        }
    }
}

TEST(DisplayClipPlanes, FollowTheCameraHeightAndTheVisibleDistance) {
    struct SCase {
        float Height, FarMax, Distance, H, Far;
    };
    // H is the height above ground held between 100 and 1500. Far is the visible distance, at
    // least H + 100 and at most the larger of FarMax and H + 200. Height 50 gives H 100, so a
    // distance of 150 is raised to 200; height 600 with FarMax 50 cuts 100000 down to 800.
    const SCase cases[] = {
        {50.0f, 1000000.0f, 150.0f, 100.0f, 200.0f},          // d below h + 100
        {50.0f, 1000000.0f, 5000.0f, 100.0f, 5000.0f},        // the regions' distance
        {3000.0f, 1000000.0f, 1600.0f, 1500.0f, 1600.0f},     // h clamped to 1500
        {3000.0f, 1000000.0f, 900000.0f, 1500.0f, 900000.0f},
        {3000.0f, 1000000.0f, 2000000.0f, 1500.0f, 1000000.0f},
        {600.0f, 50.0f, 100000.0f, 600.0f, 800.0f},           // upper = h + 200
        {3000.0f, 50.0f, 100000.0f, 1500.0f, 1700.0f},
    };
    for (const SCase& c : cases) {
        // The camera is passed 20 higher, over ground at 20, so the results hold only if the
        // height is taken relative to the ground and not from zero.
        const ED::SClipPlanes planes = ED::ComputeClipPlanes(c.Height + 20.0f, 20.0f, c.FarMax, c.Distance);
        EXPECT_EQ(planes.H, c.H) << c.Height;
        EXPECT_EQ(planes.Far, c.Far) << c.Height << " " << c.Distance;
        EXPECT_EQ(planes.Near, 100.0f);
    }
}

TEST_F(DisplayFrameTest, TheFrameSetsTheClipPlanesFromTheLandscape) {
    Landscape.Surface = 200.0f;
    // 50 above the ground at 200: H is raised to 100, and the distance of 150 is raised to H + 100
    // = 200. At 3200 the height is 3000, H stops at 1500 and the distance of 40000 lies within the
    // limits.
    PlaceCamera(250.0f);
    Regions.Distance = 150.0f;
    Frame();
    EXPECT_EQ(MainCamera()->GetNearClipPlane(), 100.0f);
    EXPECT_EQ(MainCamera()->GetFarClipPlane(), 200.0f);
    PlaceCamera(3200.0f);
    Regions.Distance = 40000.0f;
    Frame(2.0f);
    EXPECT_EQ(MainCamera()->GetFarClipPlane(), 40000.0f);
}

TEST(DisplayDepthBias, FollowsTheDepthRasterAndTheNumerators) {
    float values[4];
    ED::ComputeDepthBiasValues(16, values);
    // The numerators are divided by the largest depth value, 2^16 - 1 = 65535 here: -4 / 65535 is
    // about -6.1036e-5. For 24 bits the divisor is 2^24 - 1 = 16777215.
    EXPECT_EQ(values[0], -6.1036088e-5f);
    EXPECT_EQ(values[1], -2.3842222e-7f);
    EXPECT_EQ(values[2], 0.0f);
    ED::ComputeDepthBiasValues(24, values);
    EXPECT_EQ(values[0], -768.0f / 16777215.0f);
    EXPECT_EQ(values[1], -5.9604652e-8f);
    EXPECT_EQ(values[2], 0.0f);
    EXPECT_EQ(values[3], -1.4901163e-8f);
    ED::DbgSetDepthBias32(-100.0f, 50.0f);
    // A 32-bit depth raster also divides by 16777215, not by 2^32 - 1. The two numbers just set
    // come back in the first and third value.
    ED::ComputeDepthBiasValues(32, values);
    EXPECT_EQ(values[0], -100.0f / 16777215.0f);
    EXPECT_EQ(values[2], 50.0f / 16777215.0f);
    // The numerators are global and outlast the test, so they are set back to the pair seen in the
    // 24-bit result above.
    ED::DbgSetDepthBias32(-768.0f, 0.0f);
}

TEST(DisplayDepthBias, TheDecalProjectionScalesTheThirdDiagonalElement) {
    Platform::Gfx::Matrix projection{};
    projection.m[2][2] = 2.0f;
    const float n = 100.0f, f = 10000.0f, a = 1.0f, b = 0.01f;
    ASSERT_TRUE(ED::ApplyDecalDepthBias(projection, n, f, a, b));
    // d is 9900 * 0.01 = 99. The bias is then 2000000 / (10100 * 99 * 100), about 0.02, so the
    // element goes from 2 to about 1.96.
    const float d = (f - n) * b;
    EXPECT_FLOAT_EQ(projection.m[2][2], 2.0f * (1.0f - (2.0f * n * f * a) / ((n + f) * d * (a + d))));
    // A depth scale of 0 would divide by zero: no bias.
    Platform::Gfx::Matrix unchanged{};
    unchanged.m[2][2] = 2.0f;
    // Failure is reported by the return value, and the matrix must stay untouched so that the
    // caller can still draw with it.
    EXPECT_FALSE(ED::ApplyDecalDepthBias(unchanged, n, f, a, 0.0f));
    EXPECT_EQ(unchanged.m[2][2], 2.0f);
}

TEST_F(DisplayFrameTest, TheFirstFrameDoesNotMoveAndFlag32StopsTheMorphCounter) {
    Frame(5.0f);
    // There is no earlier frame to measure from, so a start at time 5 counts as no movement, not
    // as a step of 5.
    EXPECT_EQ(Display->GetDisplayLogic()->GetFrameElapsed(), 0.0f);
    const ED::CDisplayAnimationClock& clock = ED::GetDisplayAnimationClock();
    // The clock is shared by the whole process, so only the difference from this saved stamp means
    // anything.
    const uint32_t morph = clock.GetStamp();
    Frame(5.5f);
    EXPECT_FLOAT_EQ(Display->GetDisplayLogic()->GetFrameElapsed(), 0.5f);
    EXPECT_EQ(clock.GetStamp(), morph + 1);
    EXPECT_FLOAT_EQ(clock.GetStep(), 0.5f);
    Settings().SetFlag(ED::RenderFlagUpdateMorphAnim, true);
    const std::vector<std::string> trace = Frame(6.0f);
    // With the flag set, the stamp stays where the second frame left it, while the UV animation
    // still runs.
    EXPECT_EQ(clock.GetStamp(), morph + 1);
    EXPECT_FLOAT_EQ(clock.GetStep(), 0.5f);
    EXPECT_TRUE(Has(trace, "UVAnimation"));
}

TEST_F(DisplayFrameTest, WithoutShaderEffectsTheFogComesFromTheRenderStates) {
    // ShaderEffects is set before a new display is made, so the fixture's display is dropped
    // first.
    Display.reset();
    Options.ShaderEffects = false;
    MakeDisplay();
    Display->AttachLogic(&Logic);
    // Cleared after the display is made, so the counts below cover the frame alone and not the
    // device set-up.
    DeviceTrace().Clear();
    const std::vector<std::string> trace = Frame();
    EXPECT_TRUE(Has(trace, "FixedFunctionFog"));
    EXPECT_FALSE(Has(trace, "ScatteringParameters"));
    EXPECT_EQ(Platform::Count(DeviceTrace(), "SetRenderState(FOGENABLE,1)"), 1u);
    // 3 is linear fog in Direct3D 9.
    EXPECT_EQ(Platform::Count(DeviceTrace(), "SetRenderState(FOGTABLEMODE,3)"), 1u);
}

TEST_F(DisplayFrameTest, TheClosingStatesAreSetEveryFrame) {
    Frame();
    // Each start value differs from the expected one, so a read that writes nothing fails the
    // test.
    uint32_t blend = 1, zfunc = 0, zwrite = 0;
    Kit::D3D9::GetRenderState(Platform::Gfx::RS_ALPHABLENDENABLE, &blend);
    Kit::D3D9::GetRenderState(Platform::Gfx::RS_ZFUNC, &zfunc);
    Kit::D3D9::GetRenderState(Platform::Gfx::RS_ZWRITEENABLE, &zwrite);
    EXPECT_EQ(blend, 0u);
    EXPECT_EQ(zfunc, Platform::Gfx::CMP_LESSEQUAL);
    EXPECT_EQ(zwrite, 1u);
}

TEST_F(DisplayFrameTest, UpdateRunsItsStepsWithLapsInOrder) {
    std::vector<std::string> trace;
    Display->GetDisplayLogic()->SetTrace(&trace);
    Display->Update(3, 0.3f, 1.0, true);
    Display->GetDisplayLogic()->SetTrace(nullptr);
    const std::vector<std::string> expected = {"lap 9",
                                               "lap 3",
                                               "lap 1",
                                               "lap 9",
                                               "ApplyLogicChanges",
                                               "lap 2",
                                               "ComputeVisibility",
                                               "ReflectionVisibility",
                                               "lap 0",
                                               "VisibleEntities",
                                               "lap 4",
                                               "RoadsTrailsClutterTerritoriesShoreWavesAcknowledgments",
                                               "lap 5",
                                               "Trees",
                                               "lap 6",
                                               "AttachmentsSelectionDecals",
                                               "lap 7",
                                               "Sound",
                                               "lap 8"};
    // The whole trace is compared, so a step or lap added to Update must be added to the list too.
    // The lap numbers name timers and do not rise in order; 9 comes twice.
    EXPECT_EQ(trace, expected);
    // The path visualizer's owner is the turn.
    EXPECT_EQ(ED::GetGlobalsLogic()->PathVisualizer->GetOwner(), 3u);
    trace.clear();
    Display->GetDisplayLogic()->SetTrace(&trace);
    Display->InvalidateLogic();
    Display->GetDisplayLogic()->SetTrace(nullptr);
    EXPECT_EQ(trace, (std::vector<std::string>{"PreloadAllModels", "PreloadModels"}));
}

TEST_F(DisplayFrameTest, TheSoundInterfaceSeesTheView) {
    ED::ISoundInterface* sound = Display->GetSoundInterface();
    ASSERT_NE(sound, nullptr);
    // The camera looks straight down from 1000 with a 90-degree view.
    Kit::Frame* frame = MainCamera()->GetFrame();
    // The half turn about x makes the view look down instead of up. The move is combined after it,
    // so 300, 400, 1000 is a position in world axes and is not rotated itself.
    frame->Rotate({1.0f, 0.0f, 0.0f}, 180.0f, Kit::Combine::Replace);
    frame->Translate({300.0f, 400.0f, 1000.0f}, Kit::Combine::PostConcat);
    // A window of 1 sees as far to each side as it looks ahead: 1000 below the camera the edge is
    // 1000 away, so an offset of 900 is inside and 1100 outside.
    MainCamera()->SetViewWindow({1.0f, 1.0f});
    Display->Update(1, 0.1f, 2.0, true);
    // The camera's own position has no depth in front of it and so is not in view.
    EXPECT_FALSE(sound->IsInView(300.0f, 400.0f, 1000.0f));
    EXPECT_TRUE(sound->IsInView(300.0f, 400.0f, 0.0f));
    EXPECT_TRUE(sound->IsInView(300.0f + 900.0f, 400.0f, 0.0f));
    EXPECT_FALSE(sound->IsInView(300.0f + 1100.0f, 400.0f, 0.0f));
    EXPECT_FALSE(sound->IsInView(300.0f, 400.0f - 1100.0f, 0.0f));
    float centre[3];
    ASSERT_TRUE(sound->GetViewCentre(centre));
    EXPECT_NEAR(centre[0], 300.0f, 1e-2f);
    EXPECT_NEAR(centre[1], 400.0f, 1e-2f);
    EXPECT_NEAR(centre[2], 0.0f, 1e-2f);
    // The upper edge is 45 degrees off: 1000 away on the ground.
    float radius = 0.0f;
    ASSERT_TRUE(sound->GetViewRadius(radius));
    EXPECT_NEAR(radius, 1000.0f, 1.0f);
    // Looking up the ray never reaches the ground.
    frame->Scale({1.0f, 1.0f, 1.0f}, Kit::Combine::Replace);
    // No Update runs between the turn and this call, so the answer comes from the camera as it
    // stands now and not from a stored view.
    EXPECT_FALSE(sound->GetViewCentre(centre));
    EXPECT_FALSE(sound->GetViewRadius(radius));
    // Without a weather display: no wind and no ice.
    EXPECT_EQ(sound->GetWindValue(), 0.0f);
    EXPECT_FALSE(sound->IsIce());
    EXPECT_EQ(sound->GetRainStrength(), 0.0f);
}

TEST_F(DisplayFrameTest, AMissingDebugSphereLeavesTheDebugModelsEmpty) {
    // The test's file system has no models.
    EXPECT_EQ(Display->GetDisplayLogic()->GetDebugModel(0).GetClump(), nullptr);
    EXPECT_EQ(Display->GetDisplayLogic()->GetDebugModel(1).GetClump(), nullptr);
    // Both calls must accept a model without a clump, and the frame after them must still
    // complete.
    Display->GetDisplayLogic()->GetDebugModel(0).SetPosition(1.0f, 2.0f, 3.0f);
    Display->GetDisplayLogic()->GetDebugModel(0).Render();
    Frame();
    EXPECT_EQ(Display->GetFramesRendered(), 1u);
}

TEST_F(DisplayFrameTest, TheShadowPassDrawsIntoAValidShadowMapOrEndsTheFrame) {
    std::vector<std::string> log;
    CFakeShadowMap map(&log);
    // The display's own map stands aside for the fake.
    ED::IShadowMap* own = std::exchange(Base().ShadowMap, &map);
    // With this option at 0 the shadow pass is not wanted and the fake would not be asked, hence
    // the check that the value was accepted.
    Base().QualityOptions->SetUserOption(ED::QualityShadowMapSize, 1);
    ASSERT_NE(Base().QualityOptions->Get(ED::QualityShadowMapSize), 0);
    // Valid: the casters' bounds go to the map, the casters are drawn into
    // it and the frame goes on.
    std::vector<std::string> trace = Frame(1.0f);
    // There are no casters in the world, yet the map is begun and ended, with zero points.
    EXPECT_EQ(log, (std::vector<std::string>{"BeginRender 0", "EndRender"}));
    EXPECT_TRUE(Has(trace, "ShadowCasters"));
    EXPECT_TRUE(Has(trace, "Landscape"));
    EXPECT_EQ(Display->GetFramesRendered(), 1u);
    // A map that cannot begin ends the frame after the shadow pass.
    log.clear();
    map.Begins = false;
    trace = Frame(2.0f);
    // No EndRender follows a refused begin; the two are paired only when BeginRender succeeds.
    EXPECT_EQ(log, std::vector<std::string>{"BeginRender 0"});
    EXPECT_TRUE(Has(trace, "ShadowPassFailed"));
    EXPECT_FALSE(Has(trace, "Landscape"));
    // An invalid map switches its use option off; the frame ends as well.
    log.clear();
    map.Valid = false;
    trace = Frame(3.0f);
    EXPECT_EQ(log, std::vector<std::string>{"Use off"});
    EXPECT_FALSE(Has(trace, "Landscape"));
    // Still 1 from the first frame: frames ended by the shadow pass are missing here but are
    // counted by the statistics, which stand at 3.
    EXPECT_EQ(Display->GetFramesRendered(), 1u);
    EXPECT_EQ(Display->GetDisplayLogic()->GetStatistics().GetFrameCount(), 3u);
    // Without shadows wanted the map is not asked.
    log.clear();
    Settings().SetFlag(ED::RenderFlagShadows, true);
    trace = Frame(4.0f);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(Has(trace, "Landscape"));
    // The fake dies with this function, so the display must have its own map back before it is
    // torn down.
    Base().ShadowMap = own;
}

TEST_F(DisplayFrameTest, TheListsBindTheShadowMapTheScatteringAndTheFogOfWar) {
    std::vector<std::string> log;
    CFakeShadowMap map(&log);
    CFakeScattering scattering(&log);
    CFakeFogOfWar fog;
    ED::IShadowMap* ownMap = std::exchange(Base().ShadowMap, &map);
    ED::IScattering* ownScattering = std::exchange(Base().Scattering, &scattering);
    ED::GetGlobalsLogic()->FogOfWar = &fog;
    Landscape.Surface = 40.0f;
    // Switches the shadow pass off, so the first log line is the scattering's and not the shadow
    // map's.
    Settings().SetFlag(ED::RenderFlagShadows, true);
    Kit::Raster* raster = Kit::Raster::Create(4, 4, 32, Kit::RASTER_TEXTURE);
    ASSERT_NE(raster, nullptr);
    Kit::Texture* texture = Kit::Texture::Create(raster);
    ASSERT_NE(texture, nullptr);
    Landscape.FogTexture = texture;
    // A reference to the live services: the frames below change what the later checks read through
    // it.
    const ED::SRenderListServices& services = Display->GetDisplayLogic()->GetRenderListServices();
    EXPECT_EQ(services.FogOfWarTexture, nullptr);
    // The frame renders the scattering for its far plane and hands the
    // lists the climate's fog-of-war texture.
    const std::vector<std::string> trace = Frame(1.0f);
    ASSERT_FALSE(log.empty());
    // Cut to a whole number just as the fake does it. The comparison covers only the start of the
    // line, because " weather" may follow.
    const std::string scattered = "RenderScattering " + std::to_string(static_cast<int>(MainCamera()->GetFarClipPlane()));
    EXPECT_EQ(log.front().rfind(scattered, 0), 0u) << log.front();
    EXPECT_TRUE(Has(trace, "Scattering"));
    // The lists get the device texture of the raster, not the kit's texture object.
    EXPECT_EQ(services.FogOfWarTexture, raster->GetD3DTexture());
    // Each binder reaches its object with the effect the list begun.
    alignas(16) unsigned char marker[16] = {};
    // Not a real effect: only its address is used, as the fakes store the pointer and never call
    // through it.
    auto* effect = reinterpret_cast<TwRw::CEffect*>(marker);
    services.BindShadowMap(effect);
    services.BindEnvironment(effect);
    services.BindFogOfWar(effect);
    EXPECT_EQ(map.Applied, std::vector<TwRw::CEffect*>{effect});
    EXPECT_EQ(scattering.Bound, std::vector<TwRw::CEffect*>{effect});
    EXPECT_EQ(fog.SetUp, std::vector<TwRw::CEffect*>{effect});
    EXPECT_EQ(services.TerrainHeight(10.0f, 20.0f), 40.0f);
    // Without the objects the binders do nothing.
    Base().ShadowMap = nullptr;
    Base().Scattering = nullptr;
    ED::GetGlobalsLogic()->FogOfWar = nullptr;
    services.BindShadowMap(effect);
    services.BindEnvironment(effect);
    services.BindFogOfWar(effect);
    EXPECT_EQ(map.Applied.size(), 1u);
    EXPECT_EQ(scattering.Bound.size(), 1u);
    EXPECT_EQ(fog.SetUp.size(), 1u);
    Landscape.FogTexture = nullptr;
    // Another frame without the texture clears the services' pointer to it, so the texture can be
    // destroyed with nothing in the lists still referring to it.
    Frame(2.0f);
    EXPECT_EQ(services.FogOfWarTexture, nullptr);
    Kit::Texture::Destroy(texture);
    Base().ShadowMap = ownMap;
    Base().Scattering = ownScattering;
}

}  // namespace
