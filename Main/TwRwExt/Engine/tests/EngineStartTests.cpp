// The engine's start on the recording device: the order of the kit calls,
// the sub-system, video mode, multisampling and start retries, the window,
// and the screen size.

#include <string>
#include <vector>

#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/FS/FileSystem.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"
#include "Platform/Win/Ui/WindowModel.h"
#include "TwLib/System/Registry.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwRwExt/Resources/DynamicIB16.h"
#include "TwRwExt/Engine/tests/EngineTestSupport.h"

namespace {

using namespace TwRwTest;
namespace Kit = Platform::Kit;
using Platform::ExpectSequence;

// Writes into the kit's own call log, so the hook's place among the kit calls can be checked:
// after the atomic plugin is registered and before Open.
void RecordingPluginHook() { Kit::Detail::LogKitCall("PluginHook", ""); }

TEST_F(CEngineTest, AWindowedStartMakesTheKitCallsInOrder) {
    m_Options.PluginHook = &RecordingPluginHook;
    TwRw::CEngine* engine = Start();
    ASSERT_NE(engine, nullptr);
    // Plugins are attached after Init and before Open, while refresh rate, sub-system and video
    // mode wait for Open and are settled before Start.
    EXPECT_TRUE(ExpectSequence(
        Kit::Engine::CallLog(),
        {"Init(ok)", "FSManagerOpen(-1,ok)", "FSManagerRegister(tw)", "FSManagerSetDefault(tw)", "AttachWorld(ok)",
         "AttachMorph(ok)", "InitAnimToolkit(ok)", "AttachHAnim(ok)", "AttachSkin(ok)", "AttachPTank(ok)",
         "AttachStdParticles(ok)", "AttachAdvParticles(ok)", "AttachCollision(ok)", "AttachMatFX(ok)",
         "AttachUVAnim(ok)", "AttachUserData(ok)", "RegisterCompressedKeyFrames(ok)", "AttachSpline(ok)",
         "RegisterAtomicPlugin(0x44574d00,*)", "PluginHook", "Open(ok)", "SetRefreshRate(75)", "SetSubSystem(ok)",
         "SetVideoMode(ok)", "Start(ok)"}))
        << Kit::Engine::CallLog().Dump();
    EXPECT_EQ(Kit::Engine::GetArenaSize(), 0x1000000u);
    EXPECT_EQ(Kit::FSManager::GetDefault()->name, std::string("tw"));
    EXPECT_EQ(engine->m_State, TwRw::EngineStarted);
    EXPECT_EQ(TwRw::GetEngine(), engine);
    EXPECT_EQ(Kit::Engine::GetCurrentVideoMode(), 0);
    // Each text is searched for behind the previous match, so the mode line has to come before the
    // windowed line.
    EXPECT_TRUE(LogHoldsInOrder({"Using video mode 0 (windowed).\n", "Using windowed mode.\n"})) << Log();
    // Neither the fixture nor this test sets a window or a size, so 1024 x 768 x 32 is what a
    // start with untouched options reports.
    EXPECT_EQ(engine->m_ScreenHeight, 768);
    int32_t width = 0, height = 0, depth = 0;
    engine->GetScreenSize(&width, &height, &depth);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_EQ(depth, 32);
    EXPECT_FALSE(engine->m_DebugShaders);
    EXPECT_FALSE(Kit::D3D9::EngineGetSoftwareVertexProcessing());


    // The atom data sits on every atomic with its defaults and is copied
    // with a clone.
    Kit::Atomic* atomic = Kit::Atomic::Create();
    TwRw::CAtomData* data = TwRw::GetAtomData(atomic);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Effect.Get(), nullptr);
    // The sum is 1020, which four byte-sized channels reach only when each one is 255.
    EXPECT_EQ(data->Color[0] + data->Color[1] + data->Color[2] + data->Color[3], 4 * 255);
    EXPECT_EQ(data->SourceBlend, 5);
    EXPECT_EQ(data->DestinationBlend, 2);
    EXPECT_EQ(data->PlayerColor, 0);
    EXPECT_EQ(data->Flags, 0);
    EXPECT_EQ(data->Value, 0.0f);
    // Flags and Value now differ from the defaults checked above, so a clone that was merely set
    // up afresh, without a copy, would fail below.
    data->Flags = 0x18;
    data->FurtherData[23] = 9;
    data->Value = 2.5f;
    Kit::Atomic* clone = atomic->Clone();
    const TwRw::CAtomData* copied = TwRw::GetAtomData(clone);
    EXPECT_EQ(copied->Flags, 0x18);
    EXPECT_EQ(copied->FurtherData[23], 9);
    EXPECT_EQ(copied->Value, 2.5f);
    // Both atomics are destroyed while the kit is still up, because Release() takes it down to
    // Closed.
    Kit::Atomic::Destroy(clone);
    Kit::Atomic::Destroy(atomic);

