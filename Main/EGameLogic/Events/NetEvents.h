/*
 * Declares the tree of event classes whose tables and Serialize functions are defined in
 * NetEvents.cpp. CNetEvent is the root; below it each class adds the few values its kind of event
 * needs, and each constructor hands the event id and player up to its base. The event id says what
 * is asked or reported, while the class only fixes which values come along. Orders for units form
 * a branch of their own, which splits into orders for one receiver and orders for a list of
 * members. The fields are public and unchecked, so limits hold only where AddMember or Serialize
 * applies them.
 */
#pragma once
// Net events: the player commands (event group 0x21) and the feedback the
// logic sends back to the player's interface (group 0x23).  Every class is
// a value object with a member table whose first entry is its base class,
// registered with the class factory under its qualified name; made by the
// factory or the default constructor, every field has its default.
//
// A command carries the issuing player and the sender slot: 0 for a command
// made on this machine, the multiplayer slot of the sender otherwise.  The
// slot is never stored; reading a command sets it to 0.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Events/EventClass.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallPlan.h"
#include "TwLib/Events/Event.h"
#include "TwLib/Strings/Str.h"
#include "TwLib/Strings/WStr.h"

namespace EGL {

// ID managers of the ID members of net events.
constexpr uint32_t kNetEventEntityTypesKey = 0x68D5322Du;
// The ID entries in NetEvents.cpp pass these keys on to name an ID manager. Weapon types count as
// entity types there, so CNetEventOrderDefenseWeapon::WeaponType goes with
// kNetEventEntityTypesKey. Being plain uint32_t numbers, the keys can be mixed up without a
// compile error.
constexpr uint32_t kNetEventGoodsKey = 0xD9EDD2FDu;
constexpr uint32_t kNetEventTechnologiesKey = 0x01B9E44Du;
constexpr uint32_t kNetEventUpgradeCategoriesKey = 0x644B28E4u;
constexpr uint32_t kNetEventEntityCategoriesKey = 0x6C908ECDu;

// Whether the class factory makes a net event (a command or feedback class)
// for the class identifier.
bool IsNetEventClassId(uint32_t classId);

// The first and last command ids.
constexpr uint32_t kFirstCommandId = 0x21002;
// Both ends belong to the range, which makes 0x6C, or 108, possible ids. In these ids the group is
// the part above the low twelve bits: 0x2106D >> 12 is 0x21, while kFeedbackRemapSelectionID,
// 0x2300B, gives 0x23 and lies outside the range.
constexpr uint32_t kLastCommandId = 0x2106D;

// Every event class below derives from this one, directly or through others, so all of them can be
// posted as a Tw::CEvent&. The same class can be built with different event ids, so a receiver has
// to look at the id before it gives the values a meaning.
class CNetEvent : public Tw::CEvent {
    // Takes the place of the Serialize and MemberTable declarations that CFeedbackEventResource
    // writes by hand, and is given the id that NetEvents.cpp registers as kClassId. The number has
    // to be unique among the classes, since the factory and IsNetEventClassId know a class by it
    // alone.
    EGL_SERIALIZABLE_EVENT_CLASS(0x0B22B355u);

public:
    // With a default for each parameter this doubles as the default constructor. It is not
    // explicit, so a bare number converts to an event; PostNetEvent takes a non-const reference
    // and refuses such a temporary, so its caller needs a named object. SenderSlot is not a
    // parameter and has to be set afterwards.
    CNetEvent(uint32_t eventId = 0, int32_t playerId = 0) : Tw::CEvent(eventId), PlayerID(playerId) {}

    int32_t PlayerID;
    int32_t SenderSlot = 0;  // not stored
};

// --- commands on one entity --------------------------------------------------

class CNetEventEntityID : public CNetEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0xDD5C5BD7u);

public:
    CNetEventEntityID(uint32_t eventId = 0, int32_t playerId = 0, int32_t entityId = 0)
        : CNetEvent(eventId, playerId), EntityID(entityId) {}

    // Neither the constructor nor the member table checks that such an entity exists; 0, the
    // default, is what the event holds when no entity was given.
    int32_t EntityID;
};

