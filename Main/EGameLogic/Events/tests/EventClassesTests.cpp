// The net, feedback, queued and value event classes: every class fills,
// writes and reads back through the class factory in the XML and binary
// forms with its members in order; the sender slot is never stored.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/TestSupport.h"
#include "EGameLogic/Events/tests/EventTestSupport.h"

namespace {

using EventTest::CFillingReader;
using EventTest::EventClassesRead;
using EventTest::EventClassesReadInto;
using EventTest::EventClassesWrite;

// The ID managers of the members, for the life of a test.
class EventClasses : public ::testing::Test {
protected:
    // Makes a manager just for those keys that have none yet, so one that is already registered
    // stays in use with the names it holds. Members that store an ID by name need the manager of
    // their key, both to fill the ID and to write it.
    void SetUp() override {
        for (uint32_t key : {EGL::kNetEventEntityTypesKey, EGL::kNetEventGoodsKey, EGL::kNetEventTechnologiesKey,
                             EGL::kNetEventUpgradeCategoriesKey, EGL::kNetEventEntityCategoriesKey}) {
            if (Tw::GetIDManagerByKey(key) == nullptr) m_Managers.push_back(std::make_unique<Tw::CIDManager>(key));
        }
    }
    // Owns only the managers made in SetUp, which go away with the fixture; those found already
    // registered are left alone.
    std::vector<std::unique_ptr<Tw::CIDManager>> m_Managers;
};

// What the round-trip test expects of one class. The names are one string with single spaces
// between them, the form that CFillingReader::Names() returns.
struct SEventClassRow {
    uint32_t classId;
    const char* name;     // in the class factory (null: a template instance)
    const char* members;  // the stored names in order
};

// The leading members of every net and feedback event. Adjacent string literals are joined, so
// EGL_NET "EntityID" becomes "EventType PlayerID EntityID"; the space at the end of the macro
// keeps the names apart.
#define EGL_NET "EventType PlayerID "
// A nested value adds its own name and then those of its parts, as in "Position X Y". The filling
// reader reports two elements for every collection, so a list shows its name once and its element
// twice: "Positions Position X Y Position X Y". A new event class needs a row here to be covered
// by the round trip.
const SEventClassRow kEventClassRows[] = {
    {EGL::CNetEvent::kClassId, "EGL::CNetEvent", "EventType PlayerID"},
    {EGL::CNetEventEntityID::kClassId, "EGL::CNetEventEntityID", EGL_NET "EntityID"},
    {EGL::CNetEventEntityIDAndBool::kClassId, "EGL::CNetEventEntityIDAndBool", EGL_NET "EntityID BoolValue"},
    {EGL::CNetEventEntityIDAndPos::kClassId, "EGL::CNetEventEntityIDAndPos", EGL_NET "EntityID X Y"},
    {EGL::CNetEventEntityIDAndPosArray::kClassId, "EGL::CNetEventEntityIDAndPosArray",
     EGL_NET "EntityID Orientation Positions Position X Y Position X Y"},
    {EGL::CNetEventEntityIDAndEntityType::kClassId, "EGL::CNetEventEntityIDAndEntityType",
     EGL_NET "EntityID EntityType"},
    {EGL::CNetEventEntityIDAndInteger::kClassId, "EGL::CNetEventEntityIDAndInteger", EGL_NET "EntityID Value"},
    {EGL::CNetEventEntityIDAnd2Integer::kClassId, "EGL::CNetEventEntityIDAnd2Integer",
     EGL_NET "EntityID Value1 Value2"},
    {EGL::CNetEventEntityIDAnd3Integer::kClassId, "EGL::CNetEventEntityIDAnd3Integer",
     EGL_NET "EntityID Value1 Value2 Value3"},
    {EGL::CNetEventEntityIDAndUpgradeCategory::kClassId, "EGL::CNetEventEntityIDAndUpgradeCategory",
     EGL_NET "EntityID UpgradeCategory"},
    {EGL::CNetEventReplacementBuildingCreator::kClassId, "EGL::CNetEventReplacementBuildingCreator",
     EGL_NET "EntityID"},
    {EGL::CNetEventReplacementBuildingAndWeaponCreator::kClassId,
     "EGL::CNetEventReplacementBuildingAndWeaponCreator", EGL_NET "EntityID WeaponType"},
    {EGL::CNetEventOrderDefenseWeapon::kClassId, "EGL::CNetEventOrderDefenseWeapon",
     EGL_NET "EntityID SlotIdx WeaponType"},
    {EGL::CNetEventStockParams::kClassId, "EGL::CNetEventStockParams",
     EGL_NET "EntityID GoodAmount GoodType Amount UseInStock"},
    {EGL::CNetEvent2Entities::kClassId, "EGL::CNetEvent2Entities", EGL_NET "EntityID1 EntityID2"},
    {EGL::CNetEvent2EntitiesAndFlag::kClassId, "EGL::CNetEvent2EntitiesAndFlag", EGL_NET "EntityID1 EntityID2 Flag"},
    {EGL::CNetEventInteger::kClassId, "EGL::CNetEventInteger", EGL_NET "Value"},
    {EGL::CNetEventFloat::kClassId, "EGL::CNetEventFloat", EGL_NET "Value"},
    {EGL::CNetEvent2Values::kClassId, "EGL::CNetEvent2Values", EGL_NET "Value1 Value2"},
    {EGL::CNetEvent4Values::kClassId, "EGL::CNetEvent4Values", EGL_NET "Value1 Value2 Value3 Value4"},
    {EGL::CNetEventPosition::kClassId, "EGL::CNetEventPosition", EGL_NET "Position X Y"},
    {EGL::CNetEventEntityCreator::kClassId, "EGL::CNetEventEntityCreator",
     EGL_NET "EntityType Position X Y Orientation"},
    {EGL::CNetEventBuildingCreator::kClassId, "EGL::CNetEventBuildingCreator",
     EGL_NET "EntityType Position X Y Orientation OtherEntityID"},
    {EGL::CNetEventRoadCreator::kClassId, "EGL::CNetEventRoadCreator",
     EGL_NET "StartPosition X Y EndPosition X Y Trail"},
    {EGL::CNetEventBuildWall::kClassId, "EGL::CNetEventBuildWall",
     EGL_NET "WallPlan PlayerId TurretType SegmentType IgnoreCost ForceFliped UseOldFlipping BuildImmediately "
             "ForceValid Segmentation Segment X Y Segment X Y"},
    {EGL::CNetEventBuildWallGate::kClassId, "EGL::CNetEventBuildWallGate",
     EGL_NET "WallGatePlan PlayerId GateType Orientation BuildImmediately Pivot X Y"},
    {EGL::CNetEventCreateEntityAtBuilding::kClassId, "EGL::CNetEventCreateEntityAtBuilding",
     EGL_NET "BuildingID EntityType Orientation"},
    {EGL::CNetEventTechnology::kClassId, "EGL::CNetEventTechnology", EGL_NET "TechnologyType"},
    {EGL::CNetEventGoodTypeAndInteger::kClassId, "EGL::CNetEventGoodTypeAndInteger", EGL_NET "GoodType Value"},
    {EGL::CNetEventGoodTypeCategoryAdjustment::kClassId, "EGL::CNetEventGoodTypeCategoryAdjustment",
     EGL_NET "GoodType Category Adjustment"},
    {EGL::CNetEventEntityHurt::kClassId, "EGL::CNetEventEntityHurt",
     EGL_NET "HurtEntityID HurtingPlayerID HurtingEntityID DamageAmount"},
    {EGL::CNetEventScriptCommand::kClassId, "EGL::CNetEventScriptCommand",
     EGL_NET "ScriptCommand ExecuteInGlobalState"},
    {EGL::CNetEventChatMessage::kClassId, "EGL::CNetEventChatMessage",
     EGL_NET "Chatmessage WhisperTargetPlayerID MessageType"},
    {EGL::CNetEventStrW::kClassId, "EGL::CNetEventStrW", EGL_NET "m_StrW"},
    {EGL::CNetEventSetPlayerName::kClassId, "EGL::CNetEventSetPlayerName", EGL_NET "m_StrW AffectedPlayerID"},
    {EGL::CNetEventSetPlayerColorData::kClassId, "EGL::CNetEventSetPlayerColorData",
     EGL_NET "AffectedPlayerID ColorIndex LogoIndex PatternIndex"},
    {EGL::CNetEventQueuibleWithoutReceiver::kClassId, "EGL::CNetEventQueuibleWithoutReceiver", EGL_NET "IsQueued"},
    {EGL::CNetEventQueuible::kClassId, "EGL::CNetEventQueuible", EGL_NET "IsQueued ReceiverID"},
    {EGL::CNetEventQueuiblePosition::kClassId, "EGL::CNetEventQueuiblePosition",
     EGL_NET "IsQueued ReceiverID Position X Y"},
    {EGL::CNetEventQueuiblePositionAndOrientation::kClassId, "EGL::CNetEventQueuiblePositionAndOrientation",
     EGL_NET "IsQueued ReceiverID Position X Y Orientation UseOrientation"},
    {EGL::CNetEventQueuibleTargetID::kClassId, "EGL::CNetEventQueuibleTargetID",
     EGL_NET "IsQueued ReceiverID TargetID"},
    {EGL::CNetEventQueuibleAttack::kClassId, "EGL::CNetEventQueuibleAttack", EGL_NET "IsQueued ReceiverID TargetID"},
    {EGL::CNetEventQueuibleMetaFormationMove::kClassId, "EGL::CNetEventQueuibleMetaFormationMove",
     EGL_NET "IsQueued TargetPosition X Y Orientation UseOrientation Members ID ID"},
    {EGL::CNetEventQueuibleMetaFormationAttack::kClassId, "EGL::CNetEventQueuibleMetaFormationAttack",
     EGL_NET "IsQueued Explicit TargetPosition X Y Orientation UseOrientation Members ID MemberID TargetID ID "
             "MemberID TargetID"},
    {EGL::CFeedbackEventSimple::kClassId, "EGL::CFeedbackEventSimple", EGL_NET "EntityID Type Reason"},
    {EGL::CFeedBackEventNoPathFound::kClassId, "EGL::CFeedBackEventNoPathFound", EGL_NET "EntityID"},
    {EGL::CFeedbackEventRemapSelectionID::kClassId, "EGL::CFeedbackEventRemapSelectionID",
     EGL_NET "OldEntityID NewEntityID"},
    {EGL::CFeedbackEventBattling::kClassId, "EGL::CFeedbackEventBattling", EGL_NET "EntityID X Y Opponent"},
    {EGL::CFeedbackEventPlayerIDMapPositionInteger::kClassId, "EGL::CFeedbackEventPlayerIDMapPositionInteger",
     EGL_NET "Position X Y Integer"},
    {EGL::CQueuedEvent::kClassId, "EGL::CQueuedEvent", "EventType ProcessingFlag"},
    {EGL::CQueuedEventAttack::kClassId, "EGL::CQueuedEventAttack",
     "EventType ProcessingFlag TargetID RemoveFromMetaFormationRequested"},
    {EGL::CQueuedEventPosition::kClassId, "EGL::CQueuedEventPosition", "EventType ProcessingFlag Position X Y"},
    {EGL::CQueuedEventMove::kClassId, "EGL::CQueuedEventMove",
     "EventType ProcessingFlag Position X Y Orientation IsOrientationUsed RemoveFromMetaFormationRequested"},
    {EGL::CQueuedEventEntityID::kClassId, "EGL::CQueuedEventEntityID", "EventType ProcessingFlag EntityID"},
    {EGL::CEventValueBool::kClassId, nullptr, "EventType Value"},
    {EGL::CEventValueFloat::kClassId, nullptr, "EventType Value"},
    {EGL::CEventValueUnsigned::kClassId, nullptr, "EventType Value"},
    {EGL::CEventValueInt::kClassId, nullptr, "EventType Value"},
    {EGL::CEventValueUnsignedB::kClassId, nullptr, "EventType Value"},
    {EGL::CEventGetValueBool::kClassId, nullptr, "EventType Value"},
    {EGL::CEventGetValueInt::kClassId, nullptr, "EventType Value"},
    {EGL::CEventGetValueFloat::kClassId, nullptr, "EventType Value"},
    {EGL::CEventGetValueUnsigned::kClassId, nullptr, "EventType Value"},
};
#undef EGL_NET

// Takes each row through the same steps: make the object by its identifier, write it with its
// defaults, fill it, write it again in both forms, read each form into a new object and compare.
// The comparison is made on the XML text, so no class needs an equality operator.
TEST_F(EventClasses, EveryClassRoundTripsThroughTheFactoryInXmlAndBinary) {
    for (const SEventClassRow& row : kEventClassRows) {
        // A row without a name is traced by its identifier in decimal, so a failure still points
        // to one class.
        SCOPED_TRACE(row.name != nullptr ? row.name : std::to_string(row.classId));
        std::unique_ptr<Tw::IObject> made(Tw::GetClassFactory()->CreateObject(row.classId));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetClassIdentifier(), row.classId);
        EXPECT_EQ(made->GetSerializationVersion(), 1u);
        // The factory hands out the event itself, so asking it for the creator's interface gives
        // null.
        EXPECT_EQ(made->CastToIdentifier(Tw::kIObjectCreatorId), nullptr);
        if (row.name != nullptr) {
            EXPECT_STREQ(Tw::GetClassFactory()->GetClassName(row.classId), row.name);
        }

        // Taken before the filler changes the object, as the text that the filled object is
        // compared with below.
        const std::string defaults = EventClassesWrite(*made, 0);
        CFillingReader filler;
        made->Serialize(&filler, 1);
        // Checks the order against the table. Comparing two written copies would not show a wrong
        // order, since both copies would have it.
        EXPECT_EQ(filler.Names(), row.members);
        auto* command = dynamic_cast<EGL::CNetEvent*>(made.get());
        // Only net events have a sender slot; for queued and value events the cast gives null. The
        // slot is set to 5 before writing, so the 0 found after reading shows that the number did
        // not travel with the data.
        if (command != nullptr) command->SenderSlot = 5;

        const std::string xml = EventClassesWrite(*made, 0);
        // Guards the round trip against passing on untouched defaults: if filling changed nothing
        // that is stored, a reader that ignored its input could still produce equal text.
        EXPECT_NE(xml, defaults);
        // The first copy is XML and the second binary. Both are written out again as XML after
        // reading, so the binary form is measured against the same text.
        for (const std::string& copy : {xml, EventClassesWrite(*made, 1)}) {
            std::unique_ptr<Tw::IObject> read = EventClassesRead(copy);
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->GetClassIdentifier(), row.classId);
            EXPECT_EQ(EventClassesWrite(*read, 0), xml);
            if (command != nullptr) {
                // The cast to a reference throws std::bad_cast if the object read is not a net
                // event, which also fails the test.
                EXPECT_EQ(dynamic_cast<EGL::CNetEvent&>(*read).SenderSlot, 0);
            }
        }
    }
}