    // Release() undoes the start from the far end: Stop, Close and Term answer Start, Open and
    // Init. The engine pointer must not be used afterwards, and GetEngine() gives null again.
    engine->Release();
    EXPECT_EQ(TwRw::GetEngine(), nullptr);
    EXPECT_EQ(Kit::Engine::GetState(), Kit::EngineState::Closed);
    EXPECT_TRUE(ExpectSequence(Kit::Engine::CallLog(), {"Stop(ok)", "Close(ok)", "Term(ok)"}))
        << Kit::Engine::CallLog().Dump();
}

TEST_F(CEngineTest, TheLastStepMakesTheResourceServices) {
    TwRw::SEngineServiceMakers makers = TwRw::DefaultEngineServiceMakers();
    // A null maker is allowed: the start still succeeds and goes on to make the other services.
    makers.CreateEffects = nullptr;  // the effect manager has its own tests
    TwRw::SetEngineServiceMakers(makers);
    TwRw::CEngine* engine = Start();
    ASSERT_NE(engine, nullptr);
    EXPECT_NE(engine->m_RwTextures, nullptr);
    EXPECT_NE(engine->m_DynTexMgr, nullptr);
    // The cast succeeds only for the real ring, not for the fixture's CFakeDynamicIB. Its capacity
    // 0xFFF0 is 65520, 16 below the 65536 values a 16-bit index can take.
    auto* ring = dynamic_cast<TwRw::CDynamicIB16*>(TwRw::GetDynamicIB16());
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->Capacity(), 0xFFF0u);
    EXPECT_NE(ring->Buffer(), nullptr);
    engine->Release();
}

TEST_F(CEngineTest, DebugSwitchesReachTheDriver) {
    struct SCase {
        uint8_t debugShaders, referenceDevice;
        bool software, reference, debugFlag;
    };
    // Either switch alone turns on software vertex processing and m_DebugShaders, so {0, 1}
    // expects the debug flag although DebugShaders is 0. The reference device follows its own
    // switch only. The case with both off is covered by the windowed start above.
    const SCase cases[] = {
        {0, 1, true, true, true},
        {1, 0, true, false, true},
        {1, 1, true, true, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.debugShaders) << int(c.referenceDevice));
        // Releases the engine of the previous round and shuts the kit down, so each case makes a
        // complete start. The options are not reset, which is why both switches are assigned in
        // every round.
        ResetEngineWorld();
        m_Options.DebugShaders = c.debugShaders;
        m_Options.ReferenceDevice = c.referenceDevice;
        // Two different values, one of them negative, show a swap or a lost sign on the way into
        // the engine.
        m_Options.StartValue1 = 7;
        m_Options.StartValue2 = -3;
        TwRw::CEngine* engine = Start();
        EXPECT_EQ(Kit::D3D9::EngineGetSoftwareVertexProcessing(), c.software);
        EXPECT_EQ(Kit::D3D9::EngineGetRefDevice(), c.reference);
        EXPECT_EQ(engine->m_DebugShaders, c.debugFlag);
        EXPECT_EQ(engine->m_ReferenceDevice, c.referenceDevice != 0);
        EXPECT_EQ(engine->m_StartValue1, 7);
        EXPECT_EQ(engine->m_StartValue2, -3);
    }
}