class CNetEventEntityIDAndBool : public CNetEventEntityID {
    EGL_SERIALIZABLE_EVENT_CLASS(0x5586BF03u);

public:
    CNetEventEntityIDAndBool(uint32_t eventId = 0, int32_t playerId = 0, int32_t entityId = 0, bool value = false)
        : CNetEventEntityID(eventId, playerId, entityId), BoolValue(value) {}

    bool BoolValue;
};

class CNetEventEntityIDAndPos : public CNetEventEntityID {
    EGL_SERIALIZABLE_EVENT_CLASS(0x0573B9A0u);

public:
    CNetEventEntityIDAndPos(uint32_t eventId = 0, int32_t playerId = 0, int32_t entityId = 0, float x = 0.0f,
                            float y = 0.0f)
        : CNetEventEntityID(eventId, playerId, entityId), X(x), Y(y) {}

    // X and Y are two floats with entries of their own, not a C2DVector as in CNetEventPosition,
    // so the two classes have different stored forms.
    float X;
    float Y;
};

// Positions and an orientation; the orientation is stored in degrees.
class CNetEventEntityIDAndPosArray : public CNetEventEntityID {
    EGL_SERIALIZABLE_EVENT_CLASS(0x4CD042B7u);

public:
    // Takes the ids only; Positions and Orientation are filled in through the public fields
    // afterwards.
    CNetEventEntityIDAndPosArray(uint32_t eventId = 0, int32_t playerId = 0, int32_t entityId = 0)
        : CNetEventEntityID(eventId, playerId, entityId) {}

    std::vector<C2DVector> Positions;
    // In radians, and -1 until the caller sets it, where the other orientations in these classes
    // start at 0. Serialize stores whatever is here, set or not.
    float Orientation = -1.0f;
};

class CNetEventEntityIDAndEntityType : public CNetEventEntityID {
    EGL_SERIALIZABLE_EVENT_CLASS(0xF1B577F8u);

public:
    CNetEventEntityIDAndEntityType(uint32_t eventId = 0, int32_t playerId = 0, int32_t entityId = 0,
                                   uint32_t entityType = 0)
        : CNetEventEntityID(eventId, playerId, entityId), EntityType(entityType) {}

    uint32_t EntityType;
};

class CNetEventEntityIDAndInteger : public CNetEventEntityID {
    EGL_SERIALIZABLE_EVENT_CLASS(0x8D682418u);

public:
    CNetEventEntityIDAndInteger(uint32_t eventId = 0, int32_t playerId = 0, int32_t entityId = 0, int32_t value = 0)
        : CNetEventEntityID(eventId, playerId, entityId), Value(value) {}

    int32_t Value;
};

class CNetEventEntityIDAnd2Integer : public CNetEventEntityID {
    EGL_SERIALIZABLE_EVENT_CLASS(0x977A44D6u);

public:
    CNetEventEntityIDAnd2Integer(uint32_t eventId = 0, int32_t playerId = 0, int32_t entityId = 0,
                                 int32_t value1 = 0, int32_t value2 = 0)
        : CNetEventEntityID(eventId, playerId, entityId), Value1(value1), Value2(value2) {}

    int32_t Value1;
    int32_t Value2;
};

class CNetEventEntityIDAnd3Integer : public CNetEventEntityID {
    EGL_SERIALIZABLE_EVENT_CLASS(0x17184CF6u);

public:
    CNetEventEntityIDAnd3Integer(uint32_t eventId = 0, int32_t playerId = 0, int32_t entityId = 0,
                                 int32_t value1 = 0, int32_t value2 = 0, int32_t value3 = 0)
        : CNetEventEntityID(eventId, playerId, entityId), Value1(value1), Value2(value2), Value3(value3) {}

    int32_t Value1;
    int32_t Value2;
    int32_t Value3;
};

class CNetEventEntityIDAndUpgradeCategory : public CNetEventEntityID {
    EGL_SERIALIZABLE_EVENT_CLASS(0xE0855817u);

public:
    CNetEventEntityIDAndUpgradeCategory(uint32_t eventId = 0, int32_t playerId = 0, int32_t entityId = 0,
                                        uint32_t category = 0)
        : CNetEventEntityID(eventId, playerId, entityId), UpgradeCategory(category) {}

