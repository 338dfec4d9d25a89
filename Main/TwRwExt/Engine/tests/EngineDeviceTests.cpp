// The engine's device hooks, multisampling suspension, the services it makes
// and releases, and the gamma ramp.

#include <string>
#include <vector>

#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "TwRwExt/Engine/Gamma.h"
#include "TwRwExt/Engine/Multisampling.h"
#include "TwRwExt/Engine/tests/EngineTestSupport.h"

namespace {

using namespace TwRwTest;
namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;

// These write to the same list as the fake services and the listener, so a single comparison shows
// the order across all three.
void PreviousRestore() { ServiceCalls().push_back("previous.restore"); }
void PreviousRelease() { ServiceCalls().push_back("previous.release"); }
// Passed as the options' plugin hook, which runs during the start before the engine puts in its
// own device hooks. That makes these two the previous callbacks the engine has to chain.
void InstallPreviousCallbacks() {
    Kit::D3D9::SetDeviceRestoreCallBack(&PreviousRestore);
    Kit::D3D9::SetDeviceReleaseCallBack(&PreviousRelease);
}

// Connected to the engine's signals by address, so a test has to disconnect it while both the
// engine and the listener still exist.
struct CSignalListener {
    void Lost() { ServiceCalls().push_back("signal.lost"); }
    void Restored() {
        ServiceCalls().push_back("signal.restored");
        // The copy is taken inside the signal. Looking at the parameters after the restore could
        // not tell whether they were put back before or after the listeners were told.
        restoredMultisample = Kit::D3D9::PresentParameters();
    }
    Kit::D3D9::PresentMultisample restoredMultisample{};
};

// Goes through one loss and one restore with all services present, then the release.
// ServiceCalls() is cleared before each stage, so each list holds only the calls of that stage.
TEST_F(CEngineTest, DeviceHooksChainThePreviousCallbacksAroundTheServices) {
    // The makers have to be in place before Start(), because the services are made during it.
    TwRw::SetEngineServiceMakers(FakeServiceMakers());
    m_Options.PluginHook = &InstallPreviousCallbacks;
    TwRw::CEngine* engine = Start();
    EXPECT_EQ(ServiceCalls(), (std::vector<std::string>{"effects.create", "textures.create", "ib.create 65520",
                                                        "dyntex.create"}));
    EXPECT_EQ(engine->m_DynamicIB, engine->m_OwnedDynamicIB);
    CSignalListener listener;
    Tw::Connect(engine->m_DeviceLost, &listener, &CSignalListener::Lost);
    Tw::Connect(engine->m_DeviceRestored, &listener, &CSignalListener::Restored);
    // Type 4 and quality 2 are set and then suspended, so the device is lost while multisampling
    // is off and the restore has something to bring back.
    Kit::D3D9::PresentParameters() = {4, 2};
    TwRw::SuspendMultisampling();

    ServiceCalls().clear();
    // The first CheckDevice() after this sees the loss, runs the release hook and answers false.
    // The second finds the device back, runs the restore hook and answers true.
    Gfx::Recording::Device::From(Kit::Engine::GetDevice())->SimulateLost(1);
    EXPECT_FALSE(Kit::D3D9::CheckDevice());
    // Whoever was there first goes last: the engine lets go of its own resources before it calls
    // the previous hook. On the restore the previous hook comes first, and listeners hear of it
    // only when all services are back.
    EXPECT_EQ(ServiceCalls(), (std::vector<std::string>{"dyntex.lost", "signal.lost", "ib.lost", "effects.lost",
                                                        "previous.release"}));
    ServiceCalls().clear();
    EXPECT_TRUE(Kit::D3D9::CheckDevice());
    EXPECT_EQ(ServiceCalls(), (std::vector<std::string>{"previous.restore", "effects.restored", "ib.restored",
                                                        "dyntex.restored", "signal.restored"}));
    // Multisampling was resumed before anyone heard of the restore.
    EXPECT_EQ(listener.restoredMultisample.type, 4u);
    EXPECT_EQ(listener.restoredMultisample.quality, 2u);
    EXPECT_FALSE(TwRw::IsMultisamplingSuspended());

    ServiceCalls().clear();
    // The listener is a local of this test, so it is taken off both signals before the engine
    // goes.
    Tw::DisconnectSlotsOf(engine->m_DeviceLost, &listener);
    Tw::DisconnectSlotsOf(engine->m_DeviceRestored, &listener);
    engine->Release();
    // This is not the order of creation reversed: the dynamic textures were made last and are also
    // released last.
    EXPECT_EQ(ServiceCalls(), (std::vector<std::string>{"ib.release", "textures.delete", "effects.release",
                                                        "dyntex.release"}));
    // The release leaves both hooks empty and does not put the previous ones back.
    EXPECT_EQ(Kit::D3D9::GetDeviceRestoreCallBack(), nullptr);
    EXPECT_EQ(Kit::D3D9::GetDeviceReleaseCallBack(), nullptr);
}

// No service makers are set here. The order is the one of the full case with the service calls
// left out, so neither the chaining nor the signals depend on a service being there.
TEST_F(CEngineTest, WithoutServicesTheHooksStillChainAndSignal) {
    m_Options.PluginHook = &InstallPreviousCallbacks;
    TwRw::CEngine* engine = Start();
    CSignalListener listener;
    Tw::Connect(engine->m_DeviceLost, &listener, &CSignalListener::Lost);
    Tw::Connect(engine->m_DeviceRestored, &listener, &CSignalListener::Restored);
    Gfx::Recording::Device::From(Kit::Engine::GetDevice())->SimulateLost(1);
    Kit::D3D9::CheckDevice();
    Kit::D3D9::CheckDevice();
    EXPECT_EQ(ServiceCalls(), (std::vector<std::string>{"signal.lost", "previous.release", "previous.restore",
                                                        "signal.restored"}));
    Tw::DisconnectSlotsOf(engine->m_DeviceLost, &listener);
    Tw::DisconnectSlotsOf(engine->m_DeviceRestored, &listener);
}

// A second start while one engine runs is refused; the running engine
// keeps the process-wide pointer, its device hooks and its signals.
TEST_F(CEngineTest, ASecondEngineIsRefusedWithoutTouchingTheRunningOne) {
    TwRw::CEngine* engine = Start();
    ASSERT_NE(engine, nullptr);
    // Kept to show later that the refused start neither replaced nor cleared the hooks of the
    // running engine.
    const auto restore = Kit::D3D9::GetDeviceRestoreCallBack();
    const auto release = Kit::D3D9::GetDeviceReleaseCallBack();
    ASSERT_NE(restore, nullptr);
    // An unchanged number of kit calls shows that the refusal comes before the kit is touched at
    // all.
    const size_t kitCalls = Kit::Engine::CallLog().Size();
    // The refusal is a null result with a line in the log, not an exception.
    EXPECT_EQ(TwRw::CreateEngine(&m_Options), nullptr);
    EXPECT_EQ(Kit::Engine::CallLog().Size(), kitCalls) << Kit::Engine::CallLog().Dump();
    EXPECT_EQ(TwRw::GetEngine(), engine);
    EXPECT_EQ(engine->m_State, TwRw::EngineStarted);
    EXPECT_EQ(Kit::D3D9::GetDeviceRestoreCallBack(), restore);
    EXPECT_EQ(Kit::D3D9::GetDeviceReleaseCallBack(), release);
    EXPECT_NE(Log().find("a second one is not started"), std::string::npos) << Log();
    CSignalListener listener;
    Tw::Connect(engine->m_DeviceLost, &listener, &CSignalListener::Lost);
    Gfx::Recording::Device::From(Kit::Engine::GetDevice())->SimulateLost(1);
    Kit::D3D9::CheckDevice();
    // The running engine still answers a loss, and only once. With a single CheckDevice() the
    // restore is not reached, so the loss is the only entry.
    EXPECT_EQ(ServiceCalls(), (std::vector<std::string>{"signal.lost"}));
    Tw::DisconnectSlotsOf(engine->m_DeviceLost, &listener);
}

TEST_F(CEngineTest, SuspendedMultisamplingIsResumedOnce) {
    Start();
    Kit::D3D9::PresentParameters() = {3, 5};
    TwRw::ResumeMultisampling();  // nothing kept: nothing changes
    EXPECT_EQ(Kit::D3D9::PresentParameters().type, 3u);
    TwRw::SuspendMultisampling();
    // While suspended the type is 0, which is no multisampling, and the quality is 1. The pair 3
    // and 5 is kept aside for the resume.
    EXPECT_EQ(Kit::D3D9::PresentParameters().type, 0u);
    EXPECT_EQ(Kit::D3D9::PresentParameters().quality, 1u);
    TwRw::ResumeMultisampling();
    EXPECT_EQ(Kit::D3D9::PresentParameters().type, 3u);
    EXPECT_EQ(Kit::D3D9::PresentParameters().quality, 5u);
    // The kept pair is used up by the first resume. If it were still there, this second resume
    // would overwrite the new type 2 with the old 3.
    Kit::D3D9::PresentParameters() = {2, 0};
    TwRw::ResumeMultisampling();
    EXPECT_EQ(Kit::D3D9::PresentParameters().type, 2u);
}

TEST(TwRwGamma, TheRampFollowsOffsetContrastAndGammaWithinTheirClamps) {
    // The arguments come to offset 1.0, contrast 0.86 and gamma 1.0. Half of 0.86 lies on either
    // side of the middle, so the ends are 0.5 - 0.43 = 0.07 and 0.93 of 65535, with the fraction
    // dropped: 4587 and 60947.
    const Gfx::GammaRamp ramp = TwRw::BuildGammaRamp(50 * 0.01 + 0.5, 18 * 0.02 + 0.5, 1.0);
    EXPECT_EQ(ramp.red[0], 4587);
    EXPECT_EQ(ramp.red[255], 60947);
    EXPECT_EQ(ramp.green[0], 4587);
    EXPECT_EQ(ramp.blue[255], 60947);
    // Entries must not fall from one to the next, or a brighter input would come out darker.
    for (int i = 1; i < 256; ++i) EXPECT_GE(ramp.red[i], ramp.red[i - 1]);
    // Out of range values take their clamps.
    struct SCase {
        double offset, contrast, gamma;
        double clampedOffset, clampedContrast, clampedGamma;
    };
    // The ranges are -1 to 3 for the offset, 0 to 5 for the contrast and 0.1 to 5 for gamma. Each
    // ramp is compared whole with the one built from the clamped values; the last row puts all
    // three out of range at once.
    for (const SCase& c : {SCase{-5, 1, 1, -1, 1, 1}, SCase{9, 1, 1, 3, 1, 1}, SCase{1, -2, 1, 1, 0, 1},
                           SCase{1, 40, 1, 1, 5, 1}, SCase{1, 1, 0.0, 1, 1, 0.1}, SCase{1, 1, 80, 1, 1, 5},
                           SCase{1e30, -1e30, 1e30, 3, 0, 5}}) {
        const Gfx::GammaRamp a = TwRw::BuildGammaRamp(c.offset, c.contrast, c.gamma);
        const Gfx::GammaRamp b = TwRw::BuildGammaRamp(c.clampedOffset, c.clampedContrast, c.clampedGamma);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << c.offset << " " << c.contrast << " " << c.gamma;
    }
    // Each clamp lies exactly at its value: a step beyond it changes
    // nothing, a step inside it does (a strong contrast keeps the ramp off
    // its black and white ends, so offsets show).
    struct SBound {
        const char* name;
        double at, beyond, inside;
    };
    // The start of the name picks the parameter that takes the value: "contrast low" sets the
    // contrast and leaves offset and gamma at 1.0. rfind with position 0 is a test for a prefix.
    const auto clampedRamp = [](const char* name, double value) {
        const std::string which = name;
        return TwRw::BuildGammaRamp(which.rfind("offset", 0) == 0 ? value : 1.0,
                                    which.rfind("contrast", 0) == 0 ? value : 5.0,
                                    which.rfind("gamma", 0) == 0 ? value : 1.0);
    };
    for (const SBound& b : {SBound{"offset low", -1.0, -1.1, -0.9}, SBound{"offset high", 3.0, 3.1, 2.9},
                            SBound{"contrast low", 0.0, -0.1, 0.1}, SBound{"contrast high", 5.0, 5.1, 4.9},
                            SBound{"gamma low", 0.1, 0.05, 0.15}, SBound{"gamma high", 5.0, 5.5, 4.5}}) {
        const Gfx::GammaRamp at = clampedRamp(b.name, b.at), beyond = clampedRamp(b.name, b.beyond),
                             inside = clampedRamp(b.name, b.inside);
        // Both comparisons are needed. A clamp further out would make the step beyond show, and
        // one further in would hide the step inside.
        EXPECT_EQ(std::memcmp(&at, &beyond, sizeof at), 0) << b.name;
        EXPECT_NE(std::memcmp(&at, &inside, sizeof at), 0) << b.name;
    }
    // A strong contrast darkens the low end to black, not to garbage.
    const Gfx::GammaRamp strong = TwRw::BuildGammaRamp(1.0, 5.0, 2.0);
    // Such a contrast pushes the ends far outside the range of a 16-bit entry, where a plain
    // conversion could wrap. They have to stop at 0 and 65535.
    EXPECT_EQ(strong.red[0], 0);
    EXPECT_EQ(strong.red[255], 65535);
}

TEST_F(CEngineTest, TheGammaRampIsSetAfterStartWhenEnabled) {
    m_Options.Display.GammaEnabled = 1;
    Start();
    Gfx::Recording::Device* device = Gfx::Recording::Device::From(Kit::Engine::GetDevice());
    EXPECT_EQ(Platform::Count(device->GetTrace(), "SetGammaRamp(0,1*"), 1u) << device->GetTrace().Dump();
    Gfx::GammaRamp ramp{};
    device->GetGammaRamp(0, &ramp);
    // The same ends as in the ramp test above, so the default settings amount to offset 1.0,
    // contrast 0.86 and gamma 1.0.
    EXPECT_EQ(ramp.red[0], 4587);
    EXPECT_EQ(ramp.blue[255], 60947);
    ResetEngineWorld();

    // Settings of any size stay inside the clamps.
    m_Options.Display.Brightness = 0x7FFFFFFF;
    // The smallest 32-bit integer, written as a difference because 0x80000000 alone would be an
    // unsigned literal. The largest brightness must end at offset 3 and this contrast at 0.
    m_Options.Display.Contrast = -0x7FFFFFFF - 1;
    Start();
    // The reset ended the earlier device, so the pointer is fetched anew after each start.
    device = Gfx::Recording::Device::From(Kit::Engine::GetDevice());
    device->GetGammaRamp(0, &ramp);
    const Gfx::GammaRamp clamped = TwRw::BuildGammaRamp(3.0, 0.0, 1.0);
    EXPECT_EQ(std::memcmp(&ramp, &clamped, sizeof ramp), 0);
    ResetEngineWorld();

    m_Options.Display.GammaEnabled = 0;
    Start();
    device = Gfx::Recording::Device::From(Kit::Engine::GetDevice());
    // Switched off means no call at all, so the ramp the display already has stays in place.
    EXPECT_EQ(Platform::Count(device->GetTrace(), "SetGammaRamp"), 0u);
    ResetEngineWorld();
    // Without a device nothing is called (and nothing breaks).
    TwRw::SetDisplayGamma(1.0, 1.0, 1.0, true);
}

}  // namespace
