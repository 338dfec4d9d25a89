// Member tables and field interfaces of the logic's entity events.

#include "EGameLogic/Events/EntityEvents.h"

#include "EGameLogic/Events/EventTableMacros.h"

namespace EGL {

namespace {
// Passed as the last argument of nearly all entries below. TargetID and TargetFlag of
// CEventMilTargetQuery and SoldierID of CEventAddSoldier pass 0 instead, so those three are not
// marked optional. A new field has to choose between the two on purpose.
constexpr uint32_t kEntityEventOptional = Tw::SerializationFlagOptional;
}  // namespace

// --- players and entities -----------------------------------------------------------------

EGL_EVENT_TABLE(CEventPlayerID, Tw::CEvent)
EGL_EVENT_I32(PlayerID, "PlayerID", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventPlayerID)
void* CEventPlayerID::CastToIdentifier(uint32_t interfaceId) {
    // IEventPlayerID is a second base beside Tw::CEvent, so its address can differ from that of
    // the event itself. The static_cast makes that adjustment before the pointer becomes void*;
    // returning plain this would hand out the wrong subobject. The caller must cast the result
    // back to exactly IEventPlayerID*, and gets null for any other identifier.
    return interfaceId == IEventPlayerID::kInterfaceId ? static_cast<IEventPlayerID*>(this) : nullptr;
}

// This table is also the base entry of CEventEntityIDAndGoodAmount, CEventReservationCancelled,
// CEventMountQuery and CEventAmountAndEntityID. A change to the name or type of EntityID therefore
// changes what those classes store as well.
EGL_EVENT_TABLE(CEvent1Entity, Tw::CEvent)
EGL_EVENT_I32(EntityID, "EntityID", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEvent1Entity)
void* CEvent1Entity::CastToIdentifier(uint32_t interfaceId) {
    // Derived events that don't override this method answer for their entity here too, so a
    // handler can read the ID without knowing the concrete class. It has to test for null, since
    // the same call on an unrelated event finds no such interface.
    return interfaceId == IEventEntityID::kInterfaceId ? static_cast<IEventEntityID*>(this) : nullptr;
}

// CEventEntityInRangeOfEntity and CEvent2EntitiesAndType build on this table. As the class reports
// its base's identifier, that identifier can't tell it from a plain event; the event id or the
// interface below has to.
EGL_EVENT_TABLE(CEvent2Entities, Tw::CEvent)
EGL_EVENT_I32(EntityID1, "EntityID1", kEntityEventOptional);
EGL_EVENT_I32(EntityID2, "EntityID2", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEvent2Entities)
void* CEvent2Entities::CastToIdentifier(uint32_t interfaceId) {
    // Both IDs are reached through one interface. A handler that asks for the single-entity
    // interface gets null here, because neither of the two is singled out as the subject.
    return interfaceId == IEvent2Entities::kInterfaceId ? static_cast<IEvent2Entities*>(this) : nullptr;
}

// The class implements no field interface, so a receiver reaches EntityID by knowing from the
// event id which class it was sent, not through CastToIdentifier.
EGL_EVENT_TABLE(CEventEntityAndInteger, Tw::CEvent)
EGL_EVENT_I32(EntityID, "EntityID", kEntityEventOptional);
EGL_EVENT_I32(Value, "Value", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventEntityAndInteger)

EGL_EVENT_TABLE(CEventInitializationComplete, Tw::CEvent)
EGL_EVENT_BOOL(IsAfterDeserialization, "IsAfterDeserialization", kEntityEventOptional);
// The constructor fixes the event id to EVENT_INITIALIZATION_COMPLETE, so the flag is the one
// thing a sender chooses. It defaults to false, which stands for a start that did not come from
// stored data.
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventInitializationComplete)

// --- positions -------------------------------------------------------------------------------

EGL_EVENT_TABLE(CEventPosition, Tw::CEvent)
EGL_EVENT_POS(Position, "Position", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventPosition)

