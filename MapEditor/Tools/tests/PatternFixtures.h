#pragma once
// Pattern files for the tests: a pattern's content with counts free to lie,
// written in the pattern form, a folder of data files in memory (the
// templates of "mapeditor\\"), and entities placed and cleared unrecorded.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Entities/EntityCreator.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "TwLib/FileSystem/FileSystem.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace PatternFixtures {

inline std::unique_ptr<Tw::CMemoryStream> StreamOf(const std::string& bytes) {
    auto stream = std::make_unique<Tw::CMemoryStream>();
    stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream->SetPosition(0);
    return stream;
}

inline std::string BytesOf(const Tw::CMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

// A pattern file's content as the reader sees it, counts free to lie.
struct SPatternFile {
    uint32_t SizeX = 0, SizeY = 0;
    std::vector<int32_t> Types, Heights, WaterTypes, WaterHeights;
    std::vector<uint32_t> Colours, Territories;

    // A consistent pattern of the size: every height and terrain type the
    // same, no water, no territory.
    static SPatternFile Of(uint32_t sizeX, uint32_t sizeY, int32_t height, int32_t type) {
        SPatternFile file;
        file.SizeX = sizeX;
        file.SizeY = sizeY;
        const size_t n = size_t{sizeX} * sizeY;
        file.Types.assign(size_t{sizeX / 4} * (sizeY / 4), type);
        file.Heights.assign(n, height);
        file.WaterTypes.assign(n, 1);
        file.WaterHeights.assign(n, 0);
        file.Colours.assign(n, 0);
        file.Territories.assign(n, 0);
        return file;
    }
    std::string Bytes() const {
        Tw::CMemoryStream stream;
        {
            std::unique_ptr<Tw::ISerializationWriter> writer(
                Tw::CreateSerializationWriter(Tw::SerializationModeBinary, &stream, false));
            writer->BeginOfBlock("root", 1, 1, 0);
            uint32_t x = SizeX, y = SizeY;
            writer->SerializeUInt32(x, "SizeX", 0);
            writer->SerializeUInt32(y, "SizeY", 0);
            auto array = [&](auto values, const char* count, const char* name) {
                uint32_t size = static_cast<uint32_t>(values.size());
                writer->SerializeUInt32(size, count, 0);
                if (size > 0) writer->SerializeBytes(values.data(), size * 4, name, 0);
            };
            array(Types, "TerrainTypeSize", "TerrainType");
            array(Heights, "TerrainHeightSize", "TerrainHeight");
            array(WaterTypes, "WaterTypeSize", "WaterType");
            array(WaterHeights, "WaterHeightSize", "WaterHeight");
            array(Colours, "VertexColorSize", "VertexColor");
            array(Territories, "TerritorySize", "Territory");
            writer->BeginOfCollection("Entities", 0, 0);
            writer->EndOfCollection();
            writer->BeginOfCollection("ClutterRegions", 0, 0);
            writer->EndOfCollection();
            writer->EndOfBlock();
            writer->Finish();
        }
        return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
    }
};

// An entity of the named type placed unrecorded; its ID, 0 when refused.
inline uint32_t PlaceUnrecorded(const char* type, float x, float y, float orientation = 0.0f, int32_t player = 0) {
    EGL::CEntityCreator creator;
    creator.EntityType = Tw::GetIDManagerByKey(0x68D5322Du)->GetIDByName(type);
    creator.Position = EGL::C2DVector(x, y);
    creator.Orientation = orientation;
    creator.PlayerID = player;
    CActionRecordingPause pause;
    return CreateEntityWithUndo(creator, false);
}

// Every entity of the map deleted unrecorded (the logic deletes them at
// its next idle pass).
inline void DeleteAllEntities() {
    CActionRecordingPause pause;
    for (const uint32_t id : MapEntityIDs()) DeleteEntityWithUndo(id);
}

// Files by path (compared without regard to case or slash kind).
class CMemoryFiles final : public Tw::IFileSystem {
public:
    void Add(const std::string& path, const std::string& bytes) { m_Files[Key(path)] = bytes; }
    void Remove(const std::string& path) { m_Files.erase(Key(path)); }

    void Enumerate(Tw::FileNameSet&, const Tw::CStr&, uint32_t) override {}
    Tw::SFileInfo GetFileInfo(const Tw::CStr& path, uint32_t, Tw::CStr*) override {
        Tw::SFileInfo info;
        const auto found = m_Files.find(Key(path.c_str()));
        if (found == m_Files.end()) return info;
        info.Exists = true;
        info.Size = static_cast<uint32_t>(found->second.size());
        return info;
    }
    std::unique_ptr<Tw::IStream> OpenFile(const Tw::CStr&, uint32_t) override { return nullptr; }
    bool OpenRaw(const Tw::CStr&, Tw::RawFileHandle& handle, uint32_t& size) override {
        handle = Tw::kInvalidRawFileHandle;
        size = 0;
        return false;
    }
    bool ReadWholeFile(Tw::CMemoryStream& output, const Tw::CStr& path, uint32_t) override {
        const auto found = m_Files.find(Key(path.c_str()));
        if (found == m_Files.end()) return false;
        output.Write(found->second.data(), static_cast<uint32_t>(found->second.size()));
        output.SetPosition(0);
        return true;
    }

private:
    static std::string Key(std::string path) {
        for (char& c : path) c = c == '/' ? '\\' : (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        return path;
    }
    std::map<std::string, std::string> m_Files;
};

}  // namespace PatternFixtures
