// The per-clump display data is registered when the engine starts with the
// display's plug-in hook.

#include <gtest/gtest.h>

#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Plugin.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwLib/Errors/Exception.h"
#include "TwRwExt/Engine/Engine.h"

namespace {

namespace Kit = Platform::Kit;

TEST(ClumpDisplayDataAtEngineStart, ThePluginHookRegistersIt) {
    // Starting from a kit that is down means the registration found below comes from the hook of
    // this engine start.
    Kit::Testing::ShutKitDown();
    Kit::Engine::SetDeviceBackend(Platform::Gfx::BackendKind::Recording, nullptr);
    TwRw::CEngineOptions options;
    options.Display.GammaEnabled = 0;
    options.PluginHook = &ED::DisplayPluginHook;
    TwRw::CEngine* engine = nullptr;
    try {
        engine = TwRw::CreateEngine(&options);
    } catch (const Tw::CException& e) {
        // An exception from the engine start becomes a test failure that shows its message.
        FAIL() << e.GetMessage().c_str();
    }
    ASSERT_NE(engine, nullptr);
    // A registered plug-in has an offset of 0 or more; the display's own stored offset must agree
    // with it.
    EXPECT_GE(Kit::GetClumpPluginOffset(ED::kClumpDisplayDataPluginID), 0);
    EXPECT_EQ(Kit::GetClumpPluginOffset(ED::kClumpDisplayDataPluginID), ED::GetClumpDisplayDataOffset());
    Kit::Clump* clump = Kit::Clump::Create();
    ASSERT_NE(ED::GetClumpDisplayData(clump), nullptr);
    EXPECT_EQ(ED::GetClumpDisplayData(clump)->GatheringStamp, 0u);
    Kit::Clump::Destroy(clump);
    engine->Release();
    // The kit is shut down again, so a later test does not inherit this engine's state.
    Kit::Testing::ShutKitDown();
}

}  // namespace
