// Feeds arbitrary bytes to the readers of the map's territory file
// ("Territory.bin.gz": the territory manager, any serialized form, gzipped
// or not) and of the saved players (the player manager's block with its
// statuses, as a saved game holds it).  The first byte selects the reader;
// what was read is worked on (rebuilt, turned, written again).  Bad input
// must end in Tw::CException, never in a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Territory/TerritoryFile.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "EGameLogic/Territory/TerritoryWorld.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

// A landscape for the border pins: every cell open land.
class CTerritoryFuzzWorld final : public EGL::ITerritoryWorld {
public:
    bool IsInsideBlockingGrid(int32_t column, int32_t row) const override {
        return column >= 0 && row >= 0 && column < 2048 && row < 2048;
    }
    bool IsBlockingCell(int32_t column, int32_t row) const override { return (column * 7 + row) % 11 == 0; }
    bool IsPositionOutsideLandscape(const EGL::C2DVector&) const override { return false; }
};

// The players' fake logic: a player manager to answer for, on a landscape of
// 24 x 20 squares (the size of the exploration maps).
class CPlayersFuzzServices final : public EGL::IPlayerServices {
public:
    EGL::CPlayerManager* GetPlayerManager() const override { return Manager; }
    void GetLandscapeSize(int32_t& sizeX, int32_t& sizeY) const override {
        sizeX = 24;
        sizeY = 20;
    }
    EGL::CPlayerManager* Manager = nullptr;
};

CTerritoryFuzzWorld g_TerritoryFuzzWorld;
CPlayersFuzzServices g_PlayersFuzzServices;

void TerritoryPlayersFuzzSetUp() {
    static const bool done = [] {
        // The ID managers the saved statuses name, each with a few names.
        for (uint32_t key : {0x68D5322Du, 0x6C908ECDu, 0xD9EDD2FDu, 0x644B28E4u, 0x77890955u, 0x63D47625u}) {
            if (Tw::GetIDManagerByKey(key) == nullptr) {
                auto* ids = new Tw::CIDManager(key, "TerritoryPlayersFuzz");
                ids->RegisterID("First");
                ids->RegisterID("Second");
            }
        }
        EGL::SetTerritoryWorld(&g_TerritoryFuzzWorld);
        EGL::SetPlayerServices(&g_PlayersFuzzServices);
        EGL::SPlayerHooks hooks;
        hooks.PlayerAdded = [](EGL::CPlayerManager& manager, int32_t player) { manager.CreatePlayerStatus(player); };
        EGL::SetPlayerHooks(hooks);
        return true;
    }();
    (void)done;
}

constexpr const char* kPlayersBlock = "PlayerManagerEx";

std::string WritePlayers(EGL::CPlayerManager& players, uint32_t mode) {
    Tw::CMemoryStream out;
    std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &out, false));
    writer->BeginOfBlock(kPlayersBlock, 1, 1, 0);
    players.Serialize(writer.get());
    writer->EndOfBlock();
    writer->Finish();
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

void ReadPlayers(EGL::CPlayerManager& players, Tw::CMemoryStream& stream) {
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(&stream, false, false));
    reader->BeginOfBlock(kPlayersBlock, 1, 1, 0);
    players.Serialize(reader.get());
    reader->EndOfBlock();
}

void WriteTerritoryFuzzSeed(const char* folder, const std::string& name, uint8_t selector, const std::string& body) {
    const std::string path = std::string(folder) + "/" + name;
    if (FILE* file = fopen(path.c_str(), "wb")) {
        fwrite(&selector, 1, 1, file);
        fwrite(body.data(), 1, body.size(), file);
        fclose(file);
    }
}

