#pragma once
// Logic records of the terrain types (Config\Terrain.xml and its extension
// file) and their container, filled by the terrain props manager.

#include <cstdint>
#include <vector>

namespace Tw {
class CIDManager;
class ISerializer;
}  // namespace Tw

namespace EGL {

enum ETerrainFertility : int32_t {
    TerrainFertilityBarren = 0,
    TerrainFertilitySemiFertile = 1,
    TerrainFertilityFertile = 2,
};

// One terrain type's logic record (a plain record).
struct CTerrainTypeProps {
    float WalkModifier = 1.0f;
    int32_t Fertility = TerrainFertilityFertile;
    bool Blocked = false;
    bool BuildBlocked = false;
    bool LandBlocked = false;

    // The member table (each member optional), then the text "Fertility":
    // only the exact words "Barren", "SemiFertile" and "Fertile" change the
    // value when reading; writing writes the word of the value (an empty
    // text for any other value).
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

// The word of a fertility value ("" for a value without one).
const char* GetFertilityWord(int32_t fertility);

// All terrain types, by terrain type ID.  No serialized members.
class CTerrainProps {
public:
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    Tw::CIDManager* GetTerrainTypeIDManager() const { return m_IDManager; }
    void SetTerrainTypeIDManager(Tw::CIDManager* manager) { m_IDManager = manager; }

    // The record of a type; a shared default record for an ID beyond the list.
    const CTerrainTypeProps& GetTerrainTypeProps(uint32_t type) const;
    std::vector<CTerrainTypeProps>& GetTerrainTypes() { return m_TerrainTypes; }
    const std::vector<CTerrainTypeProps>& GetTerrainTypes() const { return m_TerrainTypes; }

private:
    Tw::CIDManager* m_IDManager = nullptr;
    std::vector<CTerrainTypeProps> m_TerrainTypes;
};

}  // namespace EGL
