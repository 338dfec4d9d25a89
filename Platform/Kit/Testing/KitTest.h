#pragma once
// GoogleTest fixtures for kit tests (header only; test programs link
// GoogleTest).
// - KitDataTest: the kit initialised, no device (pure data: frames,
//   geometry, streams);
// - KitDeviceTest: the kit started on the recording device.
// Both terminate the kit and disarm every fail point afterwards, so each
// test starts from nothing.

#include <gtest/gtest.h>

#include "Platform/Common/FailPoints.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Error.h"

namespace Platform::Kit::Testing {

// Brings the kit down from whatever state it is in.
inline void ShutKitDown() {
    if (Engine::GetState() == EngineState::Started) Engine::Stop();
    if (Engine::GetState() == EngineState::Opened) Engine::Close();
    if (Engine::GetState() == EngineState::Initialised) Engine::Term();
    Platform::FailPoints::Reset();
}

// Init, Open and Start on the recording device with `profile` (null: the
// "default" preset).
inline bool StartKit(const Platform::Profile* profile = nullptr, EngineOpenParams open = {}) {
    Engine::SetDeviceBackend(Gfx::BackendKind::Recording, profile);
    return Engine::Init(nullptr, 0, 16u << 20) && Engine::Open(&open) && Engine::Start();
}

class KitDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShutKitDown();
        ASSERT_TRUE(Engine::Init(nullptr, 0, 16u << 20));
    }
    void TearDown() override { ShutKitDown(); }
};

class KitDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShutKitDown();
        ASSERT_TRUE(StartKit()) << GetLastErrorMessage();
    }
    void TearDown() override { ShutKitDown(); }

    static Gfx::Recording::Device* Device() { return Gfx::Recording::Device::From(Engine::GetDevice()); }
    static Platform::Trace& DeviceTrace() { return Device()->GetTrace(); }
};

}  // namespace Platform::Kit::Testing