// A registry that has only the development-machine value.
class CDevelopmentRegistry final : public Tw::IRegistryStore {
public:
    // Hive and key are ignored and only the name decides. The four data bytes are a little-endian
    // DWORD, so {1, 0, 0, 0} reads as 1.
    bool QueryValue(Tw::ERegistryHive, const Tw::CStr&, const Tw::CStr& name, Tw::SRegistryValue& value) override {
        if (name != Tw::CStr("DevelopmentMachine")) return false;
        value.kind = Tw::RegistryValueDword;
        value.data = {1, 0, 0, 0};
        return true;
    }
    bool SetValue(Tw::ERegistryHive, const Tw::CStr&, const Tw::CStr&, const Tw::SRegistryValue&) override {
        return false;
    }
    bool KeyExists(Tw::ERegistryHive, const Tw::CStr&) override { return true; }
    bool CreateKey(Tw::ERegistryHive, const Tw::CStr&) override { return false; }
};

TEST_F(CEngineTest, ADevelopmentMachineTakesTheLastPerformanceHudSubSystem) {
    // Counted from 0, entries 1 and 4 hold both "NVIDIA" and "PerfHUD", while 2 and 3 hold only
    // one of the words. The search therefore has to need both words and to keep the last match, 4,
    // over the option's 5.
    m_Profile.SetText("kit.SubSystems", "Plain;NVIDIA PerfHUD one;NVIDIA only;PerfHUD only;NVIDIA PerfHUD two;Last");
    m_Options.Display.SubSystem = 5;
    // The first start runs before the development flag is set. It is released at once, so that the
    // second one begins with the kit down.
    Start()->Release();
    EXPECT_TRUE(ExpectSequence(Kit::Engine::CallLog(), {"SetSubSystem(ok)"}));
    // This also prepares the last log check: the sub-system message is not in the log yet, so only
    // the second start can have written it.
    EXPECT_EQ(Log().find("NVPerfHUD"), std::string::npos);

    CDevelopmentRegistry registry;
    // Store, key and flag are process-wide, so the old values are kept and put back at the end.
    // The store is a local object and has to be taken out before it goes out of scope.
    Tw::IRegistryStore* previous = Tw::SetRegistryStore(&registry);
    const Tw::CStr previousKey = Tw::GetEngineRegistryKey();
    Tw::SetEngineRegistryKey("Software\\Varnel\\Kelmarsh");
    // The flag is worked out by this call, so it must follow the change of store and key. The same
    // call is repeated at the end, after both are restored.
    Tw::InitDevelopmentMachineFlag();
    ASSERT_TRUE(Tw::IsDevelopmentMachine());
    Start();
    EXPECT_EQ(Kit::Engine::GetCurrentSubSystem(), 4);
    EXPECT_NE(Log().find("Using NVIDIA NVPerfHUD sub system...\n"), std::string::npos);
    Tw::SetRegistryStore(previous);
    Tw::SetEngineRegistryKey(previousKey.c_str());
    Tw::InitDevelopmentMachineFlag();
}

TEST_F(CEngineTest, ElsewhereTheOptionsSubSystemIsKept) {
    // Entry 1 would match on a development machine. Here the flag is off, so the option's 2
    // stands.
    m_Profile.SetText("kit.SubSystems", "First;NVIDIA PerfHUD;Third");
    m_Options.Display.SubSystem = 2;
    Start();
    EXPECT_EQ(Kit::Engine::GetCurrentSubSystem(), 2);
}

