/*
 * Saves and loads a construction site creator in one of two layouts, chosen by the stored version.
 * Version 1 uses the long member name for the building type; any other version uses the short name
 * and adds the orientation after the table. Both begin with the CEntityCreator base part.
 */
#include "EGameLogic/Entities/ConstructionSiteCreator.h"

#include "EGameLogic/Core/AngleSerializer.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {
namespace {

constexpr uint32_t kSiteCreatorEntityTypesKey = 0x68D5322Du;
// Members with these flags may be absent, and default values are left out when writing.
constexpr uint32_t kSiteCreatorShortFlags = Tw::SerializationFlagOptional | Tw::SerializationFlagOmitDefault;

Tw::CMemberTable& ConstructionSiteLongTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CConstructionSiteCreator, CEntityCreator>(b.Next(), nullptr,
                                                                             Tw::SerializationFlagOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CConstructionSiteCreator, BuildingType),
                                   kSiteCreatorEntityTypesKey, "Building", Tw::SerializationFlagIDMustExist);
    });
    return table;
}

Tw::CMemberTable& ConstructionSiteShortTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CConstructionSiteCreator, CEntityCreator>(b.Next(), nullptr,
                                                                             Tw::SerializationFlagOptional);
        // The same field as "Building" in the long table, but it may be absent here; both tables
        // require the identifier to exist.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CConstructionSiteCreator, BuildingType),
                                   kSiteCreatorEntityTypesKey, "B",
                                   kSiteCreatorShortFlags | Tw::SerializationFlagIDMustExist);
    });
    return table;
}

}  // namespace

TW_REGISTER_CLASS(EGL::CConstructionSiteCreator, CConstructionSiteCreator::kClassId);

void CConstructionSiteCreator::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    if (GetStoredVersion(serializer, version, "Building") == 1) {
        ConstructionSiteLongTable().Serialize(serializer, this);
        return;
    }
    ConstructionSiteShortTable().Serialize(serializer, this);
    // Orientation goes through the angle serializer and so stands outside the table. It has to
    // stay after the table for reading and writing to keep the same order.
    serializer->SerializeFormatted(&Orientation, GetAngleSerializer(), "Orientation", kSiteCreatorShortFlags);
}

}  // namespace EGL