    uint32_t UpgradeCategory;
};

// Adds no field. Its own class id is what sets it apart from CNetEventEntityID in stored data, and
// CNetEventReplacementBuildingAndWeaponCreator builds on it.
class CNetEventReplacementBuildingCreator : public CNetEventEntityID {
    EGL_SERIALIZABLE_EVENT_CLASS(0x58A758E5u);

public:
    CNetEventReplacementBuildingCreator(uint32_t eventId = 0, int32_t playerId = 0, int32_t entityId = 0)
        : CNetEventEntityID(eventId, playerId, entityId) {}
};

class CNetEventReplacementBuildingAndWeaponCreator : public CNetEventReplacementBuildingCreator {
    EGL_SERIALIZABLE_EVENT_CLASS(0x064E5E25u);

public:
    CNetEventReplacementBuildingAndWeaponCreator(uint32_t eventId = 0, int32_t playerId = 0, int32_t entityId = 0,
                                                 uint32_t weaponType = 0)
        : CNetEventReplacementBuildingCreator(eventId, playerId, entityId), WeaponType(weaponType) {}

    uint32_t WeaponType;
};

class CNetEventOrderDefenseWeapon : public CNetEventEntityID {
    EGL_SERIALIZABLE_EVENT_CLASS(0x745B4275u);

public:
    CNetEventOrderDefenseWeapon(uint32_t eventId = 0, int32_t playerId = 0, int32_t entityId = 0, int32_t slot = 0,
                                uint32_t weaponType = 0)
        : CNetEventEntityID(eventId, playerId, entityId), SlotIdx(slot), WeaponType(weaponType) {}

    // A slot number within the order itself, not to be confused with CNetEvent::SenderSlot, which
    // tells where a command came from. This one is stored, that one is not.
    int32_t SlotIdx;
    uint32_t WeaponType;
};

class CNetEventStockParams : public CNetEventEntityID {
    EGL_SERIALIZABLE_EVENT_CLASS(0x2EA312A5u);

public:
    CNetEventStockParams(uint32_t eventId = 0, int32_t playerId = 0, int32_t entityId = 0,
                         CGoodAmount goodAmount = CGoodAmount(), bool useInStock = false)
        : CNetEventEntityID(eventId, playerId, entityId), GoodAmount(goodAmount), UseInStock(useInStock) {}

    CGoodAmount GoodAmount;
    bool UseInStock;
};

// --- commands on two entities, values and positions ------------------------

class CNetEvent2Entities : public CNetEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x84A88A7Du);

public:
    // The player and both entities are int32_t, so arguments in the wrong order compile; only
    // their position tells them apart.
    CNetEvent2Entities(uint32_t eventId = 0, int32_t playerId = 0, int32_t entity1 = 0, int32_t entity2 = 0)
        : CNetEvent(eventId, playerId), EntityID1(entity1), EntityID2(entity2) {}

    int32_t EntityID1;
    int32_t EntityID2;
};

class CNetEvent2EntitiesAndFlag : public CNetEvent2Entities {
    EGL_SERIALIZABLE_EVENT_CLASS(0xE9180485u);

public:
    CNetEvent2EntitiesAndFlag(uint32_t eventId = 0, int32_t playerId = 0, int32_t entity1 = 0, int32_t entity2 = 0,
                              bool flag = false)
        : CNetEvent2Entities(eventId, playerId, entity1, entity2), Flag(flag) {}

    bool Flag;
};

class CNetEventInteger : public CNetEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x12A7C5B5u);

public:
    CNetEventInteger(uint32_t eventId = 0, int32_t playerId = 0, int32_t value = 0)
        : CNetEvent(eventId, playerId), Value(value) {}

    int32_t Value;
};

class CNetEventFloat : public CNetEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0xF3AD1075u);

public:
    CNetEventFloat(uint32_t eventId = 0, int32_t playerId = 0, float value = 0.0f)
        : CNetEvent(eventId, playerId), Value(value) {}

    // Shares its name, in code and in stored data, with CNetEventInteger::Value but is a float,
    // which holds every whole number exactly only up to 16,777,216. Larger ids or amounts belong
    // in the integer class.
    float Value;
};