// With TW_FUZZ_WRITE_SEEDS set, writes a territory file (gzipped XML and
// plain binary) and saved players (XML and binary) made by our writers, and
// ends.
void WriteTerritoryPlayersSeeds() {
    const char* folder = getenv("TW_FUZZ_WRITE_SEEDS");
    if (folder == nullptr) return;
    TerritoryPlayersFuzzSetUp();
    EGL::CTerritoryManager territories;
    territories.Reset(24, 20);
    const uint32_t hill = territories.CreateTerritory(2, "Hill", 0xFF804020u);
    const uint32_t lake = territories.CreateTerritory(0, "Lake", 0xFF0000FFu);
    const uint32_t wood = territories.CreateTerritory(5, "Wood", 0xFF00FF00u);
    for (int32_t row = 0; row < 20; ++row) {
        for (int32_t column = 0; column < 24; ++column) {
            territories.SetTerritoryIDAt(column < 10 ? hill : row < 8 ? lake : column > 20 ? wood : 0, column, row);
        }
    }
    territories.DeleteTerritory(lake);
    territories.GetHerbivoreTerritories().push_back({EGL::C2DVector(500, 700), 250.0f});
    territories.Rebuild();
    Tw::CMemoryStream gzipped;
    EGL::WriteTerritoryFile(territories, gzipped);
    WriteTerritoryFuzzSeed(folder, "territory-xml-gz", 0,
                           std::string(reinterpret_cast<const char*>(gzipped.GetData()), gzipped.GetSize()));
    Tw::CMemoryStream binary;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(
            Tw::CreateSerializationWriter(Tw::SerializationModeBinary, &binary, false));
        writer->BeginOfBlock(EGL::kTerritoryBlockName, 1, EGL::CTerritoryManager::kSerializationVersion, 0);
        territories.Serialize(writer.get(), EGL::CTerritoryManager::kSerializationVersion);
        writer->EndOfBlock();
        writer->Finish();
    }
    WriteTerritoryFuzzSeed(folder, "territory-binary", 0,
                           std::string(reinterpret_cast<const char*>(binary.GetData()), binary.GetSize()));

    // The XML form with a next ID of 0 (which would hand out territory 0
    // again), and an animal territory at no number.
    {
        Tw::CMemoryStream xml;
        std::unique_ptr<Tw::ISerializationWriter> writer(
            Tw::CreateSerializationWriter(Tw::SerializationModeXml, &xml, false));
        writer->BeginOfBlock(EGL::kTerritoryBlockName, 1, EGL::CTerritoryManager::kSerializationVersion, 0);
        territories.Serialize(writer.get(), EGL::CTerritoryManager::kSerializationVersion);
        writer->EndOfBlock();
        writer->Finish();
        std::string text(reinterpret_cast<const char*>(xml.GetData()), xml.GetSize());
        const size_t next = text.find("<NextID>");
        if (next != std::string::npos) {
            WriteTerritoryFuzzSeed(folder, "territory-next-id-0", 0,
                                   text.substr(0, next) + "<NextID>0</NextID>" +
                                       text.substr(text.find("</NextID>", next) + 9));
        }
        const size_t centre = text.find("<X>500");
        if (centre != std::string::npos) {
            WriteTerritoryFuzzSeed(folder, "territory-animal-nan", 0,
                                   text.substr(0, centre) + "<X>nan" + text.substr(centre + 6));
        }
    }

    EGL::CPlayerManager players;
    g_PlayersFuzzServices.Manager = &players;
    players.AddPlayer(1);
    players.AddPlayer(4);
    players.SetShareExplorationWithPlayer(1, 4, true);
    players.ActivateUpdateOfExplorationForAllPlayers();
    players.ExecuteTurn();  // the exploration's maps and cycle under way
    EGL::CPlayerStatus* status = players.GetPlayerStatus(4);
    status->AddBuff(EGL::SBuffRecord{1, 1, 30, 0.25f});
    status->ResourceAddedToPlayerStock(2, 15);
    status->SetGoodLockState(1, true);
    status->AddStrikingWorker(3, 77);
    status->GetTributes().AddOrUpdateTribute(5, EGL::CGoodAmounts{}, 0, 1, "Tribute");
    status->GetQuests().AddOrUpdateQuest(2, 1, "Quest", "Text", EGL::C2DVector());
    WriteTerritoryFuzzSeed(folder, "players-xml", 1, WritePlayers(players, Tw::SerializationModeXml));
    WriteTerritoryFuzzSeed(folder, "players-binary", 1, WritePlayers(players, Tw::SerializationModeBinary));
    // Stored turns at the end of the range: the next updates are computed
    // without overflow.
    status->LastPrestigePointsUpdateTurn = INT32_MAX;
    status->LastCityReputationUpdateTurn = INT32_MAX;
    WriteTerritoryFuzzSeed(folder, "players-last-turns", 1, WritePlayers(players, Tw::SerializationModeBinary));
    g_PlayersFuzzServices.Manager = nullptr;
    exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WriteTerritoryPlayersSeeds();
    TerritoryPlayersFuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (4u << 20)) return 0;
    Tw::CMemoryStream stream;
    stream.Write(data + 1, static_cast<uint32_t>(size - 1));
    stream.SetPosition(0);
    try {
        if (data[0] % 2 == 0) {
            EGL::CTerritoryManager territories;
            EGL::ReadTerritoryFile(territories, stream);
            territories.ResetClaims();
            territories.UpdateAfterMapLoad();
            territories.SetRebuildBeforeWriting(true);
            Tw::CMemoryStream out;
            EGL::WriteTerritoryFile(territories, out);
        } else {
            EGL::CPlayerManager players;
            g_PlayersFuzzServices.Manager = &players;
            ReadPlayers(players, stream);
            for (int32_t turn = 0; turn < 3; ++turn) players.ExecuteTurn();
            players.AddPlayer(8);
            WritePlayers(players, Tw::SerializationModeBinary);
            g_PlayersFuzzServices.Manager = nullptr;
        }
    } catch (const Tw::CException&) {
        g_PlayersFuzzServices.Manager = nullptr;
    }
    return 0;
}