EGL_EVENT_TABLE(CEventGetPosition, Tw::CEvent)
EGL_EVENT_POS(Position, "Position", kEntityEventOptional);
// The stored field matches CEventPosition, but the direction differs: there the sender supplies
// Position, here the receiver fills it in. The two classes answer different identifiers and are
// unrelated by inheritance, so one can't be cast to the other.
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventGetPosition)

EGL_EVENT_TABLE(CEventPositionAndEntity, Tw::CEvent)
EGL_EVENT_I32(EntityID, "EntityID", kEntityEventOptional);
// The table names EntityID before Position, while the constructor takes the position first.
// Entries are bound by member name, so the order of constructor arguments has no bearing here: an
// event built with (id, p, 7) still has 7 in EntityID.
EGL_EVENT_POS(Position, "Position", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventPositionAndEntity)

EGL_EVENT_TABLE(CEventPositionAndEntityType, Tw::CEvent)
EGL_EVENT_ID(EntityType, kEventEntityTypesKey, "EntityType", kEntityEventOptional);
// EntityType above is an ID entry tied to the entity type manager's key. CEventEntityTypeGetBool
// has a field of the same name as a plain unsigned number with no key, so the two entries are not
// interchangeable.
EGL_EVENT_POS(Position, "Position", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventPositionAndEntityType)

EGL_EVENT_TABLE(CEventPositionAndEntityTypeGetBool, CEventPositionAndEntityType)
EGL_EVENT_BOOL(Result, "Result", kEntityEventOptional);
// EntityType and Position come in through the base entry, so they must not be listed again here.
// Result starts as false, which means a query that nobody answers looks the same as one answered
// with no.
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventPositionAndEntityTypeGetBool)

// --- queries with a subject ------------------------------------------------------------------

EGL_EVENT_TABLE(CEventEntityGetBool, CEventGetValueBool)
EGL_EVENT_I32(EntityID, "EntityID", kEntityEventOptional);
// The answer belongs to CEventGetValueBool and is covered by its table. This class adds just the
// subject of the question, and the entity type and player variants below follow the same split.
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventEntityGetBool)

EGL_EVENT_TABLE(CEventEntityTypeGetBool, CEventGetValueBool)
EGL_EVENT_U32(EntityType, "EntityType", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventEntityTypeGetBool)

EGL_EVENT_TABLE(CEventPlayerGetBool, CEventGetValueBool)
EGL_EVENT_I32(PlayerID, "PlayerID", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventPlayerGetBool)

EGL_EVENT_TABLE(CEventThousandthsGetInteger, Tw::CEvent)
EGL_EVENT_I32(Thousandths, "Thousandths", kEntityEventOptional);
EGL_EVENT_I32(Integer, "Integer", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventThousandthsGetInteger)

EGL_EVENT_TABLE(CEventAttachmentTypeGetInteger, Tw::CEvent)
EGL_EVENT_I32(AttachmentType, "AttachmentType", kEntityEventOptional);
// Result is 0 until a receiver writes it, so the sender can't tell an answer of 0 from no answer
// at all.
EGL_EVENT_I32(Result, "Result", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventAttachmentTypeGetInteger)

EGL_EVENT_TABLE(CEventGetCooldown, Tw::CEvent)
EGL_EVENT_U32(EndTurn, "EndTurn", kEntityEventOptional);
// The end of the cooldown is split over two fields, and a receiver has to write both for a full
// answer. Both start at 0, so an event that nobody handles reports turn 0 with no additional
// thousandths.
EGL_EVENT_U32(AdditionalThousandths, "AdditionalThousandths", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventGetCooldown)

// --- effects and fire ----------------------------------------------------------------------------

EGL_EVENT_TABLE(CEventIndexAndEffectType, Tw::CEvent)
EGL_EVENT_U32(Index, "Index", kEntityEventOptional);
// The key must belong to the manager that numbers effect types. Index and DurationInTurns are
// plain counts and have no manager.
EGL_EVENT_ID(EffectType, kEventEffectTypesKey, "EffectType", kEntityEventOptional);
EGL_EVENT_U32(DurationInTurns, "DurationInTurns", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventIndexAndEffectType)

