/*
 * Carries the sound points between the running map and an XML file. On saving, the entity slots
 * are walked, each sound point becomes a record, and the document is built in memory before it
 * replaces the file on disk. On reading, the document is parsed completely, then each record is
 * paired with an entity the map already holds or a new one is made through the game logic. Entity
 * manager, entity properties and game logic are reached through global getters that may give null,
 * so those results are tested before use.
 */
#include "MapEditor/Files/SoundPoints.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/SoundEntities.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/ReplaceFile.h"
#include "TwLib/DataFolders/Mount.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Serialization/TextValues.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Streams/OpenFlags.h"

namespace {

// A sound point of the map's data takes a record within this distance.
constexpr float kSoundPointMatchDistance = 1.0f;
// A file of more records than this is no sound-point file.
constexpr uint32_t kMaxSoundPoints = 65535;

bool IsOfSoundCategory(const EGL::CEntity& entity) {
    return entity.GetAccessCategory() == EGL::AccessCategorySound;
}

// Of the entities of the sound category, the sound points (not the ambient
// sounds nor the music locations).
bool IsSoundPoint(const EGL::CEntity& entity) {
    // The category alone is not enough, because other sounds share it; the cast picks out the one
    // class that carries a sound point's tag.
    return IsOfSoundCategory(entity) && dynamic_cast<const EGL::CSoundPointEntity*>(&entity) != nullptr;
}

// Null while no entity properties are loaded; callers then leave a name empty or treat every type
// as unknown.
Tw::CIDManager* EntityTypeNames() {
    const EGL::CEntitiesProps* props = EGL::GetEntityServices().EntitiesProps;
    return props != nullptr ? props->GetEntityTypeIDManager() : nullptr;
}

// A float in the C runtime's general form with 20 significant digits.
void SerializeSoundPointFloat(Tw::ISerializer* serializer, float& value, const char* name) {
    Tw::CStr text;
    if (serializer->IsReading()) {
        serializer->SerializeStr(text, name, 0);
        const double read = Tw::ParseFloatText(text.c_str());
        // The bound lies below the largest float (about 3.4e38), so the cast that follows cannot
        // overflow. Infinity and NaN, which the text form could spell, are refused here as well.
        if (!std::isfinite(read) || std::fabs(read) > 3.0e38) {
            Tw::ThrowFormattedError("Sound points: %s is no coordinate", name);
        }
        value = static_cast<float>(read);
    } else {
        char buffer[64];
        // Twenty digits are more than a float needs to come back unchanged: 1200.5 is written as
        // 1200.5, while 0.1f becomes 0.10000000149011611938. The longest such text stays well
        // within the 64 bytes.
        snprintf(buffer, sizeof buffer, "%.20g", static_cast<double>(value));
        text = buffer;
        serializer->SerializeStr(text, name, 0);
    }
}

// One sound entity of the map as the matching sees it. Taken is set once a record has claimed it,
// so two equal records need two entities.
struct SMapSoundPoint {
    uint32_t Type;
    float X, Y;
    bool Taken;
};

std::vector<SMapSoundPoint> MapSoundPoints() {
    std::vector<SMapSoundPoint> points;
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    if (entities == nullptr) return points;
    // Slots count from 1 and the highest used one is included; slots in between may be empty and
    // give a null Item.
    for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
        // Any entity of the sound category takes its record: files written
        // before held the map's ambient sounds too.
        const EGL::CEntity* entity = entities->GetSlot(slot).Item;
        if (entity == nullptr || !IsOfSoundCategory(*entity)) continue;
        const EGL::C2DVector position = entity->GetPosition();
        points.push_back({entity->EntityType, position.X, position.Y, false});
    }
    return points;
}

}  // namespace

SoundPointRecord SoundPointRecord::FromEntity(uint32_t entityId) {
    SoundPointRecord record;
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    EGL::CEntity* entity = entities != nullptr ? entities->LookupEntityByID(entityId) : nullptr;
    // A cast of null gives null, so a missing manager, an unknown id and an entity of another
    // class all end in the one test below with the empty record.
    auto* point = dynamic_cast<EGL::CSoundPointEntity*>(entity);
    if (point == nullptr || !IsSoundPoint(*point)) return record;
    if (Tw::CIDManager* names = EntityTypeNames(); names != nullptr && names->IsValidID(entity->EntityType)) {
        record.Name = names->GetName(entity->EntityType);
    }
    const EGL::C2DVector position = entity->GetPosition();
    record.X = position.X;
    record.Y = position.Y;
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    EGL::CGameLogicLandscape* map = logic != nullptr ? logic->GetMapLandscape() : nullptr;
    // Without a map landscape Z keeps its default of 0.
    if (map != nullptr) record.Z = static_cast<float>(map->Get().GetHeightAtPosition(position));
    record.Tag = point->GetTag();
    return record;
}

// Reading and writing both run through this one sequence, so a change to the order or the names of
// the fields changes the file format in both directions.
void SoundPointRecord::Serialize(Tw::ISerializer* serializer) {
    serializer->BeginOfBlock("SoundPoint", 1, 1, 0);
    serializer->SerializeStr(Name, "Name", 0);
    serializer->SerializeStr(Tag, "Tag", 0);
    SerializeSoundPointFloat(serializer, X, "X");
    SerializeSoundPointFloat(serializer, Y, "Y");
    SerializeSoundPointFloat(serializer, Z, "Z");
    serializer->EndOfBlock();
}

