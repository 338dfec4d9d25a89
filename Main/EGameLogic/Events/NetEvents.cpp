/*
 * Describes the stored form of the net-event classes, registers 49 of them with the class factory
 * and answers whether a class id is one of these. For each class a function-local static table
 * lists the base first and then the class's own fields, and Serialize hands that table to
 * SerializeEventMembers. What the tables leave out, such as angles kept in degrees and lists of
 * varying length, is handled by longer Serialize bodies after the table. Reading and writing run
 * through the same statements. A new class needs a table, a Serialize, a registration and an entry
 * in kNetEventClassIds.
 */
#include "EGameLogic/Events/NetEvents.h"

#include "EGameLogic/Core/AngleSerializer.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

namespace {

// Passed for the base entries and nearly every field. The exceptions pass 0: the two wall plans,
// the fields of CNetEventCreateEntityAtBuilding, Explicit of the formation attack, both ids of an
// attack pair, the angles stored in degrees and the elements inside the lists.
constexpr uint32_t kNetEventOptional = Tw::SerializationFlagOptional;

// An angle member stored in degrees after the member table.
void SerializeNetEventAngle(Tw::ISerializer* serializer, float& radians) {
    // The member stays in radians and the stored value is in degrees: half a turn, about 3.14159
    // in memory, is stored as 180. The stored name is fixed, so the helper suits one angle per
    // class. Plain float entries named Orientation, as in CNetEventQueuiblePositionAndOrientation,
    // do not come through here and are stored unconverted.
    serializer->SerializeFormatted(&radians, GetAngleSerializer(), "Orientation", 0);
}

// The count of a stored member list, refused above the limit before
// anything is read into the list.
uint32_t BeginNetEventMemberList(Tw::ISerializer* serializer, const char* name, uint32_t count) {
    // When writing, count is the size of the caller's list; when reading, the callers size their
    // list by the returned value alone. The caller owes a matching EndOfCollection after the
    // elements.
    const uint32_t stored = serializer->BeginOfCollection(name, count, kNetEventOptional);
    // Exactly 128 entries pass and 129 are refused. The check stands between reading the count and
    // the resize in the callers, so a huge stored count does not turn into an allocation. Writing
    // is not limited here; AddMember holds the two formation lists to the limit.
    if (serializer->IsReading() && stored > kMetaFormationMaxMembers) {
        Tw::ThrowFormattedError("The collection \"%s\" of a command holds %u entries; at most %u are allowed.", name,
                                stored, kMetaFormationMaxMembers);
    }
    return stored;
}

// Table for the pair struct, which is not an event: it has no base entry and no class id, so the
// formation attack runs this table directly for each pair instead of going through
// SerializeEventMembers.
Tw::CMemberTable& MetaFormationAttackMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(SMetaFormationAttackMember, MemberID), "MemberID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(SMetaFormationAttackMember, TargetID), "TargetID", 0);
    });
    return table;
}

}  // namespace

// Defines Serialize of a class whose table says everything.
#define EGL_NET_EVENT_SERIALIZE(Class)                                  \
    void Class::Serialize(Tw::ISerializer* serializer, uint32_t) {       \
        SerializeEventMembers(serializer, MemberTable(), this);        \
    }

// Opens the member-table definition of Class over its base.
#define EGL_NET_EVENT_TABLE(Class, Base)                                                     \
    Tw::CMemberTable& Class::MemberTable() {                                                 \
        using TClass = Class;                                                                \
        static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {                    \
            Tw::InitMemberDescBaseClass<TClass, Base>(b.Next(), nullptr, kNetEventOptional);
// Closes the lambda, the static and the function that EGL_NET_EVENT_TABLE leaves open, so the two
// must come in pairs. Between them the builder b and the alias TClass are in scope, which the
// field macros below rely on.
#define EGL_NET_EVENT_TABLE_END \
        });                     \
        return table;           \
    }

// These turn one field into one entry, in the order in which they are written. #member makes the
// field's C++ name its stored name as well, so EGL_NET_I32(PlayerID, ...) gives an entry called
// "PlayerID" at the offset of PlayerID. Renaming a field therefore renames it in stored data too.
#define EGL_NET_I32(member, flags) Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(TClass, member), #member, flags)
#define EGL_NET_F32(member, flags) Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(TClass, member), #member, flags)
#define EGL_NET_BOOL(member, flags) Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(TClass, member), #member, flags)
// The field holds a numeric id, and key says which ID manager it belongs to. A wrong key compiles
// without complaint, as the keys are plain uint32_t constants.
#define EGL_NET_ID(member, key, flags) \
    Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(TClass, member), key, #member, flags)