TEST_F(CEngineTest, FullscreenModesAreChosenFromTheProfilesList) {
    struct SCase {
        const char* modes;
        int32_t width, height, depth;
        int expectedMode;
        int32_t writtenWidth, writtenHeight, writtenDepth;
    };
    // Mode 0 is the windowed one, so the profile's entries count from 1. In the second case the
    // minimum goes from 1600 x 1200 to 1024 x 768 to 800 x 600, and 1280 x 1024 does not lower it,
    // which gives mode 3. Depth plays no part in this search: the third case asks for 32 bits and
    // ends with 900 x 700 x 16.
    const SCase cases[] = {
        // The wanted mode is offered: taken, nothing written back.
        {"640x480x32;800x600x32;1280x1024x32;1600x1200x32", 1280, 1024, 32, 3, 1280, 1024, 32},
        // Not offered: the smallest of at least 800 x 600 (smaller in both
        // dimensions than the minimum so far), written back.
        {"1600x1200x32;1024x768x16;800x600x32;1280x1024x32", 1280, 960, 32, 3, 800, 600, 32},
        {"1024x768x32;1280x720x32;900x700x16", 1920, 1080, 32, 3, 900, 700, 16},
        // 1280 x 600 is not smaller than 1024 x 768 in both: not a new minimum.
        {"1024x768x32;1280x600x32", 1920, 1080, 32, 1, 1024, 768, 32},
        // A small wanted mode that is offered is taken while the card has a
        // mode of at least 800 x 600, also one listed after it.
        {"640x480x32;800x600x32", 640, 480, 32, 1, 640, 480, 32},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.modes);
        ResetEngineWorld();
        m_Profile.SetText("kit.VideoModes", c.modes);
        m_Options.Display.Fullscreen = 1;
        // The start gets a pointer to these options and may overwrite the size, so all three
        // values are set anew for each case.
        m_Options.Display.Width = c.width;
        m_Options.Display.Height = c.height;
        m_Options.Display.Depth = c.depth;
        TwRw::CEngine* engine = Start();
        EXPECT_EQ(Kit::Engine::GetCurrentVideoMode(), c.expectedMode);
        EXPECT_EQ(m_Options.Display.Width, c.writtenWidth);
        EXPECT_EQ(m_Options.Display.Height, c.writtenHeight);
        EXPECT_EQ(m_Options.Display.Depth, c.writtenDepth);
        EXPECT_EQ(engine->m_ScreenHeight, c.writtenHeight);
        int32_t width = 0, height = 0, depth = 0;
        engine->GetScreenSize(&width, &height, &depth);
        EXPECT_EQ(width, c.writtenWidth);
        EXPECT_EQ(height, c.writtenHeight);
        EXPECT_EQ(depth, c.writtenDepth);
        // The log file is not emptied between rounds. The five expected lines all differ in mode
        // or size, so a line from an earlier round cannot satisfy a later one.
        const std::string line = "Using video mode " + std::to_string(c.expectedMode) + " (" +
                                 std::to_string(c.writtenWidth) + " x " + std::to_string(c.writtenHeight) + " x " +
                                 std::to_string(c.writtenDepth) + ").\n";
        EXPECT_NE(Log().find(line), std::string::npos) << Log();
    }
}

TEST_F(CEngineTest, FullscreenWithoutAModeOfAtLeast800x600FailsAfterAFullShutdown) {
    // Each entry misses the minimum differently: 640 x 480 in both dimensions, 800 x 480 in
    // height, and 1024 x 599 by a single row. Width and height must both reach it.
    m_Profile.SetText("kit.VideoModes", "640x480x32;800x480x32;1024x599x32");
    m_Options.Display.Fullscreen = 1;
    EXPECT_EQ(StartFailure(), TwRw::EngineMessage::NoMinimumMode);
    // Also when the wanted mode is one of them.
    ResetEngineWorld();
    // 640 x 480 is offered here, yet the start fails. In the test above the same wish succeeds
    // because the list also holds 800 x 600.
    m_Options.Display.Width = 640;
    m_Options.Display.Height = 480;
    EXPECT_EQ(StartFailure(), TwRw::EngineMessage::NoMinimumMode);
    EXPECT_EQ(TwRw::GetEngine(), nullptr);
    EXPECT_EQ(Kit::Engine::GetState(), Kit::EngineState::Closed);
    // The mode is chosen between Open and Start, so the shutdown begins at Close and there is
    // nothing to stop.
    EXPECT_TRUE(ExpectSequence(Kit::Engine::CallLog(), {"Close(ok)", "Term(ok)"})) << Kit::Engine::CallLog().Dump();
}