EGL_EVENT_TABLE(CEvent1Effect, Tw::CEvent)
EGL_EVENT_I32(EffectID, "EGL_EffectID", kEntityEventOptional);
// The stored name carries a prefix that the member does not. Changing the string to match the
// member would change the stored format, although the code would still compile.
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEvent1Effect)

EGL_EVENT_TABLE(CEventSetOnFire, Tw::CEvent)
EGL_EVENT_F32(FireSize, "FireSize", kEntityEventOptional);
EGL_EVENT_F32(FireCap, "FireCap", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventSetOnFire)

EGL_EVENT_TABLE(CEventWeatherStateChanged, Tw::CEvent)
EGL_EVENT_I32(OldWeatherState, "OldWeatherState", kEntityEventOptional);
EGL_EVENT_I32(NewWeatherState, "NewWeatherState", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventWeatherStateChanged)

// --- animations ------------------------------------------------------------------------------------

EGL_EVENT_TABLE(CEventSubAnim, Tw::CEvent)
EGL_EVENT_ID(AnimID, kEventAnimationsKey, "AnimID", kEntityEventOptional);
// AnimID is tied to the animations key. CEventAnimation and the SpouseAnim field of the next class
// use the same key, so an animation ID means the same thing in all three.
EGL_EVENT_BOOL(PlayBackwards, "PlayBackwards", kEntityEventOptional);
EGL_EVENT_BOOL(IsLooped, "IsLooped", kEntityEventOptional);
EGL_EVENT_I32(SubAnimIndex, "SubAnimIndex", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventSubAnim)

EGL_EVENT_TABLE(CEventSpouseAnim, Tw::CEvent)
EGL_EVENT_ID(BuildingAnimCategory, kEventAnimationCategoriesKey, "BuildingAnimCategory", kEntityEventOptional);
EGL_EVENT_U32(BuildingNodeID, "BuildingNodeID", kEntityEventOptional);
// Two managers meet in this event: BuildingAnimCategory is numbered by the animation categories,
// SpouseAnim by the animations. Both members are plain IDs to the table, so swapped keys would
// compile and tie each value to the wrong manager.
EGL_EVENT_ID(SpouseAnim, kEventAnimationsKey, "SpouseAnim", kEntityEventOptional);
EGL_EVENT_BOOL(LoopSpouseAnim, "LoopSpouseAnim", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventSpouseAnim)

EGL_EVENT_TABLE(CEventUVAnim, Tw::CEvent)
EGL_EVENT_U32(SlotIndex, "SlotIndex", kEntityEventOptional);
EGL_EVENT_BOOL(Activate, "Activate", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventUVAnim)

EGL_EVENT_TABLE(CEventAnimation, Tw::CEvent)
EGL_EVENT_ID(AnimID, kEventAnimationsKey, "AnimID", kEntityEventOptional);
EGL_EVENT_BOOL(PlayBackwards, "PlayBackwards", kEntityEventOptional);
EGL_EVENT_ID(AnimCategory, kEventAnimationCategoriesKey, "AnimCategory", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventAnimation)

EGL_EVENT_TABLE(CEventFaceFXAnimation, Tw::CEvent)
EGL_EVENT_STR(AnimName, "AnimName", kEntityEventOptional);
EGL_EVENT_STR(AnimGroup, "AnimGroup", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventFaceFXAnimation)

// --- goods -------------------------------------------------------------------------------------------

EGL_EVENT_TABLE(CEventLuxuryGoodState, Tw::CEvent)
EGL_EVENT_I32(LuxuryGoodIndex, "LuxuryGoodIndex", kEntityEventOptional);
EGL_EVENT_I32(State, "State", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventLuxuryGoodState)