class CNetEvent2Values : public CNetEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x2396ED55u);

public:
    CNetEvent2Values(uint32_t eventId = 0, int32_t playerId = 0, float value1 = 0.0f, float value2 = 0.0f)
        : CNetEvent(eventId, playerId), Value1(value1), Value2(value2) {}

    float Value1;
    float Value2;
};

class CNetEvent4Values : public CNetEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x0DD690C5u);

public:
    CNetEvent4Values(uint32_t eventId = 0, int32_t playerId = 0, float value1 = 0.0f, float value2 = 0.0f,
                     float value3 = 0.0f, float value4 = 0.0f)
        : CNetEvent(eventId, playerId), Value1(value1), Value2(value2), Value3(value3), Value4(value4) {}

    // Nothing in the class says what the four numbers mean, so sender and handler have to agree on
    // their order for each event id.
    float Value1;
    float Value2;
    float Value3;
    float Value4;
};

class CNetEventPosition : public CNetEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x21C8A376u);

public:
    CNetEventPosition(uint32_t eventId = 0, int32_t playerId = 0, C2DVector position = C2DVector())
        : CNetEvent(eventId, playerId), Position(position) {}

    C2DVector Position;
};

// --- creating entities, roads and walls ------------------------------------

// The orientation is stored in degrees after the member table.
class CNetEventEntityCreator : public CNetEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x3ADF4F90u);

public:
    CNetEventEntityCreator(uint32_t eventId = 0, int32_t playerId = 0, uint32_t entityType = 0,
                           C2DVector position = C2DVector(), float orientation = 0.0f)
        : CNetEvent(eventId, playerId), EntityType(entityType), Position(position), Orientation(orientation) {}

    uint32_t EntityType;
    C2DVector Position;
    // In radians while in memory: half a turn is about 3.14159 here, and 180 only in the stored
    // form.
    float Orientation;
};

class CNetEventBuildingCreator : public CNetEventEntityCreator {
    EGL_SERIALIZABLE_EVENT_CLASS(0xF446A1A3u);

public:
    // The other entity comes last, so a caller that gives it has to spell out position and
    // orientation as well.
    CNetEventBuildingCreator(uint32_t eventId = 0, int32_t playerId = 0, uint32_t entityType = 0,
                             C2DVector position = C2DVector(), float orientation = 0.0f, int32_t otherEntity = 0)
        : CNetEventEntityCreator(eventId, playerId, entityType, position, orientation), OtherEntityID(otherEntity) {}

    int32_t OtherEntityID;
};

class CNetEventRoadCreator : public CNetEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0xF5A93703u);

public:
    CNetEventRoadCreator(uint32_t eventId = 0, int32_t playerId = 0, C2DVector start = C2DVector(),
                         C2DVector end = C2DVector(), bool trail = true)
        : CNetEvent(eventId, playerId), StartPosition(start), EndPosition(end), Trail(trail) {}

    C2DVector StartPosition;
    C2DVector EndPosition;
    // The one bool in these classes that starts out true: an event made by the factory, or without
    // the last argument, has Trail set.
    bool Trail;
};

// The wall and the wall gate a player wants built; the plans are copied
// with the command.
class CNetEventBuildWall : public CNetEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x9D545AB4u);

public:
    CNetEventBuildWall(uint32_t eventId = 0, int32_t playerId = 0, const CWallPlan& plan = CWallPlan())
        : CNetEvent(eventId, playerId), WallPlan(plan) {}

    CWallPlan WallPlan;
};

class CNetEventBuildWallGate : public CNetEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x4AFAC0F4u);

public:
    CNetEventBuildWallGate(uint32_t eventId = 0, int32_t playerId = 0, const CWallGatePlan& plan = CWallGatePlan())
        : CNetEvent(eventId, playerId), WallGatePlan(plan) {}

    CWallGatePlan WallGatePlan;
};

// A plain float orientation; all three members are required.
class CNetEventCreateEntityAtBuilding : public CNetEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x39C98A55u);