// In the XML form a command is one element with the members of every level.
TEST_F(EventClasses, ACommandIsOneElementWithItsAngleInDegrees) {
    // 1.5708 radians is a quarter turn, so the text should hold about 90 while the object read
    // back holds radians again.
    EGL::CNetEventBuildingCreator creator(0x2100E, 3, 0, EGL::C2DVector(100, 200), 1.5708f, 17);
    const std::string xml = EventClassesWrite(creator, 0);
    const size_t type = xml.find("<EventType>");
    const size_t player = xml.find("<PlayerID>3</PlayerID>");
    const size_t angle = xml.find("<Orientation>");
    const size_t other = xml.find("<OtherEntityID>17</OtherEntityID>");
    ASSERT_NE(angle, std::string::npos) << xml;
    // Members of the base level come before those of the derived class: EventType, PlayerID, then
    // the creator's own.
    EXPECT_LT(type, player);
    EXPECT_LT(player, angle);
    EXPECT_LT(angle, other);
    // 13 is the length of "<Orientation>", so the substring starts at the first digit; std::stod
    // stops at the "<" of the closing tag.
    const double degrees = std::stod(xml.substr(angle + 13));
    EXPECT_NEAR(degrees, 90.0, 0.01);
    auto read = EventClassesRead(xml);
    EXPECT_NEAR(dynamic_cast<EGL::CNetEventBuildingCreator&>(*read).Orientation, 1.5708f, 1e-5);
    // The command's own orientation is a plain float.
    EGL::CNetEventCreateEntityAtBuilding atBuilding(0x21068, 1, 5, 0, 1.5f);
    // In degrees 1.5 would be written as about 85.9, so finding "1.5" right after the tag shows
    // that no conversion took place.
    EXPECT_NE(EventClassesWrite(atBuilding, 0).find("<Orientation>1.5"), std::string::npos);
}

