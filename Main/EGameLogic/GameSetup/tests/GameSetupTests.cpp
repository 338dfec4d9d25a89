#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "EGameLogic/GameSetup/GameSetup.h"
#include "EGameLogic/GameSetup/GameSetupApplication.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/System/Random16.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using EGL::CGameSetup;
using Tw::Testing::MessageOf;

// Players 1 to 8 of a map, recording what the setup does to them.
class CGameSetupRecorder final : public EGL::IGameSetupTarget, public EGL::IGameSetupPlayers {
public:
    struct SPlayer {
        bool Human = false;
        int32_t GameState = 0;
        int32_t Slot = 0;
        std::u16string Name;
        int32_t Team = -7;
        std::tuple<int32_t, int32_t, int32_t> Colors{-7, -7, -7};
        int32_t EntityDeletions = 0;
    };

    explicit CGameSetupRecorder(int32_t playerCount = 8) {
        for (int32_t p = 1; p <= playerCount; ++p) Players[p];
    }

    Tw::CRandom16& GetSetupRandomSource() override { return Random; }
    void CallSetupScript(const char* name, int32_t a, int32_t b) override {
        Calls.push_back(std::string(name) + "(" + std::to_string(a) + "," + std::to_string(b) + ")");
    }
    void PostTraitorType(int32_t player, const Tw::CStr& typeName) override {
        Calls.push_back("traitor " + std::to_string(player) + " " + typeName.c_str());
    }
    EGL::IGameSetupPlayers* GetSetupPlayers() override { return this; }
    bool HasPlayer(int32_t player) const override { return Players.count(player) != 0; }
    void SetPlayerHuman(int32_t player, bool human) override { Players.at(player).Human = human; }
    int32_t GetPlayerGameState(int32_t player) const override { return Players.at(player).GameState; }
    void SetPlayerGameState(int32_t player, int32_t state) override { Players.at(player).GameState = state; }
    int32_t GetPlayerSetupSlot(int32_t player) const override { return Players.at(player).Slot; }
    void SetPlayerSetupSlot(int32_t player, int32_t slot) override {
        EXPECT_FALSE(DiplomacyBegun) << "player " << player << " recorded after the diplomacy began";
        Players.at(player).Slot = slot;
    }
    void SetPlayerName(int32_t player, const Tw::CWStr& name) override { Players.at(player).Name = name; }
    void SetPlayerTeam(int32_t player, int32_t team) override {
        EXPECT_FALSE(DiplomacyBegun) << "player " << player << " joins a team after the diplomacy began";
        Players.at(player).Team = team;
    }
    void SetPlayerColors(int32_t player, int32_t color, int32_t logo, int32_t pattern) override {
        Players.at(player).Colors = {color, logo, pattern};
    }
    void DeletePlayerEntities(int32_t player) override { ++Players.at(player).EntityDeletions; }
    void SetDiplomacyState(int32_t player, int32_t other, int32_t state) override {
        // Every pair is set once per direction, and only once every player
        // is recorded: no player takes a slot or a team afterwards.
        EXPECT_EQ(Diplomacy.count({player, other}), 0u);
        DiplomacyBegun = true;
        Diplomacy[{player, other}] = state;
    }

    Tw::CRandom16 Random;
    std::map<int32_t, SPlayer> Players;
    std::vector<std::string> Calls;
    std::map<std::pair<int32_t, int32_t>, int32_t> Diplomacy;
    bool DiplomacyBegun = false;
};

// A setup of n slots, each (status, ID, team) in order.
CGameSetup MakeSetup(const std::vector<std::tuple<int32_t, int32_t, int32_t>>& slots, uint32_t seed = 0) {
    CGameSetup setup(static_cast<uint32_t>(slots.size()));
    for (size_t i = 0; i < slots.size(); ++i) {
        std::tie(setup.Slots[i].Status, setup.Slots[i].ID, setup.Slots[i].TeamID) = slots[i];
    }
    setup.RandomSeed = seed;
    return setup;
}

