// Feeds arbitrary map files to their readers: the first byte chooses the
// map information ("Info.xml", block "MapInfo") or the quest list
// ("Quests.xml", block "root"), the rest is the file in any serialized
// form.  Maps are outside input: bad files must end in Tw::CException,
// never in a crash, a hang or unbounded memory, and what was read must hold
// nine player infos with nine diplomacy states each.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "EGameLogic/Quests/QuestLoader.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

std::string MapFilesFuzzBytes(const Tw::CMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

// A document in one of the binary forms.
template <class T>
std::string MapFilesFuzzBinary(T& object, const char* block, uint32_t mode) {
    Tw::CMemoryStream stream;
    std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
    writer->BeginOfBlock(block, 1, 1, 0);
    object.Serialize(writer.get(), 1);
    writer->EndOfBlock();
    writer->Finish();
    return MapFilesFuzzBytes(stream);
}

void MapFilesFuzzWriteSeeds(const char* folder) {
    // The sample map's own files, when they are there.
    const auto sampleMap = TwFuzz::SampleSharedFolder() / "maps" / "sample";
    const std::string info = TwFuzz::ReadDiskFile(sampleMap / "Info.xml");
    const std::string quests = TwFuzz::ReadDiskFile(sampleMap / "Quests.xml");
    if (!info.empty()) TwFuzz::WriteSeed(folder, "sample-info", "I" + info);
    if (!quests.empty()) TwFuzz::WriteSeed(folder, "sample-quests", "Q" + quests);

    EGL::CMapInfo mapInfo;
    mapInfo.Version = 2;
    mapInfo.Name = "Seed";
    mapInfo.ClimateZone = 2;
    mapInfo.PlayerInfos[1].Name = Tw::CWStr("Red");
    mapInfo.PlayerInfos[1].Diplomacy[2] = 3;
    mapInfo.StartGoods["G_Gold"] = 100;
    mapInfo.StartPositions.emplace_back(100.0f, 200.0f);
    mapInfo.ValidKnightNames = {"U_Knight"};
    mapInfo.CombatMusic[1] = true;
    mapInfo.MultiPlayerMapMode = true;
    Tw::CMemoryStream infoXml;
    mapInfo.Save(infoXml);
    TwFuzz::WriteSeed(folder, "info-xml", "I" + MapFilesFuzzBytes(infoXml));
    TwFuzz::WriteSeed(folder, "info-bin", "I" + MapFilesFuzzBinary(mapInfo, EGL::kMapInfoBlockName, 1));

    EGL::CQuestLoader loader;
    EGL::CQuest quest;
    quest.Description = "Seed";
    EGL::CQuestBehavior behavior("Goal_Seed");
    behavior.Parameters = {"a", "", "3"};
    quest.Behaviors = {behavior, EGL::CQuestBehavior("Reward_Seed")};
    loader.InsertQuest("Quest1", quest);
    loader.InsertQuest("Quest10", EGL::CQuest());
    Tw::CMemoryStream questsXml;
    loader.Save(questsXml);
    TwFuzz::WriteSeed(folder, "quests-xml", "Q" + MapFilesFuzzBytes(questsXml));
    TwFuzz::WriteSeed(folder, "quests-lean", "Q" + MapFilesFuzzBinary(loader, "root", 2));
}

std::unique_ptr<Tw::CIDManager> g_MapFilesFuzzClimates;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_MapFilesFuzzClimates = std::make_unique<Tw::CIDManager>(EGL::kClimateZonesIDManagerKey);
    g_MapFilesFuzzClimates->RegisterID("Generic", 1);
    g_MapFilesFuzzClimates->RegisterID("Asia", 2);
    if (const char* folder = TwFuzz::SeedFolder()) {
        MapFilesFuzzWriteSeeds(folder);
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    Tw::CMemoryStream stream;
    stream.SetName("fuzz");
    stream.Write(data + 1, static_cast<uint32_t>(size - 1));
    stream.SetPosition(0);
    try {
        if (data[0] == 'Q') {
            EGL::CQuestLoader loader;
            loader.Load(stream);
        } else {
            EGL::CMapInfo info;
            info.Load(stream);
            if (info.PlayerInfos.size() != EGL::CMapInfo::kPlayerInfoCount) abort();
            for (const EGL::CMapInfoPlayer& player : info.PlayerInfos) {
                if (player.Diplomacy.size() != EGL::CMapInfoPlayer::kDiplomacyCount) abort();
            }
        }
    } catch (const Tw::CException&) {
    }
    return 0;
}