#define EGL_NET_POS(member, flags) \
    Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(TClass, member), #member, flags)

// --- the base -------------------------------------------------------------------

EGL_NET_EVENT_TABLE(CNetEvent, Tw::CEvent)
EGL_NET_I32(PlayerID, kNetEventOptional);
// The chain of base entries ends one step above this table, in Tw::CEvent. For
// CNetEventEntityIDAndBool it runs Tw::CEvent, CNetEvent, CNetEventEntityID and then BoolValue,
// with each table naming only its own fields.
EGL_NET_EVENT_TABLE_END

void CNetEvent::Serialize(Tw::ISerializer* serializer, uint32_t) {
    SerializeEventMembers(serializer, MemberTable(), this);
    // With no table entry for it, the slot would otherwise survive a read into an event object
    // that already had one. Writing leaves the slot in the object untouched.
    if (serializer->IsReading()) SenderSlot = 0;
}

// --- commands on one entity -------------------------------------------------

EGL_NET_EVENT_TABLE(CNetEventEntityID, CNetEvent)
EGL_NET_I32(EntityID, kNetEventOptional);
// MemberTable is not virtual, so inside an inherited Serialize the name would still mean the
// base's table. This is why each class, even one that adds no field, defines both its table and
// its Serialize: a class without its own Serialize would store its base's members only.
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventEntityID)

EGL_NET_EVENT_TABLE(CNetEventEntityIDAndBool, CNetEventEntityID)
EGL_NET_BOOL(BoolValue, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventEntityIDAndBool)

EGL_NET_EVENT_TABLE(CNetEventEntityIDAndPos, CNetEventEntityID)
EGL_NET_F32(X, kNetEventOptional);
EGL_NET_F32(Y, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventEntityIDAndPos)

EGL_NET_EVENT_TABLE(CNetEventEntityIDAndPosArray, CNetEventEntityID)
EGL_NET_EVENT_TABLE_END

void CNetEventEntityIDAndPosArray::Serialize(Tw::ISerializer* serializer, uint32_t) {
    // The angle and the list have no table entries and follow the table. Reader and writer share
    // this order: table, orientation, positions. Moving one of the calls changes the stored
    // layout, which events stored earlier still follow.
    SerializeEventMembers(serializer, MemberTable(), this);
    SerializeNetEventAngle(serializer, Orientation);
    // Positions has no AddMember to hold it at kMetaFormationMaxMembers, so the code that fills it
    // has to stay within 128 entries for the stored event to be readable again.
    const uint32_t count = BeginNetEventMemberList(serializer, "Positions", static_cast<uint32_t>(Positions.size()));
    if (serializer->IsReading()) {
        // Clearing first makes every element fresh: with 5 old positions and a stored count of 3,
        // resize alone would keep the first 3 old values. After clear, resize builds 3 default
        // vectors for the loop to fill.
        Positions.clear();
        Positions.resize(count);
    }
    for (C2DVector& position : Positions) SerializeC2DVector(serializer, position, "Position", 0);
    serializer->EndOfCollection();
}

EGL_NET_EVENT_TABLE(CNetEventEntityIDAndEntityType, CNetEventEntityID)
EGL_NET_ID(EntityType, kNetEventEntityTypesKey, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventEntityIDAndEntityType)

EGL_NET_EVENT_TABLE(CNetEventEntityIDAndInteger, CNetEventEntityID)
EGL_NET_I32(Value, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventEntityIDAndInteger)

EGL_NET_EVENT_TABLE(CNetEventEntityIDAnd2Integer, CNetEventEntityID)
EGL_NET_I32(Value1, kNetEventOptional);
EGL_NET_I32(Value2, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventEntityIDAnd2Integer)

EGL_NET_EVENT_TABLE(CNetEventEntityIDAnd3Integer, CNetEventEntityID)
EGL_NET_I32(Value1, kNetEventOptional);
EGL_NET_I32(Value2, kNetEventOptional);
EGL_NET_I32(Value3, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventEntityIDAnd3Integer)