public:
    CNetEventCreateEntityAtBuilding(uint32_t eventId = 0, int32_t playerId = 0, int32_t building = 0,
                                    uint32_t entityType = 0, float orientation = 0.0f)
        : CNetEvent(eventId, playerId), BuildingID(building), EntityType(entityType), Orientation(orientation) {}

    int32_t BuildingID;
    uint32_t EntityType;
    // Stored without conversion, so a stored value here cannot be compared with the degrees that
    // CNetEventEntityCreator stores.
    float Orientation;
};

// --- goods, technologies, hurting -------------------------------------------

class CNetEventTechnology : public CNetEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x070DF356u);

public:
    CNetEventTechnology(uint32_t eventId = 0, int32_t playerId = 0, uint32_t technology = 0)
        : CNetEvent(eventId, playerId), TechnologyType(technology) {}

    uint32_t TechnologyType;
};

class CNetEventGoodTypeAndInteger : public CNetEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x3EEBADF6u);

public:
    CNetEventGoodTypeAndInteger(uint32_t eventId = 0, int32_t playerId = 0, uint32_t goodType = 0, int32_t value = 0)
        : CNetEvent(eventId, playerId), GoodType(goodType), Value(value) {}

    uint32_t GoodType;
    int32_t Value;
};

class CNetEventGoodTypeCategoryAdjustment : public CNetEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x66CE4F05u);

public:
    CNetEventGoodTypeCategoryAdjustment(uint32_t eventId = 0, int32_t playerId = 0, uint32_t goodType = 0,
                                        uint32_t category = 0, int32_t adjustment = 0)
        : CNetEvent(eventId, playerId), GoodType(goodType), Category(category), Adjustment(adjustment) {}

    uint32_t GoodType;
    uint32_t Category;
    // Signed, so it can lower as well as raise; neither the constructor nor the table bounds it.
    int32_t Adjustment;
};

class CNetEventEntityHurt : public CNetEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0xF52001C5u);

public:
    // Four int32_t values follow the player, the victim first, and nothing but their order
    // separates them, so a swap compiles. For entity 40 hit by entity 77 of player 2 for 15
    // damage, the last four arguments are 40, 2, 77, 15.
    CNetEventEntityHurt(uint32_t eventId = 0, int32_t playerId = 0, int32_t hurtEntity = 0, int32_t hurtingPlayer = 0,
                        int32_t hurtingEntity = 0, int32_t damage = 0)
        : CNetEvent(eventId, playerId),
          HurtEntityID(hurtEntity),
          HurtingPlayerID(hurtingPlayer),
          HurtingEntityID(hurtingEntity),
          DamageAmount(damage) {}

    int32_t HurtEntityID;
    int32_t HurtingPlayerID;
    int32_t HurtingEntityID;
    int32_t DamageAmount;
};

// --- texts and players ------------------------------------------------------

class CNetEventScriptCommand : public CNetEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x45317602u);

public:
    CNetEventScriptCommand(uint32_t eventId = 0, int32_t playerId = 0, const char* command = "",
                           bool inGlobalState = false)
        : CNetEvent(eventId, playerId), ScriptCommand(command), ExecuteInGlobalState(inGlobalState) {}

    Tw::CStr ScriptCommand;
    bool ExecuteInGlobalState;
};

class CNetEventChatMessage : public CNetEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0xDAF2C205u);

public:
    CNetEventChatMessage(uint32_t eventId = 0, int32_t playerId = 0, const char* message = "",
                         int32_t whisperTarget = 0, int32_t messageType = 0)
        : CNetEvent(eventId, playerId),
          Chatmessage(message),
          WhisperTargetPlayerID(whisperTarget),
          MessageType(messageType) {}

    // A narrow string, as is ScriptCommand, while CNetEventStrW carries a wide one; the tables
    // describe the two with different member kinds.
    Tw::CStr Chatmessage;
    int32_t WhisperTargetPlayerID;
    int32_t MessageType;
};

class CNetEventStrW : public CNetEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0xB8BD64B5u);

public:
    CNetEventStrW(uint32_t eventId = 0, int32_t playerId = 0, const Tw::CWStr& text = Tw::CWStr())
        : CNetEvent(eventId, playerId), m_StrW(text) {}

    Tw::CWStr m_StrW;
};