// The end turn has a name of its own: stored under the index's name, it
// would read back into the index.
EGL_EVENT_TABLE(CEventGetLuxuryGoodEndTurn, Tw::CEvent)
EGL_EVENT_I32(LuxuryGoodIndex, "LuxuryGoodIndex", kEntityEventOptional);
EGL_EVENT_I32(EndTurn, "EndTurn", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventGetLuxuryGoodEndTurn)

EGL_EVENT_TABLE(CEventCarriedGoodStatus, Tw::CEvent)
EGL_EVENT_ID(GoodType, kEventGoodsKey, "GoodType", kEntityEventOptional);
// Amount and GoodType are separate fields here, so GoodType can carry its goods key in its own
// entry. Events that hold a whole GoodAmount can't do this and check the type in Serialize
// instead.
EGL_EVENT_I32(Amount, "Amount", kEntityEventOptional);
EGL_EVENT_I32(CarryingHand, "CarryingHand", kEntityEventOptional);
EGL_EVENT_BOOL(SaveCurrentlyCarriedGood, "SaveCurrentlyCarriedGood", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventCarriedGoodStatus)

EGL_EVENT_TABLE(CEventGoodAmount, Tw::CEvent)
EGL_EVENT_GOODS(GoodAmount, "GoodAmount", kEntityEventOptional);
EGL_EVENT_TABLE_END
void CEventGoodAmount::Serialize(Tw::ISerializer* serializer, uint32_t) {
    // The EGL_EVENT_GOODS entry takes no manager key, so the good type inside the pair is checked
    // by hand. The check is limited to writing because on reading GoodAmount still holds its old
    // value until the next line has run.
    if (!serializer->IsReading()) CheckEventIDForWriting(kEventGoodsKey, GoodAmount.GoodType, "GoodType");
    // This has to follow the check: when writing, the type is examined before any member goes out.
    // Base members are handled here too, through the table's base entry.
    SerializeEventMembers(serializer, MemberTable(), this);
}

// Same payload as CEventGoodAmount with an entity in front, but derived from CEvent1Entity. The
// two share no code, so a change to how goods are stored must be made in both Serialize methods.
EGL_EVENT_TABLE(CEventEntityIDAndGoodAmount, CEvent1Entity)
EGL_EVENT_GOODS(GoodAmount, "GoodAmount", kEntityEventOptional);
EGL_EVENT_TABLE_END
void CEventEntityIDAndGoodAmount::Serialize(Tw::ISerializer* serializer, uint32_t) {
    // Repeats the check of CEventGoodAmount, since this class does not derive from it. EntityID
    // needs no such step: it is a plain number without a manager.
    if (!serializer->IsReading()) CheckEventIDForWriting(kEventGoodsKey, GoodAmount.GoodType, "GoodType");
    SerializeEventMembers(serializer, MemberTable(), this);
}

// The token is declared as an ID under the goods key, so its value is a good type and not a free
// running number. The entity comes from the base class.
EGL_EVENT_TABLE(CEventReservationCancelled, CEvent1Entity)
EGL_EVENT_ID(ReservationToken, kEventGoodsKey, "ReservationToken", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventReservationCancelled)

// --- units, heroes and fights ------------------------------------------------------------------------

EGL_EVENT_TABLE(CEventFollowInfo, Tw::CEvent)
EGL_EVENT_I32(EntityID, "EntityID", kEntityEventOptional);
EGL_EVENT_F32(SuccessDistance, "SuccessDistance", kEntityEventOptional);
EGL_EVENT_F32(FailureDistance, "FailureDistance", kEntityEventOptional);
EGL_EVENT_I32(TimeOutTime, "TimeOutTime", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventFollowInfo)

EGL_EVENT_TABLE(CEventHeroAbilityInteger, CEventValueInt)
EGL_EVENT_I32(HeroAbility, "HeroAbility", kEntityEventOptional);
// The number that goes with the ability sits in the base CEventValueInt. The query version below
// has the same field but derives from CEventGetValueInt, so there the base holds the answer.
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventHeroAbilityInteger)

EGL_EVENT_TABLE(CEventHeroAbilityGetInteger, CEventGetValueInt)
EGL_EVENT_I32(HeroAbility, "HeroAbility", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventHeroAbilityGetInteger)

