/*
 * Fills a table of billboard looks from the base file and then the add-on file, with each record
 * stored at the number its name has in an ID manager. Load calls LoadFile for each path, which
 * opens a reader and passes it to Read; Read has SClutterType::Serialize fill a record, registers
 * the name and stores the record. Display code reaches the current table through a process-wide
 * pointer that does not own it. A table therefore has to be loaded before Find is of use, and it
 * withdraws the pointer itself when destroyed.
 */
#include "EDisplay/Config/ClutterTypes.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "EDisplay/Config/ModelProperties.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystem.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Strings/Str.h"

namespace ED {
namespace {

constexpr uint32_t kClutterTypeOptional = Tw::SerializationFlagOptional;
// One 255th, which maps a byte to 0..1: 128 becomes about 0.502, and ClutterChannelByte turns that
// back into 128.
constexpr float kClutterByteToUnit = 0.003921569f;

const CClutterTypes* g_ClutterTypes = nullptr;

// Rounds to the nearest byte, so 0.5 gives 128. The clamp comes before the cast because converting
// an out-of-range float to uint8_t is undefined; NaN fails the first comparison and gives 0.
uint8_t ClutterChannelByte(float value) {
    const float scaled = std::trunc(value * 255.0f + 0.5f);
    return static_cast<uint8_t>(scaled >= 0.0f ? (scaled <= 255.0f ? scaled : 255.0f) : 0.0f);
}

// The mask is named by the season-visibility ID manager when one exists;
// a number is taken as it stands.
void SerializeClutterSeasonVisibility(Tw::ISerializer* serializer, uint32_t& mask) {
    Tw::CIDManager* masks = Tw::GetIDManagerByKey(kSeasonVisibilityIDManagerKey);
    if (!serializer->IsReading()) {
        // A mask the manager cannot name is written as its decimal number, which the reading
        // branch accepts.
        Tw::CStr name = masks != nullptr && masks->IsValidID(mask) ? masks->GetName(mask) : Tw::CStr();
        if (name.IsEmpty()) name.Format("%u", mask);
        serializer->SerializeStr(name, "SeasonVisibility", kClutterTypeOptional);
        return;
    }
    Tw::CStr name;
    serializer->SerializeStr(name, "SeasonVisibility", kClutterTypeOptional);
    // No value leaves the caller's mask as it was, which is 15 for a new record.
    if (name.IsEmpty()) return;
    uint32_t value = masks != nullptr ? masks->GetIDByName(name) : 0;
    if (value == 0) {
        char* end = nullptr;
        const unsigned long number = std::strtoul(name.c_str(), &end, 10);
        // The whole text has to be a number from 0 to 15: "12" passes, while "12a" stops at the
        // "a" and throws. "-1" wraps to a huge unsigned value and throws too.
        if (end == nullptr || *end != '\0' || number > 15) {
            Tw::ThrowFormattedError("Unknown season visibility \"%s\" of a clutter type!", name.c_str());
        }
        value = static_cast<uint32_t>(number);
    }
    // Only the low four bits are kept, which also trims a mask that came from the manager.
    mask = value & 15u;
}

}  // namespace

void SClutterType::Serialize(Tw::ISerializer* serializer) {
    serializer->SerializeFloat(MinWidth, "MinWidth", kClutterTypeOptional);
    serializer->SerializeFloat(MaxWidth, "MaxWidth", kClutterTypeOptional);
    serializer->SerializeFloat(MinHeight, "MinHeight", kClutterTypeOptional);
    serializer->SerializeFloat(MaxHeight, "MaxHeight", kClutterTypeOptional);
    serializer->SerializeFloat(UMin, "UMin", kClutterTypeOptional);
    serializer->SerializeFloat(VMin, "VMin", kClutterTypeOptional);
    serializer->SerializeFloat(UMax, "UMax", kClutterTypeOptional);
    serializer->SerializeFloat(VMax, "VMax", kClutterTypeOptional);
    SerializeClutterSeasonVisibility(serializer, SeasonVisibility);
    if (serializer->IsReading()) {
        // The block's bytes start as black, opaque; a missing block keeps
        // the record's colour.
        if (serializer->BeginOfBlock("Color", 1, 1, kClutterTypeOptional) == 0) {
            // The block is closed even when it was absent, to keep the begin and end calls paired.
            serializer->EndOfBlock();
            return;
        }
        uint8_t bytes[4] = {0, 0, 0, 255};
        serializer->SerializeUInt8(bytes[0], "R", kClutterTypeOptional);
        serializer->SerializeUInt8(bytes[1], "G", kClutterTypeOptional);
        serializer->SerializeUInt8(bytes[2], "B", kClutterTypeOptional);
        serializer->SerializeUInt8(bytes[3], "A", kClutterTypeOptional);
        serializer->EndOfBlock();
        for (int channel = 0; channel < 4; ++channel) Color[channel] = bytes[channel] * kClutterByteToUnit;
    } else {
        uint8_t bytes[4];
        for (int channel = 0; channel < 4; ++channel) bytes[channel] = ClutterChannelByte(Color[channel]);
        serializer->BeginOfBlock("Color", 1, 1, 0);
        serializer->SerializeUInt8(bytes[0], "R", 0);
        serializer->SerializeUInt8(bytes[1], "G", 0);
        serializer->SerializeUInt8(bytes[2], "B", 0);
        serializer->SerializeUInt8(bytes[3], "A", 0);
        serializer->EndOfBlock();
    }
}

// The manager is chosen once, here: one registered under the key later is not picked up. m_Names
// points into m_OwnNames only in the last case; otherwise the manager belongs to someone else and
// has to outlive this table.
CClutterTypes::CClutterTypes(Tw::CIDManager* names) : m_Names(names) {
    if (m_Names == nullptr) m_Names = Tw::GetIDManagerByKey(kClutterTypesIDManagerKey);
    if (m_Names == nullptr) {
        m_OwnNames = std::make_unique<Tw::CIDManager>();
        m_Names = m_OwnNames.get();
    }
}

CClutterTypes::~CClutterTypes() {
    // Another table may have been installed since, and its pointer must stay.
    if (g_ClutterTypes == this) g_ClutterTypes = nullptr;
}

void CClutterTypes::Load(Tw::IFileSystem& fileSystem) {
    // The base file goes first so that add-on records overwrite it. Either file may be missing, as
    // the results are not checked.
    LoadFile(fileSystem, kClutterTypesFile);
    LoadFile(fileSystem, kClutterTypesExFile);
}

bool CClutterTypes::LoadFile(Tw::IFileSystem& fileSystem, const char* path) {
    const Tw::CStr name(path);
    if (!Tw::Exists(fileSystem, name, Tw::ExistsNoDirectories)) return false;
    std::unique_ptr<Tw::ISerializationReader> reader(
        Tw::CreateSerializationReaderFromFile(fileSystem, name, false, false, kMaxClutterTypesFileSize));
    Read(*reader, path);
    return true;
}

void CClutterTypes::Read(Tw::ISerializer& reader, const char* fileName) {
    const char* file = fileName != nullptr ? fileName : "";
    reader.BeginOfBlock("root", 1, 1, 0);
    const uint32_t count = reader.BeginOfCollection("ClutterVector", 0, kClutterTypeOptional);
    for (uint32_t i = 0; i < count; ++i) {
        // A new record for each element, so members left out get the defaults and not the previous
        // element's values. An add-on entry likewise replaces the whole earlier record, not just
        // the members it gives.
        SClutterType record;
        Tw::CStr name;
        uint32_t requested = 0;
        reader.BeginOfBlock("Clutter", 1, 1, 0);
        reader.SerializeAttributeStr(name, "id", kClutterTypeOptional);
        reader.SerializeAttributeUInt32(requested, "value", kClutterTypeOptional);
        record.Serialize(&reader);
        reader.EndOfBlock();
        // Skipped only after the block has been read to its end, so the reader stands at the next
        // element.
        if (name.IsEmpty()) continue;
        // Tested before RegisterID, so that a refused number never reaches the manager.
        if (requested > kMaxClutterTypeNumber) {
            Tw::ThrowFormattedError("Clutter type \"%s\" in \"%s\" asks for number %u (at most %u)!", name.c_str(),
                                    file, requested, kMaxClutterTypeNumber);
        }
        const uint32_t id = m_Names->RegisterID(name, requested);
        if (id == 0) continue;
        // The number the manager returns can differ from the requested one, for instance when 0
        // was asked for, so it is tested again before it sizes the table.
        if (id > kMaxClutterTypeNumber) {
            Tw::ThrowFormattedError("Clutter type \"%s\" in \"%s\" has number %u (at most %u)!", name.c_str(), file,
                                    id, kMaxClutterTypeNumber);
        }
        // Number 5 in an empty table grows it to 6 slots, and the slots in between hold default
        // records that Find returns like real ones. Growing can move the records, so pointers from
        // Find do not survive a later load.
        if (id >= m_Types.size()) m_Types.resize(size_t{id} + 1);
        m_Types[id] = record;
    }
    reader.EndOfCollection();
    reader.EndOfBlock();
}

const CClutterTypes* GetClutterTypes() { return g_ClutterTypes; }
void SetClutterTypes(const CClutterTypes* types) { g_ClutterTypes = types; }

}  // namespace ED