class CNetEventSetPlayerName : public CNetEventStrW {
    EGL_SERIALIZABLE_EVENT_CLASS(0x3B97A845u);

public:
    CNetEventSetPlayerName(uint32_t eventId = 0, int32_t playerId = 0, const Tw::CWStr& name = Tw::CWStr(),
                           int32_t affectedPlayer = 0)
        : CNetEventStrW(eventId, playerId, name), AffectedPlayerID(affectedPlayer) {}

    // The name itself travels in the inherited m_StrW. This field is separate from PlayerID, the
    // issuer, so a command issued by one player can name another.
    int32_t AffectedPlayerID;
};

class CNetEventSetPlayerColorData : public CNetEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0xD19B0B65u);

public:
    // The three indices default to -1 where the other integers in these constructors default to 0,
    // so an index of 0 can be told apart from one that was left out.
    CNetEventSetPlayerColorData(uint32_t eventId = 0, int32_t playerId = 0, int32_t affectedPlayer = 0,
                                int32_t colorIndex = -1, int32_t logoIndex = -1, int32_t patternIndex = -1)
        : CNetEvent(eventId, playerId),
          AffectedPlayerID(affectedPlayer),
          ColorIndex(colorIndex),
          LogoIndex(logoIndex),
          PatternIndex(patternIndex) {}

    int32_t AffectedPlayerID;
    int32_t ColorIndex;
    int32_t LogoIndex;
    int32_t PatternIndex;
};

// --- orders for units -------------------------------------------------------

// IsQueued: append the order to the unit's queue instead of replacing it.
class CNetEventQueuibleWithoutReceiver : public CNetEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0xB6B1C4F5u);

public:
    // The queued flag comes third in the constructor of every order, ahead of receiver and target.
    // An integer in that place converts to bool silently: CNetEventQueuible(id, player, 57) is a
    // queued order with receiver 0, not an order for unit 57.
    CNetEventQueuibleWithoutReceiver(uint32_t eventId = 0, int32_t playerId = 0, bool queued = false)
        : CNetEvent(eventId, playerId), IsQueued(queued) {}

    bool IsQueued;
};

// Orders for one unit. The formation orders derive from the base of this class instead, as they
// carry a Members list in place of ReceiverID, so a cast to CNetEventQueuible does not catch them.
class CNetEventQueuible : public CNetEventQueuibleWithoutReceiver {
    EGL_SERIALIZABLE_EVENT_CLASS(0x5019A565u);

public:
    CNetEventQueuible(uint32_t eventId = 0, int32_t playerId = 0, bool queued = false, int32_t receiver = 0)
        : CNetEventQueuibleWithoutReceiver(eventId, playerId, queued), ReceiverID(receiver) {}

    int32_t ReceiverID;
};

class CNetEventQueuiblePosition : public CNetEventQueuible {
    EGL_SERIALIZABLE_EVENT_CLASS(0xC8F31A45u);

public:
    CNetEventQueuiblePosition(uint32_t eventId = 0, int32_t playerId = 0, bool queued = false, int32_t receiver = 0,
                              C2DVector position = C2DVector())
        : CNetEventQueuible(eventId, playerId, queued, receiver), Position(position) {}

    C2DVector Position;
};

class CNetEventQueuiblePositionAndOrientation : public CNetEventQueuiblePosition {
    EGL_SERIALIZABLE_EVENT_CLASS(0xC68090D5u);

public:
    CNetEventQueuiblePositionAndOrientation(uint32_t eventId = 0, int32_t playerId = 0, bool queued = false,
                                            int32_t receiver = 0, C2DVector position = C2DVector(),
                                            float orientation = 0.0f, bool useOrientation = false)
        : CNetEventQueuiblePosition(eventId, playerId, queued, receiver, position),
          Orientation(orientation),
          UseOrientation(useOrientation) {}

    float Orientation;
    // Tells whether Orientation counts. 0, the default there, is a valid angle too, so the value
    // alone cannot show that no heading was given.
    bool UseOrientation;
};