EGL_NET_EVENT_TABLE(CNetEventEntityIDAndUpgradeCategory, CNetEventEntityID)
EGL_NET_ID(UpgradeCategory, kNetEventUpgradeCategoriesKey, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventEntityIDAndUpgradeCategory)

EGL_NET_EVENT_TABLE(CNetEventReplacementBuildingCreator, CNetEventEntityID)
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventReplacementBuildingCreator)

EGL_NET_EVENT_TABLE(CNetEventReplacementBuildingAndWeaponCreator, CNetEventReplacementBuildingCreator)
EGL_NET_ID(WeaponType, kNetEventEntityTypesKey, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventReplacementBuildingAndWeaponCreator)

EGL_NET_EVENT_TABLE(CNetEventOrderDefenseWeapon, CNetEventEntityID)
EGL_NET_I32(SlotIdx, kNetEventOptional);
EGL_NET_ID(WeaponType, kNetEventEntityTypesKey, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventOrderDefenseWeapon)

EGL_NET_EVENT_TABLE(CNetEventStockParams, CNetEventEntityID)
Tw::InitMemberDescMemberObject<CGoodAmount>(b.Next(), TW_MEMBER_OFFSET(TClass, GoodAmount), "GoodAmount",
                                            kNetEventOptional);
EGL_NET_BOOL(UseInStock, kNetEventOptional);
EGL_NET_EVENT_TABLE_END

void CNetEventStockParams::Serialize(Tw::ISerializer* serializer, uint32_t) {
    // The good type lies in a member object: check it here.
    if (!serializer->IsReading()) CheckEventIDForWriting(kNetEventGoodsKey, GoodAmount.GoodType, "GoodType");
    // The check above names the goods key because the GoodAmount entry carries none. It comes
    // before the table so that the good type is examined ahead of any stored member, and it is
    // skipped on reading, when GoodAmount still holds its old value.
    SerializeEventMembers(serializer, MemberTable(), this);
}

// --- two entities, values, positions ---------------------------------------------

EGL_NET_EVENT_TABLE(CNetEvent2Entities, CNetEvent)
EGL_NET_I32(EntityID1, kNetEventOptional);
EGL_NET_I32(EntityID2, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEvent2Entities)

EGL_NET_EVENT_TABLE(CNetEvent2EntitiesAndFlag, CNetEvent2Entities)
EGL_NET_BOOL(Flag, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEvent2EntitiesAndFlag)

EGL_NET_EVENT_TABLE(CNetEventInteger, CNetEvent)
EGL_NET_I32(Value, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventInteger)

EGL_NET_EVENT_TABLE(CNetEventFloat, CNetEvent)
EGL_NET_F32(Value, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventFloat)

EGL_NET_EVENT_TABLE(CNetEvent2Values, CNetEvent)
EGL_NET_F32(Value1, kNetEventOptional);
EGL_NET_F32(Value2, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEvent2Values)

EGL_NET_EVENT_TABLE(CNetEvent4Values, CNetEvent)
EGL_NET_F32(Value1, kNetEventOptional);
EGL_NET_F32(Value2, kNetEventOptional);
EGL_NET_F32(Value3, kNetEventOptional);
EGL_NET_F32(Value4, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEvent4Values)

EGL_NET_EVENT_TABLE(CNetEventPosition, CNetEvent)
EGL_NET_POS(Position, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventPosition)

// --- creating entities, roads and walls ------------------------------------------

EGL_NET_EVENT_TABLE(CNetEventEntityCreator, CNetEvent)
EGL_NET_ID(EntityType, kNetEventEntityTypesKey, kNetEventOptional);
EGL_NET_POS(Position, kNetEventOptional);
EGL_NET_EVENT_TABLE_END

void CNetEventEntityCreator::Serialize(Tw::ISerializer* serializer, uint32_t) {
    SerializeEventMembers(serializer, MemberTable(), this);
    // Adding Orientation to the table as well would store it twice under one name, once in radians
    // and once in degrees.
    SerializeNetEventAngle(serializer, Orientation);
}

EGL_NET_EVENT_TABLE(CNetEventBuildingCreator, CNetEventEntityCreator)
EGL_NET_I32(OtherEntityID, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventBuildingCreator)