// Pins the values that the constructors leave behind, such as -1 for the three colour indices and
// true for Trail. They matter to reading as well: an optional member missing from the data keeps
// what the constructor gave it.
TEST_F(EventClasses, DefaultsOfTheFactoryMadeObjects) {
    EGL::CNetEventRoadCreator road;
    EXPECT_TRUE(road.Trail);
    EGL::CNetEventSetPlayerColorData colours;
    EXPECT_EQ(colours.ColorIndex, -1);
    EXPECT_EQ(colours.LogoIndex, -1);
    EXPECT_EQ(colours.PatternIndex, -1);
    EGL::CNetEventEntityIDAndPosArray positions;
    EXPECT_EQ(positions.Orientation, -1.0f);
    EXPECT_TRUE(positions.Positions.empty());
    EGL::CQueuedEventAttack attack;
    EXPECT_TRUE(attack.RemoveFromMetaFormationRequested);
    EGL::CQueuedEventMove move;
    EXPECT_TRUE(move.IsOrientationUsed);
    EXPECT_TRUE(move.RemoveFromMetaFormationRequested);
    EGL::CQueuedEventPosition queued(0x3000A, 7, EGL::C2DVector(1, 2));
    // The constructor was given 7 and the field holds 1, so a non-zero flag is reduced to 1 and
    // the number passed in is not kept.
    EXPECT_EQ(queued.ProcessingFlag, 1);
    EGL::CFeedbackEventRemapSelectionID remap(2, 10, 11);
    // No event id is passed here; the class supplies its own.
    EXPECT_EQ(remap.GetEventId(), 0x2300Bu);
}

