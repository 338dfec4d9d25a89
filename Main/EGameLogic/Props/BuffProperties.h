#pragma once
// Buffs: named temporary effects on a player or city, each with a category,
// a duration and a city-reputation modifier.  The buff table is one
// process-wide object; the props managers fill it from Config\Buffs.xml and
// its category and extension files.

#include <cstdint>
#include <memory>
#include <vector>

#include "TwLib/Core/Object.h"

namespace Tw {
class CIDManager;
}

namespace EGL {

constexpr uint32_t kBuffCategoryIDManagerKey = 0x63D47625u;
constexpr uint32_t kBuffTypeIDManagerKey = 0x77890955u;

class CBuffProperties : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x6BF7A825u;

    uint32_t BuffCategory = 0;
    float DurationInSeconds = 0.0f;
    float CityReputationModifier = 0.0f;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table; all three members are required, the category is
    // read by name with registration.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
};

class CBuffTable {
public:
    // Creates the two ID managers ("BuffCategory" and "BuffType") under their
    // keys.
    CBuffTable();
    CBuffTable(const CBuffTable&) = delete;
    CBuffTable& operator=(const CBuffTable&) = delete;
    ~CBuffTable();

    Tw::CIDManager* GetBuffCategoryIDManager() const { return m_Categories.get(); }
    Tw::CIDManager* GetBuffTypeIDManager() const { return m_Types.get(); }

    // The props of a buff type; a shared default for an ID beyond the list.
    const CBuffProperties& GetBuffProperties(uint32_t buffType) const;
    const std::vector<CBuffProperties>& GetBuffList() const { return m_Buffs; }
    uint32_t GetBuffCount() const { return static_cast<uint32_t>(m_Buffs.size()); }

    // Stores the three values at buffType (grown to buffType + 1 entries
    // first, new entries holding defaults).  buffType must be a number the
    // caller has checked against its bounds.
    void SetBuffProperties(uint32_t buffType, const CBuffProperties& props);

    // Forgets every buff and name: new, empty ID managers.
    void Reset();

private:
    std::unique_ptr<Tw::CIDManager> m_Categories;
    std::unique_ptr<Tw::CIDManager> m_Types;
    std::vector<CBuffProperties> m_Buffs;
};

// The process-wide buff table, created on first use.
CBuffTable& GetBuffTable();

}  // namespace EGL
