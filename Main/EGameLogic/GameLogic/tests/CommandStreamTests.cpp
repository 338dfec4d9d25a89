// Commands from outside: XML snippets of the command shapes and a binary
// blob of our writer read back whole; commands of a wrong class, for no
// player in range, with too long member lists or of no command class at
// all are refused with a clear error.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/tests/EventTestSupport.h"
#include "EGameLogic/GameLogic/CommandStream.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using EventTest::EventClassesWrite;

// Runs the bytes through a real reader and hands back the command, or null when the block names no
// class. release() gives up the test's ownership of the stream, so nothing here frees it. The
// reader dies on return, also when ReadCommand throws, so the command must not refer back to it.
std::unique_ptr<EGL::CNetEvent> ReadCommandFrom(const std::string& bytes) {
    std::unique_ptr<Tw::ISerializationReader> reader(
        Tw::CreateSerializationReader(Tw::Testing::StreamWith(bytes).release(), true, false));
    // The block name must match the root element that CommandXml writes.
    return EGL::ReadCommand(*reader, "Event");
}

// Members are pasted in unescaped, so the caller supplies well-formed elements in the order the
// class writes them. The round trip compares the writer's output with this text, so the
// declaration and the quotes must match the writer too; spaces and line ends may differ.
std::string CommandXml(const std::string& className, const std::string& members) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Event classname=\"" + className + "\">\r\n" + members +
           "</Event>\r\n";
}

// Lets indented writer output compare equal to the one-line snippets. Spaces inside values and
// tags go as well, so "<Event classname" becomes "<Eventclassname" on both sides, and two values
// that differ just by a space would count as equal. Tabs stay.
std::string WithoutSpace(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != ' ' && c != '\r' && c != '\n') out += c;
    }
    return out;
}

// Registers one name for each kind of ID that the snippets spell as text: an entity type, a good
// and a technology. A new snippet that uses another name needs it registered here first.
class CommandStream : public ::testing::Test {
protected:
    void SetUp() override {
        Tw::GetIDManagerByKey(EGL::kNetEventEntityTypesKey)->RegisterID("PU_Knight");
        Tw::GetIDManagerByKey(EGL::kNetEventGoodsKey)->RegisterID("G_Wood");
        Tw::GetIDManagerByKey(EGL::kNetEventTechnologiesKey)->RegisterID("T_Banking");
    }
    // Built with the fixture, so it exists before SetUp asks for the managers by key, and it lasts
    // until the test is over.
    EventTest::CEventIDManagers m_Managers;
};

// Holds the class name for the root element and the child elements without it; CommandXml joins
// the two. Both point to string literals, so the table owns no memory.
struct SCommandSnippet {
    const char* className;
    const char* members;
};

// One command of each payload shape, as a host would record it.  135170 is
// 0x21002 and so on.
const SCommandSnippet kCommandSnippets[] = {
    {"EGL::CNetEventRoadCreator",
     "<EventType>135170</EventType><PlayerID>2</PlayerID><StartPosition><X>100.</X><Y>200.</Y></StartPosition>"
     "<EndPosition><X>300.</X><Y>400.</Y></EndPosition><Trail>false</Trail>"},
    {"EGL::CNetEventQueuibleMetaFormationMove",
     "<EventType>135261</EventType><PlayerID>1</PlayerID><IsQueued>true</IsQueued><TargetPosition><X>0.</X>"
     "<Y>0.</Y></TargetPosition><Orientation>0.</Orientation><UseOrientation>false</UseOrientation>"
     "<Members><ID>5</ID><ID>6</ID></Members>"},
    {"EGL::CNetEventQueuibleMetaFormationAttack",
     "<EventType>135263</EventType><PlayerID>1</PlayerID><IsQueued>false</IsQueued><Explicit>true</Explicit>"
     "<TargetPosition><X>0.</X><Y>0.</Y></TargetPosition><Orientation>0.</Orientation>"
     "<UseOrientation>false</UseOrientation><Members><ID><MemberID>11</MemberID><TargetID>21</TargetID></ID>"
     "<ID><MemberID>12</MemberID><TargetID>0</TargetID></ID></Members>"},
    {"EGL::CNetEventBuildingCreator",
     "<EventType>135182</EventType><PlayerID>3</PlayerID><EntityType>PU_Knight</EntityType><Position>"
     "<X>1250.</X><Y>800.</Y></Position><Orientation>9.000000e+01</Orientation><OtherEntityID>0</OtherEntityID>"},
    {"EGL::CNetEventCreateEntityAtBuilding",
     "<EventType>135272</EventType><PlayerID>2</PlayerID><BuildingID>77</BuildingID>"
     "<EntityType>PU_Knight</EntityType><Orientation>1.5</Orientation>"},
    {"EGL::CNetEventStockParams",
     "<EventType>135230</EventType><PlayerID>4</PlayerID><EntityID>9</EntityID><GoodAmount>"
     "<GoodType>G_Wood</GoodType><Amount>25</Amount></GoodAmount><UseInStock>true</UseInStock>"},
    {"EGL::CNetEventSetPlayerName",
     "<EventType>135273</EventType><PlayerID>1</PlayerID><m_StrW>Karl</m_StrW><AffectedPlayerID>2</AffectedPlayerID>"},
    {"EGL::CNetEventTechnology", "<EventType>135187</EventType><PlayerID>5</PlayerID><TechnologyType>T_Banking</TechnologyType>"},
    {"EGL::CNetEventChatMessage",
     "<EventType>135220</EventType><PlayerID>2</PlayerID><Chatmessage>hello</Chatmessage>"
     "<WhisperTargetPlayerID>3</WhisperTargetPlayerID><MessageType>2</MessageType>"},
    {"EGL::CNetEventQueuiblePositionAndOrientation",
     "<EventType>135181</EventType><PlayerID>6</PlayerID><IsQueued>true</IsQueued><ReceiverID>42</ReceiverID>"
     "<Position><X>-50.</X><Y>75.5</Y></Position><Orientation>0.25</Orientation><UseOrientation>true</UseOrientation>"},
    {"EGL::CNetEventSetPlayerColorData",
     "<EventType>135274</EventType><PlayerID>1</PlayerID><AffectedPlayerID>3</AffectedPlayerID>"
     "<ColorIndex>4</ColorIndex><LogoIndex>-1</LogoIndex><PatternIndex>2</PatternIndex>"},
    {"EGL::CNetEvent4Values",
     "<EventType>135255</EventType><PlayerID>2</PlayerID><Value1>1.</Value1><Value2>3.</Value2><Value3>10.</Value3>"
     "<Value4>0.5</Value4>"},
    {"EGL::CNetEvent", "<EventType>135239</EventType><PlayerID>0</PlayerID>"},
};