// The written form of the object without the named element.
std::string EventClassesWithout(Tw::IObject& object, const std::string& member) {
    // Works on the XML form, where an element can be cut out as text. Only the first element of
    // that name is removed.
    std::string xml = EventClassesWrite(object, 0);
    const size_t begin = xml.find("<" + member + ">");
    const std::string close = "</" + member + ">";
    const size_t end = xml.find(close, begin);
    // If either tag is missing the text comes back whole, so callers check that the element is
    // really gone before they rely on the result.
    if (begin == std::string::npos || end == std::string::npos) return xml;
    // The count runs from the opening tag to the end of the closing one. In "<A>5</A>" begin is 0,
    // end is 4 and the closing tag has 4 characters, so 4 + 4 - 0 = 8 characters go.
    xml.erase(begin, end + close.size() - begin);
    return xml;
}

// Reads XML with one element cut out into an existing object. The first half shows a member that
// may be missing, the second a class that refuses to be read without any one of its three members.
TEST_F(EventClasses, RequiredAndOptionalMembersOnReading) {
    // A missing optional member keeps the value the object has.
    EGL::CNetEventEntityID stored(0x21008, 2, 5);
    const std::string withoutEntity = EventClassesWithout(stored, "EntityID");
    ASSERT_EQ(withoutEntity.find("<EntityID>"), std::string::npos) << withoutEntity;
    // Starts with values unlike the stored ones, player 1 against 2 and entity 99 against 5, so
    // the checks can tell a member that was read from one that was left alone.
    EGL::CNetEventEntityID entity(0x21008, 1, 99);
    EventClassesReadInto(entity, withoutEntity);
    EXPECT_EQ(entity.EntityID, 99);
    EXPECT_EQ(entity.PlayerID, 2);
    // Every member of the create-at-building command is required.
    const uint32_t type = Tw::GetIDManagerByKey(EGL::kNetEventEntityTypesKey)->RegisterID("PU_AtBuilding");
    // The entity type has to be a registered number, because writing an ID without a name throws
    // and the test would end before it reads anything.
    EGL::CNetEventCreateEntityAtBuilding full(0x21068, 1, 5, type, 1.0f);
    EGL::CNetEventCreateEntityAtBuilding command;
    // The complete text is read first. That it succeeds ties the exceptions below to the element
    // left out and not to the rest of the data.
    EventClassesReadInto(command, EventClassesWrite(full, 0));
    EXPECT_EQ(command.BuildingID, 5);
    EXPECT_EQ(command.EntityType, type);
    for (const char* leftOut : {"BuildingID", "EntityType", "Orientation"}) {
        const std::string xml = EventClassesWithout(full, leftOut);
        ASSERT_EQ(xml.find(std::string("<") + leftOut), std::string::npos) << xml;
        // The same command object is used for each attempt; only the exception is checked, not
        // what the object holds afterwards.
        EXPECT_THROW(EventClassesReadInto(command, xml), Tw::CException) << leftOut;
    }
}