TEST(GameSetup, AFreshSetupPutsNobodyInTheGame) {
    const CGameSetup fresh;
    ASSERT_EQ(fresh.Slots.size(), 1u);
    EXPECT_EQ(fresh.Slotcount, 1);
    EXPECT_EQ(fresh.GetSlotStatus(1), EGL::PlayerSlotClosed);
    EXPECT_EQ(fresh.GetSlotID(1), -1);
    EXPECT_EQ(fresh.GetSlotColorIndex(1), -1);
    // Outside the slots: the default slot's values, and no slot to change.
    EXPECT_EQ(fresh.GetSlotStatus(2), EGL::PlayerSlotClosed);
    EXPECT_EQ(CGameSetup().FindSlot(0), nullptr);

    CGameSetupRecorder logic;
    logic.Players[1].GameState = 1;
    EGL::CGameLogicSetup held;
    held.Apply(fresh, logic);
    // Player 1 is free, so it is not in the game; the others are not touched.
    EXPECT_EQ(logic.Players[1].GameState, 0);
    EXPECT_EQ(logic.Players[1].EntityDeletions, 1);
    EXPECT_EQ(logic.Players[2].EntityDeletions, 0);
    EXPECT_TRUE(logic.Calls.empty());
    EXPECT_TRUE(logic.Diplomacy.empty());
}

TEST(GameSetup, DrawnNumbersComeFromTheFreeOnesThroughTheSecondGenerator) {
    struct SCase {
        uint32_t seed;
        uint32_t steppedSeed;  // the logic's random source afterwards: stepped once
        int32_t first;         // drawn for slot 1
        int32_t second;        // drawn for slot 2
        int32_t leftOver;
    };
    for (const SCase& c : {SCase{99, 3337232912u, 1, 4, 3}, SCase{4711, 4273037732u, 4, 3, 1}}) {
        // Slots 1 and 2 draw, slot 3 claims player 2, slot 4 is closed.
        const CGameSetup setup = MakeSetup({{1, 0, 1}, {2, 0, 2}, {2, 2, 3}, {3, -1, 4}}, c.seed);
        CGameSetupRecorder logic;
        EGL::CGameLogicSetup held;
        held.Apply(setup, logic);
        EXPECT_EQ(logic.Random.Seed, c.steppedSeed);
        // The logic's copy holds the drawn numbers; the given setup is unchanged.
        EXPECT_EQ(held.Get().GetSlotID(1), c.first) << c.seed;
        EXPECT_EQ(held.Get().GetSlotID(2), c.second) << c.seed;
        EXPECT_EQ(held.Get().GetSlotID(3), 2);
        EXPECT_EQ(setup.GetSlotID(1), 0);
        EXPECT_TRUE(logic.Players[c.first].Human);
        EXPECT_FALSE(logic.Players[c.second].Human);
        EXPECT_EQ(logic.Players[c.first].Slot, 1);
        EXPECT_EQ(logic.Players[c.second].Slot, 2);
        EXPECT_EQ(logic.Players[2].Slot, 3);
        for (int32_t player : {c.first, c.second, 2}) EXPECT_EQ(logic.Players[player].GameState, 1);
        // The number left over is a player not in the game; 5 to 8 were never free.
        EXPECT_EQ(logic.Players[c.leftOver].EntityDeletions, 1);
        EXPECT_EQ(logic.Players[5].EntityDeletions, 0);
    }
}