void SoundPointList::CollectFromMap() {
    Records.clear();
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    if (entities == nullptr) return;
    for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
        const EGL::CEntity* entity = entities->GetSlot(slot).Item;
        if (entity != nullptr && IsSoundPoint(*entity)) Records.push_back(SoundPointRecord::FromEntity(entity->GetID()));
    }
}

void SoundPointList::Serialize(Tw::ISerializer* serializer) {
    if (!serializer->IsReading()) {
        serializer->BeginOfCollection("SoundPoints", static_cast<uint32_t>(Records.size()), 0);
        for (SoundPointRecord& record : Records) record.Serialize(serializer);
        serializer->EndOfCollection();
        return;
    }

    // The whole file first: a bad record makes nothing.
    std::vector<SoundPointRecord> read;
    const uint32_t count = serializer->BeginOfCollection("SoundPoints", 0, 0);
    // Checked before the resize, so a damaged count cannot ask for a huge allocation.
    if (count > kMaxSoundPoints) Tw::ThrowFormattedError("Sound points: %u records are too many", count);
    read.resize(count);
    for (SoundPointRecord& record : read) record.Serialize(serializer);
    serializer->EndOfCollection();

    // From here on nothing in the document can fail to parise, so the old records and counters may
    // go.
    Records.clear();
    Created = Matched = Skipped = 0;
    Tw::CIDManager* names = EntityTypeNames();
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    // Taken once, before anything is made: entities created in the loop are not in it, so two
    // equal records that find no partner make two sound points.
    std::vector<SMapSoundPoint> existing = MapSoundPoints();
    for (SoundPointRecord& record : read) {
        const uint32_t type = names != nullptr ? names->GetIDByName(record.Name) : 0;
        if (type == 0 || logic == nullptr) {
            Tw::LogPrintf("Sound point of the unknown type \"%s\" skipped.\n", record.Name.c_str());
            ++Skipped;
            continue;
        }
        bool taken = false;
        for (SMapSoundPoint& point : existing) {
            if (point.Taken || point.Type != type) continue;
            // Each axis is compared by itself and Z not at all. A point at (1200, 800) takes a
            // record at (1200.6, 801) but not one at (1201.5, 800). The first free point in slot
            // order wins, not the nearest.
            if (std::fabs(point.X - record.X) <= kSoundPointMatchDistance &&
                std::fabs(point.Y - record.Y) <= kSoundPointMatchDistance) {
                point.Taken = true;
                taken = true;
                break;
            }
        }
        if (taken) {
            ++Matched;
        } else {
            EGL::CEntityCreator creator;
            creator.EntityType = type;
            creator.Position = EGL::C2DVector(record.X, record.Y);
            // An id of 0 means that no entity was made. The record then counts as skipped and
            // stays out of Records, which ends up with the matched and created ones only.
            if (logic->CreateEntity(creator, true) != 0) {
                ++Created;
            } else {
                Tw::LogPrintf("The sound point \"%s\" could not be made.\n", record.Name.c_str());
                ++Skipped;
                continue;
            }
        }
        Records.push_back(std::move(record));
    }
}

void SoundPointList::WriteXml(Tw::CMemoryStream& target) {
    // Whatever Records held before is replaced by the state of the map.
    CollectFromMap();
    std::unique_ptr<Tw::ISerializationWriter> writer(
        Tw::CreateSerializationWriter(Tw::SerializationModeXml, &target, false));
    writer->BeginOfBlock("root", 1, 1, 0);
    Serialize(writer.get());
    writer->EndOfBlock();
    writer->Finish();
}

void SoundPointList::ReadXml(Tw::IStream& source) {
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(source, false));
    if (reader->BeginOfBlock("root", 1, 1, 0) == 0) {
        Tw::ThrowFormattedError("Sound points: the document holds no block \"root\"");
    }
    Serialize(reader.get());
    reader->EndOfBlock();
}

bool ReadSoundPoints(const Tw::CStr& folder) {
    Tw::IFileSystem* files = Tw::GetLogicMapFileSystem();
    // The map's own file system is preferred; the general one serves when no map file system is
    // set.
    if (files == nullptr) files = Tw::GetFileSystemMgr();
    Tw::CStr path(folder);
    path += "\\";
    path += kSoundPointsFileName;
    std::unique_ptr<Tw::IStream> stream = files->OpenFile(path, Tw::kOpenFlagsReadQuiet);
    if (stream == nullptr) return false;
    SoundPointList list;
    list.ReadXml(*stream);
    // True says that the file was there and was read, even if some of its records were skipped.
    return true;
}

void SaveSoundPointsToFolder(const Tw::CStr& folder) {
    Tw::CMemoryStream bytes;
    SoundPointList list;
    // The whole document is built before the disk is touched, so an error while collecting or
    // writing XML leaves the old file as it was.
    list.WriteXml(bytes);
    std::string disk;
    if (!Tw::ToDiskPath(folder.View(), disk) || disk.empty()) {
        Tw::ThrowFormattedError("There is no valid map folder: %s", folder.c_str());
    }
    Tw::WriteFileReplacing(disk + "/" + kSoundPointsFileName, bytes);
}