// IDs are stored by name, so a number that its manager does not know cannot be written. 4711 is
// registered neither as an entity type nor as a good, and the refusal is expected in the XML form
// (0) and the binary form (1).
TEST_F(EventClasses, ANumberWithoutANameIsNeverWritten) {
    EGL::CNetEventEntityIDAndEntityType unknown(0x21045, 1, 5, 4711);
    EGL::CNetEventStockParams goods(0x2103E, 1, 5, EGL::CGoodAmount(4711, 3), true);
    // The casts give both pointers one type, without which the braced list has no common element
    // type for the loop.
    for (Tw::IObject* object : {static_cast<Tw::IObject*>(&unknown), static_cast<Tw::IObject*>(&goods)}) {
        for (uint32_t mode : {0u, 1u}) {
            // The lambda is run by MessageOf, which gives back the message of the exception;
            // finding the phrase in it shows that writing failed for this reason and not another.
            EXPECT_NE(Tw::Testing::MessageOf([&] { EventClassesWrite(*object, mode); })
                          .find("You are attempting to serialize an ID which doesn't exist"),
                      std::string::npos)
                << mode;
        }
    }
    // The same object can be written once its type has a name, so the number was the only
    // obstacle.
    unknown.EntityType = Tw::GetIDManagerByKey(EGL::kNetEventEntityTypesKey)->RegisterID("PU_Known");
    EXPECT_NE(EventClassesWrite(unknown, 1), "");
}