EGL_NET_EVENT_TABLE(CNetEventRoadCreator, CNetEvent)
EGL_NET_POS(StartPosition, kNetEventOptional);
EGL_NET_POS(EndPosition, kNetEventOptional);
EGL_NET_BOOL(Trail, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventRoadCreator)

EGL_NET_EVENT_TABLE(CNetEventBuildWall, CNetEvent)
Tw::InitMemberDescMemberObject<CWallPlan>(b.Next(), TW_MEMBER_OFFSET(TClass, WallPlan), "WallPlan", 0);
// The plan has flag 0 and so is not optional, while the base entry is. It is stored as a nested
// object, so a change to the stored form of CWallPlan changes this command's stored form too.
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventBuildWall)

EGL_NET_EVENT_TABLE(CNetEventBuildWallGate, CNetEvent)
Tw::InitMemberDescMemberObject<CWallGatePlan>(b.Next(), TW_MEMBER_OFFSET(TClass, WallGatePlan), "WallGatePlan", 0);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventBuildWallGate)

EGL_NET_EVENT_TABLE(CNetEventCreateEntityAtBuilding, CNetEvent)
EGL_NET_I32(BuildingID, 0);
// None of the three fields has the optional flag, yet the base entry that EGL_NET_EVENT_TABLE adds
// does.
EGL_NET_ID(EntityType, kNetEventEntityTypesKey, 0);
EGL_NET_F32(Orientation, 0);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventCreateEntityAtBuilding)

// --- goods, technologies, hurting ---------------------------------------------------

EGL_NET_EVENT_TABLE(CNetEventTechnology, CNetEvent)
EGL_NET_ID(TechnologyType, kNetEventTechnologiesKey, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventTechnology)

EGL_NET_EVENT_TABLE(CNetEventGoodTypeAndInteger, CNetEvent)
EGL_NET_ID(GoodType, kNetEventGoodsKey, kNetEventOptional);
EGL_NET_I32(Value, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventGoodTypeAndInteger)

EGL_NET_EVENT_TABLE(CNetEventGoodTypeCategoryAdjustment, CNetEvent)
EGL_NET_ID(GoodType, kNetEventGoodsKey, kNetEventOptional);
// Two id fields with different keys lie side by side here, goods for GoodType and entity
// categories for Category; swapping the keys would still compile.
EGL_NET_ID(Category, kNetEventEntityCategoriesKey, kNetEventOptional);
EGL_NET_I32(Adjustment, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventGoodTypeCategoryAdjustment)

EGL_NET_EVENT_TABLE(CNetEventEntityHurt, CNetEvent)
EGL_NET_I32(HurtEntityID, kNetEventOptional);
EGL_NET_I32(HurtingPlayerID, kNetEventOptional);
EGL_NET_I32(HurtingEntityID, kNetEventOptional);
EGL_NET_I32(DamageAmount, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventEntityHurt)

// --- texts and players ------------------------------------------------------------------

EGL_NET_EVENT_TABLE(CNetEventScriptCommand, CNetEvent)
Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(TClass, ScriptCommand), "ScriptCommand", kNetEventOptional);
EGL_NET_BOOL(ExecuteInGlobalState, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventScriptCommand)

EGL_NET_EVENT_TABLE(CNetEventChatMessage, CNetEvent)
Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(TClass, Chatmessage), "Chatmessage", kNetEventOptional);
EGL_NET_I32(WhisperTargetPlayerID, kNetEventOptional);
EGL_NET_I32(MessageType, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventChatMessage)

EGL_NET_EVENT_TABLE(CNetEventStrW, CNetEvent)
Tw::InitMemberDescriptor(b.Next(), Tw::MemberKindWStr, "m_StrW", TW_MEMBER_OFFSET(TClass, m_StrW), Tw::kStrMemberSize,
                         kNetEventOptional, 0, nullptr);
// For this wide string the kind, name, offset and size are given by hand. Kind and size have to
// match Tw::CWStr, or the serializer would treat the bytes at that offset as something else.
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventStrW)

EGL_NET_EVENT_TABLE(CNetEventSetPlayerName, CNetEventStrW)
EGL_NET_I32(AffectedPlayerID, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventSetPlayerName)