class CNetEventQueuibleTargetID : public CNetEventQueuible {
    EGL_SERIALIZABLE_EVENT_CLASS(0xDBCA96C5u);

public:
    CNetEventQueuibleTargetID(uint32_t eventId = 0, int32_t playerId = 0, bool queued = false, int32_t receiver = 0,
                              int32_t target = 0)
        : CNetEventQueuible(eventId, playerId, queued, receiver), TargetID(target) {}

    int32_t TargetID;
};

// An attack order on a target.  Whether the sender meant the target
// itself (and not whatever it meets on the way) travels with the command
// but is not part of its stored form.
class CNetEventQueuibleAttack : public CNetEventQueuibleTargetID {
    EGL_SERIALIZABLE_EVENT_CLASS(0x6262CF25u);

public:
    // Reading does not touch ExplicitAttack, so an order made by the factory and then read has it
    // false whatever the sender chose.
    CNetEventQueuibleAttack(uint32_t eventId = 0, int32_t playerId = 0, bool queued = false, int32_t receiver = 0,
                            int32_t target = 0, bool explicitAttack = false)
        : CNetEventQueuibleTargetID(eventId, playerId, queued, receiver, target), ExplicitAttack(explicitAttack) {}

    bool ExplicitAttack;  // not stored
};

// Orders for a group of units.  The member lists hold at most
// kMetaFormationMaxMembers entries; a stored list with more is refused.
constexpr uint32_t kMetaFormationMaxMembers = 128;

class CNetEventQueuibleMetaFormationMove : public CNetEventQueuibleWithoutReceiver {
    EGL_SERIALIZABLE_EVENT_CLASS(0xAF24A515u);

public:
    // Sets only what the base holds. The target position and orientation follow through the public
    // fields, and the units through AddMember.
    CNetEventQueuibleMetaFormationMove(uint32_t eventId = 0, int32_t playerId = 0, bool queued = false)
        : CNetEventQueuibleWithoutReceiver(eventId, playerId, queued) {}

    // Appends an entity unless it is 0 or the list is full; false when not
    // appended.
    bool AddMember(int32_t entityId);
    // The entity at the index; 0 at or beyond the end.
    int32_t GetMember(uint32_t index) const {
        // A 0 does not prove the end of the list: one read from storage may hold zeros, since
        // Serialize does not filter them, so loops should run up to GetMemberCount. In a full list
        // the last valid index is 127, and index 128 gives 0.
        return index < Members.size() ? Members[index] : 0;
    }
    uint32_t GetMemberCount() const { return static_cast<uint32_t>(Members.size()); }

    C2DVector TargetPosition;
    float Orientation = 0.0f;
    bool UseOrientation = false;
    // Public, yet to be filled through AddMember: a direct push_back skips both the test for 0 and
    // the limit, and a stored list of 129 entries is refused when it is read back.
    std::vector<int32_t> Members;
};

struct SMetaFormationAttackMember {
    int32_t MemberID = 0;
    int32_t TargetID = 0;
    // Compares both ids. A field added later is compared without further work, but it is stored
    // only once it has an entry in MetaFormationAttackMemberTable.
    bool operator==(const SMetaFormationAttackMember&) const = default;
};

class CNetEventQueuibleMetaFormationAttack : public CNetEventQueuibleWithoutReceiver {
    EGL_SERIALIZABLE_EVENT_CLASS(0x20D03455u);

public:
    CNetEventQueuibleMetaFormationAttack(uint32_t eventId = 0, int32_t playerId = 0, bool queued = false)
        : CNetEventQueuibleWithoutReceiver(eventId, playerId, queued) {}

    // As for the move; a pair without a member is not appended.
    bool AddMember(int32_t memberId, int32_t targetId);
    // The pair at the index; an empty pair at or beyond the end.
    SMetaFormationAttackMember GetMember(uint32_t index) const {
        // One side of the choice is an element and the other a temporary, so the pair comes back
        // as a copy; changing it does not change the event.
        return index < Members.size() ? Members[index] : SMetaFormationAttackMember();
    }
    uint32_t GetMemberCount() const { return static_cast<uint32_t>(Members.size()); }

    bool Explicit = false;
    C2DVector TargetPosition;
    float Orientation = 0.0f;
    bool UseOrientation = false;
    // Each unit brings its own target, so one order can spread a group over several targets. A
    // TargetID of 0 is allowed and duplicate pairs are kept.
    std::vector<SMetaFormationAttackMember> Members;
};