// Covers the limit where it is kept: on adding a member and on reading a stored list. A refused
// AddMember returns false and leaves the list as it was.
TEST_F(EventClasses, MemberListsHoldAtMost128Entries) {
    EGL::CNetEventQueuibleMetaFormationMove move;
    // 0 is not accepted as a member, and the refusal takes up no place: 128 further calls still
    // succeed.
    EXPECT_FALSE(move.AddMember(0));
    for (int32_t i = 1; i <= 128; ++i) EXPECT_TRUE(move.AddMember(i));
    EXPECT_FALSE(move.AddMember(129));
    // Index 127 is the last entry and holds 128, since the loop adds i at index i - 1. The index
    // after it is out of range and gives 0, the number that AddMember refuses, so it cannot be
    // mistaken for a member.
    EXPECT_EQ(move.GetMember(127), 128);
    EXPECT_EQ(move.GetMember(128), 0);
    EGL::CNetEventQueuibleMetaFormationAttack attack;
    // The first number of the pair decides the refusal; 0 is turned down here although the second
    // is 5.
    EXPECT_FALSE(attack.AddMember(0, 5));
    EXPECT_TRUE(attack.AddMember(3, 5));
    EXPECT_EQ(attack.GetMember(0), (EGL::SMetaFormationAttackMember{3, 5}));
    // Past the end the attack list gives a default-made pair, as the move list gives 0.
    EXPECT_EQ(attack.GetMember(1), EGL::SMetaFormationAttackMember());

    // An empty list is written as a collection of 0 and read back empty;
    // reading replaces what the object held; more than 128 stored entries
    // are refused.
    EGL::CNetEventQueuibleMetaFormationMove empty;
    const std::string emptyXml = EventClassesWrite(empty, 0);
    EXPECT_NE(emptyXml.find("Members"), std::string::npos);
    // Has to be written before the read below, which empties move; the text with 128 entries is
    // needed again for the last check.
    const std::string full = EventClassesWrite(move, 0);
    std::unique_ptr<Tw::ISerializationReader> reader(
        Tw::CreateSerializationReader(Tw::Testing::StreamWith(emptyXml).release(), true, false));
    // move goes in with 128 members and comes out with none, so reading does not append to the old
    // list.
    reader->ReadIntoObject(&move, "Event", 0);
    EXPECT_EQ(move.GetMemberCount(), 0u);
    std::string tooMany = full;
    const size_t end = tooMany.find("</Members>");
    // Puts one more entry before the closing tag and so makes 129. AddMember would not allow such
    // a list, which is why it is built as text.
    tooMany.insert(end, "<ID>129</ID>");
    EXPECT_NE(Tw::Testing::MessageOf([&] { EventClassesRead(tooMany); }).find("at most 128"), std::string::npos);
}

