#pragma once
// A sound library on the virtual sound system and a manual clock, with the
// test host's files: what most sound library tests start from.

#include <gtest/gtest.h>

#include "Platform/Audio/Backends/Virtual/VirtualSystem.h"
#include "Platform/Audio/Testing/SoundFiles.h"
#include "Platform/Common/Clock.h"
#include "SoundLibrary/Manager/SndManager.h"
#include "SoundLibrary/Manager/SndSystem.h"
#include "SoundLibrary/Testing/SndTestHost.h"

class SndLibraryTest : public ::testing::Test {
protected:
    Platform::ManualClock clock{100000};
    Platform::ScopedClock scopedClock{clock};
    Platform::Audio::VirtualSystem* audio = nullptr;
    CSndTestHost host;

    // Files "tone.wav" (200 ms) and "short.wav" (50 ms).
    void SetUp() override {
        auto system = std::make_unique<Platform::Audio::VirtualSystem>(&clock);
        audio = system.get();
        Platform::Audio::Install(std::move(system));
        host.Put("Audio.xml", kTestAudioXml);
        host.Put("tone.wav", Platform::Audio::Testing::MakeToneWav(200));
        host.Put("short.wav", Platform::Audio::Testing::MakeToneWav(50));
    }
    void TearDown() override {
        ShutdownSoundSystem();
        Platform::Audio::Install(nullptr);
    }
    void Start(const char* config = "Audio.xml") { CreateSoundSystem(config, ".", 10); }
    CSndManager& Manager() { return *CSndManager::Get(); }
    CSndChannelHandler& Handler() { return GetSndSystem()->channelHandler; }
};
