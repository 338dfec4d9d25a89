/*
 * Exercises attachment links between entities and effects in a small logic world: how they are
 * made and dissolved, who is told, what the entity queries read from them and how they are stored.
 * Recording handlers on the partners append to one shared log, so a test can compare the order of
 * notifications as well as their content. In the attach calls the third argument is the event for
 * the target and the fourth the event for the caller, which is the key to the expected logs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Effects/Effect.h"
#include "EGameLogic/Events/EffectEvents.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Testing/LogicTestWorld.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using namespace EGL;
using LogicTest::CLogicWorld;

// A detach notification as a receiver heard it.
struct SHeard {
    uint32_t Receiver;
    uint32_t EventId;
    int32_t Sender;
    // Taken from the class of the event that arrived. The identifier alone would not tell, as
    // entities and effects are numbered by separate managers.
    bool FromEffect;
    // Lets EXPECT_EQ compare whole vectors, so a missing, extra or misplaced notification fails
    // the test.
    bool operator==(const SHeard&) const = default;
};

class CHeardLog {
public:
    // One list for all receivers, in the order in which they were told.
    std::vector<SHeard> Events;
};

class CRecordingHandler : public IHandler<Tw::CEvent> {
public:
    CRecordingHandler(CHeardLog& log, uint32_t receiver) : m_Log(log), m_Receiver(receiver) {}
    void Handle(Tw::CEvent& event) override {
        // The sender's identifier sits in a different member in each event class, hence the casts.
        // Events of other classes leave no trace in the log.
        if (auto* entity = dynamic_cast<CEvent1Entity*>(&event)) {
            m_Log.Events.push_back({m_Receiver, event.GetEventId(), entity->EntityID, false});
        } else if (auto* effect = dynamic_cast<CEvent1Effect*>(&event)) {
            m_Log.Events.push_back({m_Receiver, event.GetEventId(), effect->EffectID, true});
        }
    }

private:
    // A reference, so that all handlers write to the same log, which has to outlive any event they
    // receive.
    CHeardLog& m_Log;
    uint32_t m_Receiver;
};

// The two sides get different events, so the log shows which end of the link was told.
constexpr uint32_t kEventForWall = 0x20901;
constexpr uint32_t kEventForUnit = 0x20902;
constexpr int32_t kOnWall = CEntityAttachments::kEntityOnWallSegment;

class Attachable : public CLogicWorld {
protected:
    void Listen(CEntity* entity, std::initializer_list<uint32_t> events) {
        // Each event gets a handler of its own, which knows its receiver by ID. The fixture keeps
        // no pointer to it.
        for (uint32_t id : events) entity->AddEventHandler(id, new CRecordingHandler(m_Heard, entity->GetID()));
    }
    void Listen(CEffect* effect, std::initializer_list<uint32_t> events) {
        for (uint32_t id : events) effect->AddEventHandler(id, new CRecordingHandler(m_Heard, effect->GetID()));
    }
    CEffect* NewEffect() {
        return m_Effects->LookupEntityByID(m_Effects->CreateEffect(0, C2DVector(700, 700), 1));
    }
    // Whether a list of entity links of any live entity or effect still
    // names the entity.
    bool AnyLinkNames(uint32_t id) {
        auto names = [id](CAttachablePart& part) {
            // The two effect lists are left out on purpose: they hold effect identifiers, which
            // could match an entity's number by chance.
            for (CAttachmentList* list : {&part.ObserverEntities, &part.ObservedEntities}) {
                for (const auto& entry : list->GetEntries()) {
                    for (const auto& pair : entry.Pairs) {
                        if (static_cast<uint32_t>(pair.ID) == id) return true;
                    }
                }
            }
            return false;
        };
        // Slots count from 1 and the highest used one is included. A slot in between may be empty,
        // hence the null test.
        for (int32_t i = 1; i <= m_Manager->GetHighestUsedSlot(); ++i) {
            if (CEntity* entity = m_Manager->GetSlot(i).Item; entity != nullptr && names(*entity)) return true;
        }
        for (int32_t i = 1; i <= m_Effects->GetHighestUsedSlot(); ++i) {
            if (CEffect* effect = m_Effects->GetSlot(i).Item; effect != nullptr && names(*effect)) return true;
        }
        return false;
    }

    CHeardLog m_Heard;
};

TEST_F(Attachable, AttachAndDetachWithAndWithoutNotification) {
    CEntity* unit = Create(LogicTest::TypeSoldier);
    CEntity* wall = Create(LogicTest::TypeBuilding);
    Listen(wall, {kEventForWall});
    Listen(unit, {kEventForUnit});

    // The unit is the observer and the wall the observed, so the link shows up in the unit's
    // ObservedEntities and in the wall's ObserverEntities.
    unit->AttachEntity(kOnWall, wall->GetID(), kEventForWall, kEventForUnit);
    ASSERT_EQ(unit->ObservedEntities.Count(kOnWall), 1u);
    // Each end keeps the event meant for its partner: the unit's list holds the wall's event, and
    // the wall's list holds the unit's.
    EXPECT_EQ(unit->ObservedEntities.FindEntry(kOnWall)->Pairs[0].EventID, static_cast<int32_t>(kEventForWall));
    ASSERT_EQ(wall->ObserverEntities.Count(kOnWall), 1u);
    EXPECT_EQ(wall->ObserverEntities.GetLast(kOnWall), static_cast<int32_t>(unit->GetID()));
    EXPECT_EQ(wall->ObserverEntities.FindEntry(kOnWall)->Pairs[0].EventID, static_cast<int32_t>(kEventForUnit));
    EXPECT_TRUE(unit->IsOnWallSegment());
    EXPECT_TRUE(unit->ObservesEntity(kOnWall, wall->GetID()));

    unit->DetachEntity(kOnWall, wall->GetID(), true);
    EXPECT_TRUE(unit->ObservedEntities.IsEmpty());
    EXPECT_TRUE(wall->ObserverEntities.IsEmpty());
    // Only the other end is told. The unit asked for the detachment and hears nothing, although it
    // listens too.
    EXPECT_EQ(m_Heard.Events,
              (std::vector<SHeard>{{wall->GetID(), kEventForWall, static_cast<int32_t>(unit->GetID()), false}}));
    EXPECT_FALSE(unit->SendEvent);

    // Emptied so that the final check sees only the silent detachment.
    m_Heard.Events.clear();
    unit->AttachEntity(kOnWall, wall->GetID(), kEventForWall, kEventForUnit);
    unit->DetachEntity(kOnWall, wall->GetID(), false);
    EXPECT_TRUE(unit->ObservedEntities.IsEmpty());
    EXPECT_TRUE(wall->ObserverEntities.IsEmpty());
    EXPECT_TRUE(m_Heard.Events.empty());
}

TEST_F(Attachable, AttachingToAMissingTargetDoesNothing) {
    CEntity* unit = Create(LogicTest::TypeSoldier);
    // The test creates no object with this identifier. The caller's lists must stay empty, or it
    // would hold a link with no counterpart.
    unit->AttachEntity(kOnWall, 0x00050009u, 1, 2);
    unit->AttachEffect(3, 0x00050009u, 1, 2);
    EXPECT_TRUE(unit->ObservedEntities.IsEmpty());
    EXPECT_TRUE(unit->ObservedEffects.IsEmpty());
    // Detaching what is not there is harmless too.
    unit->DetachEntity(kOnWall, 0x00050009u, true);
    EXPECT_TRUE(m_Heard.Events.empty());
}

TEST_F(Attachable, AWallLeavingTellsItsObserverWhichDropsItsLinkSilently) {
    CEntity* unit = Create(LogicTest::TypeSoldier);
    CEntity* wall = Create(LogicTest::TypeBuilding);
    Listen(wall, {kEventForWall});
    Listen(unit, {kEventForUnit});
    unit->AttachEntity(kOnWall, wall->GetID(), kEventForWall, kEventForUnit);

    // The ID is taken before the deletion, so the expected log does not depend on the deleted
    // wall.
    const uint32_t wallId = wall->GetID();
    wall->Delete(false);
    // The wall listens as well, so a single entry also proves that the unit sent nothing back
    // while dropping its link.
    EXPECT_EQ(m_Heard.Events,
              (std::vector<SHeard>{{unit->GetID(), kEventForUnit, static_cast<int32_t>(wallId), false}}));
    EXPECT_TRUE(unit->ObservedEntities.IsEmpty());
    EXPECT_FALSE(unit->IsOnWallSegment());
}

// Links of every direction and kind, of several types, entries in both
// orders: afterwards nothing anywhere names the entity, and every partner
// heard of it once.
TEST_F(Attachable, DetachAllLeavesNoOneSidedLinks) {
    CEntity* centre = Create(LogicTest::TypeSettler);
    CEntity* a = Create(LogicTest::TypeSoldier);
    CEntity* b = Create(LogicTest::TypeSoldier);
    CEffect* fx = NewEffect();
    CEffect* glow = NewEffect();
    // All of them listen to all six events, so a notification with the wrong event or to the wrong
    // partner would show up in the log.
    for (CEntity* e : {centre, a, b}) Listen(e, {1, 2, 3, 4, 5, 6});
    for (CEffect* e : {fx, glow}) Listen(e, {1, 2, 3, 4, 5, 6});

    a->AttachEntity(9, centre->GetID(), 1, 2);       // a observes centre
    a->AttachEntity(4, centre->GetID(), 3, 4);       // twice, another type
    b->AttachEntity(9, centre->GetID(), 1, 2);
    centre->AttachEntity(7, b->GetID(), 5, 6);       // centre observes b
    centre->AttachEffect(12, fx->GetID(), 3, 4);     // centre observes an effect
    glow->AttachEntity(2, centre->GetID(), 5, 6);    // an effect observes centre
    // It shares type 12 and the effect with the centre's link, so it checks that dissolving picks
    // out the single link and not everything under the type.
    a->AttachEffect(12, fx->GetID(), 1, 1);          // unrelated link stays

    const uint32_t centreId = centre->GetID();
    centre->Delete(false);
    EXPECT_FALSE(AnyLinkNames(centreId));
    EXPECT_TRUE(a->ObservesEffect(12, fx->GetID()));
    EXPECT_TRUE(centre->ObserverEntities.IsEmpty());
    EXPECT_TRUE(centre->ObservedEffects.IsEmpty());

    // Observers first (smallest type first, the last pair of a type first),
    // then the observed.
    const int32_t c = static_cast<int32_t>(centreId);
    // The observing entities come first: type 4 tells a with event 4, then type 9 tells b before a
    // with event 2. Next is glow, last among the observers despite its smaller type 2, because
    // effects are kept in a separate list. The observed follow, b with event 5 and fx with event
    // 3. Observers hear the fourth argument of their attach call, the observed hear the third.
    const std::vector<SHeard> expected = {
        {a->GetID(), 4, c, false},   {b->GetID(), 2, c, false},    {a->GetID(), 2, c, false},
        {glow->GetID(), 6, c, false}, {b->GetID(), 5, c, false},   {fx->GetID(), 3, c, false},
    };
    EXPECT_EQ(m_Heard.Events, expected);
}

// An effect's notifications carry the effect's identifier in an
// EGL::CEvent1Effect.
TEST_F(Attachable, AnEffectLeavingTellsItsObserversAsAnEffect) {
    CEntity* unit = Create(LogicTest::TypeSoldier);
    CEffect* fx = NewEffect();
    Listen(unit, {kEventForUnit});
    unit->AttachEffect(12, fx->GetID(), kEventForWall, kEventForUnit);
    EXPECT_EQ(fx->ObserverEntities.Count(12), 1u);

    fx->RemoveFromLogic(false);
    // The last field is true because the sender is an effect, although the receiver is an entity:
    // the sender's kind decides the event class.
    EXPECT_EQ(m_Heard.Events,
              (std::vector<SHeard>{{unit->GetID(), kEventForUnit, static_cast<int32_t>(fx->GetID()), true}}));
    EXPECT_TRUE(unit->ObservedEffects.IsEmpty());
    // Only the first removal dissolves anything.
    unit->AttachEffect(12, fx->GetID(), kEventForWall, kEventForUnit);
    fx->RemoveFromLogic(false);
    // Still the one entry from the first removal: the link made after it produced no further
    // notification.
    EXPECT_EQ(m_Heard.Events.size(), 1u);
}

TEST_F(Attachable, TheEntityQueriesReadTheirTypes) {
    CEntity* unit = Create(LogicTest::TypeSoldier);
    CEntity* segment = Create(LogicTest::TypeBuilding);
    // The position is given explicitly because the position and sector checks below are computed
    // from it.
    CEntity* tower = Create(LogicTest::TypeBuilding, C2DVector(4200, 900));
    CEntity* guard = Create(LogicTest::TypeSoldier);
    EXPECT_TRUE(unit->IsBlockingNothing());
    C2DVector position, second;
    EXPECT_FALSE(unit->GetBlockingObjectPosition(position, second, 1));

    unit->AttachEntity(CEntityAttachments::kEntityBlockingWallSegment, segment->GetID(), 0, 0);
    EXPECT_EQ(unit->GetBlockedWallSegmentID(), segment->GetID());
    EXPECT_FALSE(unit->IsBlockingNothing());
    // The landscape fake knows no wall: the segment gives no position.
    EXPECT_FALSE(unit->GetBlockingObjectPosition(position, second, 1));
    // Dissolved so that the position found below can only come from the siege tower.
    unit->DetachEntity(CEntityAttachments::kEntityBlockingWallSegment, segment->GetID(), false);

    unit->AttachEntity(CEntityAttachments::kBattalionBlockingSiegeTower, tower->GetID(), 0, 0);
    EXPECT_EQ(unit->GetBlockedSiegeTowerID(), tower->GetID());
    ASSERT_TRUE(unit->GetBlockingObjectPosition(position, second, 2));
    EXPECT_EQ(position, C2DVector(4200, 900));
    // The second sector starts at -1, so the later 0 proves that the call wrote it.
    int32_t sector = 0, secondSector = -1;
    ASSERT_TRUE(unit->GetBlockingObjectSectors(2, sector, secondSector));
    // For x = 4200 and size 2 this is 4 * 10 + 2.
    EXPECT_EQ(sector, 42);  // the fake: thousands of x times 10 plus the size
    EXPECT_EQ(secondSector, 0);

    // Guards observe their target; only a military leader counts as one.
    guard->AttachEntity(CEntityAttachments::kLeaderGuardTarget, unit->GetID(), 0, 0);
    EXPECT_TRUE(unit->HasGuardTarget());
    EXPECT_EQ(unit->GetGuardTarget(), nullptr);
    // The flag sits in the properties of the type, so it applies to all soldiers of the test. The
    // guard has no blocking link, yet it no longer counts as blocking nothing.
    m_Props[LogicTest::TypeSoldier]->ResistsSplashDamage = true;
    EXPECT_FALSE(guard->IsBlockingNothing());
}

// Writes the entity to memory in the given mode and reads it back as a new object, which the
// caller owns. The result is null if what was read is not an entity.
CEntity* RoundTrip(CEntity* entity, uint32_t mode) {
    Tw::CMemoryStream stream;
    {
        // The writer lives in an inner scope, so it is finished and destroyed before the stream is
        // read.
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        writer->WriteObject(entity, "Entity", 0);
        writer->EndOfBlock();
        writer->Finish();
    }
    // Writing left the position at the end of the data, so it has to go back to the start.
    stream.SetPosition(0);
    // The reader is not told the mode, so it has to recognize the format from the stream itself.
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    auto* read = dynamic_cast<CEntity*>(reader->ReadNewObject("Entity", 0));
    reader->EndOfBlock();
    return read;
}

TEST_F(Attachable, TheFourListsAreStoredWithTheEntity) {
    CEntity* unit = Create(LogicTest::TypeSoldier);
    CEntity* other = Create(LogicTest::TypeSoldier);
    CEffect* fx = NewEffect();
    // Type 12 is attached before type 3, yet type 3 is expected as the first entry below, which
    // checks that entries are ordered by type. The second link of type 12 has to join the existing
    // entry as another pair.
    unit->AttachEntity(12, other->GetID(), 1, 2);
    unit->AttachEntity(12, other->GetID(), 3, 4);
    unit->AttachEntity(3, other->GetID(), 5, 6);
    other->AttachEntity(8, unit->GetID(), 7, 8);
    unit->AttachEffect(2, fx->GetID(), 9, 10);
    // Raised by hand, so that finding it set in the copy proves it was stored.
    unit->SendEvent = true;
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        std::unique_ptr<CEntity> read(RoundTrip(unit, mode));
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(read->SendEvent);
        ASSERT_EQ(read->ObservedEntities.GetEntries().size(), 2u);
        EXPECT_EQ(read->ObservedEntities.GetEntries()[0].AttachmentType, 3);
        EXPECT_EQ(read->ObservedEntities.GetEntries()[1].Pairs.size(), 2u);
        // Two pairs under type 12 and one under type 3.
        EXPECT_EQ(read->ObservedEntities.GetTotal(), 3);
        EXPECT_EQ(read->ObserverEntities.GetLast(8), static_cast<int32_t>(other->GetID()));
        EXPECT_EQ(read->ObservedEffects.GetLast(2), static_cast<int32_t>(fx->GetID()));
        EXPECT_TRUE(read->ObserverEffects.IsEmpty());
        read->RemoveFromWorld(true);  // a copy: it must not dissolve the original's links
    }
    // Both links of type 12 are still there after the two copies, one for each mode, have been
    // removed and destroyed.
    EXPECT_EQ(other->ObserverEntities.Count(12), 2u);
}

}  // namespace
