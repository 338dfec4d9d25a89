// The map information record: its stored form in both directions, the nine
// player infos with nine diplomacy states whatever the file holds, start
// goods in name order, the multiplayer flag kept on a new save, the climate
// zone by name and bad documents.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using Tw::Testing::MessageOf;
using Tw::Testing::StreamText;
using Tw::Testing::StreamWith;

// The body goes in as it is, without escaping, so callers pass finished elements. Whatever the
// body lacks is absent from the document, which is how the tests below get files with missing
// parts.
std::string InfoXml(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<MapInfo>\r\n" + body + "</MapInfo>\r\n";
}

// The states repeat 1, 2, 3 (i % 3 + 1), so none of them is -1 and a state filled in by the reader
// can be told from one in the file. Twelve states give 1, 2, 3 four times over.
std::string Diplomacy(int count) {
    std::string states;
    for (int i = 0; i < count; ++i) states += "<State>" + std::to_string(i % 3 + 1) + "</State>";
    return "<Diplomacy>" + states + "</Diplomacy>";
}

class MapInfoTest : public ::testing::Test {
protected:
    // The climate zone is stored by name, so Save and Load need an ID manager that knows the
    // names. One is made here if none is registered under the key yet. ID 1 is the default zone of
    // a new record, and ID 2 is the one the round trip below writes as "Asia".
    void SetUp() override {
        if (Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey) == nullptr) {
            m_Climates = std::make_unique<Tw::CIDManager>(EGL::kClimateZonesIDManagerKey);
            m_Climates->RegisterID("Generic", 1);
            m_Climates->RegisterID("Asia", 2);
        }
    }

    // An exception from Load passes straight through to the caller. The stream is a temporary that
    // lives until the end of the full expression, so it outlasts the Load call.
    EGL::CMapInfo Read(const std::string& bytes) {
        EGL::CMapInfo info;
        info.Load(*StreamWith(bytes));
        return info;
    }

    // Stays null when a manager already existed. As a member of the fixture it remains alive for
    // the whole test body, through each Load and Save in it.
    std::unique_ptr<Tw::CIDManager> m_Climates;
};

