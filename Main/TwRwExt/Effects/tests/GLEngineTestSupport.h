#pragma once
// Starting the engine on the GL device for the pixel tests: the sample data's
// shared folder behind the virtual file system, one effect of the test's own
// answered from memory ahead of it, and an engine of a square size on the GL
// device of the "golden" profile.  A machine without the data root or without
// an EGL display skips the test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Kit/Core/Engine.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Effects/tests/EffectTestSupport.h"
#include "TwRwExt/Engine/Engine.h"

namespace TwRwTest {

// The sample data's shared folder (base/shr under TW_DATA_ROOT); empty when
// the data root is not set.
inline std::filesystem::path SampleSharedFolder() {
    const char* root = std::getenv("TW_DATA_ROOT");
    return root == nullptr ? std::filesystem::path() : std::filesystem::path(root) / "base" / "shr";
}

// Sets *engine to the started engine.  Leaves it null when the test was
// skipped or failed; the caller's SetUp then returns.  `sampleFile` is a file
// under base/shr that the test needs, checked so a data tree without it fails
// with its name rather than with a blank picture.
inline void StartSampleGLEngine(const char* sampleFile, const std::string& effectName, const char* effectText,
                                uint32_t size, TwRw::CEngine** engine) {
    *engine = nullptr;
    const std::filesystem::path shr = SampleSharedFolder();
    if (shr.empty()) GTEST_SKIP() << "TW_DATA_ROOT is not set";
    ASSERT_TRUE(std::filesystem::exists(shr / sampleFile)) << shr / sampleFile;
    auto folder = std::make_unique<CEffectFolder>();
    folder->files[std::string(TwRw::kEffectFolder) + effectName] = effectText;
    Tw::GetFileSystemMgr()->Mount(std::move(folder), true);
    ASSERT_TRUE(Tw::GetFileSystemMgr()->MountDirectory(shr.c_str(), false, {}));
    const Platform::Profile base = *Platform::Gfx::MakeProfile("golden");
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(&base, &profile)) GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    Platform::Kit::Engine::SetDeviceBackend(Platform::Gfx::BackendKind::GL, &profile);
    TwRw::CEngineOptions options;
    options.Display.Width = size;
    options.Display.Height = size;
    options.Display.GammaEnabled = 0;
    *engine = TwRw::CreateEngine(&options);
    ASSERT_NE(*engine, nullptr);
}

}  // namespace TwRwTest
