#pragma once
// CCopyBuffer: a rectangular piece of a map held for pasting.  Per hi-res
// position it keeps the terrain height, water height, water type, territory
// and vertex colour, per low-res position the terrain type, and the
// entities (as creators) and clutter regions inside the rectangle, all
// relative to the rectangle's corner.  The copy-and-paste tool, the map
// templates and the symmetric-map commands share it.
//
// A pattern file is the buffer in the binary form (block "root"): "SizeX"
// and "SizeY", six arrays each as a count and a raw block of 32-bit
// elements ("TerrainTypeSize"/"TerrainType", "TerrainHeight...",
// "WaterType...", "WaterHeight...", "VertexColor...", "Territory..."), the
// collection "Entities" of class-factory objects "Entity" and the
// collection "ClutterRegions".  Beside it lies "<title>IDMapping.bin", the
// ID managers' names at the time of writing, through which the types are
// read back into the numbers the same names have now.
//
// Patterns are shared between map makers, so the reader trusts nothing: the
// sizes are bounded, every count must match them, and a file that fails in
// any way leaves the buffer empty.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Landscape/ClutterRegions.h"

namespace EGL {
class CEntityCreator;
}
namespace Tw {
class CMemoryStream;
class IFileSystem;
class ISerializer;
class IStream;
}  // namespace Tw

class CCopyBuffer {
public:
    // Layers of a paste.
    static constexpr uint32_t kLayerTerrainTypes = 0x001;
    static constexpr uint32_t kLayerTerrainHeights = 0x002;
    static constexpr uint32_t kLayerEntities = 0x004;
    static constexpr uint32_t kLayerAlways = 0x008;
    static constexpr uint32_t kLayerClutter = 0x010;
    static constexpr uint32_t kLayerTerritories = 0x020;
    static constexpr uint32_t kLayerWaterTypes = 0x040;
    static constexpr uint32_t kLayerWaterHeights = 0x080;
    static constexpr uint32_t kLayerPlayer = 0x100;
    static constexpr uint32_t kLayerShowProgress = 0x200;
    // Height modes of a paste: the stored heights, relative to the height
    // at each target position, relative to the height at the target centre.
    enum EHeightMode : int32_t { HeightAbsolute = 0, HeightRelative = 1, HeightRelativeToCentre = 2 };
    // More positions than this and a recorded paste cannot be undone.
    static constexpr uint32_t kUndoablePositions = 2500;
    // The largest side of a pattern a file may hold (hi-res positions).
    static constexpr uint32_t kMaxSide = 2048;
    // A pattern file or its mapping larger than this is refused unread.
    static constexpr uint32_t kMaxFileBytes = 256u << 20;

    struct SPoint {
        int32_t X = 0;
        int32_t Y = 0;
        friend bool operator==(const SPoint&, const SPoint&) = default;
    };

    CCopyBuffer();
    ~CCopyBuffer();
    CCopyBuffer(const CCopyBuffer&) = delete;
    CCopyBuffer& operator=(const CCopyBuffer&) = delete;

    void Clear();
    bool HoldsData() const { return m_SizeX > 0 && m_SizeY > 0; }

    // Fills the buffer from the map between two low-res corners.
    void Copy(int32_t startX, int32_t startY, int32_t endX, int32_t endY);
    // Every position of the map, the last row and column included.
    void CopyWholeMap();
    // Writes the buffer into the map centred on the low-res target.  False
    // when nothing was pasted (no data, no map, or the warning before an
    // irreversible paste was refused).
    bool Paste(int32_t targetX, int32_t targetY, uint32_t layers, int32_t heightMode, int32_t rotation, int32_t player);