EGL_NET_EVENT_TABLE(CNetEventSetPlayerColorData, CNetEvent)
EGL_NET_I32(AffectedPlayerID, kNetEventOptional);
EGL_NET_I32(ColorIndex, kNetEventOptional);
EGL_NET_I32(LogoIndex, kNetEventOptional);
EGL_NET_I32(PatternIndex, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventSetPlayerColorData)

// --- orders for units -----------------------------------------------------------------

EGL_NET_EVENT_TABLE(CNetEventQueuibleWithoutReceiver, CNetEvent)
EGL_NET_BOOL(IsQueued, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventQueuibleWithoutReceiver)

EGL_NET_EVENT_TABLE(CNetEventQueuible, CNetEventQueuibleWithoutReceiver)
EGL_NET_I32(ReceiverID, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventQueuible)

EGL_NET_EVENT_TABLE(CNetEventQueuiblePosition, CNetEventQueuible)
EGL_NET_POS(Position, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventQueuiblePosition)

EGL_NET_EVENT_TABLE(CNetEventQueuiblePositionAndOrientation, CNetEventQueuiblePosition)
EGL_NET_F32(Orientation, kNetEventOptional);
EGL_NET_BOOL(UseOrientation, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventQueuiblePositionAndOrientation)

EGL_NET_EVENT_TABLE(CNetEventQueuibleTargetID, CNetEventQueuible)
EGL_NET_I32(TargetID, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventQueuibleTargetID)

EGL_NET_EVENT_TABLE(CNetEventQueuibleAttack, CNetEventQueuibleTargetID)
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CNetEventQueuibleAttack)

bool CNetEventQueuibleMetaFormationMove::AddMember(int32_t entityId) {
    // Size is tested before the push: the 128th member goes in at size 127, and the next call
    // returns false and leaves the list as it is. Duplicates are not looked for, so adding the
    // same entity twice gives two entries. A caller that must not lose a unit has to look at the
    // result.
    if (entityId == 0 || Members.size() >= kMetaFormationMaxMembers) return false;
    Members.push_back(entityId);
    return true;
}

EGL_NET_EVENT_TABLE(CNetEventQueuibleMetaFormationMove, CNetEventQueuibleWithoutReceiver)
EGL_NET_POS(TargetPosition, kNetEventOptional);
// Members has no entry here; Serialize stores the list after the table. Orientation is stored as
// the plain float it is in memory, whether or not UseOrientation is set.
EGL_NET_F32(Orientation, kNetEventOptional);
EGL_NET_BOOL(UseOrientation, kNetEventOptional);
EGL_NET_EVENT_TABLE_END

void CNetEventQueuibleMetaFormationMove::Serialize(Tw::ISerializer* serializer, uint32_t) {
    SerializeEventMembers(serializer, MemberTable(), this);
    const uint32_t count = BeginNetEventMemberList(serializer, "Members", GetMemberCount());
    // assign replaces the old list outright, so no clear is needed before it. The zeros only make
    // room until the loop reads the ids into them. This path does not go through AddMember, so a 0
    // in stored data stays in the list.
    if (serializer->IsReading()) Members.assign(count, 0);
    for (int32_t& member : Members) serializer->SerializeInt32(member, "ID", 0);
    serializer->EndOfCollection();
}

bool CNetEventQueuibleMetaFormationAttack::AddMember(int32_t memberId, int32_t targetId) {
    // Only the member is tested against 0; a target of 0 is accepted. With 128 pairs present the
    // call returns false and changes nothing.
    if (memberId == 0 || Members.size() >= kMetaFormationMaxMembers) return false;
    Members.push_back(SMetaFormationAttackMember{memberId, targetId});
    return true;
}

EGL_NET_EVENT_TABLE(CNetEventQueuibleMetaFormationAttack, CNetEventQueuibleWithoutReceiver)
EGL_NET_BOOL(Explicit, 0);
// Explicit, entered just above, is stored and not optional, whereas CNetEventQueuibleAttack keeps
// its ExplicitAttack out of stored data. The two attack orders thus differ in what survives
// storing and reading.
EGL_NET_POS(TargetPosition, kNetEventOptional);
EGL_NET_F32(Orientation, kNetEventOptional);
EGL_NET_BOOL(UseOrientation, kNetEventOptional);
EGL_NET_EVENT_TABLE_END

