// The entity events of the logic, with the sound events and the events
// without an identifier of their own: identifiers, version, stored names
// in order, field interfaces, nesting of the base blocks and the round trip
// in the XML and binary forms.

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/EventCatalogue.h"
#include "EGameLogic/Events/tests/EventTestSupport.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

namespace {

using EventTest::CFillingReader;
using EventTest::EventBlockReadInto;
using EventTest::EventBlockWrite;

// The field interfaces an event answers.
enum ELogicEventInterface : uint32_t {
    kNoInterface = 0,
    // Each value from here on is one bit, so a row can join several with a bitwise or.
    kEntity = 1,
    kPlayer = 2,
    kTwoEntities = 4,
    kSource = 8,
    kTarget = 16,
    kDiplomacy = 32,
    kTribute = 64,
};

// Ties one bit of the enum to the identifier that CastToIdentifier takes for that interface.
struct SInterfaceId {
    uint32_t bit;
    uint32_t id;
};
// The test walks the whole list for each row, so it also proves that an event refuses the
// interfaces its row leaves out. A new bit in the enum is checked only once it has an entry here.
const SInterfaceId kLogicEventInterfaceIds[] = {
    {kEntity, 0x4E0C8853u},  {kPlayer, 0x7B28CFC3u},    {kTwoEntities, 0x84682AC3u}, {kSource, 0x0CA98953u},
    {kTarget, 0x9CCC2873u},  {kDiplomacy, 0x5AEF0063u}, {kTribute, 0x2B171D53u},
};

// What the first test expects of one event class. Rows are matched by name, so their order is
// free.
struct SLogicEventRow {
    const char* name;
    // Not unique: CEventPosition and CEventSubAnim both expect 0x0175247D, so the name and not
    // this number tells rows apart.
    uint32_t classId;
    // Only steers the answeringTheBase count; a row with false gets all the other checks too.
    bool ownIdentifier;  // a class of the identifier table (not one without an identifier)
    // Stored names in the order Serialize visits them, joined by single spaces and compared as one
    // string. A member object gives its own name first and then those of its parts, as in Position
    // X Y.
    const char* members;
    uint32_t interfaces;
};

// The identifier a row expects when the event answers with that of the common base. Rows that hold
// it skip the class factory check.
constexpr uint32_t kCEvent = 0x472E2780u;
// The trailing space matters: adjacent literals are joined, so EGL_E "PlayerID" becomes "EventType
// PlayerID". The sound rows spell EventType out, since a space at the end would fail the
// comparison.
#define EGL_E "EventType "
// Must have one row for each class of the catalogue. A class added there without a row here fails
// the size check, and a row without a class fails the lookup.
const SLogicEventRow kLogicEventRows[] = {
    {"EGL::CEventPlayerID", 0xE2540573u, true, EGL_E "PlayerID", kPlayer},
    {"EGL::CEvent1Entity", 0x3B55826Du, true, EGL_E "EntityID", kEntity},
    {"EGL::CEvent2Entities", kCEvent, true, EGL_E "EntityID1 EntityID2", kTwoEntities},
    {"EGL::CEventPosition", 0x0175247Du, true, EGL_E "Position X Y", kNoInterface},
    {"EGL::CEventGetPosition", 0x89C73967u, true, EGL_E "Position X Y", kNoInterface},
    {"EGL::CEventPositionAndEntity", 0x3A6455CDu, true, EGL_E "EntityID Position X Y", kNoInterface},
    {"EGL::CEventPositionAndEntityType", 0x03D0140Du, true, EGL_E "EntityType Position X Y", kNoInterface},
    {"EGL::CEventPositionAndEntityTypeGetBool", 0x18AEDAC5u, true, EGL_E "EntityType Position X Y Result",
     kNoInterface},
    {"EGL::CEventEntityGetBool", 0xB5641427u, true, EGL_E "Value EntityID", kNoInterface},
    {"EGL::CEventEntityTypeGetBool", 0x36A02215u, true, EGL_E "Value EntityType", kNoInterface},
    {"EGL::CEventPlayerGetBool", 0xF0B177D3u, true, EGL_E "Value PlayerID", kNoInterface},
    {"EGL::CEventThousandthsGetInteger", 0x202DA887u, true, EGL_E "Thousandths Integer", kNoInterface},
    {"EGL::CEventIndexAndEffectType", 0x929AD507u, true, EGL_E "Index EffectType DurationInTurns", kNoInterface},
    {"EGL::CEvent1Effect", 0x38FA92DDu, true, EGL_E "EGL_EffectID", kNoInterface},
    {"EGL::CEventSubAnim", 0x0175247Du, true, EGL_E "AnimID PlayBackwards IsLooped SubAnimIndex", kNoInterface},
    {"EGL::CEventSpouseAnim", 0x552B8505u, true, EGL_E "BuildingAnimCategory BuildingNodeID SpouseAnim LoopSpouseAnim",
     kNoInterface},
    {"EGL::CEventUVAnim", 0x396E174Du, true, EGL_E "SlotIndex Activate", kNoInterface},
    {"EGL::CEventAnimation", 0x3369F3D7u, true, EGL_E "AnimID PlayBackwards AnimCategory", kNoInterface},
    {"EGL::CEventFaceFXAnimation", 0x4D396A45u, true, EGL_E "AnimName AnimGroup", kNoInterface},
    {"EGL::CEventLuxuryGoodState", 0xBDCA0F7Du, true, EGL_E "LuxuryGoodIndex State", kNoInterface},
    {"EGL::CEventGetLuxuryGoodEndTurn", 0x3B8648ADu, true, EGL_E "LuxuryGoodIndex EndTurn", kNoInterface},
    {"EGL::CEventCarriedGoodStatus", kCEvent, true, EGL_E "GoodType Amount CarryingHand SaveCurrentlyCarriedGood",
     kNoInterface},
    {"EGL::CEventGoodAmount", kCEvent, true, EGL_E "GoodAmount GoodType Amount", kNoInterface},
    {"EGL::CEventAttachmentTypeGetInteger", 0x8745CA77u, true, EGL_E "AttachmentType Result", kNoInterface},
    {"EGL::CEventFollowInfo", 0xF7B40837u, true, EGL_E "EntityID SuccessDistance FailureDistance TimeOutTime",
     kNoInterface},
    {"EGL::CEventSourceTargetPlayerID", 0x7EC9E7E3u, true, EGL_E "SourcePlayerID TargetPlayerID", kSource | kTarget},
    {"EGL::CEventDiplomacyChanged", 0x8CAF40C3u, true, EGL_E "SourcePlayerID TargetPlayerID DiplomacyState",
     kSource | kTarget | kDiplomacy},
    {"EGL::CEventTributePaid", 0x6116B233u, true, EGL_E "SourcePlayerID TargetPlayerID TributeUniqueID",
     kSource | kTarget | kTribute},
    {"EGL::CEventWeatherStateChanged", 0x5ACF5113u, true, EGL_E "OldWeatherState NewWeatherState", kNoInterface},
    {"EGL::CEventHeroAbilityInteger", 0x1AF5F87Du, true, EGL_E "Value HeroAbility", kNoInterface},
    {"EGL::CEventHeroAbilityGetInteger", 0x8A68CFDDu, true, EGL_E "Value HeroAbility", kNoInterface},
    {"EGL::CEventEntityAlerted", 0x1E09A3A5u, true, EGL_E "EntityCategory EntityID", kNoInterface},
    {"EGL::CEventQueryAvoidAlert", 0x499F1265u, true, EGL_E "EntityCategory AvoidAlert", kNoInterface},
    {"EGL::CEventMilTargetQuery", 0xFB6BCBF5u, true, EGL_E "TargetID ExplicitAttack TargetFlag", kNoInterface},
    {"EGL::CEventAddSoldier", 0x37DA92E5u, true, EGL_E "SoldierID Flags", kNoInterface},
    {"EGL::CEventSoldierFormation", 0x03D0140Du, true,
     EGL_E "Offset X Y SlotOrientation MoveFlag UsePathing OrientationStyle UseSpeedUp", kNoInterface},
    {"EGL::CEventSoldierStationaryAttack", 0x03D465B5u, true, EGL_E "TargetID TargetCategoryIdx AttackModeIdx",
     kNoInterface},
    {"EGL::CEventSoldierAttack", 0xC4B74175u, true, EGL_E "TargetID TargetCategoryIdx AttackModeIdx IsCapturable",
     kNoInterface},
    {"EGL::CEventEntityAndInteger", 0xD5D223E5u, true, EGL_E "EntityID Value", kNoInterface},
    {"EGL::CEventEntityIDAndGoodAmount", 0xDD889505u, true, EGL_E "EntityID GoodAmount GoodType Amount", kEntity},
    {"EGL::CEventReservationCancelled", 0xBB387145u, true, EGL_E "EntityID ReservationToken", kEntity},
    {"EGL::CEventCapture", 0x0C60F005u, true, EGL_E "AttackerPlayerID", kNoInterface},
    {"EGL::CEventSetOnFire", 0xABE0E305u, true, EGL_E "FireSize FireCap", kNoInterface},
    {"EGL::CEventGetCooldown", 0x3E575355u, true, EGL_E "EndTurn AdditionalThousandths", kNoInterface},
    {"EGL::CEventWeaponTypeAndSlot", 0xD7F7C1B5u, true, EGL_E "WeaponType SlotIdx", kNoInterface},
    {"EGL::CEventWeaponSlot", 0x7EACFE65u, true, EGL_E "SlotIdx", kNoInterface},
    {"EGL::CEventWeaponSlotGetInt", 0x2691F565u, true, EGL_E "SlotIdx Value", kNoInterface},
    {"EGL::CEventWeaponSlotGetBool", 0xFD073095u, true, EGL_E "SlotIdx Value", kNoInterface},
    {"EGL::CEventMountQuery", 0x32A22075u, true, EGL_E "EntityID MountQueryResult", kEntity},
    {"EGL::CEventInitializationComplete", 0xE8027485u, true, EGL_E "IsAfterDeserialization", kNoInterface},
    {"EGL::CEventGuardableQuery", 0xA4F1BDD5u, true, EGL_E "Value", kNoInterface},
    // The sound events store the event id only.
    {"EGL::CEventSound2d", 0x8B38ADF5u, true, "EventType", kNoInterface},
    {"EGL::CEventSound3d", 0x956FCE37u, true, "EventType", kNoInterface},
    {"EGL::CEventSoundCombat", 0x9E99A715u, true, "EventType", kNoInterface},
    {"EGL::CEventSoundImpact", 0x4B28D375u, true, "EventType", kNoInterface},
    {"EGL::CEventSoundPoint", 0x6CD9E005u, true, "EventType", kNoInterface},
    {"EGL::CEventSoundVoice", 0x985738C5u, true, "EventType", kNoInterface},
    // Without an identifier of their own: their base's.
    {"EGL::CEvent1EntityBool", kCEvent, false, EGL_E "EntityID Flag", kNoInterface},
    {"EGL::CEventThousandths", kCEvent, false, EGL_E "Thousandths", kNoInterface},
    {"EGL::CEventPositionAndTaskState", 0x0175247Du, false, EGL_E "Position X Y TaskState", kNoInterface},
    {"EGL::CEventRowColumn", kCEvent, false, EGL_E "Row Column", kNoInterface},
    {"EGL::CEventPositionAndOrientation", kCEvent, false, EGL_E "Orientation Position X Y", kNoInterface},
    {"EGL::CEventEntityInRangeOfEntity", 0xEDDB5003u, false, EGL_E "EntityID1 EntityID2 Distance", kTwoEntities},
    {"EGL::CEvent2EntitiesAndType", kCEvent, false, EGL_E "EntityID1 EntityID2 Type", kTwoEntities},
    {"EGL::CEventGoodType", kCEvent, false, EGL_E "GoodType", kNoInterface},
    {"EGL::CEventGoodTypeAndPosition", kCEvent, false, EGL_E "GoodType Position X Y", kNoInterface},
    {"EGL::CEventGetGoodType", kCEvent, false, EGL_E "GoodType", kNoInterface},
    {"EGL::CEventAmountAndEntityID", 0x3B55826Du, false, EGL_E "EntityID Amount", kEntity},
    {"EGL::CEventGetPositionFromID", kCEvent, false, EGL_E "ID Position X Y", kNoInterface},
    {"EGL::CEventGetRowColumn", kCEvent, false, EGL_E "EntityID Row Column", kNoInterface},
    {"EGL::CEventAttachmentType", kCEvent, false, EGL_E "Type", kNoInterface},
    {"EGL::CEventAttachmentTypeGetBool", kCEvent, false, EGL_E "AttachmentType Result", kNoInterface},
    {"EGL::CEventAttachmentTypeInteger", kCEvent, false, EGL_E "AttachmentType Value", kNoInterface},
    {"EGL::CEventEntityAttachment", kCEvent, false, EGL_E "AttachmentType EntityID SubjectGoneEvent", kNoInterface},
    {"EGL::CEventEntityDetachment", kCEvent, false, EGL_E "AttachmentType EntityID", kNoInterface},
    {"EGL::CEventIndex", kCEvent, false, EGL_E "Index", kNoInterface},
    {"EGL::CEventEntityIndex", kCEvent, false, EGL_E "EntityID Index", kNoInterface},
    {"EGL::CEventGetBlockSize", kCEvent, false, EGL_E "BlockSize", kNoInterface},
    {"EGL::CEventDamageAmountGetNumberOfDeaths", kCEvent, false, EGL_E "DamageAmount EntityID NumberOfDeaths",
     kNoInterface},
    {"EGL::CEventTransaction", kCEvent, false, EGL_E "SellResource BuyResource BuyAmount", kNoInterface},
    {"EGL::CEventGoodsTraded", 0x90CC5403u, false, EGL_E "SellResource BuyResource BuyAmount EntityID SellAmount",
     kEntity},
    {"EGL::CEventResearchDone", 0xE2540573u, false, EGL_E "PlayerID TechnologyType", kPlayer},
    {"EGL::CEventPositionAnd2EntityTypes", 0x0175247Du, false, EGL_E "Position X Y EntityType1 EntityType2",
     kNoInterface},
    {"EGL::CEventPlayerIDInteger", 0xE2540573u, false, EGL_E "PlayerID Value", kPlayer},
    {"EGL::CEventBridgeProgress", 0xE2540573u, false, EGL_E "PlayerID Progress", kPlayer},
};
#undef EGL_E

class LogicEventClasses : public ::testing::Test {
protected:
    // Built before each test body and destroyed after it, since gtest makes a new fixture object
    // per test.
    EventTest::CEventIDManagers m_Managers;
};

// Matches the table with the catalogue in both directions: equal sizes, no name met twice, each
// row found by name and each catalogue name met at the end. In between, each event is made and
// asked about itself.
TEST_F(LogicEventClasses, EveryClassAnswersItsIdentifierVersionMembersAndInterfaces) {
    uint32_t count = 0;
    const EGL::SLogicEventClass* classes = EGL::GetLogicEventClasses(count);
    ASSERT_EQ(count, std::size(kLogicEventRows));
    std::set<std::string> seen;
    uint32_t answeringTheBase = 0;
    for (const SLogicEventRow& row : kLogicEventRows) {
        SCOPED_TRACE(row.name);
        const EGL::SLogicEventClass* entry = EGL::FindLogicEventClass(row.name);
        ASSERT_NE(entry, nullptr);
        // The second part of the insert result is false for a name already in the set, which
        // catches a row that was entered twice.
        EXPECT_TRUE(seen.insert(entry->Name).second);
        std::unique_ptr<Tw::CEvent> event(entry->Create());
        EXPECT_EQ(event->GetClassIdentifier(), row.classId);
        EXPECT_EQ(event->GetSerializationVersion(), 1u);
        if (row.ownIdentifier && row.classId == kCEvent) ++answeringTheBase;
        // No entity event is made through the class factory.
        if (row.classId != kCEvent) {
            std::unique_ptr<Tw::IObject> made(Tw::GetClassFactory()->CreateObject(row.classId));
            EXPECT_EQ(made, nullptr);
        }

        // A new reader for each event, so Names holds this event's members and nothing from the
        // row before.
        CFillingReader filler;
        event->Serialize(&filler, 1);
        EXPECT_EQ(filler.Names(), row.members);
        // Compares yes with yes and no with no. For CEventDiplomacyChanged the bits are 8 + 16 +
        // 32 = 56, so three casts must succeed and the other four must give null.
        for (const SInterfaceId& face : kLogicEventInterfaceIds) {
            EXPECT_EQ(event->CastToIdentifier(face.id) != nullptr, (row.interfaces & face.bit) != 0)
                << std::hex << face.id;
        }
        // An identifier that is in no row and no interface entry, to catch a cast that answers
        // whatever it is asked.
        EXPECT_EQ(event->CastToIdentifier(0x12345678u), nullptr);
    }
    // These are CEvent2Entities, CEventCarriedGoodStatus and CEventGoodAmount. The number changes
    // when a row with ownIdentifier true gains or loses kCEvent.
    EXPECT_EQ(answeringTheBase, 3u);
    for (uint32_t i = 0; i < count; ++i) EXPECT_TRUE(seen.count(classes[i].Name) == 1) << classes[i].Name;
    EXPECT_EQ(EGL::FindLogicEventClass("EGL::CNetEvent"), nullptr);
}

// Filled, written in both forms and read back into a new object of the
// class, every event writes the same again.
TEST_F(LogicEventClasses, EveryClassReadsBackWhatItWrote) {
    uint32_t count = 0;
    const EGL::SLogicEventClass* classes = EGL::GetLogicEventClasses(count);
    for (uint32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(classes[i].Name);
        std::unique_ptr<Tw::CEvent> event(classes[i].Create());
        // The untouched event in XML, kept as the baseline for the check after the filling. Form 0
        // is XML here and form 1 binary.
        const std::string defaults = EventBlockWrite(*event, 0);
        CFillingReader filler;
        // The reader acts as the input: Serialize takes its values into the event's stored
        // members, so the event no longer holds its defaults.
        event->Serialize(&filler, 1);
        const std::string xml = EventBlockWrite(*event, 0);
        // Without this a round trip could pass on defaults alone, even if reading stored nothing.
        EXPECT_NE(xml, defaults);
        // Both forms pass through the same steps. The comparison below always uses XML, so the
        // binary copy is measured against the same text.
        for (const std::string& copy : {xml, EventBlockWrite(*event, 1)}) {
            // A new object for each copy, so values read from the XML cannot hide a field that the
            // binary form loses.
            std::unique_ptr<Tw::CEvent> read(classes[i].Create());
            EventBlockReadInto(*read, copy);
            EXPECT_EQ(EventBlockWrite(*read, 0), xml);
        }
    }
}

// Checks that the interface getters give back the constructor arguments. Each event gets different
// numbers, so a getter wired to the wrong field shows up.
TEST_F(LogicEventClasses, FieldInterfacesReadTheFields) {
    EGL::CEventDiplomacyChanged diplomacy(2, 5, 3);
    EXPECT_EQ(EGL::CastEventTo<EGL::IEventSourcePlayerID>(diplomacy)->GetSourcePlayerID(), 2);
    EXPECT_EQ(EGL::CastEventTo<EGL::IEventTargetPlayerID>(diplomacy)->GetTargetPlayerID(), 5);
    EXPECT_EQ(EGL::CastEventTo<EGL::IEventDiplomacyState>(diplomacy)->GetDiplomacyState(), 3);
    EXPECT_EQ(EGL::CastEventTo<EGL::IEventTributeUniqueID>(diplomacy), nullptr);
    EGL::CEventTributePaid tribute(4, 1, 77);
    EXPECT_EQ(EGL::CastEventTo<EGL::IEventTributeUniqueID>(tribute)->GetTributeUniqueID(), 77);
    EXPECT_EQ(EGL::CastEventTo<EGL::IEventTargetPlayerID>(tribute)->GetTargetPlayerID(), 1);
    EXPECT_EQ(EGL::CastEventTo<EGL::IEventDiplomacyState>(tribute), nullptr);
    // Through the base class the derived event still answers its own field.
    EGL::CEventReservationCancelled cancelled(0x200A7, 42, 0);
    // With the static type reduced to Tw::CEvent, the interface has to be found from the object
    // itself at run time.
    Tw::CEvent& plain = cancelled;
    EXPECT_EQ(EGL::CastEventTo<EGL::IEventEntityID>(plain)->GetEntityID(), 42);
    EGL::CEvent2Entities hurt(EGL::EVENT_SCRIPT_ENTITY_HURT_ENTITY, 7, 9);
    auto* two = EGL::CastEventTo<EGL::IEvent2Entities>(hurt);
    EXPECT_EQ(two->GetEntityID1(), 7);
    EXPECT_EQ(two->GetEntityID2(), 9);
    EGL::CEventResearchDone research(6, 12);
    EXPECT_EQ(EGL::CastEventTo<EGL::IEventPlayerID>(research)->GetPlayerID(), 6);
    // The constructor takes no event id here, so the class has to supply it.
    EXPECT_EQ(research.GetEventId(), 0x19004u);
}

// A derived event is stored as nested blocks, the innermost that of
// Tw::CEvent; each table registers once per serialization run.
TEST_F(LogicEventClasses, BaseClassesAreNestedBlocksRegisteredOncePerRun) {
    // Three levels deep: the base event, the target and attack fields, and IsCapturable, so three
    // tables take part in each pass.
    EGL::CEventSoldierAttack attack(0x2009C, 5, 1, 2, true);
    // Registration is remembered beyond a single reader. Starting a new run here keeps the count
    // below from depending on tests that ran earlier in the process.
    Tw::StartSerializationEpoch();
    // The argument true makes Names show the block borders as braces; the first test leaves it out
    // and gets plain names.
    CFillingReader blocks(true);
    attack.Serialize(&blocks, 1);
    // Bases come first, so the outermost class's own member stands last, outside all braces.
    EXPECT_EQ(blocks.Names(), "{ { EventType } TargetID TargetCategoryIdx AttackModeIdx } IsCapturable");
    EXPECT_EQ(blocks.GetTableRegistrations(), 3u);
    // A new reader in the same run: registration is remembered per run and not per reader, so none
    // is counted.
    CFillingReader again;
    attack.Serialize(&again, 1);
    EXPECT_EQ(again.GetTableRegistrations(), 0u);
    Tw::StartSerializationEpoch();
    CFillingReader nextRun;
    attack.Serialize(&nextRun, 1);
    EXPECT_EQ(nextRun.GetTableRegistrations(), 3u);

    // In XML the levels make one element.
    EGL::CEventSoldierAttack written(0x2009C, 5, 1, 2, true);
    const std::string xml = EventBlockWrite(written, 0);
    const size_t type = xml.find("<EventType>");
    const size_t target = xml.find("<TargetID>5</TargetID>");
    const size_t capturable = xml.find("<IsCapturable>");
    // One check covers all three searches. npos is the largest size_t, so once capturable is
    // found, a target below it must have been found too, and the same then holds for a type below
    // target.
    ASSERT_NE(capturable, std::string::npos) << xml;
    EXPECT_LT(type, target);
    EXPECT_LT(target, capturable);
}

TEST_F(LogicEventClasses, UnstoredFieldsAndQueryDefaults) {
    // The spouse's sender is not stored; the capture's answer neither.
    EGL::CEventSpouseAnim spouse(0x20007, 0, 3, 99, 0, true);
    EGL::CEventSpouseAnim spouseRead;
    // Goes through the binary form into a default-made event, so a member the stream leaves out
    // keeps its default.
    EventBlockReadInto(spouseRead, EventBlockWrite(spouse, 1));
    EXPECT_EQ(spouseRead.BuildingNodeID, 3u);
    EXPECT_TRUE(spouseRead.LoopSpouseAnim);
    EXPECT_EQ(spouseRead.SenderEntityID, 0);
    EGL::CEventCapture capture(0x200C8, 2);
    capture.Result = 17;
    EXPECT_EQ(EventBlockWrite(capture, 0).find("Result"), std::string::npos);
    // Queries start with their answer cleared.
    EXPECT_EQ(EGL::CEventMountQuery(0x20097, 5).MountQueryResult, 0);
    // EndTurn is a stored member, yet the constructor takes only the event id and the index and
    // leaves the answer at 0.
    EXPECT_EQ(EGL::CEventGetLuxuryGoodEndTurn(0x20046, 2).EndTurn, 0);
    EXPECT_FALSE(EGL::CEventEntityGetBool(0x2004E, 5).Result);
    // An unknown good type in a good amount is not written.
    EGL::CEventGoodAmount goods(0x20039, EGL::CGoodAmount(4711, 3));
    // The write runs inside the lambda so that MessageOf can give back the error text. If no such
    // error comes, find gives npos and the test fails.
    EXPECT_NE(Tw::Testing::MessageOf([&] { EventBlockWrite(goods, 0); })
                  .find("You are attempting to serialize an ID which doesn't exist"),
              std::string::npos);
}

}  // namespace
