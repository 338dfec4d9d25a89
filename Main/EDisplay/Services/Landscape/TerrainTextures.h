#pragma once
// ED::CTerrainTextures: the display's table of terrain types for drawing the
// ground: per type its textures, colour sets, texture scales, priority rank
// and colour, and the textures themselves, read on first use at the terrain
// quality.  Its version tells the landscape when all terrain must be
// redrawn.

#include <cstdint>
#include <vector>

#include "EDisplay/Services/Landscape/Landscape.h"
#include "EDisplay/Services/Utils/TextureList.h"

namespace Platform::Kit {
class Texture;
}
namespace Tw {
class CIDManager;
}

namespace ED {

class CRenderQualityOptions;
class CTerrainProps;

struct STerrainTextureRecord {
    uint32_t TerrainType = 0;
    // Position in the priority order: 1 for the lowest priority, 0 for a
    // type that is not registered.
    uint32_t PriorityRank = 0;
    uint32_t BaseTexture = 0;
    uint32_t BaseBumpTexture = 0;   // "BumpNone" when the type has none
    uint32_t SeasonColorSet = 0;
    uint32_t SeasonColorSet2 = 0;
    uint32_t TransitionsTexture = 0;
    float TextureScale = 0.0f;          // 1 / (4 Quads)
    float BaseTextureScale = 0.0f;      // per world unit: 1 / (100 x 4 Quads)
    float BumpTextureScale = 0.0f;      // per world unit: 1 / (100 x 4 BaseBumpQuads)
    uint32_t ReplacementTerrainType = 0;
    uint8_t TransitionsColorModulate = 0;
    uint8_t StandardTransitions = 0;    // the transitions texture is "Transitions01"
    uint32_t Color = 0xFF000000u;       // ARGB
};

class CTerrainTextures : public ITerrainColorTable {
public:
    // quality may be null (no change notifications; the display's options
    // give the level when there are any); reader null: the kit's DDS reader.
    CTerrainTextures(const CTerrainProps& props, CRenderQualityOptions* quality, KitTextureReader reader = nullptr);
    ~CTerrainTextures() override;
    CTerrainTextures(const CTerrainTextures&) = delete;
    CTerrainTextures& operator=(const CTerrainTextures&) = delete;

    // Record 0 for a type beyond the table.
    const STerrainTextureRecord& GetRecord(uint32_t type) const;
    uint32_t GetRecordCount() const { return static_cast<uint32_t>(m_Records.size()); }
    // None beyond the table.
    Platform::Kit::Texture* GetTexture(uint32_t textureId) const;
    uint32_t GetVersion() const { return m_Version; }
    const std::vector<uint32_t>& GetPriorityOrder() const { return m_PriorityOrder; }
    const std::vector<uint32_t>& GetRemap() const { return m_Remap; }
    // The record a terrain type of the map is drawn with (through the
    // remap); 0, none, for a type the remap or the table does not hold.
    uint32_t GetRecordOfType(uint32_t type) const {
        const uint32_t record = type < m_Remap.size() ? m_Remap[type] : 0;
        return record < m_Records.size() ? record : 0;
    }
    uint32_t GetBlackTerrainType() const { return m_BlackType; }
    uint32_t GetStandardTransitionsTexture() const { return m_Transitions01; }
    uint32_t GetBumpNoneTexture() const { return m_BumpNone; }

    // Loads the base, bump and transitions textures of a type (type 0 and
    // types beyond the table: nothing).
    void EnsureTextures(uint32_t type);
    // Releases every loaded texture and reads it again at the current level;
    // the version grows (the terrain is drawn anew).
    void ReloadAll();

    uint32_t GetTerrainTypeColor(uint32_t type) const override { return GetRecord(type).Color; }

    // Quality change notification: re-applies the records when the terrain
    // quality option changed.
    void OnQualityChanged();

private:
    void Apply();
    void LoadTexture(uint32_t textureId);
    int32_t CurrentTerrainQuality() const;

    Tw::CIDManager* m_TypeIDs = nullptr;
    Tw::CIDManager* m_TextureIDs = nullptr;
    CRenderQualityOptions* m_Quality = nullptr;
    KitTextureReader m_Reader = nullptr;
    std::vector<STerrainTextureRecord> m_Records;
    std::vector<STerrainTextureRecord> m_BaseRecords;
    std::vector<Platform::Kit::Texture*> m_Textures;
    std::vector<uint32_t> m_PriorityOrder;
    uint32_t m_BlackType = 0;
    uint32_t m_Transitions01 = 0;
    uint32_t m_BumpNone = 0;
    std::vector<uint32_t> m_Remap;
    int32_t m_TerrainQuality = 0;
    uint32_t m_Version = 0;
};

}  // namespace ED