EGL_EVENT_TABLE(CEventEntityAlerted, Tw::CEvent)
EGL_EVENT_ID(EntityCategory, kEventEntityCategoriesKey, "EntityCategory", kEntityEventOptional);
EGL_EVENT_I32(EntityID, "EntityID", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventEntityAlerted)

EGL_EVENT_TABLE(CEventQueryAvoidAlert, Tw::CEvent)
EGL_EVENT_ID(EntityCategory, kEventEntityCategoriesKey, "EntityCategory", kEntityEventOptional);
EGL_EVENT_BOOL(AvoidAlert, "AvoidAlert", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventQueryAvoidAlert)

EGL_EVENT_TABLE(CEventMilTargetQuery, Tw::CEvent)
EGL_EVENT_U32(TargetID, "TargetID", 0);
// This is the one optional field of the event; the entries around it pass 0. TargetID is unsigned
// here but signed in CEventSoldierStationaryAttack, so take care with negative values when copying
// between them.
EGL_EVENT_BOOL(ExplicitAttack, "ExplicitAttack", kEntityEventOptional);
EGL_EVENT_I32(TargetFlag, "TargetFlag", 0);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventMilTargetQuery)

EGL_EVENT_TABLE(CEventAddSoldier, Tw::CEvent)
EGL_EVENT_I32(SoldierID, "SoldierID", 0);
// A soldier ID is required while the flags may be left out, so a stored event without Flags is
// still acceptable and one without SoldierID is not.
EGL_EVENT_I32(Flags, "Flags", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventAddSoldier)

EGL_EVENT_TABLE(CEventSoldierFormation, Tw::CEvent)
EGL_EVENT_POS(Offset, "Offset", kEntityEventOptional);
EGL_EVENT_F32(SlotOrientation, "SlotOrientation", kEntityEventOptional);
EGL_EVENT_BOOL(MoveFlag, "MoveFlag", kEntityEventOptional);
EGL_EVENT_BOOL(UsePathing, "UsePathing", kEntityEventOptional);
EGL_EVENT_I32(OrientationStyle, "OrientationStyle", kEntityEventOptional);
EGL_EVENT_BOOL(UseSpeedUp, "UseSpeedUp", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventSoldierFormation)

EGL_EVENT_TABLE(CEventSoldierStationaryAttack, Tw::CEvent)
EGL_EVENT_I32(TargetID, "TargetID", kEntityEventOptional);
EGL_EVENT_I32(TargetCategoryIdx, "TargetCategoryIdx", kEntityEventOptional);
EGL_EVENT_I32(AttackModeIdx, "AttackModeIdx", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventSoldierStationaryAttack)

EGL_EVENT_TABLE(CEventSoldierAttack, CEventSoldierStationaryAttack)
EGL_EVENT_BOOL(IsCapturable, "IsCapturable", kEntityEventOptional);
// The base entry brings in the target, its category index and the attack mode index, giving four
// fields with this one. A field added to CEventSoldierStationaryAttack appears in this event too.
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventSoldierAttack)

EGL_EVENT_TABLE(CEventCapture, Tw::CEvent)
EGL_EVENT_I32(AttackerPlayerID, "AttackerPlayerID", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventCapture)

EGL_EVENT_TABLE(CEventWeaponTypeAndSlot, Tw::CEvent)
EGL_EVENT_I32(WeaponType, "WeaponType", kEntityEventOptional);
EGL_EVENT_I32(SlotIdx, "SlotIdx", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventWeaponTypeAndSlot)

EGL_EVENT_TABLE(CEventWeaponSlot, Tw::CEvent)
EGL_EVENT_I32(SlotIdx, "SlotIdx", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventWeaponSlot)

EGL_EVENT_TABLE(CEventWeaponSlotGetInt, CEventWeaponSlot)
EGL_EVENT_I32(Value, "Value", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventWeaponSlotGetInt)

