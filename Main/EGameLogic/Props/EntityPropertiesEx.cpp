/*
 * Adds a doodad entity and two seasonal effects to the common entity props. The additions follow
 * the base class in both serialization and resource collection, and a free function reads the
 * doodad entity from props of unknown class.
 */
#include "EGameLogic/Props/EntityPropertiesEx.h"

#include "EGameLogic/Props/PreloadResourceIDs.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

void CEntityProperties::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CEntityProperties;
        constexpr uint32_t optional = Tw::SerializationFlagOptional;
        // The base class entry brings in the CEntityProps part; without it only the three IDs
        // below would be serialized.
        Tw::InitMemberDescBaseClass<P, CEntityProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, DoodadEntity), kEntityTypesIDManagerKey, "DoodadEntity",
                                   optional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, SummerEffect), kEffectTypesIDManagerKey, "SummerEffect",
                                   optional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, WinterEffect), kEffectTypesIDManagerKey, "WinterEffect",
                                   optional);
    });
    table.Serialize(serializer, this);
}

void CEntityProperties::CollectResourceIDs(SPreloadResourceIDs& lists) {
    CEntityProps::CollectResourceIDs(lists);
    // Only the type ID is listed; the resources of that type are not followed here.
    if (DoodadEntity != 0) lists.EntityTypes.push_back(DoodadEntity);
    if (SummerEffect != 0) lists.Effects.push_back(SummerEffect);
    if (WinterEffect != 0) lists.Effects.push_back(WinterEffect);
}

uint32_t GetDoodadEntityOfType(const CEntityProps* props) {
    // The cast of a null pointer gives null, so null props answer 0. Classes derived from
    // CEntityProperties match as well, unlike in a test by class identifier.
    const auto* extended = dynamic_cast<const CEntityProperties*>(props);
    return extended != nullptr ? extended->DoodadEntity : 0;
}

TW_REGISTER_CLASS(EGL::CEntityProperties, CEntityProperties::kClassId);

}  // namespace EGL
