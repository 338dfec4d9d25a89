// The engine's life, plug-in attaches, sub-systems and video modes, and the
// reset Term makes.

#include <functional>
#include <string>
#include <vector>

#include "Platform/Common/TestEnv.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/Core/Plugin.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/FS/FileSystem.h"
#include "Platform/Kit/Raster/Image.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "Platform/Kit/Testing/MemoryFileSystem.h"

namespace {

using namespace Platform;
using namespace Platform::Kit;
using Platform::Kit::Testing::ShutKitDown;
using Platform::Kit::Testing::StartKit;

// The engine, its call log and the kit's settings are global, so each test starts from a kit shut
// down and leaves one behind, even when an earlier test stopped halfway with the device running.
class KitEngine : public ::testing::Test {
protected:
    void SetUp() override { ShutKitDown(); }
    void TearDown() override { ShutKitDown(); }
};

// Reads the code of the most recent kit error into a local record. It has to follow directly on
// the refused call, because a later failure would replace the code being tested.
int32_t LastCode() {
    Error e{};
    return GetLastError(&e)->errorCode;
}

// Climbs from closed through Init, Open and Start and back down, trying wrong calls at each level.
// A refused call must leave the state alone, which the asserted success of the next proper step
// proves.
TEST_F(KitEngine, RunsItsLifeInOrderAndRefusesCallsOutOfOrder) {
    EngineOpenParams open;
    // The backend is picked while the engine is still closed; the device it describes appears at
    // Start.
    Engine::SetDeviceBackend(Gfx::BackendKind::Recording, nullptr);
    // Out of order from the closed state.
    EXPECT_FALSE(Engine::Open(&open));
    // The code separates a call made at the wrong time from one that was tried and failed, which
    // reports ERR_FAILED in the fail-point tests below.
    EXPECT_EQ(LastCode(), ERR_OUT_OF_ORDER);
    EXPECT_FALSE(Engine::Start());
    EXPECT_FALSE(Engine::Term());
    ASSERT_TRUE(Engine::Init(nullptr, 0, 16u << 20));
    EXPECT_EQ(Engine::GetState(), EngineState::Initialised);
    // A second Init is refused rather than ignored, and it is the source of the "Init(failed)"
    // entry expected in the log at the end.
    EXPECT_FALSE(Engine::Init(nullptr, 0, 0));
    EXPECT_FALSE(Engine::Start());
    EXPECT_FALSE(Engine::Close());
    EXPECT_EQ(LastCode(), ERR_OUT_OF_ORDER);
    ASSERT_TRUE(Engine::Open(&open));
    EXPECT_FALSE(AttachWorld());  // plug-ins attach before Open
    EXPECT_FALSE(Engine::Term());
    // Open alone creates no device. GetDevice stays null until Start succeeds and turns null again
    // at Stop, so callers can use it as the test for a running engine.
    EXPECT_EQ(Engine::GetDevice(), nullptr);
    ASSERT_TRUE(Engine::Start()) << GetLastErrorMessage();
    EXPECT_NE(Gfx::Recording::Device::From(Engine::GetDevice()), nullptr);
    // A started engine must be stopped first; closing does not stop it implicitly.
    EXPECT_FALSE(Engine::Close());
    EXPECT_FALSE(Engine::SetVideoMode(0));  // modes are set before Start
    ASSERT_TRUE(Engine::Stop());
    EXPECT_EQ(Engine::GetDevice(), nullptr);
    ASSERT_TRUE(Engine::Close());
    ASSERT_TRUE(Engine::Term());
    EXPECT_EQ(Engine::GetState(), EngineState::Closed);
    // The log keeps every call of this life with its outcome.
    const Trace& log = Engine::CallLog();
    // The list leaves out refusals that were also logged, such as the early Start and Term, so it
    // fixes the relative order of its entries and tolerates others in between.
    EXPECT_TRUE(ExpectSubsequence(log, {"Init(ok)", "Init(failed)", "Open(ok)", "AttachWorld(failed)", "Start(ok)",
                                        "Stop(ok)", "Close(ok)", "Term(ok)"}))
        << log.Dump();
}

TEST_F(KitEngine, EveryPluginAttachHasItsFailPointAndTheLogKeepsTheOrder) {
    // One name serves twice: as the suffix of the fail point and as the key for IsPluginAttached.
    struct AttachCase {
        const char* name;
        bool (*attach)();
        uint32_t pluginID;
    };
    // The rows run in the order in which the log is expected to show the attaches, so a new row
    // belongs at the same place in the list at the end of the test.
    const AttachCase cases[] = {
        {"world", &AttachWorld, PLUGIN_WORLD},
        {"morph", &AttachMorph, PLUGIN_MORPH},
        {"anim", &InitAnimToolkit, PLUGIN_ANIM},
        {"hanim", &AttachHAnim, PLUGIN_HANIM},
        {"skin", &AttachSkin, PLUGIN_SKIN},
        {"ptank", &AttachPTank, PLUGIN_PTANK},
        {"prtstd", &AttachStdParticles, PLUGIN_STD_PARTICLES},
        {"prtadv", &AttachAdvParticles, PLUGIN_ADV_PARTICLES},
        {"collision", &AttachCollision, PLUGIN_COLLISION},
        {"matfx", &AttachMatFX, PLUGIN_MATFX},
        {"uvanim", &AttachUVAnim, PLUGIN_UVANIM},
        {"userdata", &AttachUserData, PLUGIN_USERDATA},
        {"compressedkeyframes", &RegisterCompressedKeyFrames, PLUGIN_COMPRESSED_KEYFRAMES},
        {"spline", &AttachSpline, PLUGIN_SPLINE},
    };
    ASSERT_TRUE(Engine::Init(nullptr, 0, 0));
    for (const AttachCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Armed for one failure, so the first attach fails and the second goes through. For the
        // first row the point is "kit.plugin.world".
        FailPoints::Arm(std::string("kit.plugin.") + c.name, 1);
        EXPECT_FALSE(c.attach());
        Error e{};
        GetLastError(&e);
        // The error record holds the id as a signed number while the constants are unsigned, hence
        // the cast.
        EXPECT_EQ(e.pluginID, static_cast<int32_t>(c.pluginID));
        EXPECT_EQ(e.errorCode, ERR_FAILED);
        // A failed attach must not leave the plug-in half registered, otherwise the retry below
        // could not succeed cleanly.
        EXPECT_FALSE(Engine::IsPluginAttached(c.name));
        EXPECT_TRUE(c.attach());
        EXPECT_TRUE(Engine::IsPluginAttached(c.name));
    }
    EXPECT_TRUE(ExpectSubsequence(Engine::CallLog(),
                                  {"AttachWorld(failed)", "AttachWorld(ok)", "AttachMorph(ok)", "InitAnimToolkit(ok)",
                                   "AttachHAnim(ok)", "AttachSkin(ok)", "AttachPTank(ok)", "AttachStdParticles(ok)",
                                   "AttachAdvParticles(ok)", "AttachCollision(ok)", "AttachMatFX(ok)",
                                   "AttachUVAnim(ok)", "AttachUserData(ok)", "RegisterCompressedKeyFrames(ok)",
                                   "AttachSpline(ok)"}));
}

// Each step is called twice, first with its fail point armed and then again. The successful retry
// brings the engine into the state the next step needs, so the rows must stay in lifecycle order.
TEST_F(KitEngine, EachLifecycleStepCanBeMadeToFail) {
    Engine::SetDeviceBackend(Gfx::BackendKind::Recording, nullptr);
    EngineOpenParams open;
    const std::vector<std::pair<const char*, std::function<bool()>>> steps = {
        {"kit.engine.init", [] { return Engine::Init(nullptr, 0, 0); }},
        {"kit.engine.open", [&] { return Engine::Open(&open); }},
        {"kit.engine.setsubsystem", [] { return Engine::SetSubSystem(0); }},
        {"kit.engine.setvideomode", [] { return Engine::SetVideoMode(0); }},
        {"kit.engine.start", [] { return Engine::Start(); }},
    };
    for (const auto& [point, step] : steps) {
        SCOPED_TRACE(point);
        FailPoints::Arm(point, 1);
        EXPECT_FALSE(step());
        // ERR_FAILED shows that the armed point was reached; ERR_OUT_OF_ORDER here would mean that
        // the previous step had not really succeeded.
        EXPECT_EQ(LastCode(), ERR_FAILED);
        EXPECT_TRUE(step());
    }
    EXPECT_EQ(Engine::GetState(), EngineState::Started);
}

TEST_F(KitEngine, StartFailsAsOftenAsArmedAndThenCreatesTheDevice) {
    Engine::SetDeviceBackend(Gfx::BackendKind::Recording, nullptr);
    EngineOpenParams open;
    ASSERT_TRUE(Engine::Init(nullptr, 0, 0) && Engine::Open(&open));
    FailPoints::Arm("kit.engine.start", 3);
    // Counts calls, not failures: three armed failures raise it from 1 to 4, and the fourth call
    // succeeds and ends the loop. The upper bound keeps a Start that goes on failing from hanging
    // the test.
    int tries = 1;
    while (!Engine::Start() && tries < 102) ++tries;
    EXPECT_EQ(tries, 4);
    EXPECT_EQ(Engine::GetState(), EngineState::Started);
    EXPECT_EQ(Count(Engine::CallLog(), "Start(failed)"), 3u);
}

// Runs the engine twice, first with the built-in lists and a windowed mode, then with a profile
// that brings its own lists and a fullscreen mode.
TEST_F(KitEngine, SubSystemsAndVideoModesComeFromTheProfile) {
    EngineOpenParams open;
    open.width = 1000;
    open.height = 700;
    Engine::SetDeviceBackend(Gfx::BackendKind::Recording, nullptr);
    ASSERT_TRUE(Engine::Init(nullptr, 0, 0));
    EXPECT_EQ(Engine::GetNumVideoModes(), 0);  // known once open
    ASSERT_TRUE(Engine::Open(&open));
    ASSERT_EQ(Engine::GetNumSubSystems(), 1);
    SubSystemInfo info{};
    ASSERT_TRUE(Engine::GetSubSystemInfo(&info, 0));
    EXPECT_EQ(std::string(info.name), Gfx::AdapterFromProfile(Engine::GetProfile()).Description);
    // With one sub-system the valid index is 0, so 1 is already past the end.
    EXPECT_FALSE(Engine::GetSubSystemInfo(&info, 1));
    ASSERT_EQ(Engine::GetNumVideoModes(), 6);
    // Mode 0 is made from the size in the open parameters and has no flags, which means windowed.
    // The five fixed sizes after it are fullscreen.
    const VideoMode expected[6] = {{1000, 700, 32, 0},
                                   {640, 480, 32, VIDEOMODE_EXCLUSIVE},
                                   {800, 600, 32, VIDEOMODE_EXCLUSIVE},
                                   {1024, 768, 32, VIDEOMODE_EXCLUSIVE},
                                   {1280, 1024, 32, VIDEOMODE_EXCLUSIVE},
                                   {1600, 1200, 32, VIDEOMODE_EXCLUSIVE}};
    for (int i = 0; i < 6; ++i) {
        VideoMode m{};
        ASSERT_TRUE(Engine::GetVideoModeInfo(&m, i));
        EXPECT_EQ(m.width, expected[i].width) << i;
        EXPECT_EQ(m.height, expected[i].height) << i;
        EXPECT_EQ(m.depth, 32) << i;
        EXPECT_EQ(m.flags, expected[i].flags) << i;
    }
    // Mode 0 draws at the window's size.
    ASSERT_TRUE(Engine::Start());
    Gfx::PresentParameters present{};
    Engine::GetDevice()->GetPresentParameters(&present);
    EXPECT_EQ(present.BackBufferWidth, 1000u);
    EXPECT_EQ(present.BackBufferHeight, 700u);
    EXPECT_TRUE(present.Windowed);
    // The backend and its profile are given before Init, so the second half needs a full shutdown
    // first.
    ShutKitDown();

    // A profile with its own lists; a fullscreen mode sizes the back buffer.
    Profile profile = *Gfx::MakeProfile("default");
    profile.SetText("kit.SubSystems", "First;NVIDIA PerfHUD");
    // The malformed middle entry is dropped without failing Open. With the window's own mode in
    // front, that leaves three: 0 is the window, 1 is 1280x1024x32 and 2 is 800x600x16.
    profile.SetText("kit.VideoModes", "1280x1024x32;bad;800x600x16");
    Engine::SetDeviceBackend(Gfx::BackendKind::Recording, &profile);
    ASSERT_TRUE(Engine::Init(nullptr, 0, 0) && Engine::Open(&open));
    ASSERT_EQ(Engine::GetNumSubSystems(), 2);
    ASSERT_TRUE(Engine::GetSubSystemInfo(&info, 1));
    EXPECT_EQ(std::string(info.name), "NVIDIA PerfHUD");
    EXPECT_TRUE(Engine::SetSubSystem(1));
    // Two sub-systems make 2 the first invalid index.
    EXPECT_FALSE(Engine::SetSubSystem(2));
    ASSERT_EQ(Engine::GetNumVideoModes(), 3);
    VideoMode m{};
    ASSERT_TRUE(Engine::GetVideoModeInfo(&m, 2));
    EXPECT_EQ(m.depth, 16);
    ASSERT_TRUE(Engine::SetVideoMode(1));
    ASSERT_TRUE(Engine::Start());
    Engine::GetDevice()->GetPresentParameters(&present);
    // Mode 1 replaces the 1000 x 700 of the open parameters with its own size and switches to
    // fullscreen.
    EXPECT_EQ(present.BackBufferWidth, 1280u);
    EXPECT_FALSE(present.Windowed);
}

// No backend is set anywhere in this test; the headless flag alone must lead Start to the
// recording device.
TEST_F(KitEngine, HeadlessTestsGetTheRecordingDeviceWithoutAsking) {
    // The flag is shared by the whole test program, so its old value is kept and put back at the
    // end.
    const bool headless = IsHeadlessTest();
    SetHeadlessTest(true);
    EngineOpenParams open;
    ASSERT_TRUE(Engine::Init(nullptr, 0, 0) && Engine::Open(&open));
    EXPECT_TRUE(Engine::Start()) << GetLastErrorMessage();
    EXPECT_NE(Gfx::Recording::Device::From(Engine::GetDevice()), nullptr);
    SetHeadlessTest(headless);
}

// Moves each setting away from its default first, so that the checks after Term can tell a reset
// value from one that was simply left untouched.
TEST_F(KitEngine, TermResetsEveryKitGlobal) {
    Profile profile = *Gfx::MakeProfile("ps14");
    ASSERT_TRUE(StartKit(&profile));
    Kit::Testing::MemoryFileSystem fs;
    ASSERT_TRUE(fs.Install());
    Image::SetPath("a\\;b\\");
    Image::SetGamma(2.0f);
    ASSERT_TRUE(Image::RegisterImageFormat("png", &Image::PNGRead, &Image::PNGWrite));
    D3D9::SetTextureQualityReduction(2);
    D3D9::SetRefreshRate(60);
    D3D9::SetDeviceReleaseCallBack([] {});
    // The defaults of both texture callbacks are real functions, so null counts as a changed value
    // here.
    Texture::SetReadCallBack(nullptr);
    Texture::SetFindCallBack(nullptr);
    EXPECT_NE(RegisterAtomicPlugin(4, 0x4000, nullptr, nullptr, nullptr), -1);
    // Term is refused while the engine is open or started, so all three calls are needed, in this
    // order.
    ASSERT_TRUE(Engine::Stop() && Engine::Close() && Engine::Term());

    EXPECT_EQ(std::string(Image::GetPath()), "");
    EXPECT_EQ(Image::GetGamma(), 1.0f);
    EXPECT_TRUE(Image::RegisteredFormats().empty());
    EXPECT_EQ(D3D9::GetTextureQualityReduction(), 0);
    EXPECT_EQ(D3D9::GetRefreshRate(), 0u);
    EXPECT_EQ(D3D9::GetDeviceReleaseCallBack(), nullptr);
    EXPECT_EQ(Texture::GetReadCallBack(), &Texture::DefaultRead);
    EXPECT_EQ(Texture::GetFindCallBack(), &Texture::FindCached);
    EXPECT_FALSE(FSManager::IsOpen());
    // The file system installed above is a local object, so the manager must be back on the host's
    // before the test returns.
    EXPECT_EQ(FSManager::GetDefault(), HostFileSystem());
    // Minus one means the id is unknown: plug-in registrations end with Term as well.
    EXPECT_EQ(GetAtomicPluginOffset(0x4000), -1);
    EXPECT_EQ(Engine::GetProfile().Name(), "default");
    // The refusals and failures of one life must not show up as errors in the next.
    EXPECT_EQ(LastCode(), ERR_NONE);
}

}  // namespace