// --- feedback ----------------------------------------------------------------

// Feedback ids.
constexpr uint32_t kFeedbackRemapSelectionID = 0x2300B;

// Built on CNetEventEntityID like many commands, so a test by class alone catches both; the event
// id is what tells feedback from a command.
class CFeedbackEventSimple : public CNetEventEntityID {
    EGL_SERIALIZABLE_EVENT_CLASS(0xBFA50746u);

public:
    CFeedbackEventSimple(uint32_t eventId = 0, int32_t playerId = 0, int32_t entityId = 0, int32_t type = 0,
                         int32_t reason = 0)
        : CNetEventEntityID(eventId, playerId, entityId), Type(type), Reason(reason) {}

    int32_t Type;
    int32_t Reason;
};

class CFeedBackEventNoPathFound : public CNetEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x7A78A374u);

public:
    CFeedBackEventNoPathFound(uint32_t eventId = 0, int32_t playerId = 0, int32_t entityId = 0)
        : CNetEvent(eventId, playerId), EntityID(entityId) {}

    // Declared here and not inherited: a cast to CNetEventEntityID does not find this event,
    // although both have a field of this name.
    int32_t EntityID;
};

class CFeedbackEventRemapSelectionID : public CNetEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0xC97B06A5u);

public:
    // Takes no event id, unlike the other constructors here: the first argument is the player, and
    // the id is set to kFeedbackRemapSelectionID. For player 2, whose entity 40 is now 77, the
    // arguments are 2, 40, 77.
    CFeedbackEventRemapSelectionID(int32_t playerId = 0, int32_t oldEntity = 0, int32_t newEntity = 0)
        : CNetEvent(kFeedbackRemapSelectionID, playerId), OldEntityID(oldEntity), NewEntityID(newEntity) {}

    int32_t OldEntityID;
    int32_t NewEntityID;
};

class CFeedbackEventBattling : public CNetEventEntityID {
    EGL_SERIALIZABLE_EVENT_CLASS(0xFA523F5Eu);

public:
    // The opponent comes before x and y here, though it is declared and stored after them; an
    // integer given for a coordinate converts silently.
    CFeedbackEventBattling(uint32_t eventId = 0, int32_t playerId = 0, int32_t entityId = 0, int32_t opponent = 0,
                           float x = 0.0f, float y = 0.0f)
        : CNetEventEntityID(eventId, playerId, entityId), X(x), Y(y), Opponent(opponent) {}

    float X;
    float Y;
    int32_t Opponent;
};

class CFeedbackEventPlayerIDMapPositionInteger : public CNetEventPosition {
    EGL_SERIALIZABLE_EVENT_CLASS(0xBE263E46u);

public:
    CFeedbackEventPlayerIDMapPositionInteger(uint32_t eventId = 0, int32_t playerId = 0,
                                             C2DVector position = C2DVector(), int32_t value = 0)
        : CNetEventPosition(eventId, playerId, position), Integer(value) {}

    int32_t Integer;
};

// Two feedback classes without a class identifier of their own: they have
// member tables but nothing makes them, so the class factory does not know
// them and they answer their base's identifier.
class CFeedbackEventResource : public CNetEventEntityID {
public:
    CFeedbackEventResource(uint32_t eventId = 0, int32_t playerId = 0, int32_t entityId = 0)
        : CNetEventEntityID(eventId, playerId, entityId) {}
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    static Tw::CMemberTable& MemberTable();

    // Has no entry in the member table: writing passes over it and reading leaves it as it was.
    uint32_t Unstored = 0;
    float ResourceAmount = 0.0f;
};

class CFeedbackEventResourceRunningOut : public CNetEvent {
public:
    // GoodType and Position cannot be given here and are set on the finished object. GoodType is
    // an id under kNetEventGoodsKey.
    CFeedbackEventResourceRunningOut(uint32_t eventId = 0, int32_t playerId = 0) : CNetEvent(eventId, playerId) {}
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    static Tw::CMemberTable& MemberTable();

    uint32_t GoodType = 0;
    C2DVector Position;
};

}  // namespace EGL