EGL_EVENT_TABLE(CEventWeaponSlotGetBool, CEventWeaponSlot)
EGL_EVENT_BOOL(Value, "Value", kEntityEventOptional);
// CEventWeaponSlotGetInt stores an integer under the same name, Value. The name alone does not
// tell the type, so both sides have to agree on the class through the event id.
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventWeaponSlotGetBool)

EGL_EVENT_TABLE(CEventMountQuery, CEvent1Entity)
EGL_EVENT_I32(MountQueryResult, "MountQueryResult", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventMountQuery)

EGL_EVENT_TABLE(CEventGuardableQuery, Tw::CEvent)
EGL_EVENT_I32(Value, "Value", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventGuardableQuery)

// --- between players ------------------------------------------------------------------------------------

EGL_EVENT_TABLE(CEventSourceTargetPlayerID, Tw::CEvent)
EGL_EVENT_I32(SourcePlayerID, "SourcePlayerID", kEntityEventOptional);
EGL_EVENT_I32(TargetPlayerID, "TargetPlayerID", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventSourceTargetPlayerID)
void* CEventSourceTargetPlayerID::CastToIdentifier(uint32_t interfaceId) {
    // Source and target have an interface each, and each is a separate base subobject, so each
    // needs its own static_cast. Returning one pointer for both identifiers would make a caller
    // read the wrong player.
    if (interfaceId == IEventSourcePlayerID::kInterfaceId) return static_cast<IEventSourcePlayerID*>(this);
    if (interfaceId == IEventTargetPlayerID::kInterfaceId) return static_cast<IEventTargetPlayerID*>(this);
    return nullptr;
}

// Source and target player are stored by the base table; this class adds the state between them.
// CEventTributePaid extends the same base with a tribute ID.
EGL_EVENT_TABLE(CEventDiplomacyChanged, CEventSourceTargetPlayerID)
EGL_EVENT_I32(DiplomacyState, "DiplomacyState", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventDiplomacyChanged)
void* CEventDiplomacyChanged::CastToIdentifier(uint32_t interfaceId) {
    if (interfaceId == IEventDiplomacyState::kInterfaceId) return static_cast<IEventDiplomacyState*>(this);
    // The fallback keeps the inherited interfaces reachable. A request for IEventTargetPlayerID
    // fails the test above, goes to the base, passes its second test and returns the target;
    // without this line it would end in null.
    return CEventSourceTargetPlayerID::CastToIdentifier(interfaceId);
}

EGL_EVENT_TABLE(CEventTributePaid, CEventSourceTargetPlayerID)
EGL_EVENT_I32(TributeUniqueID, "TributeUniqueID", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventTributePaid)
void* CEventTributePaid::CastToIdentifier(uint32_t interfaceId) {
    if (interfaceId == IEventTributeUniqueID::kInterfaceId) return static_cast<IEventTributeUniqueID*>(this);
    // As in CEventDiplomacyChanged, identifiers not handled here go to the base, which also
    // supplies the null for unknown ones. An interface added to the base is then found through
    // this class without a change here.
    return CEventSourceTargetPlayerID::CastToIdentifier(interfaceId);
}

// --- classes without an identifier of their own ---------------------------------------------------------

EGL_EVENT_TABLE(CEvent1EntityBool, Tw::CEvent)
EGL_EVENT_I32(EntityID, "EntityID", kEntityEventOptional);
EGL_EVENT_BOOL(Flag, "Flag", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEvent1EntityBool)

EGL_EVENT_TABLE(CEventThousandths, Tw::CEvent)
EGL_EVENT_I32(Thousandths, "Thousandths", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventThousandths)

EGL_EVENT_TABLE(CEventPositionAndTaskState, CEventPosition)
EGL_EVENT_I32(TaskState, "TaskState", kEntityEventOptional);
// Position comes from CEventPosition, so a handler that treats the event as its base can still
// read where it happened and ignore the state.
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventPositionAndTaskState)