TEST_F(MapInfoTest, PlayerInfosAndDiplomacyAreAlwaysNine) {
    // A new record, and a file without player infos.
    for (const EGL::CMapInfo& info : {EGL::CMapInfo(), Read(InfoXml("<Version>2</Version>"))}) {
        ASSERT_EQ(info.PlayerInfos.size(), 9u);
        for (const EGL::CMapInfoPlayer& player : info.PlayerInfos) {
            EXPECT_EQ(player.Diplomacy, std::vector<int32_t>(9, -1));
        }
    }

    // Twelve states are cut to nine, three filled with -1; eleven infos cut
    // to nine, two filled with defaults.
    std::string infos = "<Info><Name>Red</Name><AI>3</AI>" + Diplomacy(12) + "</Info>" + "<Info>" + Diplomacy(3) + "</Info>";
    // Adds nine infos to the two above, eleven in all. From the third info on, AI equals the
    // position in the list, so AI 8 in the last kept record shows that the cut drops the end of
    // the list and shifts nothing.
    for (int i = 2; i < 11; ++i) infos += "<Info><AI>" + std::to_string(i) + "</AI><Diplomacy/></Info>";
    EGL::CMapInfo info = Read(InfoXml("<PlayerInfos>" + infos + "</PlayerInfos>"));
    ASSERT_EQ(info.PlayerInfos.size(), 9u);
    EXPECT_EQ(info.PlayerInfos[0].Name, Tw::CWStr("Red"));
    EXPECT_EQ(info.PlayerInfos[0].AI, 3);
    EXPECT_EQ(info.PlayerInfos[0].Diplomacy, (std::vector<int32_t>{1, 2, 3, 1, 2, 3, 1, 2, 3}));
    // The three states read stay in front, for players 0 to 2, and the filling goes behind them.
    EXPECT_EQ(info.PlayerInfos[1].Diplomacy, (std::vector<int32_t>{1, 2, 3, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(info.PlayerInfos[8].AI, 8);
    // This info has an empty "Diplomacy" element, so all nine states come from the filling.
    EXPECT_EQ(info.PlayerInfos[2].Diplomacy, std::vector<int32_t>(9, -1));

    // One info in the file fills record 0. Records 1 to 8 must then equal a new player: AI 0 and
    // nine states of -1.
    EGL::CMapInfo few = Read(InfoXml("<PlayerInfos><Info><AI>5</AI>" + Diplomacy(9) + "</Info></PlayerInfos>"));
    ASSERT_EQ(few.PlayerInfos.size(), 9u);
    EXPECT_EQ(few.PlayerInfos[0].AI, 5);
    EXPECT_EQ(few.PlayerInfos[4].AI, 0);
    EXPECT_EQ(few.PlayerInfos[4].Diplomacy, std::vector<int32_t>(9, -1));
}

TEST_F(MapInfoTest, StartGoodsAreWrittenInNameOrderAndTheFirstAmountStays) {
    EGL::CMapInfo info = Read(InfoXml(
        "<StartGoods><Good><Type>G_Wood</Type><Amount>5</Amount></Good><Good><Type>G_Gold</Type><Amount>7</Amount>"
        "</Good><Good><Type>G_Wood</Type><Amount>9</Amount></Good><Good><Type>G_Bread</Type><Amount>1</Amount>"
        "</Good></StartGoods>"));
    // Four blocks give three entries, because "G_Wood" occurs twice. Its first amount, 5, must win
    // over the later 9.
    ASSERT_EQ(info.StartGoods.size(), 3u);
    EXPECT_EQ(info.StartGoods.at("G_Wood"), 5);
    Tw::CMemoryStream saved;
    info.Save(saved);
    const std::string text = StreamText(saved);
    const size_t bread = text.find("G_Bread");
    const size_t gold = text.find("G_Gold");
    const size_t wood = text.find("G_Wood");
    ASSERT_NE(wood, std::string::npos) << text;
    // Checking "G_Wood" for npos above is enough for all three names. npos is the largest size_t,
    // so a missing "G_Bread" or "G_Gold" would fail one of these two comparisons.
    EXPECT_LT(bread, gold);
    EXPECT_LT(gold, wood);
    // The search starts one character past the first hit, so it finds a second "G_Wood" block if
    // the repeated good was written too.
    EXPECT_EQ(text.find("G_Wood", wood + 1), std::string::npos);
}

TEST_F(MapInfoTest, EveryFieldGoesThroughEveryFormAndTheMultiplayerFlagStays) {
    EGL::CMapInfo info;
    info.Version = 2;
    info.NameKey = "Maps/Test/Name";
    info.Name = "Test";
    info.Desc = "A test";
    info.Mode = "Free";
    info.SizeX = 64;
    info.SizeY = 64;
    // Differs from the default 1, so a zone lost on the way shows up. PreloadModels is set to
    // false below for the same reason, as its default is true.
    info.ClimateZone = 2;
    info.Keys = {4, 5};
    info.GUID.GUID = "{0B4A3F6C-33E8-4B5C-9C1B-7B9B3E0F1A2D}";
    info.PreloadModels = false;
    info.PlayListCombatLarge = "combat_large";
    // Player 1 has an entry that says false, while player 3 has none. UseLargeCombatMusic answers
    // false for both, so the comparison of the whole map is what proves that the false entry was
    // stored.
    info.CombatMusic = {{2, true}, {1, false}};
    info.MaxPlayers = 2;
    // The two escaped bytes are a u with two dots in UTF-8, which takes the name beyond ASCII in
    // each form.
    info.PlayerInfos[1].Name = Tw::CWStr("Blau \xC3\xBC");
    info.PlayerInfos[1].Head = Tw::CWStr("H_Knight");
    info.PlayerInfos[1].Diplomacy[2] = 3;
    info.StartGoods = {{"G_Gold", 100}, {"G_Wood", 20}};
    // These coordinates have exact float values, 200.5 included, so the positions can be compared
    // for equality after passing through text.
    info.StartPositions = {EGL::C2DVector(100.0f, 200.5f), EGL::C2DVector(3000.0f, 0.0f)};
    info.ValidPlayerColors = {1, 3};
    // The empty second name must come back as an element of its own, otherwise the list would
    // shrink to one.
    info.ValidKnightNames = {"U_KnightA", ""};
    info.ValidResourceModificators = {"Low"};
    info.ValidVictoryConditions = {"Conquest", "Time"};
    info.MultiPlayerMapMode = true;

    // Compares a record read back with the one above, which it holds by reference. The form's name
    // goes into the trace, so that a failure tells which of the three forms broke.
    const auto check = [&](const EGL::CMapInfo& read, const char* form) {
        SCOPED_TRACE(form);
        EXPECT_EQ(read.Version, 2);
        EXPECT_EQ(read.NameKey, info.NameKey);
        EXPECT_EQ(read.Desc, info.Desc);
        EXPECT_EQ(read.Mode, info.Mode);
        EXPECT_EQ(read.SizeY, 64);
        EXPECT_EQ(read.ClimateZone, 2u);
        EXPECT_EQ(read.Keys, info.Keys);
        EXPECT_EQ(read.GUID.GUID, info.GUID.GUID);
        EXPECT_FALSE(read.PreloadModels);
        EXPECT_EQ(read.PlayListCombatLarge, info.PlayListCombatLarge);
        EXPECT_EQ(read.CombatMusic, info.CombatMusic);
        EXPECT_TRUE(read.UseLargeCombatMusic(2));
        EXPECT_FALSE(read.UseLargeCombatMusic(1));
        EXPECT_FALSE(read.UseLargeCombatMusic(3));
        EXPECT_EQ(read.MaxPlayers, 2);
        EXPECT_EQ(read.PlayerInfos[1].Name, info.PlayerInfos[1].Name);
        EXPECT_EQ(read.PlayerInfos[1].Head, info.PlayerInfos[1].Head);
        EXPECT_EQ(read.PlayerInfos[1].Diplomacy, info.PlayerInfos[1].Diplomacy);
        EXPECT_EQ(read.StartGoods, info.StartGoods);
        EXPECT_EQ(read.StartPositions, info.StartPositions);
        EXPECT_EQ(read.ValidPlayerColors, info.ValidPlayerColors);
        EXPECT_EQ(read.ValidKnightNames, info.ValidKnightNames);
        EXPECT_EQ(read.ValidResourceModificators, info.ValidResourceModificators);
        EXPECT_EQ(read.ValidVictoryConditions, info.ValidVictoryConditions);
        EXPECT_TRUE(read.MultiPlayerMapMode);
    };

    Tw::CMemoryStream xml;
    info.Save(xml);
    const std::string text = StreamText(xml);
    EXPECT_NE(text.find("<ClimateZone>Asia</ClimateZone>"), std::string::npos) << text;
    EXPECT_NE(text.find("<MultiPlayerMapMode>1</MultiPlayerMapMode>"), std::string::npos) << text;
    xml.SetPosition(0);
    check(Read(text), "XML");
    // Saving what was read keeps the flag.
    Tw::CMemoryStream again;
    // Goes round twice: the record read from the text is saved and read once more, so a flag that
    // reading accepts but saving drops would be caught here.
    Read(text).Save(again);
    EXPECT_TRUE(Read(StreamText(again)).MultiPlayerMapMode);

    // Save writes XML, so for the binary forms the test opens the block itself, under the same
    // name and with version 1, and calls Serialize inside it. Reading goes through the same Load
    // as before, which has to tell the form from the bytes.
    for (uint32_t mode : {Tw::SerializationModeBinary, Tw::SerializationModeLeanBinary}) {
        Tw::CMemoryStream binary;
        {
            std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &binary, false));
            writer->BeginOfBlock(EGL::kMapInfoBlockName, 1, 1, 0);
            info.Serialize(writer.get(), 1);
            writer->EndOfBlock();
            writer->Finish();
        }
        check(Read(StreamText(binary)), mode == Tw::SerializationModeBinary ? "binary" : "lean binary");
    }

    // Files of older writers have no flag; any non-zero value sets it.
    EXPECT_FALSE(Read(InfoXml("<Version>2</Version>")).MultiPlayerMapMode);
    // The value -3 shows that the flag is not compared with 1.
    EXPECT_TRUE(Read(InfoXml("<MultiPlayerMapMode>-3</MultiPlayerMapMode>")).MultiPlayerMapMode);
}

TEST_F(MapInfoTest, BadDocumentsAreRefusedAndTheRecordStaysAsItWas) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"other root", "<?xml version=\"1.0\"?>\r\n<root><Version>2</Version></root>"},
        {"unknown climate zone", InfoXml("<ClimateZone>Mars</ClimateZone>")},
        {"version not a number", InfoXml("<Version>two</Version>")},
        {"state beyond 32 bits",
         InfoXml("<PlayerInfos><Info><Diplomacy><State>99999999999</State></Diplomacy></Info></PlayerInfos>")},
        {"good without amount", InfoXml("<StartGoods><Good><Type>G_Gold</Type></Good></StartGoods>")},
        {"bad state", InfoXml("<PlayerInfos><Info><Diplomacy><State>x</State></Diplomacy></Info></PlayerInfos>")},
        {"start position at no number",
         InfoXml("<StartPositions><StartPosition><X>nan</X><Y>0.5</Y></StartPosition></StartPositions>")},
        {"start position beyond the float range",
         InfoXml("<StartPositions><StartPosition><X>0.5</X><Y>1e300</Y></StartPosition></StartPositions>")},
    };
    // Each case starts from a fresh record with two marks in it. Reading empties a container
    // before filling it, so a Load that worked directly on this record would lose "G_Kept" in the
    // case of the good without an amount.
    for (const auto& c : cases) {
        EGL::CMapInfo info;
        info.Version = 7;
        info.StartGoods["G_Kept"] = 1;
        // Any text other than "<no exception>" counts as a refusal, so the wording of the messages
        // is not fixed by this test.
        EXPECT_NE(MessageOf([&] { info.Load(*StreamWith(c.bytes)); }), "<no exception>") << c.name;
        EXPECT_EQ(info.Version, 7) << c.name;
        EXPECT_EQ(info.StartGoods.size(), 1u) << c.name;
    }
}

}  // namespace
