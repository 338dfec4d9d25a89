/*
 * Checks events through the class factory and through XML. WriteXml turns an event into text and
 * ReadXml builds a new object from that text, so a round trip covers the class identifier, the
 * member tables and the values together. The remaining tests pin the registered identifiers and
 * names, the split of an event id into group and index, and the order in which members are
 * written.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Events/Event.h"
#include "TwLib/Events/InputEvents.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

// The inner block destroys the writer before the buffer is copied, so nothing is still writing to
// it. The name "Event" and the 0 after it match the ones ReadXml passes.
std::string WriteXml(Tw::IObject& object) {
    Tw::CMemoryStream out;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(0, &out, false));
        writer->WriteObject(&object, "Event", 0);
        writer->Finish();
    }
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// Returns null when the text yields no object or one that is not a T.
template <class T>
std::unique_ptr<T> ReadXml(const std::string& text) {
    auto* stream = new Tw::CMemoryStream();
    stream->Write(text.data(), static_cast<uint32_t>(text.size()));
    // Writing left the position at the end; reading has to start at the first byte.
    stream->SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream, true, false));
    std::unique_ptr<Tw::IObject> object(reader->ReadNewObject("Event", 0));
    auto* typed = dynamic_cast<T*>(object.get());
    // Ownership moves to the result only after a successful cast. An object of another type stays
    // with its first pointer and is deleted on return.
    if (typed != nullptr) object.release();
    return std::unique_ptr<T>(typed);
}

TEST(Event, FactoryMadeEventHasIdZeroAndOneMember) {
    std::unique_ptr<Tw::IObject> made(Tw::GetClassFactory()->CreateObject(Tw::CEvent::kClassId));
    ASSERT_NE(made, nullptr);
    auto* event = dynamic_cast<Tw::CEvent*>(made.get());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetEventId(), 0u);
    EXPECT_EQ(event->GetSerializationVersion(), 1u);
    EXPECT_EQ(event->CastToIdentifier(Tw::kIObjectCreatorId), nullptr);
    EXPECT_STREQ(Tw::GetClassFactory()->GetClassName(Tw::CEvent::kClassId), "Tw::CEvent");
    const std::string xml = WriteXml(*event);
    EXPECT_NE(xml.find("<EventType>0</EventType>"), std::string::npos) << xml;
    // Searching again from one past the first match shows that the member is written once only.
    EXPECT_EQ(xml.find("<EventType>", xml.find("<EventType>") + 1), std::string::npos);
}

TEST(Event, IdGroupsAndIndexes) {
    // 0x21005 splits into 0x21 and 0x005.
    EXPECT_EQ(Tw::GetEventGroup(0x21005), 0x21u);
    EXPECT_EQ(Tw::GetEventIndex(0x21005), 5u);
    EXPECT_EQ(Tw::GetEventGroup(Tw::EventMouseWheel), Tw::kEventGroupInput);
}

TEST(InputEvents, RegisteredWithTheirIdentifiersAndNames) {
    struct SCase {
        uint32_t id;
        const char* name;
    } cases[] = {
        {0x232A806D, "Tw::CInputEvent"}, {0x6FC080E0, "Tw::CKeyEvent"},   {0x77699AE0, "Tw::CKeyPressEvent"},
        {0x7B2E4D60, "Tw::CMouseEvent"}, {0xFD1A27F5, "Tw::CFocusEvent"}, {0xC35CA433, "ECore::CECoreEventInteger"},
    };
    for (const SCase& c : cases) {
        EXPECT_STREQ(Tw::GetClassFactory()->GetClassName(c.id), c.name);
        std::unique_ptr<Tw::IObject> made(Tw::GetClassFactory()->CreateObject(c.id));
        ASSERT_NE(made, nullptr) << c.name;
        EXPECT_EQ(made->GetClassIdentifier(), c.id);
        EXPECT_EQ(made->GetSerializationVersion(), 1u);
        // The unchecked cast relies on every class in the table deriving from CEvent.
        EXPECT_EQ(static_cast<Tw::CEvent*>(made.get())->GetEventId(), 0u);
    }
}

TEST(InputEvents, FocusEventWritesTheBaseFirst) {
    Tw::CFocusEvent focus(0x1008, true);
    const std::string xml = WriteXml(focus);
    // Ids are written in decimal: 0x1008 is 4104.
    const size_t eventType = xml.find("<EventType>4104</EventType>");
    const size_t focusMember = xml.find("<Focus>true</Focus>");
    ASSERT_NE(eventType, std::string::npos) << xml;
    ASSERT_NE(focusMember, std::string::npos) << xml;
    // Comparing the two positions proves the order, which finding both elements alone would not.
    EXPECT_LT(eventType, focusMember);
}

TEST(InputEvents, MouseAndKeyEventsRoundTripThroughXml) {
    // A right-button double click with Ctrl held.
    Tw::CMouseEvent click(Tw::EventMouseButtonDown, Tw::kMouseButtonRight | Tw::kKeyDataCtrl, 2, 120, -7, 0);
    const std::string xml = WriteXml(click);
    EXPECT_NE(xml.find("<m_Delta>0</m_Delta>"), std::string::npos) << xml;
    auto read = ReadXml<Tw::CMouseEvent>(xml);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetEventId(), 0x1005u);
    // Ctrl 0x40000 and the right button 0x2 share the one field.
    EXPECT_EQ(read->m_KeyData, 0x40002);
    EXPECT_EQ(read->m_Clicks, 2);
    EXPECT_EQ(read->m_X, 120);
    EXPECT_EQ(read->m_Y, -7);

    // A key-up of Shift+A.
    Tw::CKeyEvent keyUp(Tw::EventKeyUp, 'A' | Tw::kKeyDataShift);
    auto key = ReadXml<Tw::CKeyEvent>(WriteXml(keyUp));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetEventId(), 0x1002u);
    EXPECT_EQ(key->m_KeyData, 0x10041);

    // A negative value shows that the sign survives the text form.
    ECore::CECoreEventInteger integer(0x20010, -12345);
    auto value = ReadXml<ECore::CECoreEventInteger>(WriteXml(integer));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->m_Value, -12345);
}

}  // namespace
