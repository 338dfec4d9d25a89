#pragma once
// Damage classes (Config\DamageClasses.xml): how much damage of one class
// does to each armour class, and the upgrade categories of the soldiers and
// leaders that deal it.

#include <cstdint>
#include <vector>

#include "TwLib/Core/Object.h"

namespace Tw {
class CIDManager;
}

namespace EGL {

class CDamageClassProps : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x520829DDu;

    float ArmorClassNoneFactor = 0.0f;
    float ArmorClassJerkinFactor = 0.0f;
    float ArmorClassLeatherFactor = 0.0f;
    float ArmorClassIronFactor = 0.0f;
    float ArmorClassFortificationFactor = 0.0f;
    float ArmorClassHeroFactor = 0.0f;
    float ArmorClassFurFactor = 0.0f;
    uint32_t SoldierCategory = 0;
    uint32_t LeaderCategory = 0;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // The factor against an armour class (1 .. 7); 0 for any other number.
    float GetFactor(uint32_t armorClass) const;
};

// All damage classes by damage class ID; the props objects belong to the
// damage class props manager.  No serialized members.
class CDamageClassesProps {
public:
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    Tw::CIDManager* GetIDManager() const { return m_IDManager; }
    void SetIDManager(Tw::CIDManager* manager) { m_IDManager = manager; }

    // The props of a damage class; a shared default (all factors 0) for an
    // ID beyond the list.
    const CDamageClassProps& GetDamageClassProps(uint32_t damageClass) const;
    std::vector<CDamageClassProps*>& GetDamageClasses() { return m_DamageClasses; }
    const std::vector<CDamageClassProps*>& GetDamageClasses() const { return m_DamageClasses; }

private:
    Tw::CIDManager* m_IDManager = nullptr;
    std::vector<CDamageClassProps*> m_DamageClasses;
};

}  // namespace EGL
