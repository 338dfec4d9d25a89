/*
 * Checks how a behavior on a building admits entities up to a limit per attachment type, and what
 * closing, reopening or lowering a limit does to those attached. The tests mostly send events to
 * the owning entity through the fixture's helpers and then look at the attachment lists of both
 * sides. Limited has to run first, since it fills the properties and adds the behavior. The last
 * test leaves events aside and takes the behavior and its properties through a save and a load.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Attachments/LimitedAttachmentBehavior.h"
#include "EGameLogic/Attachments/LimitedAttachmentBehaviorProps.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/EventsWithoutIdentifier.h"
#include "EGameLogic/Testing/AttachmentTypeNames.h"
#include "EGameLogic/Testing/LogicTestWorld.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using namespace EGL;
using B = CLimitedAttachmentBehavior;

constexpr int32_t kWorkers = 12;  // ATTACHMENT_LEADER_SOLDIER
constexpr int32_t kAnimals = 3;
// Neither registered in SetUp nor named in the properties, so the behavior starts without an entry
// for it.
constexpr int32_t kUnknown = 40;

class LimitedAttachment : public LogicTest::CLogicWorld {
protected:
    void SetUp() override {
        LogicTest::CLogicWorld::SetUp();
        // The properties give their types as text, so these names must stand for 12 and 3 before
        // Limited calls InitFromProperties.
        EGL::Testing::RegisterAttachmentTypeNames(
            m_OwnTypes, {{"ATTACHMENT_LEADER_SOLDIER", 12}, {"ATTACHMENT_SETTLER_ENTERED_BUILDING", 3}});
    }

    // A building limiting workers to `workers` and animals to 10 (closed).
    B* Limited(CEntity* owner, int32_t workers, bool active = true) {
        // Kept in a fixture member rather than a local, as the behavior is given its address and
        // outlives this call. A second call in one test would overwrite these records.
        m_PropsHeld.Attachments = {{"ATTACHMENT_LEADER_SOLDIER", workers, active},
                                   {"ATTACHMENT_SETTLER_ENTERED_BUILDING", 10, false}};
        auto* behavior = new B();
        behavior->InitFromProperties(&m_PropsHeld);
        owner->AddBehavior(behavior);
        return behavior;
    }
    // The event carries the answer back: the handler writes Result, and without a handler it would
    // keep the value it was made with.
    bool Ask(CEntity* owner, uint32_t query, int32_t type) {
        CEventAttachmentTypeGetBool event(query, type);
        owner->HandleEvent(event);
        return event.Result;
    }
    int32_t Number(CEntity* owner, uint32_t query, int32_t type) {
        CEventAttachmentTypeGetInteger event(query, type);
        owner->HandleEvent(event);
        return event.Result;
    }
    // The last parameter is the event id stored with the pair on the owner's side; its default is
    // a value the tests can recognise there.
    void Request(CEntity* owner, CEntity* other, int32_t type = kWorkers, int32_t gone = 0x20099) {
        CEventEntityAttachment event(B::kEventAttach, type, static_cast<int32_t>(other->GetID()), gone);
        owner->HandleEvent(event);
    }
    void Send(CEntity* owner, uint32_t id, int32_t type, int32_t value = 0) {
        if (id == B::kEventSetLimit) {
            CEventAttachmentTypeInteger event(id, type, value);
            owner->HandleEvent(event);
        } else {
            CEventAttachmentType event(id, type);
            owner->HandleEvent(event);
        }
    }
    // A link is two records, one in the list of each entity. Both are required, so a link with one
    // half missing counts as not attached.
    bool Attached(CEntity* owner, CEntity* other, int32_t type = kWorkers) {
        return other->ObservesEntity(type, owner->GetID()) && owner->ObserverEntities.Contains(type, other->GetID());
    }

    CLimitedAttachmentBehaviorProps m_PropsHeld;
    std::vector<std::unique_ptr<Tw::CIDManager>> m_OwnTypes;
};

TEST_F(LimitedAttachment, TakesUpToTheLimitAndRefusesTheNext) {
    CEntity* house = Create(LogicTest::TypeBuilding);
    Limited(house, 2);
    std::vector<CEntity*> units = {Create(LogicTest::TypeSettler), Create(LogicTest::TypeSettler),
                                   Create(LogicTest::TypeSettler)};
    EXPECT_TRUE(Ask(house, B::kQueryHasRoom, kWorkers));
    Request(house, units[0]);
    Request(house, units[0]);  // already attached: no second link
    EXPECT_EQ(house->ObserverEntities.Count(kWorkers), 1u);
    Request(house, units[1]);
    EXPECT_FALSE(Ask(house, B::kQueryHasRoom, kWorkers));
    Request(house, units[2]);
    EXPECT_TRUE(Attached(house, units[0]));
    EXPECT_TRUE(Attached(house, units[1]));
    EXPECT_FALSE(Attached(house, units[2]));
    // The owner's side carries the requested event id, the other side 0.
    EXPECT_EQ(house->ObserverEntities.FindEntry(kWorkers)->Pairs[0].EventID, 0x20099);
    EXPECT_EQ(units[0]->ObservedEntities.FindEntry(kWorkers)->Pairs[0].EventID, 0);

    // A closed type and an unknown type take none; a gone entity is not linked.
    Request(house, units[2], kAnimals);
    Request(house, units[2], kUnknown);
    // Type 3 has a limit of 10 and nobody attached, so what turns the request down is its closed
    // state and not the number.
    EXPECT_FALSE(units[2]->ObservesEntity(kAnimals, house->GetID()));
    EXPECT_FALSE(units[2]->ObservesEntity(kUnknown, house->GetID()));

    CEventEntityDetachment detach(B::kEventDetach, kWorkers, static_cast<int32_t>(units[0]->GetID()));
    house->HandleEvent(detach);
    EXPECT_FALSE(Attached(house, units[0]));
    EXPECT_TRUE(Ask(house, B::kQueryHasRoom, kWorkers));
}

TEST_F(LimitedAttachment, AnswersLimitsFreePlacesAndActivity) {
    CEntity* house = Create(LogicTest::TypeBuilding);
    Limited(house, 3);
    Request(house, Create(LogicTest::TypeSettler));
    // One of three places is taken, which leaves 2. The closed type still reports its limit of 10
    // while its free places read 0.
    EXPECT_EQ(Number(house, B::kQueryLimit, kWorkers), 3);
    EXPECT_EQ(Number(house, B::kQueryFreePlaces, kWorkers), 2);
    EXPECT_EQ(Number(house, B::kQueryLimit, kAnimals), 10);
    EXPECT_EQ(Number(house, B::kQueryFreePlaces, kAnimals), 0);  // closed
    EXPECT_EQ(Number(house, B::kQueryLimit, kUnknown), 0);
    EXPECT_EQ(Number(house, B::kQueryFreePlaces, kUnknown), 0);
    EXPECT_TRUE(Ask(house, B::kQueryIsActive, kWorkers));
    EXPECT_FALSE(Ask(house, B::kQueryIsActive, kAnimals));
    EXPECT_FALSE(Ask(house, B::kQueryHasRoom, kUnknown));

    // Asking whether an unknown type is active enters it closed with limit 0.
    auto* behavior = house->GetBehavior<B>();
    ASSERT_NE(behavior, nullptr);
    EXPECT_FALSE(Ask(house, B::kQueryIsActive, kUnknown));
    ASSERT_EQ(behavior->GetAttachmentMap().count(kUnknown), 1u);
    EXPECT_EQ(behavior->GetAttachmentMap().at(kUnknown).Limit, 0);
    // Changing an unknown type does nothing.
    Send(house, B::kEventSetLimit, 77, 5);
    // Type 77 serves here because the activity query above has already entered 40 into the map.
    Send(house, B::kEventActivate, 77);
    EXPECT_EQ(behavior->GetAttachmentMap().count(77), 0u);

    // The display reads the smallest type: type 3, none of 10.
    SSlotArgsLimitedAttachment args;
    behavior->FillSlotArgs(args);
    // The map holds 3, 12 and 40 by now; the worker attached under 12 does not show in Current.
    EXPECT_EQ(args.Current, 0);
    EXPECT_EQ(args.Limit, 10);

    // A limit of 0 sends everyone away and leaves no free place.
    Send(house, B::kEventSetLimit, kWorkers, 0);
    EXPECT_EQ(house->ObserverEntities.Count(kWorkers), 0u);
    EXPECT_EQ(Number(house, B::kQueryFreePlaces, kWorkers), 0);
}

TEST_F(LimitedAttachment, LoweringTheLimitSendsTheNewestAway) {
    CEntity* house = Create(LogicTest::TypeBuilding);
    Limited(house, 3);
    std::vector<CEntity*> units;
    for (int i = 0; i < 3; ++i) {
        units.push_back(Create(LogicTest::TypeSettler));
        Request(house, units.back());
    }
    // The units came in the order 0, 1, 2. A limit of 1 has to shed two, and the first to come
    // stays.
    Send(house, B::kEventSetLimit, kWorkers, 1);
    EXPECT_TRUE(Attached(house, units[0]));
    EXPECT_FALSE(Attached(house, units[1]));
    EXPECT_FALSE(Attached(house, units[2]));
    EXPECT_EQ(house->ObserverEntities.Count(kWorkers), 1u);

    // Closing the type empties it; opening it again brings nobody back.
    Send(house, B::kEventSetLimit, kWorkers, 3);
    // units[0] is still attached, so this makes two workers for the closing below to send away.
    Request(house, units[1]);
    Send(house, B::kEventDeactivate, kWorkers);
    EXPECT_EQ(house->ObserverEntities.Count(kWorkers), 0u);
    EXPECT_FALSE(Ask(house, B::kQueryHasRoom, kWorkers));
    Send(house, B::kEventActivate, kWorkers);
    EXPECT_EQ(house->ObserverEntities.Count(kWorkers), 0u);
    // Closing did not touch the limit: three places, none taken.
    EXPECT_EQ(Number(house, B::kQueryFreePlaces, kWorkers), 3);
}

// The inner block destroys the writer before the stream is read back. The position then returns to
// the start, since writing left it behind the data, and the string takes the full size because
// binary output may hold zero bytes.
std::string Write(Tw::IObject& object, uint32_t mode) {
    Tw::CMemoryStream stream;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        object.Serialize(writer.get(), 1);
        writer->EndOfBlock();
        writer->Finish();
    }
    std::string bytes(stream.GetSize(), '\0');
    stream.SetPosition(0);
    stream.Read(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
    return bytes;
}

void Read(Tw::IObject& object, const std::string& bytes) {
    Tw::CMemoryStream stream;
    stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream.SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    object.Serialize(reader.get(), 1);
    reader->EndOfBlock();
}

TEST_F(LimitedAttachment, TheMapIsSavedAndLoadedAndOversizedStoresAreRefused) {
    CEntity* house = Create(LogicTest::TypeBuilding);
    B* behavior = Limited(house, 4, false);
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        // A bare behavior without owner or properties, so what its map holds afterwards came from
        // the stored form.
        B read;
        Read(read, Write(*behavior, mode));
        ASSERT_EQ(read.GetAttachmentMap().size(), 2u);
        EXPECT_EQ(read.GetAttachmentMap().at(kWorkers).Limit, 4);
        EXPECT_FALSE(read.GetAttachmentMap().at(kWorkers).IsActive);
        EXPECT_EQ(read.GetAttachmentMap().at(kAnimals).Limit, 10);
    }

    CLimitedAttachmentBehaviorProps props;
    // One record over the maximum. The records share one name, so the refusal rests on their
    // number and not on how many types they make. Writing raises no objection; the exception comes
    // from reading.
    props.Attachments.assign(CLimitedAttachmentBehaviorProps::kMaxAttachments + 1, {"ATTACHMENT_LEADER_SOLDIER", 1, true});
    const std::string oversized = Write(props, Tw::SerializationModeXml);
    CLimitedAttachmentBehaviorProps readProps;
    EXPECT_THROW(Read(readProps, oversized), Tw::CException);
    props.Attachments.resize(2);
    props.Attachments[1] = {"ATTACHMENT_LEADER_SOLDIER", 7, false};  // a later record wins
    Read(readProps, Write(props, Tw::SerializationModeXml));
    B fromProps;
    fromProps.InitFromProperties(&readProps);
    // Two records for type 12, with limits 1 and 7, make a single map entry.
    ASSERT_EQ(fromProps.GetAttachmentMap().size(), 1u);
    EXPECT_EQ(fromProps.GetAttachmentMap().at(kWorkers).Limit, 7);
}

}  // namespace