TEST(GameSetup, TeamsGiveFriendsAndEnemies) {
    // Slots 1 and 3 share team 7; slot 2 is alone; slot 4 does not play.
    const CGameSetup setup = MakeSetup({{1, 1, 7}, {2, 2, 5}, {2, 3, 7}, {3, 4, 7}});
    CGameSetupRecorder logic;
    EGL::CGameLogicSetup().Apply(setup, logic);
    const std::map<std::pair<int32_t, int32_t>, int32_t> expected = {
        {{1, 3}, 1}, {{3, 1}, 1}, {{1, 2}, 3}, {{2, 1}, 3}, {{2, 3}, 3}, {{3, 2}, 3}};
    EXPECT_EQ(logic.Diplomacy, expected);
    EXPECT_EQ(logic.Players[3].Team, 7);
    EXPECT_EQ(logic.Players[4].Team, -7);  // untouched
}

TEST(GameSetup, SlotValuesReachTheirPlayers) {
    CGameSetup setup = MakeSetup({{1, 2, 1}, {1, 1, 2}});
    setup.VictoryConditionIndex = 0;
    setup.ResourceModificatorIndex = 2;
    setup.Slots[0].Name = "K\xc3\xa4the";
    setup.Slots[0].ColorIndex = 4;
    setup.Slots[0].LogoIndex = 5;
    setup.Slots[0].PatternIndex = 6;
    setup.Slots[0].KnightIndex = 1;
    setup.Slots[0].TraitorTypeName = "U_Traitor";
    // ColorIndex -1 ignores the logo; a traitor type on slot 2 has no effect.
    // Slot 1 holds player 2: its traitor type is still player 1's event.
    setup.Slots[1].LogoIndex = 5;
    setup.Slots[1].TraitorTypeName = "U_Other";
    setup.Slots[1].Name = "Second";

    CGameSetupRecorder logic;
    logic.Players[1].Slot = 4;  // already in a slot: keeps its name
    logic.Players[1].Name = u"Kept";
    EGL::CGameLogicSetup().Apply(setup, logic);
    EXPECT_EQ(logic.Calls,
              (std::vector<std::string>{"GameCallback_InitVictoryCondition(1,0)", "GameCallback_InitMPResources(3,2)",
                                        "GameCallback_CreateKnightByTypeOrIndex(2,2)", "traitor 1 U_Traitor",
                                        "GameCallback_InitMPResources(3,1)"}));
    EXPECT_EQ(logic.Players[2].Name, u"K\u00e4the");
    EXPECT_EQ(logic.Players[2].Colors, std::make_tuple(4, 5, 6));
    EXPECT_EQ(logic.Players[1].Colors, std::make_tuple(-7, -7, -7));
    EXPECT_EQ(logic.Players[1].Name, u"Kept");
    EXPECT_EQ(logic.Players[1].Slot, 2);
}

TEST(GameSetup, SlotCountsAndPlayerNumbersOutsideTheGameAreRefused) {
    CGameSetupRecorder logic;
    EGL::CGameLogicSetup held;
    CGameSetup tooMany = MakeSetup({{1, 1, 1}, {1, 2, 1}});
    tooMany.Slotcount = 3;
    CGameSetup nine(9);
    CGameSetup negative;
    negative.Slotcount = -1;
    for (const CGameSetup* refused : {&tooMany, &nine, &negative}) {
        EXPECT_NE(MessageOf([&] { held.Apply(*refused, logic); }).find("slots cannot take part"), std::string::npos);
    }
    // Nothing changed: the logic's copy is still the fresh one, no player was touched.
    EXPECT_EQ(held.Get().Slots.size(), 1u);
    EXPECT_EQ(logic.Random.Seed, Tw::CRandom16::kInitialSeed);
    EXPECT_EQ(logic.Players[1].EntityDeletions, 0);

    // A slot naming player 9 is left out and claims nothing.
    const CGameSetup setup = MakeSetup({{1, 9, 1}, {1, 0, 1}});
    CGameSetupRecorder fewer(2);
    held.Apply(setup, fewer);
    EXPECT_EQ(held.Get().GetSlotID(2) >= 1 && held.Get().GetSlotID(2) <= 2, true);
    EXPECT_EQ(fewer.Players.size(), 2u);
    EXPECT_TRUE(fewer.Diplomacy.empty());  // one player in the game

    // Choices the scripts cannot be given a number for (index + 1) are left out.
    CGameSetup largest = MakeSetup({{1, 1, 1}});
    largest.VictoryConditionIndex = INT32_MAX;
    largest.ResourceModificatorIndex = INT32_MAX;
    largest.Slots[0].KnightIndex = INT32_MAX;
    largest.Slots[0].TraitorTypeName = "U_Traitor";
    CGameSetupRecorder one(1);
    held.Apply(largest, one);
    EXPECT_EQ(one.Calls, std::vector<std::string>{"traitor 1 U_Traitor"});
    EXPECT_EQ(one.Players[1].GameState, 1);
}

