/*
 * Tests the display's effect code against a fake device: script switches for effect options and
 * shared booleans, the synchronizer, the blur and the occlusion pass. The fixture loads the effect
 * sources and a vertex declaration that the synchronizer tests share. Many checks count calls in
 * the device trace, so a test clears the trace after its setup and before the calls it measures.
 * Tests that call a draw directly wrap it in a camera update, whereas the blur runs with a camera
 * of its own.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <iostream>

#include "EDisplay/Services/Display/Display.h"
#include "EDisplay/Services/Display/GUIManager.h"
#include "EDisplay/Services/Display/PostEffects.h"
#include "EDisplay/Services/Display/Synchronizer.h"
#include "Platform/Common/FailPoints.h"
#include "Platform/Common/Trace.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Camera.h"
#include "EDisplay/Services/Display/tests/DisplayTestSupport.h"
#include "Script/Lua/LuaState.h"
#include "TwRwExt/Effects/tests/EffectTestSupport.h"

namespace {

namespace Kit = Platform::Kit;

class DisplayEffectTest : public TwRwTest::CEffectsTest {
protected:
    void SetUp() override {
        CEffectsTest::SetUp();
        const std::pair<const char*, const char*> files[] = {
            {"TwoPassBlur.fx", "twopassblur.fx"}, {"OcclusionEffect.fx", "occlusioneffect.fx"},
            {"Synchronizer.fx", "synchronizer.fx"}};
        // Each source is registered twice, under its plain name and under the ps13 folder, so an
        // effect is found whichever of the two paths is asked for. This has to happen before
        // Create().
        for (const auto& [name, file] : files) {
            Add(name, TwRwTest::ReadSourceFile(std::string("Data/base/shr/graphics/effects/") + file));
            m_Folder->files[std::string(TwRw::kEffectFolderPS13) + name] =
                TwRwTest::ReadSourceFile(std::string("Data/base/shr/graphics/effects/ps13/") + file);
        }
        ASSERT_NE(Create(), nullptr);
        m_Declaration = ED::CreateSharedVertexDeclaration();
        ASSERT_NE(m_Declaration, nullptr);
    }
    void TearDown() override {
        // Set up after the effects and released before the base class tears down its part. The
        // null check covers a SetUp that stopped at an earlier assertion.
        if (m_Declaration != nullptr) m_Declaration->Release();
        CEffectsTest::TearDown();
    }
    // Draws need a scene: a camera update around them.
    void InScene(const std::function<void()>& draw) {
        Kit::Raster* target = Kit::Raster::Create(16, 16, 32, Kit::RASTER_CAMERATEXTURE);
        Kit::Camera* camera = Kit::Camera::Create();
        camera->SetRaster(target);
        ASSERT_NE(camera->BeginUpdate(), nullptr);
        draw();
        camera->EndUpdate();
        // The camera lets go of the raster before either is destroyed, so neither is left pointing
        // at the other.
        camera->SetRaster(nullptr);
        Kit::Camera::Destroy(camera);
        Kit::Raster::Destroy(target);
    }
    Platform::Gfx::IVertexDeclaration* m_Declaration = nullptr;
};

// The "Display" functions that reach the effects: an effect option and a
// shared boolean of the effect pool, each switched on, off or over; while
// no display exists they change nothing.
TEST_F(DisplayEffectTest, TheTableSwitchesEffectOptionsAndSharedBooleans) {
    EScr::CLuaState* state = EScr::CreateLuaState(nullptr, 0);
    ASSERT_NE(state, nullptr);
    ED::RegisterDisplayScriptTable(state);
    // Reads the value back from the shared effect on each call, so the checks see what the effect
    // pool holds and not what the script asked for.
    const auto sharedSwitch = [&] {
        bool b = false;
        m_Effects->SharedEffect()->GetBool(m_Effects->SharedEffect()->GetParameterByName(nullptr, "g_SharedSwitch"), &b);
        return b;
    };
    TwRw::IEffectOptions* options = m_Effects->GetOptions();
    ASSERT_NE(options, nullptr);
    // RunString still succeeds with no display; the two checks after it show that the calls had no
    // effect.
    ASSERT_TRUE(state->RunString("Display.SetEffectOption('SimpleWater', 1) "
                                 "Display.ModifySharedBoolEffectParameterByName('g_SharedSwitch', 1)"));
    EXPECT_FALSE(options->IsOptionSet("SimpleWater"));
    EXPECT_FALSE(sharedSwitch());
    {
        EDTest::CFakeEngine engine;
        ED::SDisplayOptions displayOptions;
        displayOptions.Engine = &engine;
        displayOptions.Effects = m_Effects;
        ED::CDisplay display(displayOptions);
        // The steps build on each other, and each row lists both values expected after its call,
        // so a call that disturbs the other switch is caught too. The shared boolean goes on with
        // 3, off with -1, on again with -1 and off with 0: a positive number switches on, -1 flips
        // and 0 switches off.
        const struct {
            const char* Call;
            bool Option, Shared;
        } steps[] = {{"Display.SetEffectOption('SimpleWater', 1)", true, false},
                     {"Display.ModifySharedBoolEffectParameterByName('g_SharedSwitch', 3)", true, true},
                     {"Display.SetEffectOption('SimpleWater', -1)", false, true},
                     {"Display.ModifySharedBoolEffectParameterByName('g_SharedSwitch', -1)", false, false},
                     {"Display.ModifySharedBoolEffectParameterByName('g_SharedSwitch', -1)", false, true},
                     {"Display.ModifySharedBoolEffectParameterByName('g_SharedSwitch', 0)", false, false},
                     {"Display.SetEffectOption('SimpleWater', -1)", true, false},
                     {"Display.SetEffectOption('SimpleWater', 0)", false, false}};
        for (const auto& step : steps) {
            ASSERT_TRUE(state->RunString(step.Call)) << step.Call;
            EXPECT_EQ(options->IsOptionSet("SimpleWater"), step.Option) << step.Call;
            EXPECT_EQ(sharedSwitch(), step.Shared) << step.Call;
        }
    }
    // The display code's script state is cleared before the state is closed, so it does not keep a
    // pointer to a closed one.
    ED::SetDisplayScriptState(nullptr);
    EScr::CloseLuaState(state);
}

TEST_F(DisplayEffectTest, TheSynchronizerSwitchesByTheScriptRule) {
    Tw::CSignal0 lost, restored;
    ED::CSynchronizer synchronizer(m_Effects, m_Declaration, &lost, &restored);
    EXPECT_TRUE(synchronizer.IsEnabled());
    EXPECT_TRUE(synchronizer.HasQuery());
    synchronizer.SetSynchronizerEnabled(-1);
    EXPECT_FALSE(synchronizer.IsEnabled()) << "one toggle switches it off";
    synchronizer.SetSynchronizerEnabled(-1);
    EXPECT_TRUE(synchronizer.IsEnabled());
    synchronizer.SetSynchronizerEnabled(0);
    EXPECT_FALSE(synchronizer.IsEnabled());
    // Starting from off, -7 leaves it off, where -1 would have switched it on: not every negative
    // number is a toggle.
    synchronizer.SetSynchronizerEnabled(-7);
    EXPECT_FALSE(synchronizer.IsEnabled());
    synchronizer.SetSynchronizerEnabled(5);
    EXPECT_TRUE(synchronizer.IsEnabled());

    // A device loss drops the query; a reset while disabled makes none.
    Tw::InvokeSlots0(lost);
    EXPECT_FALSE(synchronizer.HasQuery());
    // Switched off while the query is already gone, so the restore signal that follows finds a
    // disabled synchronizer and must leave it without one.
    synchronizer.SetSynchronizerEnabled(0);
    Tw::InvokeSlots0(restored);
    EXPECT_FALSE(synchronizer.HasQuery());
    // With the synchronizer enabled, the same loss and restore must end with a query again.
    synchronizer.SetSynchronizerEnabled(1);
    Tw::InvokeSlots0(lost);
    Tw::InvokeSlots0(restored);
    EXPECT_TRUE(synchronizer.HasQuery());
}

TEST_F(DisplayEffectTest, WithoutTheDeclarationTheSynchronizerStaysOff) {
    ED::CSynchronizer synchronizer(m_Effects, nullptr, nullptr, nullptr);
    EXPECT_FALSE(synchronizer.IsEnabled());
    // Even an explicit request to switch on is refused without the declaration, and Synchronize()
    // then draws nothing.
    synchronizer.SetSynchronizerEnabled(1);
    EXPECT_FALSE(synchronizer.IsEnabled());
    DeviceTrace().Clear();
    synchronizer.Synchronize();
    EXPECT_EQ(Platform::Count(DeviceTrace(), "Draw*"), 0u);
}

TEST_F(DisplayEffectTest, SynchronizeWaitsForTheMarkerDrawsOneTriangleAndIssuesANewOne) {
    ED::CSynchronizer synchronizer(m_Effects, m_Declaration, nullptr, nullptr);
    // The marker's result takes several polls to arrive, which forces the second call to wait;
    // that is where the minimum of three GetData calls comes from.
    Device()->SetQueryLatency(3);
    DeviceTrace().Clear();
    InScene([&] {
        // Two calls stand for two frames. The first has no earlier marker to wait for, the second
        // waits for the one the first issued.
        synchronizer.Synchronize();
        synchronizer.Synchronize();
    });
    EXPECT_EQ(synchronizer.GetTimeouts(), 0u);
    EXPECT_EQ(Platform::Count(DeviceTrace(), "DrawPrimitive(TRIANGLELIST,0,1)"), 2u);
    EXPECT_EQ(Platform::Count(DeviceTrace(), "Issue*"), 2u);
    // The second frame polled the first frame's marker until it arrived.
    EXPECT_GE(Platform::Count(DeviceTrace(), "GetData*"), 3u);
    // One bind per frame, from offset 0 with a stride of 32 bytes.
    EXPECT_EQ(Platform::Count(DeviceTrace(), "SetStreamSource(0,*,0,32)"), 2u);
}

TEST_F(DisplayEffectTest, AMarkerThatNeverArrivesDoesNotHangTheFrame) {
    ED::CSynchronizer synchronizer(m_Effects, m_Declaration, nullptr, nullptr);
    // With this latency the marker does not arrive within any wait the test could sit through, so
    // the synchronizer has to give up by itself.
    Device()->SetQueryLatency(UINT_MAX);
    // The wait polls over and over; with tracing off those polls are not recorded.
    DeviceTrace().SetMode(Platform::Trace::Mode::Off);
    InScene([&] {
        synchronizer.Synchronize();
        synchronizer.Synchronize();
    });
    // Two calls give one timeout, because the first call had no marker outstanding.
    EXPECT_EQ(synchronizer.GetTimeouts(), 1u);
}

TEST_F(DisplayEffectTest, BlurDrawsBothPassesOnlyWhenTheTemporaryCanBeBound) {
    ED::CPostEffects post(m_Effects);
    ASSERT_NE(post.GetCamera(), nullptr);
    EXPECT_EQ(post.GetCamera()->GetProjection(), Kit::Projection::Parallel);
    EXPECT_FLOAT_EQ(post.GetCamera()->GetNearClipPlane(), 1.0f / 8192.0f);
    Kit::Raster* source = Kit::Raster::Create(64, 32, 32, Kit::RASTER_CAMERATEXTURE);
    Kit::Raster* temporary = Kit::Raster::Create(64, 32, 32, Kit::RASTER_CAMERATEXTURE);
    Kit::Raster* destination = Kit::Raster::Create(64, 32, 32, Kit::RASTER_CAMERATEXTURE);
    ASSERT_TRUE(source != nullptr && temporary != nullptr && destination != nullptr);
    DeviceTrace().Clear();
    post.Blur(source, temporary, destination);
    // One draw for each pass: source into temporary, then temporary into destination.
    EXPECT_EQ(Platform::Count(DeviceTrace(), "DrawPrimitive*"), 2u);
    // The blur's camera holds no raster afterwards, so the rasters can be destroyed below while
    // the post effects still exist.
    EXPECT_EQ(post.GetCamera()->GetRaster(), nullptr);
    // The temporary cannot be bound: the destination stays untouched.
    DeviceTrace().Clear();
    {
        // Makes the camera's BeginUpdate fail for as long as this object lives. Blur must then
        // stop before its first draw, since a second pass would copy a temporary that was not
        // filled.
        Platform::FailPoints::Scoped fail("kit.camera.beginupdate");
        post.Blur(source, temporary, destination);
    }
    EXPECT_EQ(Platform::Count(DeviceTrace(), "DrawPrimitive*"), 0u);
    EXPECT_EQ(Platform::Count(DeviceTrace(), "SetRenderTarget*"), 0u);
    Kit::Raster::Destroy(source);
    Kit::Raster::Destroy(temporary);
    Kit::Raster::Destroy(destination);
}

TEST_F(DisplayEffectTest, OcclusionTakesThePlayerColourOfTheViewingPlayer) {
    float colours[9][4] = {};
    // Only player 0 gets values that are not zero, so reading 0.25 and 1.0 back shows that entry 0
    // was the one picked.
    colours[0][0] = 0.25f, colours[0][3] = 1.0f;
    ED::COcclusionEffect occlusion(m_Effects, colours);
    DeviceTrace().Clear();
    // No display globals: the viewing player reads as 0.
    InScene([&] { occlusion.Render(); });
    EXPECT_EQ(occlusion.GetLastColour()[0], 0.25f);
    EXPECT_EQ(occlusion.GetLastColour()[3], 1.0f);
    EXPECT_EQ(Platform::Count(DeviceTrace(), "DrawPrimitive*"), 1u);
}

}  // namespace
