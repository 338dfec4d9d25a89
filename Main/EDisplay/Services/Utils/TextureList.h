#pragma once
// Kit textures by the IDs of one ID manager, loaded on demand at the
// terrain texture quality.

#include <cstdint>
#include <vector>

namespace Platform::Kit {
class Texture;
}
namespace Tw {
class CIDManager;
}

namespace ED {

class CResourceFileTable;

// The kit's DDS reader by default; tests give their own.
using KitTextureReader = Platform::Kit::Texture* (*)(const char* name, const char* mask);

class CTextureListByID {
public:
    explicit CTextureListByID(Tw::CIDManager* ids, const CResourceFileTable* files = nullptr);
    ~CTextureListByID();
    CTextureListByID(const CTextureListByID&) = delete;
    CTextureListByID& operator=(const CTextureListByID&) = delete;

    // The ID of the name (registered when new), the vector grown to hold it.
    uint32_t GetOrAddID(const char* name);
    // Nothing for ID 0, an ID outside the vector, a loaded ID or an entry
    // without a file.  Else reads the texture at the kit texture quality
    // 2 - TerrainQuality (restored afterwards), filtering linear.
    void Load(uint32_t id);
    void Release(uint32_t id);
    void ReleaseAll();
    Platform::Kit::Texture* Get(uint32_t id) const { return id < m_Textures.size() ? m_Textures[id] : nullptr; }
    uint32_t GetSize() const { return static_cast<uint32_t>(m_Textures.size()); }

    void SetReader(KitTextureReader reader) { m_Reader = reader; }

private:
    Tw::CIDManager* m_IDs;
    const CResourceFileTable* m_Files;
    std::vector<Platform::Kit::Texture*> m_Textures;
    KitTextureReader m_Reader;
};

// The effective TerrainQuality of the display's quality options (the best
// value while there are none).
int32_t GetEffectiveTerrainQuality();

}  // namespace ED
