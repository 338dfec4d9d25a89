/*
 * Reads the player colours, logos and patterns through a serializer and turns the colours into
 * float tables for the display. Both Load overloads make a reader and pass it to Serialize, which
 * appends to the lists already held, so loading twice on one manager keeps both sets. One manager
 * is shared by the process and lives from its first use until it is released.
 */
#include "MapEditor/Display/PlayerColors.h"

#include <memory>

#include "TwLib/Serialization/SerializationFlags.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace Editor {
namespace {

// A local static in a function, so the pointer exists whenever it is first asked for; it stays
// null until GetPlayerColorManager fills it.
std::unique_ptr<CPlayerColorManager>& Instance() {
    static std::unique_ptr<CPlayerColorManager> manager;
    return manager;
}

// Appends one text per element, in file order and with duplicates kept.
void ReadTexts(Tw::ISerializer* serializer, const char* collection, const char* element,
               std::vector<Tw::CStr>& texts) {
    const uint32_t count = serializer->BeginOfCollection(collection, 0, 0);
    for (uint32_t i = 0; i < count; ++i) {
        Tw::CStr text;
        serializer->SerializeStr(text, element, 0);
        texts.push_back(text);
    }
    serializer->EndOfCollection();
}

}  // namespace

void CPlayerColorManager::Serialize(Tw::ISerializer* serializer) {
    // Works on copies: an exception part way through leaves the members untouched, and the moves
    // at the end cannot leave one list new and another old.
    std::vector<SPlayerColor> colors = m_Colors;
    std::vector<Tw::CStr> logos = m_Logos;
    std::vector<Tw::CStr> patterns = m_Patterns;
    serializer->BeginOfBlock("Root", 1, 1, 0);
    const uint32_t count = serializer->BeginOfCollection("PlayerColors", 0, 0);
    for (uint32_t i = 0; i < count; ++i) {
        // A fresh colour for each block, so an omitted optional member falls back to 255 and not
        // to the previous colour's value.
        SPlayerColor color;
        serializer->BeginOfBlock("Color", 1, 1, 0);
        serializer->SerializeUInt8(color.Blue, "Blue", Tw::SerializationFlagOptional);
        serializer->SerializeUInt8(color.Green, "Green", Tw::SerializationFlagOptional);
        serializer->SerializeUInt8(color.Red, "Red", Tw::SerializationFlagOptional);
        serializer->SerializeUInt8(color.Alpha, "Alpha", Tw::SerializationFlagOptional);
        serializer->EndOfBlock();
        colors.push_back(color);
    }
    serializer->EndOfCollection();
    ReadTexts(serializer, "PlayerLogos", "Logo", logos);
    ReadTexts(serializer, "PlayerPatterns", "Pattern", patterns);
    serializer->EndOfBlock();
    // Only a whole file counts.
    m_Colors = std::move(colors);
    m_Logos = std::move(logos);
    m_Patterns = std::move(patterns);
}

void CPlayerColorManager::Load(Tw::IFileSystem& fileSystem, const Tw::CStr& path) {
    std::unique_ptr<Tw::ISerializationReader> reader(
        Tw::CreateSerializationReaderFromFile(fileSystem, path, false, false, kMaxPlayerColorFileSize));
    Serialize(reader.get());
}

void CPlayerColorManager::Load(Tw::IStream& stream) {
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
    Serialize(reader.get());
}

std::vector<float> CPlayerColorManager::GetColorTable() const {
    std::vector<float> table;
    table.reserve(m_Colors.size() * 4);
    for (const SPlayerColor& color : m_Colors) {
        // Red comes first here, though the struct and the file start with blue. Byte 255 becomes
        // 1.0 and 128 about 0.502.
        table.push_back(color.Red / 255.0f);
        table.push_back(color.Green / 255.0f);
        table.push_back(color.Blue / 255.0f);
        table.push_back(color.Alpha / 255.0f);
    }
    return table;
}

std::vector<float> CPlayerColorManager::GetDisplayColorTable() const {
    std::vector<float> table = GetColorTable();
    // Always 36 floats: three colours give 12, and 24 ones are added as six opaque white players;
    // twelve colours give 48, and the last 12 are dropped.
    table.resize(kDisplayPlayers * 4, 1.0f);
    return table;
}

// The reference is good until ReleasePlayerColorManager. A call after that makes a new, empty
// manager, whose file has to be loaded again.
CPlayerColorManager& GetPlayerColorManager() {
    if (!Instance()) Instance() = std::make_unique<CPlayerColorManager>();
    return *Instance();
}

void ReleasePlayerColorManager() { Instance().reset(); }

}  // namespace Editor
