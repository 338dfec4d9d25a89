#pragma once
// Display props of the terrain types: ED::CTerrainTypeProps (one terrain
// type's textures and colour) and ED::CTerrainProps (the `Display` block of
// Config\Terrain.xml with the table of terrain types).  Only the data is
// kept here.

#include <cstdint>
#include <vector>

#include "TwLib/Strings/Str.h"
#include "TwRwExt/Utils/RwMembers.h"

namespace Tw {
class CIDManager;
class ISerializer;
}  // namespace Tw

namespace ED {

constexpr uint32_t kTerrainTexturesIDManagerKey = 0x39987C54u;
// The season colour-set names.
constexpr uint32_t kSeasonColorSetIDManagerKey = 0x587219F7u;

class CTerrainTypeProps {
public:
    CTerrainTypeProps() { Color.A = 0xFF; }

    int32_t Priority = 0;
    uint32_t BaseTexture = 0;         // terrain texture names
    uint32_t BaseBumpTexture = 0;
    uint32_t TransitionsTexture = 0;
    uint32_t SeasonColorSet = 0;      // season colour-set names
    uint32_t SeasonColorSet2 = 0;
    int32_t Quads = 0;
    int32_t BaseBumpQuads = 0;
    TwRw::CRwRGBA Color;              // the colour word 0xFF000000 when new
    Tw::CStr ReplacementTerrainType;
    bool TransitionsColorModulate = false;

    // The member table, each member optional.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

class CTerrainProps {
public:
    Tw::CStr TransitionTexture;
    Tw::CStr SnowTransitionTexture;

    // The member table (both members optional).
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    Tw::CIDManager* GetTerrainTypeIDManager() const { return m_TerrainTypes; }
    Tw::CIDManager* GetTerrainTextureIDManager() const { return m_TerrainTextures; }
    void SetIDManagers(Tw::CIDManager* terrainTypes, Tw::CIDManager* terrainTextures) {
        m_TerrainTypes = terrainTypes;
        m_TerrainTextures = terrainTextures;
    }

    // The record of a type; a shared default record for an ID beyond the list.
    const CTerrainTypeProps& GetTerrainTypeProps(uint32_t type) const;
    std::vector<CTerrainTypeProps>& GetTerrainTypes() { return m_Types; }
    const std::vector<CTerrainTypeProps>& GetTerrainTypes() const { return m_Types; }

private:
    Tw::CIDManager* m_TerrainTypes = nullptr;
    Tw::CIDManager* m_TerrainTextures = nullptr;
    std::vector<CTerrainTypeProps> m_Types;
};

}  // namespace ED