// Each snippet goes from XML to an object and back to XML, then from the object to binary, to a
// second object and to XML again. The comparison is textual, so numbers in the table must be
// spelled as the writer spells them, such as "100." or "9.000000e+01".
TEST_F(CommandStream, RecordedCommandsReadBackWhole) {
    for (const SCommandSnippet& snippet : kCommandSnippets) {
        SCOPED_TRACE(snippet.className);
        std::unique_ptr<EGL::CNetEvent> command = ReadCommandFrom(CommandXml(snippet.className, snippet.members));
        // A fatal check, because the next lines dereference the command; it ends the whole test
        // and skips the snippets that follow.
        ASSERT_NE(command, nullptr);
        // The sender's slot has no element in the XML, so a command that was read must start with
        // 0 there.
        EXPECT_EQ(command->SenderSlot, 0);
        const std::string again = EventClassesWrite(*command, 0);
        EXPECT_EQ(WithoutSpace(again), WithoutSpace(CommandXml(snippet.className, snippet.members)));
        // The binary form of our writer reads back the same.
        std::unique_ptr<EGL::CNetEvent> fromBinary = ReadCommandFrom(EventClassesWrite(*command, 1));
        ASSERT_NE(fromBinary, nullptr);
        // Compared without stripping spaces, since both texts come from the same writer and must
        // agree to the byte.
        EXPECT_EQ(EventClassesWrite(*fromBinary, 0), again);
    }
    // A few fields as the handlers see them.
    auto road = ReadCommandFrom(CommandXml(kCommandSnippets[0].className, kCommandSnippets[0].members));
    // A cast to a reference throws std::bad_cast if the reader made another class, which fails the
    // test. The indices 0, 1, 3 and 4 used from here on tie these checks to the order of the
    // table.
    auto& typedRoad = dynamic_cast<EGL::CNetEventRoadCreator&>(*road);
    EXPECT_EQ(typedRoad.EndPosition.Y, 400.0f);
    EXPECT_FALSE(typedRoad.Trail);
    auto move = ReadCommandFrom(CommandXml(kCommandSnippets[1].className, kCommandSnippets[1].members));
    auto& typedMove = dynamic_cast<EGL::CNetEventQueuibleMetaFormationMove&>(*move);
    EXPECT_EQ(typedMove.GetMemberCount(), 2u);
    // Members count from 0: the list holds 5 and 6, so index 1 is 6.
    EXPECT_EQ(typedMove.GetMember(1), 6);
    auto building = ReadCommandFrom(CommandXml(kCommandSnippets[3].className, kCommandSnippets[3].members));
    // This class writes its angle in degrees and holds it in radians: 90 in the XML becomes
    // 1.5707964 in the field. The comparison has a tolerance because the conversion rounds.
    EXPECT_NEAR(dynamic_cast<EGL::CNetEventBuildingCreator&>(*building).Orientation, 1.5707964f, 1e-6);
    auto atBuilding = ReadCommandFrom(CommandXml(kCommandSnippets[4].className, kCommandSnippets[4].members));
    // Here the angle is not converted: 1.5 in the XML is 1.5 in the field, unlike the building
    // creator above.
    EXPECT_EQ(dynamic_cast<EGL::CNetEventCreateEntityAtBuilding&>(*atBuilding).Orientation, 1.5f);
    // An empty block holds no command.
    EXPECT_EQ(ReadCommandFrom("<?xml version=\"1.0\"?>\r\n<Event classname=\"\"/>\r\n"), nullptr);
}

