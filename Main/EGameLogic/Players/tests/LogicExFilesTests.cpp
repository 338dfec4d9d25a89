/*
 * Round-trips the weather data and the player manager through a save set held in memory.
 * WriteLogicExFiles hands two named streams to the set, and ReadLogicExFiles opens them again,
 * passes the weather to a callback and returns a new player manager. The set copies the bytes, so
 * a test can inspect, drop or damage a file between the two calls. Missing or unreadable content
 * has to end in Tw::CException.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "EGameLogic/GameLogic/LogicExFiles.h"
#include "PlayersTestSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using namespace EGL;

class CMemorySaveSet : public ILogicSaveSet {
public:
    // Rewinds the stream before copying it, since its position after writing need not be the
    // start.
    void AddStream(const char* name, Tw::IStream& stream) override {
        std::string bytes(stream.GetSize(), '\0');
        stream.SetPosition(0);
        // An empty stream is stored as an empty string without a read.
        if (!bytes.empty()) stream.Read(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
        Files[name] = bytes;
        Order.push_back(name);
    }
    // A null result stands for a file that is not in the set; the test without the weather file
    // depends on it.
    std::unique_ptr<Tw::IStream> OpenStream(const char* name) override {
        auto found = Files.find(name);
        if (found == Files.end()) return nullptr;
        return Tw::Testing::StreamWith(found->second, name);
    }

    std::map<std::string, std::string> Files;
    // Kept beside the map because the map sorts by name and would put the player file before the
    // weather file.
    std::vector<std::string> Order;
};

class LogicExFiles : public PlayersTest::CPlayersTest {};

// Weather first, then the players; XML without the lean flag, lean binary
// with it; reading gives a new manager with the players and the weather.
TEST_F(LogicExFiles, BothFilesGoIntoTheSetAndComeBack) {
    m_Manager->AddPlayer(2);
    m_Manager->AddPlayer(6);
    Status(6).PrestigePoints = 33;
    m_Manager->GetEntityVectorMap(2)->AddEntity(5, 77);
    for (bool lean : {false, true}) {
        CMemorySaveSet set;
        int32_t rain = 7;
        WriteLogicExFiles(set, lean, false, [&](Tw::ISerializer* s) { s->SerializeInt32(rain, "Rain", 0); },
                          *m_Manager);
        EXPECT_EQ(set.Order, (std::vector<std::string>{"GlobalWeatherHandlerEx.bin", "GlobalPlayerManagerEx.bin"}));
        for (const auto& [name, bytes] : set.Files) {
            const std::string head = lean ? "bin1" : "<?xml";
            EXPECT_EQ(bytes.substr(0, head.size()), head) << name;
        }
        if (!lean) {
            EXPECT_NE(set.Files["GlobalWeatherHandlerEx.bin"].find("<WeatherHandlerEx>"), std::string::npos);
            EXPECT_NE(set.Files["GlobalPlayerManagerEx.bin"].find("<PlayerManagerEx>"), std::string::npos);
        }

        // Starts at 0, so the 7 expected below can only come from the file.
        int32_t readRain = 0;
        std::unique_ptr<CPlayerManager> loaded =
            ReadLogicExFiles(set, lean, [&](Tw::ISerializer* s) { s->SerializeInt32(readRain, "Rain", 0); });
        ASSERT_NE(loaded, nullptr);
        EXPECT_NE(loaded.get(), m_Manager.get());
        EXPECT_EQ(readRain, 7);
        EXPECT_TRUE(loaded->DoesPlayerExist(2));
        EXPECT_TRUE(loaded->DoesPlayerExist(6));
        EXPECT_FALSE(loaded->DoesPlayerExist(3));
        EXPECT_EQ(loaded->GetPlayerStatus(6)->PrestigePoints, 33u);
        ASSERT_NE(loaded->GetEntityVectorMap(2), nullptr);
        EXPECT_TRUE(loaded->GetEntityVectorMap(2)->GetTypes().empty());  // indexes are not saved
    }
}

TEST_F(LogicExFiles, AMissingOrBrokenFileIsRefused) {
    m_Manager->AddPlayer(1);
    CMemorySaveSet set;
    WriteLogicExFiles(set, false, false, nullptr, *m_Manager);
    CMemorySaveSet withoutWeather = set;
    withoutWeather.Files.erase("GlobalWeatherHandlerEx.bin");
    EXPECT_THROW(ReadLogicExFiles(withoutWeather, false, nullptr), Tw::CException);
    CMemorySaveSet broken = set;
    // Cut off after its opening tags, so the XML starts well but does not end.
    broken.Files["GlobalPlayerManagerEx.bin"] = "<?xml version=\"1.0\"?><PlayerManagerEx><Players>";
    EXPECT_THROW(ReadLogicExFiles(broken, false, nullptr), Tw::CException);
    broken.Files["GlobalPlayerManagerEx.bin"] = "garbage";
    EXPECT_THROW(ReadLogicExFiles(broken, false, nullptr), Tw::CException);
    // The untouched set still reads, which ties the refusals above to the changes made to the
    // copies.
    EXPECT_NE(ReadLogicExFiles(set, false, nullptr), nullptr);
}

}  // namespace