void CNetEventQueuibleMetaFormationAttack::Serialize(Tw::ISerializer* serializer, uint32_t) {
    SerializeEventMembers(serializer, MemberTable(), this);
    const uint32_t count = BeginNetEventMemberList(serializer, "Members", GetMemberCount());
    if (serializer->IsReading()) Members.assign(count, SMetaFormationAttackMember());
    for (SMetaFormationAttackMember& member : Members) {
        // A pair has two named values, so each gets a block of its own, opened and closed once per
        // round; the move order stores a bare integer per entry instead. Begin and end must stay
        // balanced, or the next pair would land inside this one.
        serializer->BeginOfBlock("ID", 1, 1, 0);
        MetaFormationAttackMemberTable().Serialize(serializer, &member);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

// --- feedback ------------------------------------------------------------------------------

EGL_NET_EVENT_TABLE(CFeedbackEventSimple, CNetEventEntityID)
EGL_NET_I32(Type, kNetEventOptional);
EGL_NET_I32(Reason, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CFeedbackEventSimple)

EGL_NET_EVENT_TABLE(CFeedBackEventNoPathFound, CNetEvent)
EGL_NET_I32(EntityID, kNetEventOptional);
// The base is CNetEvent and not CNetEventEntityID, so EntityID needs its own entry here.
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CFeedBackEventNoPathFound)

EGL_NET_EVENT_TABLE(CFeedbackEventRemapSelectionID, CNetEvent)
EGL_NET_I32(OldEntityID, kNetEventOptional);
EGL_NET_I32(NewEntityID, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CFeedbackEventRemapSelectionID)

EGL_NET_EVENT_TABLE(CFeedbackEventBattling, CNetEventEntityID)
EGL_NET_F32(X, kNetEventOptional);
EGL_NET_F32(Y, kNetEventOptional);
// The entries run X, Y, Opponent as the fields do, while the constructor takes the opponent before
// the coordinates.
EGL_NET_I32(Opponent, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CFeedbackEventBattling)

EGL_NET_EVENT_TABLE(CFeedbackEventPlayerIDMapPositionInteger, CNetEventPosition)
EGL_NET_I32(Integer, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CFeedbackEventPlayerIDMapPositionInteger)

EGL_NET_EVENT_TABLE(CFeedbackEventResource, CNetEventEntityID)
EGL_NET_F32(ResourceAmount, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CFeedbackEventResource)

EGL_NET_EVENT_TABLE(CFeedbackEventResourceRunningOut, CNetEvent)
EGL_NET_ID(GoodType, kNetEventGoodsKey, kNetEventOptional);
EGL_NET_POS(Position, kNetEventOptional);
EGL_NET_EVENT_TABLE_END
EGL_NET_EVENT_SERIALIZE(CFeedbackEventResourceRunningOut)

#undef EGL_NET_EVENT_SERIALIZE
#undef EGL_NET_EVENT_TABLE
#undef EGL_NET_EVENT_TABLE_END
#undef EGL_NET_I32
#undef EGL_NET_F32
#undef EGL_NET_BOOL
#undef EGL_NET_ID
#undef EGL_NET_POS

// --- class factory --------------------------------------------------------------------------

TW_REGISTER_CLASS(CNetEvent, CNetEvent::kClassId);
// Each line pairs a class with its own kClassId; naming another class's id would compile and
// register two classes under one number. kNetEventClassIds below must be kept in step: an id
// registered here but missing there belongs to a class that the factory can make and
// IsNetEventClassId denies.
TW_REGISTER_CLASS(CNetEventEntityID, CNetEventEntityID::kClassId);
TW_REGISTER_CLASS(CNetEventEntityIDAndBool, CNetEventEntityIDAndBool::kClassId);
TW_REGISTER_CLASS(CNetEventEntityIDAndPos, CNetEventEntityIDAndPos::kClassId);
TW_REGISTER_CLASS(CNetEventEntityIDAndPosArray, CNetEventEntityIDAndPosArray::kClassId);
TW_REGISTER_CLASS(CNetEventEntityIDAndEntityType, CNetEventEntityIDAndEntityType::kClassId);
TW_REGISTER_CLASS(CNetEventEntityIDAndInteger, CNetEventEntityIDAndInteger::kClassId);
TW_REGISTER_CLASS(CNetEventEntityIDAnd2Integer, CNetEventEntityIDAnd2Integer::kClassId);
TW_REGISTER_CLASS(CNetEventEntityIDAnd3Integer, CNetEventEntityIDAnd3Integer::kClassId);
TW_REGISTER_CLASS(CNetEventEntityIDAndUpgradeCategory, CNetEventEntityIDAndUpgradeCategory::kClassId);
TW_REGISTER_CLASS(CNetEventReplacementBuildingCreator, CNetEventReplacementBuildingCreator::kClassId);
TW_REGISTER_CLASS(CNetEventReplacementBuildingAndWeaponCreator, CNetEventReplacementBuildingAndWeaponCreator::kClassId);
TW_REGISTER_CLASS(CNetEventOrderDefenseWeapon, CNetEventOrderDefenseWeapon::kClassId);
TW_REGISTER_CLASS(CNetEventStockParams, CNetEventStockParams::kClassId);
TW_REGISTER_CLASS(CNetEvent2Entities, CNetEvent2Entities::kClassId);
TW_REGISTER_CLASS(CNetEvent2EntitiesAndFlag, CNetEvent2EntitiesAndFlag::kClassId);
TW_REGISTER_CLASS(CNetEventInteger, CNetEventInteger::kClassId);
TW_REGISTER_CLASS(CNetEventFloat, CNetEventFloat::kClassId);
TW_REGISTER_CLASS(CNetEvent2Values, CNetEvent2Values::kClassId);
TW_REGISTER_CLASS(CNetEvent4Values, CNetEvent4Values::kClassId);
TW_REGISTER_CLASS(CNetEventPosition, CNetEventPosition::kClassId);
TW_REGISTER_CLASS(CNetEventEntityCreator, CNetEventEntityCreator::kClassId);
TW_REGISTER_CLASS(CNetEventBuildingCreator, CNetEventBuildingCreator::kClassId);
TW_REGISTER_CLASS(CNetEventRoadCreator, CNetEventRoadCreator::kClassId);
TW_REGISTER_CLASS(CNetEventBuildWall, CNetEventBuildWall::kClassId);
TW_REGISTER_CLASS(CNetEventBuildWallGate, CNetEventBuildWallGate::kClassId);
TW_REGISTER_CLASS(CNetEventCreateEntityAtBuilding, CNetEventCreateEntityAtBuilding::kClassId);
TW_REGISTER_CLASS(CNetEventTechnology, CNetEventTechnology::kClassId);
TW_REGISTER_CLASS(CNetEventGoodTypeAndInteger, CNetEventGoodTypeAndInteger::kClassId);
TW_REGISTER_CLASS(CNetEventGoodTypeCategoryAdjustment, CNetEventGoodTypeCategoryAdjustment::kClassId);
TW_REGISTER_CLASS(CNetEventEntityHurt, CNetEventEntityHurt::kClassId);
TW_REGISTER_CLASS(CNetEventScriptCommand, CNetEventScriptCommand::kClassId);
TW_REGISTER_CLASS(CNetEventChatMessage, CNetEventChatMessage::kClassId);
TW_REGISTER_CLASS(CNetEventStrW, CNetEventStrW::kClassId);
TW_REGISTER_CLASS(CNetEventSetPlayerName, CNetEventSetPlayerName::kClassId);
TW_REGISTER_CLASS(CNetEventSetPlayerColorData, CNetEventSetPlayerColorData::kClassId);
TW_REGISTER_CLASS(CNetEventQueuibleWithoutReceiver, CNetEventQueuibleWithoutReceiver::kClassId);
TW_REGISTER_CLASS(CNetEventQueuible, CNetEventQueuible::kClassId);
TW_REGISTER_CLASS(CNetEventQueuiblePosition, CNetEventQueuiblePosition::kClassId);
TW_REGISTER_CLASS(CNetEventQueuiblePositionAndOrientation, CNetEventQueuiblePositionAndOrientation::kClassId);
TW_REGISTER_CLASS(CNetEventQueuibleTargetID, CNetEventQueuibleTargetID::kClassId);
TW_REGISTER_CLASS(CNetEventQueuibleAttack, CNetEventQueuibleAttack::kClassId);
TW_REGISTER_CLASS(CNetEventQueuibleMetaFormationMove, CNetEventQueuibleMetaFormationMove::kClassId);
TW_REGISTER_CLASS(CNetEventQueuibleMetaFormationAttack, CNetEventQueuibleMetaFormationAttack::kClassId);
TW_REGISTER_CLASS(CFeedbackEventSimple, CFeedbackEventSimple::kClassId);
TW_REGISTER_CLASS(CFeedBackEventNoPathFound, CFeedBackEventNoPathFound::kClassId);
TW_REGISTER_CLASS(CFeedbackEventRemapSelectionID, CFeedbackEventRemapSelectionID::kClassId);
TW_REGISTER_CLASS(CFeedbackEventBattling, CFeedbackEventBattling::kClassId);
TW_REGISTER_CLASS(CFeedbackEventPlayerIDMapPositionInteger, CFeedbackEventPlayerIDMapPositionInteger::kClassId);

namespace {
// Holds the same 49 classes in the same order as the registrations, so the two can be compared
// line by line. CFeedbackEventResource and CFeedbackEventResourceRunningOut are in neither, having
// no id of their own.
const uint32_t kNetEventClassIds[] = {
    CNetEvent::kClassId,
    CNetEventEntityID::kClassId,
    CNetEventEntityIDAndBool::kClassId,
    CNetEventEntityIDAndPos::kClassId,
    CNetEventEntityIDAndPosArray::kClassId,
    CNetEventEntityIDAndEntityType::kClassId,
    CNetEventEntityIDAndInteger::kClassId,
    CNetEventEntityIDAnd2Integer::kClassId,
    CNetEventEntityIDAnd3Integer::kClassId,
    CNetEventEntityIDAndUpgradeCategory::kClassId,
    CNetEventReplacementBuildingCreator::kClassId,
    CNetEventReplacementBuildingAndWeaponCreator::kClassId,
    CNetEventOrderDefenseWeapon::kClassId,
    CNetEventStockParams::kClassId,
    CNetEvent2Entities::kClassId,
    CNetEvent2EntitiesAndFlag::kClassId,
    CNetEventInteger::kClassId,
    CNetEventFloat::kClassId,
    CNetEvent2Values::kClassId,
    CNetEvent4Values::kClassId,
    CNetEventPosition::kClassId,
    CNetEventEntityCreator::kClassId,
    CNetEventBuildingCreator::kClassId,
    CNetEventRoadCreator::kClassId,
    CNetEventBuildWall::kClassId,
    CNetEventBuildWallGate::kClassId,
    CNetEventCreateEntityAtBuilding::kClassId,
    CNetEventTechnology::kClassId,
    CNetEventGoodTypeAndInteger::kClassId,
    CNetEventGoodTypeCategoryAdjustment::kClassId,
    CNetEventEntityHurt::kClassId,
    CNetEventScriptCommand::kClassId,
    CNetEventChatMessage::kClassId,
    CNetEventStrW::kClassId,
    CNetEventSetPlayerName::kClassId,
    CNetEventSetPlayerColorData::kClassId,
    CNetEventQueuibleWithoutReceiver::kClassId,
    CNetEventQueuible::kClassId,
    CNetEventQueuiblePosition::kClassId,
    CNetEventQueuiblePositionAndOrientation::kClassId,
    CNetEventQueuibleTargetID::kClassId,
    CNetEventQueuibleAttack::kClassId,
    CNetEventQueuibleMetaFormationMove::kClassId,
    CNetEventQueuibleMetaFormationAttack::kClassId,
    CFeedbackEventSimple::kClassId,
    CFeedBackEventNoPathFound::kClassId,
    CFeedbackEventRemapSelectionID::kClassId,
    CFeedbackEventBattling::kClassId,
    CFeedbackEventPlayerIDMapPositionInteger::kClassId,
};
}  // namespace

// Compares the id with the list from the front. 0x0B22B355, the id of CNetEvent, matches in the
// first round; an id that is not listed is compared with all 49 entries and gives false. The
// answer does not separate commands from feedback, as both kinds are in the one list.
bool IsNetEventClassId(uint32_t classId) {
    for (uint32_t known : kNetEventClassIds) {
        if (known == classId) return true;
    }
    return false;
}

}  // namespace EGL