    // The file: the buffer to the stream in the binary form; the mapping
    // file's content to the other.  Throw Tw::CException on failure.
    void Write(Tw::IStream& buffer) const;
    static void WriteIDMapping(Tw::IStream& mapping);
    // Reads the buffer (and the mapping, when given, through which its
    // types are translated).  Throws Tw::CException for a file that is not
    // a sound pattern; the buffer is empty then.
    void Read(Tw::CMemoryStream& buffer, Tw::CMemoryStream* mapping);
    // The pattern file on disk and its mapping file beside it.  Save throws
    // Tw::CException; Load answers false with the buffer empty and the
    // reason in `error` (and the log).
    void Save(const std::string& diskPath) const;
    bool Load(const std::string& diskPath, std::string* error = nullptr);
    // The same through a file system (the templates in the data folders).
    bool Load(Tw::IFileSystem& files, const std::string& path, std::string* error = nullptr);
    // A whole file of the file system into the stream: false when it does
    // not exist; throws Tw::CException when it is larger than maxBytes or
    // cannot be read.
    static bool ReadDataFile(Tw::IFileSystem& files, const std::string& path, uint32_t maxBytes,
                             Tw::CMemoryStream& bytes);
    // "<folder>/<title>IDMapping.bin" of a pattern's path.
    static std::string GetMappingPath(const std::string& path);

    // The integer mean of the positive terrain heights (0 without any).
    void ComputeReferenceHeight();
    // The hi-res position inside the buffer turned about its centre by
    // quarter turns.
    SPoint RotateBufferPosition(int32_t x, int32_t y, int32_t rotation) const;
    // The buffer repeated like a wallpaper: the terrain type of a low-res
    // position and the height of a hi-res position relative to the
    // reference height; 0 without data.
    uint32_t GetWrappedTerrainType(int32_t x, int32_t y) const;
    int32_t GetWrappedRelativeHeight(int32_t x, int32_t y) const;
    // The hi-res corners of the ground a paste at the low-res target would
    // cover, clamped into the map.
    void GetPasteOutline(int32_t targetX, int32_t targetY, int32_t rotation, SPoint& minimum, SPoint& maximum) const;
    // The hi-res corner a paste at the low-res target starts at.
    SPoint GetPasteOrigin(int32_t targetX, int32_t targetY) const;

    uint32_t GetSizeX() const { return m_SizeX; }
    uint32_t GetSizeY() const { return m_SizeY; }
    int32_t GetReferenceHeight() const { return m_ReferenceHeight; }
    const std::vector<int32_t>& GetTerrainHeights() const { return m_TerrainHeights; }
    const std::vector<int32_t>& GetTerrainTypes() const { return m_TerrainTypes; }
    const std::vector<int32_t>& GetWaterHeights() const { return m_WaterHeights; }
    const std::vector<int32_t>& GetWaterTypes() const { return m_WaterTypes; }
    const std::vector<uint32_t>& GetVertexColours() const { return m_VertexColours; }
    const std::vector<uint32_t>& GetTerritories() const { return m_Territories; }
    const std::vector<std::unique_ptr<EGL::CEntityCreator>>& GetEntities() const { return m_Entities; }
    const std::vector<EGL::CClutterRegion>& GetClutterRegions() const { return m_ClutterRegions; }

private:
    // The positions from the hi-res corner up to, not including, the far
    // corner; entities up to the far corner inclusive.
    void CopyRect(int32_t cornerX, int32_t cornerY, int32_t farX, int32_t farY);
    void Serialize(Tw::ISerializer& serializer);
    // The types of the low-res and hi-res arrays through the loaded mapping.
    void TranslateTypes();

    uint32_t m_SizeX = 0;
    uint32_t m_SizeY = 0;
    std::vector<std::unique_ptr<EGL::CEntityCreator>> m_Entities;
    std::vector<int32_t> m_TerrainHeights;
    std::vector<int32_t> m_TerrainTypes;
    std::vector<int32_t> m_WaterHeights;
    std::vector<int32_t> m_WaterTypes;
    std::vector<uint32_t> m_VertexColours;
    std::vector<uint32_t> m_Territories;
    std::vector<EGL::CClutterRegion> m_ClutterRegions;
    int32_t m_ReferenceHeight = -1;
};
