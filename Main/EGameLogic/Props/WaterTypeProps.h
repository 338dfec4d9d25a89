#pragma once
// Logic records of the water types (Config\Water.xml and the add-on's
// Config\WaterTypesEx1.xml) and their container, filled by the water props
// manager.

#include <cstdint>
#include <vector>

namespace Tw {
class CIDManager;
class ISerializer;
}  // namespace Tw

namespace EGL {

// One water type's logic record: one byte.
struct CWaterTypeProps {
    bool Freezes = true;

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

// All water types, by water type ID.  No serialized members.
class CWaterProps {
public:
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    Tw::CIDManager* GetWaterTypeIDManager() const { return m_IDManager; }
    void SetWaterTypeIDManager(Tw::CIDManager* manager) { m_IDManager = manager; }

    // The record of a type; a shared default record for an ID beyond the list.
    const CWaterTypeProps& GetWaterTypeProps(uint32_t type) const;
    std::vector<CWaterTypeProps>& GetWaterTypes() { return m_WaterTypes; }
    const std::vector<CWaterTypeProps>& GetWaterTypes() const { return m_WaterTypes; }

private:
    Tw::CIDManager* m_IDManager = nullptr;
    std::vector<CWaterTypeProps> m_WaterTypes;
};

}  // namespace EGL