EGL_EVENT_TABLE(CEventRowColumn, Tw::CEvent)
EGL_EVENT_I32(Row, "Row", kEntityEventOptional);
EGL_EVENT_I32(Column, "Column", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventRowColumn)

EGL_EVENT_TABLE(CEventPositionAndOrientation, Tw::CEvent)
EGL_EVENT_F32(Orientation, "Orientation", kEntityEventOptional);
EGL_EVENT_POS(Position, "Position", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventPositionAndOrientation)

EGL_EVENT_TABLE(CEventEntityInRangeOfEntity, CEvent2Entities)
EGL_EVENT_F32(Distance, "Distance", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventEntityInRangeOfEntity)

EGL_EVENT_TABLE(CEvent2EntitiesAndType, CEvent2Entities)
EGL_EVENT_ID(Type, kEventEntityTypesKey, "Type", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEvent2EntitiesAndType)

EGL_EVENT_TABLE(CEventGoodType, Tw::CEvent)
EGL_EVENT_ID(GoodType, kEventGoodsKey, "GoodType", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventGoodType)

EGL_EVENT_TABLE(CEventGoodTypeAndPosition, Tw::CEvent)
EGL_EVENT_ID(GoodType, kEventGoodsKey, "GoodType", kEntityEventOptional);
EGL_EVENT_POS(Position, "Position", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventGoodTypeAndPosition)

EGL_EVENT_TABLE(CEventGetGoodType, Tw::CEvent)
EGL_EVENT_I32(GoodType, "GoodType", kEntityEventOptional);
// GoodType is a plain signed number here, without the goods key that CEventGoodType and
// CEventGoodTypeAndPosition use. No manager is named for it in this table.
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventGetGoodType)

EGL_EVENT_TABLE(CEventAmountAndEntityID, CEvent1Entity)
EGL_EVENT_U32(Amount, "Amount", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventAmountAndEntityID)

EGL_EVENT_TABLE(CEventGetPositionFromID, Tw::CEvent)
EGL_EVENT_I32(ID, "ID", kEntityEventOptional);
EGL_EVENT_POS(Position, "Position", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventGetPositionFromID)

EGL_EVENT_TABLE(CEventGetRowColumn, Tw::CEvent)
EGL_EVENT_I32(EntityID, "EntityID", kEntityEventOptional);
EGL_EVENT_I32(Row, "Row", kEntityEventOptional);
EGL_EVENT_I32(Column, "Column", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventGetRowColumn)

EGL_EVENT_TABLE(CEventAttachmentType, Tw::CEvent)
EGL_EVENT_I32(Type, "Type", kEntityEventOptional);
// The stored name is Type, while the attachment events that follow store theirs as AttachmentType.
// Names are part of the stored format, so the two can't be read in place of each other.
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventAttachmentType)

EGL_EVENT_TABLE(CEventAttachmentTypeGetBool, Tw::CEvent)
EGL_EVENT_I32(AttachmentType, "AttachmentType", kEntityEventOptional);
EGL_EVENT_BOOL(Result, "Result", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventAttachmentTypeGetBool)

EGL_EVENT_TABLE(CEventAttachmentTypeInteger, Tw::CEvent)
EGL_EVENT_I32(AttachmentType, "AttachmentType", kEntityEventOptional);
EGL_EVENT_I32(Value, "Value", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventAttachmentTypeInteger)

EGL_EVENT_TABLE(CEventEntityAttachment, Tw::CEvent)
EGL_EVENT_I32(AttachmentType, "AttachmentType", kEntityEventOptional);
EGL_EVENT_I32(EntityID, "EntityID", kEntityEventOptional);
// This extra field is what separates the event from CEventEntityDetachment, which stores just the
// attachment type and the entity. It holds an event number as a plain integer.
EGL_EVENT_I32(SubjectGoneEvent, "SubjectGoneEvent", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventEntityAttachment)

EGL_EVENT_TABLE(CEventEntityDetachment, Tw::CEvent)
EGL_EVENT_I32(AttachmentType, "AttachmentType", kEntityEventOptional);
EGL_EVENT_I32(EntityID, "EntityID", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventEntityDetachment)