// Each case breaks one rule and names the text its error must contain, so a refusal for another
// reason fails the test. The IDs are decimal in the XML and hexadecimal in the messages: 135178 is
// 0x2100a.
TEST_F(CommandStream, CommandsThatDoNotFitAreRefusedWithTheirReason) {
    struct SRefused {
        std::string xml;
        const char* reason;
    };
    std::string tooMany;
    // 129 entries, one more than the limit of 128, so an off-by-one in the bound would show.
    for (int i = 1; i <= 129; ++i) tooMany += "<ID>" + std::to_string(i) + "</ID>";
    std::string tooManyPositions;
    for (int i = 0; i < 129; ++i) tooManyPositions += "<Position><X>1.</X><Y>2.</Y></Position>";
    const SRefused refused[] = {
        // A valid command class under the id of a command that takes another.
        {CommandXml("EGL::CNetEventInteger", "<EventType>135178</EventType><PlayerID>1</PlayerID><Value>7</Value>"),
         "The command 0x2100a carries a EGL::CNetEventInteger; it takes a EGL::CNetEventScriptCommand."},
        {CommandXml("EGL::CNetEventEntityID", "<EventType>135170</EventType><PlayerID>1</PlayerID><EntityID>7</EntityID>"),
         "The command 0x21002 carries a EGL::CNetEventEntityID; it takes a EGL::CNetEventRoadCreator."},
        // A base class under an id that takes a class derived from it.
        {CommandXml("EGL::CNetEventQueuible",
                    "<EventType>135190</EventType><PlayerID>1</PlayerID><IsQueued>false</IsQueued><ReceiverID>4</ReceiverID>"),
         "The command 0x21016 carries a EGL::CNetEventQueuible; it takes a EGL::CNetEventQueuibleTargetID."},
        // Feedback is no command; neither is an id no command has.
        {CommandXml("EGL::CFeedbackEventSimple",
                    "<EventType>143364</EventType><PlayerID>1</PlayerID><EntityID>3</EntityID><Type>3</Type><Reason>0</Reason>"),
         "No command has the id 0x23004."},
        {CommandXml("EGL::CNetEvent", "<EventType>135169</EventType><PlayerID>1</PlayerID>"),
         "No command has the id 0x21001."},
        // Players out of range.
        {CommandXml("EGL::CNetEvent", "<EventType>135239</EventType><PlayerID>9</PlayerID>"),
         "The command 0x21047 is for player 9; commands name players 0 to 8."},
        {CommandXml("EGL::CNetEvent", "<EventType>135239</EventType><PlayerID>-1</PlayerID>"),
         "The command 0x21047 is for player -1; commands name players 0 to 8."},
        // Classes the factory knows that are no command: refused before one
        // is made.
        {CommandXml("EGL::CQueuedEventMove", "<EventType>196615</EventType><ProcessingFlag>0</ProcessingFlag>"),
         "is no command"},
        {CommandXml("Tw::CEvent", "<EventType>135170</EventType>"), "is no command"},
        // Member lists beyond 128 entries.
        {CommandXml("EGL::CNetEventQueuibleMetaFormationMove",
                    "<EventType>135261</EventType><PlayerID>1</PlayerID><IsQueued>true</IsQueued><TargetPosition><X>0.</X>"
                    "<Y>0.</Y></TargetPosition><Orientation>0.</Orientation><UseOrientation>false</UseOrientation>"
                    "<Members>" + tooMany + "</Members>"),
         "at most 128"},
        {CommandXml("EGL::CNetEventEntityIDAndPosArray",
                    "<EventType>135321</EventType><PlayerID>1</PlayerID><EntityID>3</EntityID>"
                    "<Orientation>0.</Orientation><Positions>" + tooManyPositions + "</Positions>"),
         "at most 128"},
    };
    for (const SRefused& c : refused) {
        SCOPED_TRACE(c.xml);
        const std::string message = Tw::Testing::MessageOf([&] { ReadCommandFrom(c.xml); });
        // A search within the message, so a reason may be the full sentence or just a fragment
        // such as "at most 128".
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
    // The same checks on a command made in memory; a class derived from the
    // one an id takes is accepted.
    EGL::CNetEventQueuibleAttack attack(0x21016, 2, false, 4, 5);
    EXPECT_NO_THROW(EGL::CheckCommand(attack));
    // Player 2 is in range, so it is the class that does not fit the ID.
    EGL::CNetEventFloat wrong(0x21064, 2, 1.0f);
    EXPECT_THROW(EGL::CheckCommand(wrong), Tw::CException);
    EGL::CEvent1Entity notACommand(0x21008, 3);
    // The compiler lets this event through to CheckCommand, so the refusal has to come at run
    // time, as an exception.
    EXPECT_THROW(EGL::CheckCommand(notACommand), Tw::CException);
}

}  // namespace