// Clone is called through the base class and returns a new object that the caller owns, hence the
// unique_ptr around each result.
TEST_F(EventClasses, CloneKeepsEveryField) {
    EGL::CQueuedEventMove move(0x30008, 1, EGL::C2DVector(12.5f, -3.0f), 2.0f, false, true);
    // The cast to a const reference shows that Clone can be called on a const event. The values
    // differ from the defaults where it counts: IsOrientationUsed is false here and true in a move
    // made without arguments.
    std::unique_ptr<EGL::CQueuedEvent> copy(static_cast<const EGL::CQueuedEvent&>(move).Clone());
    auto* typed = dynamic_cast<EGL::CQueuedEventMove*>(copy.get());
    // A copy made as a plain CQueuedEvent would lose the fields of the move; the cast gives null
    // in that case and the test stops before using it.
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->GetEventId(), 0x30008u);
    EXPECT_EQ(typed->ProcessingFlag, 1);
    EXPECT_EQ(typed->Position.X, 12.5f);
    EXPECT_EQ(typed->Position.Y, -3.0f);
    EXPECT_EQ(typed->Orientation, 2.0f);
    EXPECT_FALSE(typed->IsOrientationUsed);
    EXPECT_TRUE(typed->RemoveFromMetaFormationRequested);
    // Every queued class clones into its own class with the same stored form.
    EGL::CQueuedEventAttack attack(0x30003, 1, 77, false);
    EGL::CQueuedEventEntityID target(0x3000D, 0, 66);
    EGL::CQueuedEventPosition position(0x3000A, 1, EGL::C2DVector(4, 5));
    EGL::CQueuedEvent plain(0x30004, 1);
    // The base class itself is in the list as plain, since it can be queued and cloned without a
    // derived class.
    for (EGL::CQueuedEvent* order : std::initializer_list<EGL::CQueuedEvent*>{&move, &attack, &target, &position, &plain}) {
        std::unique_ptr<EGL::CQueuedEvent> clone(order->Clone());
        EXPECT_EQ(clone->GetClassIdentifier(), order->GetClassIdentifier());
        // Equal XML covers the stored fields of each class without naming them. The identifier is
        // compared apart from it, as two classes may store the same members.
        EXPECT_EQ(EventClassesWrite(*clone, 0), EventClassesWrite(*order, 0));
    }
}

// The two feedback classes without a class identifier have member tables
// of their own all the same.
TEST_F(EventClasses, FeedbackClassesWithoutIdentifierSerializeTheirMembers) {
    // A row of kEventClassRows needs a kClassId and the factory makes objects by it, so these two
    // are built directly and Serialize is called on them. Only the names and their order are
    // checked; nothing is written or read back.
    EGL::CFeedbackEventResourceRunningOut runningOut(0x23099, 2);
    CFillingReader filler;
    runningOut.Serialize(&filler, 1);
    EXPECT_EQ(filler.Names(), "EventType PlayerID GoodType Position X Y");
    EGL::CFeedbackEventResource resource;
    // Needs a reader of its own, because the names pile up in a reader and those of the first
    // object would come before these.
    CFillingReader resourceFiller;
    resource.Serialize(&resourceFiller, 1);
    EXPECT_EQ(resourceFiller.Names(), "EventType PlayerID EntityID ResourceAmount");
}

}  // namespace
