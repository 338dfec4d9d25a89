#pragma once
// The talking heads' tests: a display sound interface that records the
// voices started ("play <speaker> <path>") and stopped ("stop <speaker>"),
// installed for the spy's life.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EDisplay/Services/Utils/AnimationSoundPlayer.h"

namespace EDFaceTest {

class CSpeechSpy final : public ED::IDisplaySound {
public:
    CSpeechSpy() { ED::SetDisplaySound(this); }
    ~CSpeechSpy() override { ED::SetDisplaySound(nullptr); }
    CSpeechSpy(const CSpeechSpy&) = delete;
    CSpeechSpy& operator=(const CSpeechSpy&) = delete;

    void PlaySoundAt(uint32_t, float, float, float) override { ADD_FAILURE() << "a head plays no effect sound"; }
    void PreloadSound(uint32_t) override { ADD_FAILURE() << "a head preloads no sound"; }
    void PlaySpeech(const std::string& speaker, const std::string& path) override {
        Log.push_back("play " + speaker + " " + path);
    }
    void StopSpeech(const std::string& speaker) override { Log.push_back("stop " + speaker); }

    std::vector<std::string> Log;
};

}  // namespace EDFaceTest