// A setup in a block "GameSetup", in the form (Tw::ESerializationMode).
std::string WriteSetup(CGameSetup& setup, uint32_t mode) {
    Tw::CMemoryStream stream;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
        writer->BeginOfBlock("GameSetup", 1, 1, 0);
        setup.Serialize(writer.get(), 1);
        writer->EndOfBlock();
        writer->Finish();
    }
    std::string bytes = Tw::Testing::StreamText(stream);
    if (mode == Tw::SerializationModeXml) bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
    return bytes;
}

void ReadSetup(const std::string& bytes, CGameSetup& setup) {
    std::unique_ptr<Tw::ISerializationReader> reader(
        Tw::CreateSerializationReader(Tw::Testing::StreamWith(bytes).release(), true, false));
    reader->BeginOfBlock("GameSetup", 1, 1, 0);
    setup.Serialize(reader.get(), 1);
    reader->EndOfBlock();
}

TEST(GameSetup, StoredUnderItsMemberTableNames) {
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<GameSetup>
 <Slots>
  <Slot>
   <Name>Anna</Name>
   <ID>2</ID>
   <TeamID>1</TeamID>
   <Status>1</Status>
   <ColorIndex>3</ColorIndex>
   <LogoIndex>4</LogoIndex>
   <PatternIndex>5</PatternIndex>
   <KnightIndex>0</KnightIndex>
   <TraitorTypeName>U_Traitor</TraitorTypeName>
  </Slot>
  <Slot>
   <Name></Name>
   <ID>-1</ID>
   <TeamID>2</TeamID>
   <Status>2</Status>
   <ColorIndex>-1</ColorIndex>
   <LogoIndex>-1</LogoIndex>
   <PatternIndex>-1</PatternIndex>
   <KnightIndex>-1</KnightIndex>
   <TraitorTypeName></TraitorTypeName>
  </Slot>
 </Slots>
 <Slotcount>2</Slotcount>
 <RandomSeed>4000000000</RandomSeed>
 <VictoryConditionIndex>1</VictoryConditionIndex>
 <ResourceModificatorIndex>-1</ResourceModificatorIndex>
 <IsNetworkGame>true</IsNetworkGame>
</GameSetup>
)";
    CGameSetup read(5);
    ReadSetup(xml, read);
    ASSERT_EQ(read.Slots.size(), 2u);
    EXPECT_STREQ(read.Slots[0].Name.c_str(), "Anna");
    EXPECT_EQ(read.GetSlotPatternIndex(1), 5);
    EXPECT_STREQ(read.GetSlotTraitorTypeName(1).c_str(), "U_Traitor");
    EXPECT_EQ(read.GetSlotStatus(2), EGL::PlayerSlotComputer);
    EXPECT_EQ(read.RandomSeed, 4000000000u);
    EXPECT_TRUE(read.IsNetworkGame);

    // Written again, it is the same text; through the binary form too.
    EXPECT_EQ(WriteSetup(read, Tw::SerializationModeXml), xml);
    CGameSetup again;
    ReadSetup(WriteSetup(read, Tw::SerializationModeBinary), again);
    EXPECT_EQ(WriteSetup(again, Tw::SerializationModeXml), xml);
}

}  // namespace
