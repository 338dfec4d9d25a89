/*
 * Loads and saves the type properties of settlers and thieves and answers which entity types a
 * settler is familiar with or not alerted by. Plain members go through a static member table,
 * while the two lists of entity types are written by hand as named collections after it. A thief
 * runs the whole settler part first and then adds its own table, so the order of the data is the
 * same for reading and writing.
 */
#include "EGameLogic/Settlers/SettlerProps.h"

#include <algorithm>

#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

namespace {

constexpr uint32_t kOptional = Tw::SerializationFlagOptional;
// Stored lists longer than this are refused.
constexpr uint32_t kMaxTypeListSize = 65536;

// A collection of entity types by name; reading replaces the list.
void SerializeEntityTypes(Tw::ISerializer* serializer, std::vector<uint32_t>& ids, const char* collection,
                          const char* item) {
    // Translates between the numeric IDs held in memory and the names in the data.
    Tw::CIDManager* manager = Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(kEntityTypesIDManagerKey));
    if (serializer->IsReading()) {
        ids.clear();
        const uint32_t count = serializer->BeginOfCollection(collection, 0, kOptional);
        if (count > kMaxTypeListSize) {
            // The collection is closed before the error is thrown, so begin and end stay paired.
            // The check stands before the loop, so a damaged count can't make the list grow: 65536
            // entries pass, 65537 are refused. The list has already been emptied by then.
            serializer->EndOfCollection();
            Tw::ThrowFormattedError("The list %s holds %u entries; at most %u are allowed.", collection, count,
                                    kMaxTypeListSize);
        }
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t id = 0;
            serializer->SerializeID(id, manager, item, 0);
            ids.push_back(id);
        }
    } else {
        // The count is written up front because the reading branch relies on it for its loop.
        serializer->BeginOfCollection(collection, static_cast<uint32_t>(ids.size()), kOptional);
        for (uint32_t& id : ids) serializer->SerializeID(id, manager, item, 0);
    }
    serializer->EndOfCollection();
}

// A linear search, so each query costs time in proportion to the length of the list. An empty list
// contains nothing.
bool Contains(const std::vector<uint32_t>& list, uint32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

void CSettlerProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built once, on the first call, and shared by all instances; it holds member offsets, not
    // values. The base class entry comes first and covers the members of CEntityProps.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CSettlerProps;
        Tw::InitMemberDescBaseClass<P, CEntityProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, ArmorClass), kArmorClassIDManagerKey, "ArmorClass",
                                   kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, ArmorAmount), "ArmorAmount", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, IdleTaskList), kTaskListsIDManagerKey,
                                   "IdleTaskList", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, HealingSeconds), "HealingSeconds", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, HealingPoints), "HealingPoints", kOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, CanBePlacedOnBlockedGround),
                               "CanBePlacedOnBlockedGround", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, BuffGoodType), kGoodsIDManagerKey, "BuffGoodType",
                                   kOptional);
    });
    table.Serialize(serializer, this);
    SerializeEntityTypes(serializer, Familiar, "Familiar", "With");
    SerializeEntityTypes(serializer, DoesntAlert, "DoesntAlert", "EntityType");
}

bool CSettlerProps::IsFamiliarWith(uint32_t entityType) const { return Contains(Familiar, entityType); }

bool CSettlerProps::IsNotAlertedBy(uint32_t entityType) const { return Contains(DoesntAlert, entityType); }

void CThiefProps::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    // Holds just the two models. The settler members are not listed here because the base call
    // below handles them.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CThiefProps;
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, HiddenModel), kModelsIDManagerKey, "HiddenModel",
                                   kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, DetectedModel), kModelsIDManagerKey,
                                   "DetectedModel", kOptional);
    });
    // Must stay before the thief's own table, or existing data would be read in the wrong order.
    CSettlerProps::Serialize(serializer, version);
    table.Serialize(serializer, this);
}

// Registered under the same identifier that GetClassIdentifier() returns; the two must agree.
TW_REGISTER_CLASS(EGL::CSettlerProps, CSettlerProps::kClassId);
TW_REGISTER_CLASS(EGL::CThiefProps, CThiefProps::kClassId);

}  // namespace EGL