EGL_EVENT_TABLE(CEventIndex, Tw::CEvent)
EGL_EVENT_I32(Index, "Index", kEntityEventOptional);
// Index is signed here and in CEventEntityIndex, but unsigned in CEventIndexAndEffectType. A value
// of -1 would therefore turn into 4294967295 if it were copied into the latter.
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventIndex)

EGL_EVENT_TABLE(CEventEntityIndex, Tw::CEvent)
EGL_EVENT_I32(EntityID, "EntityID", kEntityEventOptional);
EGL_EVENT_I32(Index, "Index", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventEntityIndex)

EGL_EVENT_TABLE(CEventGetBlockSize, Tw::CEvent)
EGL_EVENT_U32(BlockSize, "BlockSize", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventGetBlockSize)

EGL_EVENT_TABLE(CEventDamageAmountGetNumberOfDeaths, Tw::CEvent)
EGL_EVENT_I32(DamageAmount, "DamageAmount", kEntityEventOptional);
EGL_EVENT_I32(EntityID, "EntityID", kEntityEventOptional);
// One event carries both sides of the query: the damage and the entity it concerns, and the number
// of deaths that results.
EGL_EVENT_I32(NumberOfDeaths, "NumberOfDeaths", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventDamageAmountGetNumberOfDeaths)

EGL_EVENT_TABLE(CEventTransaction, Tw::CEvent)
EGL_EVENT_I32(SellResource, "SellResource", kEntityEventOptional);
EGL_EVENT_I32(BuyResource, "BuyResource", kEntityEventOptional);
EGL_EVENT_F32(BuyAmount, "BuyAmount", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventTransaction)

EGL_EVENT_TABLE(CEventGoodsTraded, CEventTransaction)
EGL_EVENT_I32(EntityID, "EntityID", kEntityEventOptional);
// The base already stores both resources and the bought amount; this class completes the trade
// with the entity and the amount sold. Both amounts are floats, so don't compare them for exact
// equality.
EGL_EVENT_F32(SellAmount, "SellAmount", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventGoodsTraded)
void* CEventGoodsTraded::CastToIdentifier(uint32_t interfaceId) {
    // The entity is the one interface offered. Unlike the diplomacy and tribute events, the method
    // does not pass other identifiers on to its base, so they all give null.
    return interfaceId == IEventEntityID::kInterfaceId ? static_cast<IEventEntityID*>(this) : nullptr;
}

// Building on CEventPlayerID gives the event a player and the IEventPlayerID interface, so code
// that asks for the player needs no knowledge of research. CEventPlayerIDInteger and
// CEventBridgeProgress use the same base.
EGL_EVENT_TABLE(CEventResearchDone, CEventPlayerID)
EGL_EVENT_I32(TechnologyType, "TechnologyType", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventResearchDone)

EGL_EVENT_TABLE(CEventPositionAnd2EntityTypes, CEventPosition)
EGL_EVENT_ID(EntityType1, kEventEntityTypesKey, "EntityType1", kEntityEventOptional);
// Both types use the entity type key and differ in name by their number. The names must stay
// distinct, or the second value would be read back into the first field.
EGL_EVENT_ID(EntityType2, kEventEntityTypesKey, "EntityType2", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventPositionAnd2EntityTypes)

EGL_EVENT_TABLE(CEventPlayerIDInteger, CEventPlayerID)
EGL_EVENT_U32(Value, "Value", kEntityEventOptional);
// Value is unsigned, unlike the signed Value of CEventEntityAndInteger, so a negative number
// passed through this event comes out as a large positive one.
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventPlayerIDInteger)

EGL_EVENT_TABLE(CEventBridgeProgress, CEventPlayerID)
EGL_EVENT_F32(Progress, "Progress", kEntityEventOptional);
EGL_EVENT_TABLE_END
EGL_EVENT_SERIALIZE(CEventBridgeProgress)

}  // namespace EGL