TEST_F(CEngineTest, TheWindowIsShownAndAFullscreenModeMakesItAPlainPopUp) {
    Platform::Win::Drive::Session session;
    using namespace Platform::Win;
    // WS_OVERLAPPEDWINDOW does not include WS_VISIBLE, so the window starts hidden and its later
    // visibility comes from the engine's start.
    const HWND window = CreateWindowEx(0, "TwWindow", u"3D", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr);
    ASSERT_NE(window, nullptr);
    RECT before{};
    GetWindowRect(window, &before);
    m_Options.Window = window;
    TwRw::CEngine* engine = Start();
    EXPECT_EQ(engine->m_Window, window);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(FindWindowObject(window)->showCount, 1);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE)) & WS_POPUP, 0u);
    // Windowed: the client size, not the options' size.
    RECT client{};
    // A client rectangle has its left and top at 0, so right and bottom are the width and height
    // themselves.
    GetClientRect(window, &client);
    int32_t width = 0, height = 0;
    // GetScreenSize takes null for a value the caller does not want, here the depth.
    engine->GetScreenSize(&width, &height, nullptr);
    EXPECT_EQ(width, client.right);
    EXPECT_EQ(height, client.bottom);
    engine->Release();

    m_Options.Display.Fullscreen = 1;
    m_Options.Display.Width = 1280;
    m_Options.Display.Height = 1024;
    Start();
    // With WS_VISIBLE masked out, the style must equal WS_POPUP exactly, so no caption, border or
    // system menu bit may be left.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE)) & ~WS_VISIBLE, WS_POPUP);
    RECT after{};
    GetWindowRect(window, &after);
    // The rectangle stays as created although the mode is 1280 x 1024: the start changes the
    // style, not the position or size.
    EXPECT_EQ(after, before);
    EXPECT_TRUE(IsWindowVisible(window));
    // The engine holds the window's handle, so it goes down first. Waiting for TearDown would be
    // too late, because the window and the local session end before it.
    ResetEngineWorld();
    DestroyWindow(window);
}

TEST_F(CEngineTest, MultisamplingLevelsFollowTheSettingUpToTheCardsMaximum) {
    struct SCase {
        int32_t setting;
        uint64_t maximum;
        uint32_t levels;
    };
    // The expected levels are the setting plus one, held between 1 and the card's maximum: 2 gives
    // 3, 3 with a maximum of 2 gives 2, and -7 gives 1. One more than 0x7FFFFFFF does not fit into
    // int32_t, so that case checks that the largest setting ends at the maximum too.
    const SCase cases[] = {{-1, 4, 1}, {0, 4, 1}, {3, 2, 2}, {2, 4, 3}, {0x7FFFFFFF, 4, 4}, {-7, 4, 1}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.setting);
        ResetEngineWorld();
        m_Profile.SetNumber(Platform::Gfx::ProfileKey::MaxMultiSample, c.maximum);
        m_Options.Display.MultiSampling = c.setting;
        Start();
        EXPECT_EQ(Kit::D3D9::GetMultiSamplingLevels(), c.levels);
    }
}

TEST_F(CEngineTest, TheStartIsTriedAgainWithPausesBeforeItFails) {
    // With 101 failures armed, the 102nd try is the first that can succeed, and it is also the
    // last one the engine makes.
    Platform::FailPoints::Arm("kit.engine.start", 101);
    const uint64_t begin = m_Clock.Milliseconds();
    TwRw::CEngine* engine = Start();
    EXPECT_EQ(engine->m_State, TwRw::EngineStarted);
    // One pause of 50 ms follows each failed try, 5050 ms in all. The manual clock supplies this
    // time, so the test does not really wait.
    EXPECT_EQ(m_Clock.Milliseconds() - begin, 101u * 50u);
    EXPECT_EQ(Platform::Count(Kit::Engine::CallLog(), "Start(failed)"), 101u);
    // Starts the second part with an empty call log; otherwise the count below would be 101 + 102
    // = 203.
    ResetEngineWorld();

    // One failure more uses up the last try. The start then throws with the name of the failed
    // call, and engine and kit are both gone.
    Platform::FailPoints::Arm("kit.engine.start", 102);
    EXPECT_EQ(StartFailure(), TwRw::EngineCall::Start);
    EXPECT_EQ(Platform::Count(Kit::Engine::CallLog(), "Start(failed)"), 102u);
    EXPECT_EQ(Kit::Engine::GetState(), Kit::EngineState::Closed);
    EXPECT_EQ(TwRw::GetEngine(), nullptr);
}

}  // namespace
