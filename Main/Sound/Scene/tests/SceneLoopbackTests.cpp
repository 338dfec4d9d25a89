// One scene heard through OpenAL Soft's loopback device: the sample data's
// sound configuration, a map folder with a waterfall sound point beside the
// listener and the ambience of a rainy summer.  The rendered samples carry
// the sounds where the listener is, and fall silent where it is not.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Audio/Audio.h"
#include "Sound/Testing/SoundTestFixture.h"

namespace {

using ESndTest::SoundFixture;

class LoopbackScene : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        auto loopback = Platform::Audio::CreateOpenALLoopback(kRate);
        ASSERT_NE(loopback, nullptr);
        Platform::Audio::Install(std::move(loopback));
        const std::string map = folder + "/data/maps/scene";
        std::filesystem::create_directories(map);
        std::ofstream(map + "/SoundPoints.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n <SoundPoints>\r\n"
            << "  <SoundPoint><Name>Waterfall</Name><Tag></Tag><X>1100</X><Y>1000</Y><Z>0</Z></SoundPoint>\r\n"
            << " </SoundPoints>\r\n</root>\r\n";
        ASSERT_TRUE(Tw::GetFileSystemMgr()->MountDirectory((folder + "/data").c_str(), false, {}));
    }
    // The root-mean-square level of `ms` of output.
    double Render(uint32_t ms) {
        const int frames = int(uint64_t(kRate) * ms / 1000);
        std::vector<float> buffer(size_t(frames) * 2, 0.0f);
        auto* driver = static_cast<Platform::Audio::Driver>(sound->GetDigitalDriver());
        EXPECT_TRUE(Platform::Audio::RenderLoopback(Platform::Audio::Get(), driver, buffer.data(), frames));
        double sum = 0;
        for (float v : buffer) sum += double(v) * v;
        return std::sqrt(sum / double(buffer.size()));
    }
    static constexpr uint32_t kRate = 48000;
};

TEST_F(LoopbackScene, TheMapsSoundIsHeardWhereTheListenerIs) {
    Start();
    ASSERT_NE(sound->GetDigitalDriver(), nullptr);
    // No music: only the map's own sound is measured.
    System().music.SetVolume(0.0f);
    sound->LoadAtmoSet("maps\\scene", EGL::CMapInfo());
    ASSERT_EQ(sound->GetMapSoundPoints().size(), 1u);
    ASSERT_NE(sound->GetMapSoundPoints()[0], 0u);
    for (uint32_t turn = 1; turn <= 5; ++turn) {
        sound->Update(turn, 0.1f * float(turn));
        Render(100);
    }
    const double near = Render(500);
    EXPECT_GT(near, 0.003) << "the waterfall and the summer set beside the listener";
    // Far away, with no ambience: silence once the sounds have faded.
    sound->SetGameLogic(nullptr);
    System().atmo.Clear();
    Listen(60000, 60000);
    for (uint32_t turn = 6; turn <= 20; ++turn) {
        sound->Update(turn, 0.1f * float(turn));
        Render(100);
    }
    EXPECT_LT(Render(500), near / 20) << "nothing is heard far from the map's sound";
}

}  // namespace
