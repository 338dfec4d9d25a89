// Feeds arbitrary game setups (a block "GameSetup" in any serialized form, as
// a game start or a network host would hand one over) to a setup, then
// applies it to players 1 to 8 of a stand-in logic.  Bad input must end in
// Tw::CException, never in a crash, a hang or unbounded memory, and applying
// must never reach a player outside 1 to 8.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/GameSetup/GameSetup.h"
#include "EGameLogic/GameSetup/GameSetupApplication.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/System/Random16.h"

namespace {

// Players 1 to 8; any other number reaching them is a fault.
class CGameSetupFuzzLogic final : public EGL::IGameSetupTarget, public EGL::IGameSetupPlayers {
public:
    Tw::CRandom16& GetSetupRandomSource() override { return m_Random; }
    void CallSetupScript(const char*, int32_t, int32_t b) override {
        if (b != 0) Check(b);
    }
    void PostTraitorType(int32_t player, const Tw::CStr&) override { Check(player); }
    EGL::IGameSetupPlayers* GetSetupPlayers() override { return this; }

    bool HasPlayer(int32_t player) const override { return player >= 1 && player <= 8; }
    void SetPlayerHuman(int32_t player, bool) override { Check(player); }
    int32_t GetPlayerGameState(int32_t player) const override { return m_States[Check(player)]; }
    void SetPlayerGameState(int32_t player, int32_t state) override { m_States[Check(player)] = state; }
    int32_t GetPlayerSetupSlot(int32_t player) const override { return m_Slots[Check(player)]; }
    void SetPlayerSetupSlot(int32_t player, int32_t slot) override { m_Slots[Check(player)] = slot; }
    void SetPlayerName(int32_t player, const Tw::CWStr&) override { Check(player); }
    void SetPlayerTeam(int32_t player, int32_t) override { Check(player); }
    void SetPlayerColors(int32_t player, int32_t, int32_t, int32_t) override { Check(player); }
    void DeletePlayerEntities(int32_t player) override { Check(player); }
    void SetDiplomacyState(int32_t player, int32_t other, int32_t) override {
        Check(player);
        Check(other);
    }

private:
    // The player's number, when it is one of 1 to 8.
    int32_t Check(int32_t player) const {
        if (!HasPlayer(player)) {
            fprintf(stderr, "GameSetupFuzz: player %d reached\n", player);
            abort();
        }
        return player;
    }

    Tw::CRandom16 m_Random;
    int32_t m_States[9] = {};
    int32_t m_Slots[9] = {};
};

std::string GameSetupFuzzWrite(EGL::CGameSetup& setup, uint32_t mode) {
    return TwFuzz::WriteSerializedBlock("GameSetup", mode, [&](Tw::ISerializationWriter* writer) { setup.Serialize(writer, 1); });
}

// Seeds: a fresh setup, and four slots drawing, claiming and closed.
void GameSetupFuzzWriteSeeds(const char* folder) {
    EGL::CGameSetup fresh;
    EGL::CGameSetup four(4);
    four.RandomSeed = 99;
    four.VictoryConditionIndex = 1;
    four.ResourceModificatorIndex = 0;
    const int32_t slots[4][3] = {{1, 0, 1}, {2, 0, 2}, {2, 2, 1}, {3, -1, 4}};
    for (int i = 0; i < 4; ++i) {
        four.Slots[i].Status = slots[i][0];
        four.Slots[i].ID = slots[i][1];
        four.Slots[i].TeamID = slots[i][2];
    }
    four.Slots[0].Name = "Anna";
    four.Slots[0].ColorIndex = 3;
    four.Slots[0].KnightIndex = 0;
    four.Slots[0].TraitorTypeName = "U_Traitor";
    int number = 0;
    for (EGL::CGameSetup* setup : {&fresh, &four}) {
        for (uint32_t mode : TwFuzz::kSerializationModes) {
            TwFuzz::WriteSeed(folder, "setup" + std::to_string(number++), GameSetupFuzzWrite(*setup, mode));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = TwFuzz::SeedFolder()) {
        GameSetupFuzzWriteSeeds(folder);
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    try {
        std::unique_ptr<Tw::ISerializationReader> reader = TwFuzz::OpenSerializedInput(data, size);
        EGL::CGameSetup setup;
        reader->BeginOfBlock("GameSetup", 1, 1, 0);
        setup.Serialize(reader.get(), 1);
        reader->EndOfBlock();
        CGameSetupFuzzLogic logic;
        EGL::CGameLogicSetup held;
        held.Apply(setup, logic);
    } catch (const Tw::CException&) {
    }
    return 0;
}
