#pragma once
// The engine tests' fixture: the kit down and the engine's process-wide
// values cleared before and after each test, the recording device with a
// profile the test may change, a manual clock, the log in a fresh file, and
// recording fakes of the engine's services.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Platform/Common/Clock.h"
#include "Platform/Common/FailPoints.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "Platform/Win/System/Modules.h"
#include "TwLib/Log/LogWriter.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Engine/Engine.h"
#include "TwRwExt/Engine/TextureQuality.h"

namespace TwRwTest {

// What the fake services were told, in order.
inline std::vector<std::string>& ServiceCalls() {
    static std::vector<std::string> calls;
    return calls;
}

class CFakeEffects final : public TwRw::IEffects {
public:
    void Release() override {
        ServiceCalls().push_back("effects.release");
        delete this;
    }
    void OnDeviceLost() override { ServiceCalls().push_back("effects.lost"); }
    void OnDeviceRestored() override { ServiceCalls().push_back("effects.restored"); }
};

class CFakeRwTextures final : public TwRw::IRwTextures {
public:
    ~CFakeRwTextures() override { ServiceCalls().push_back("textures.delete"); }
};

class CFakeDynamicIB final : public TwRw::IDynamicIB16 {
public:
    void Release() override {
        ServiceCalls().push_back("ib.release");
        delete this;
    }
    void OnDeviceLost() override { ServiceCalls().push_back("ib.lost"); }
    void OnDeviceRestored() override { ServiceCalls().push_back("ib.restored"); }
};

class CFakeDynTexMgr final : public TwRw::IDynTexMgr {
public:
    void Release() override {
        ServiceCalls().push_back("dyntex.release");
        delete this;
    }
    void OnDeviceLost() override { ServiceCalls().push_back("dyntex.lost"); }
    void OnDeviceRestored() override { ServiceCalls().push_back("dyntex.restored"); }
};

inline TwRw::SEngineServiceMakers FakeServiceMakers() {
    TwRw::SEngineServiceMakers makers;
    makers.CreateEffects = [](Platform::Gfx::IDevice* device) -> TwRw::IEffects* {
        ServiceCalls().push_back(device != nullptr ? "effects.create" : "effects.create without device");
        return new CFakeEffects;
    };
    makers.CreateRwTextures = []() -> TwRw::IRwTextures* {
        ServiceCalls().push_back("textures.create");
        return new CFakeRwTextures;
    };
    makers.CreateDynamicIB16 = [](uint32_t indices) -> TwRw::IDynamicIB16* {
        ServiceCalls().push_back("ib.create " + std::to_string(indices));
        return new CFakeDynamicIB;
    };
    makers.CreateDynTexMgr = []() -> TwRw::IDynTexMgr* {
        ServiceCalls().push_back("dyntex.create");
        return new CFakeDynTexMgr;
    };
    return makers;
}

// Brings everything the engine touches back to nothing.
inline void ResetEngineWorld() {
    if (TwRw::GetEngine() != nullptr) TwRw::GetEngine()->Release();
    Platform::Kit::Testing::ShutKitDown();
    TwRw::Testing::ResetEngineGlobals();
    Platform::Win::UnregisterFakeModules();
    TwRw::SetEngineServiceMakers({});
    ServiceCalls().clear();
}

class CEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetEngineWorld();
        m_Profile = *Platform::Gfx::MakeProfile("default");
        m_Options.Display.GammaEnabled = 0;
        std::string path = ::testing::TempDir() + "tw_engine_log_XXXXXX";
        const int fd = mkstemp(path.data());
        ASSERT_GE(fd, 0);
        close(fd);
        m_LogPath = path;
        ASSERT_TRUE(Tw::OpenLogFile(m_LogPath.c_str(), 0));
    }
    void TearDown() override {
        ResetEngineWorld();
        Tw::CloseLog();
        unlink(m_LogPath.c_str());
    }

    // Starts the engine on the recording device with the test's profile.
    TwRw::CEngine* Start() {
        Platform::Kit::Engine::SetDeviceBackend(Platform::Gfx::BackendKind::Recording, &m_Profile);
        return TwRw::CreateEngine(&m_Options);
    }

    // The message of the failed start ("<started>" when it started).
    std::string StartFailure() {
        try {
            Start();
        } catch (const Tw::CException& e) {
            return e.GetMessage().c_str();
        }
        return "<started>";
    }

    // The log so far, lines ending in "\n" (the file's CR LF folded).
    std::string Log() const {
        std::ifstream in(m_LogPath, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string folded;
        for (char c : text) {
            if (c != '\r') folded += c;
        }
        return folded;
    }

    // Whether the log holds the texts in this order.
    bool LogHoldsInOrder(std::initializer_list<std::string> texts) const {
        const std::string log = Log();
        size_t at = 0;
        for (const std::string& text : texts) {
            at = log.find(text, at);
            if (at == std::string::npos) return false;
            at += text.size();
        }
        return true;
    }

    Platform::Profile m_Profile;
    TwRw::CEngineOptions m_Options;
    Platform::ManualClock m_Clock;
    Platform::ScopedClock m_ScopedClock{m_Clock};
    std::string m_LogPath;
};

}  // namespace TwRwTest
