/*
 * Stores for each damage class one factor per armour class plus two upgrade categories, and looks
 * them up by ID. A caller gets the props through GetDamageClassProps and then asks GetFactor on
 * them; both answer unknown numbers with zero factors rather than failing. The collection holds
 * plain pointers and deletes nothing, so the objects must outlive their use through it.
 */
#include "EGameLogic/Props/DamageClassProps.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

// The upgrade categories of the entity type files.
constexpr uint32_t kUpgradeCategoriesIDManagerKey = 0x644B28E4u;

TW_REGISTER_CLASS(CDamageClassProps, CDamageClassProps::kClassId);

// The members are all optional: a factor absent from the data keeps its value, which is 0 in a
// fresh object and not a neutral 1.
Tw::CMemberTable& DamageClassTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using Tw::SerializationFlagOptional;
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CDamageClassProps, ArmorClassNoneFactor),
                                "ArmorClassNoneFactor", SerializationFlagOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CDamageClassProps, ArmorClassJerkinFactor),
                                "ArmorClassJerkinFactor", SerializationFlagOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CDamageClassProps, ArmorClassLeatherFactor),
                                "ArmorClassLeatherFactor", SerializationFlagOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CDamageClassProps, ArmorClassIronFactor),
                                "ArmorClassIronFactor", SerializationFlagOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CDamageClassProps, ArmorClassFortificationFactor),
                                "ArmorClassFortificationFactor", SerializationFlagOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CDamageClassProps, ArmorClassHeroFactor),
                                "ArmorClassHeroFactor", SerializationFlagOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CDamageClassProps, ArmorClassFurFactor),
                                "ArmorClassFurFactor", SerializationFlagOptional);
        // Both categories resolve through the same ID manager key, so a name stands for the same
        // ID in either member.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CDamageClassProps, SoldierCategory),
                                   kUpgradeCategoriesIDManagerKey, "SoldierCategory", SerializationFlagOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CDamageClassProps, LeaderCategory),
                                   kUpgradeCategoriesIDManagerKey, "LeaderCategory", SerializationFlagOptional);
    });
    return table;
}

Tw::CMemberTable& DamageClassesTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder&) {});
    return table;
}

}  // namespace

void CDamageClassProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    DamageClassTable().Serialize(serializer, this);
}

float CDamageClassProps::GetFactor(uint32_t armorClass) const {
    // Armour classes count from 1: 1 gives the None factor and 7 the Fur factor, while 0 falls to
    // the default. These numbers must stay in step with the armour class IDs that callers pass.
    switch (armorClass) {
        case 1: return ArmorClassNoneFactor;
        case 2: return ArmorClassJerkinFactor;
        case 3: return ArmorClassLeatherFactor;
        case 4: return ArmorClassIronFactor;
        case 5: return ArmorClassFortificationFactor;
        case 6: return ArmorClassHeroFactor;
        case 7: return ArmorClassFurFactor;
        default: return 0.0f;
    }
}

void CDamageClassesProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    DamageClassesTable().Serialize(serializer, this);
}

const CDamageClassProps& CDamageClassesProps::GetDamageClassProps(uint32_t damageClass) const {
    static const CDamageClassProps s_Default;
    // The list may have null gaps, so the bounds test alone is not enough: with three entries and
    // the second null, IDs 1 and 3 both give the default.
    if (damageClass < m_DamageClasses.size() && m_DamageClasses[damageClass] != nullptr) {
        return *m_DamageClasses[damageClass];
    }
    return s_Default;
}

}  // namespace EGL
