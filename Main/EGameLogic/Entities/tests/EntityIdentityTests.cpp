// What scripts and stored files rely on by number: the ids of the events an
// entity sends itself, and identifiers that go stale when their slot is
// used again.

#include <gtest/gtest.h>

#include <vector>

#include "EGameLogic/Entities/tests/EntityTestWorld.h"
#include "EGameLogic/Tasks/TaskTypes.h"

namespace EntityTest {
namespace {

using EntityIdentity = CEntityWorld;

class CEventLog {
public:
    void Record(Tw::CEvent& event) { Ids.push_back(event.GetEventId()); }
    std::vector<uint32_t> Ids;
};

// Once a second (every tenth turn, by the identifier's last digit) an entity
// sends itself event 0x20008; starting a task list sends 0x20077.
TEST_F(EntityIdentity, TheEventsAnEntitySendsItselfByNumber) {
    CEntity* entity = Create(TypePlain);
    CEventLog log;
    entity->AddEventHandler(0x20008u, NewHandler<Tw::CEvent>(&log, &CEventLog::Record));
    entity->AddEventHandler(0x20077u, NewHandler<Tw::CEvent>(&log, &CEventLog::Record));
    std::vector<int32_t> secondTurns;
    for (int32_t turn = 1; turn <= 30; ++turn) {
        m_Logic.Turn = turn;
        const size_t before = log.Ids.size();
        entity->ExecuteTurn();
        if (log.Ids.size() != before) secondTurns.push_back(turn);
    }
    const int32_t first = static_cast<int32_t>(entity->GetID() % 10u);
    EXPECT_EQ(secondTurns, (std::vector<int32_t>{first == 0 ? 10 : first, (first == 0 ? 10 : first) + 10,
                                                 (first == 0 ? 10 : first) + 20}));
    EXPECT_EQ(log.Ids, (std::vector<uint32_t>{0x20008u, 0x20008u, 0x20008u}));

    log.Ids.clear();
    m_TaskLists.Add(1, 1).AddTask(new CTaskArgs(100, false));
    ASSERT_TRUE(entity->SetTaskList(1, false, false));
    ASSERT_FALSE(log.Ids.empty());
    EXPECT_EQ(log.Ids.front(), 0x20077u);
}

// An identifier whose entity is gone names nothing, also once its slot holds
// a new entity: the manager tells the two apart by the slot's reuse count.
TEST_F(EntityIdentity, AStaleIdentifierNamesNothingAfterItsSlotIsReused) {
    CEntity* first = Create(TypePlain);
    first->SetName("Keeper");
    const uint32_t stale = first->GetID();
    delete first;
    EXPECT_EQ(m_Manager->LookupEntityByID(stale), nullptr);
    EXPECT_FALSE(m_Manager->IsUsedID(stale));

    CEntity* second = Create(TypePlain);
    ASSERT_EQ(second->GetID() & kItemSlotMask, stale & kItemSlotMask);  // the same slot
    EXPECT_NE(second->GetID(), stale);
    EXPECT_EQ(m_Manager->LookupEntityByID(second->GetID()), second);
    EXPECT_EQ(m_Manager->LookupEntityByID(stale), nullptr);
    EXPECT_FALSE(m_Manager->IsUsedID(stale));
    EXPECT_FALSE(IsValidEntityId(stale));
    EXPECT_EQ(m_Manager->GetEntityIDByScriptName("Keeper"), 0u);
    uint32_t ids[4] = {};
    ASSERT_EQ(m_Manager->GetEntitiesInArea(ids, C2DVector(500, 500), 0.0f, 0, 4, nullptr, true), 1u);
    EXPECT_EQ(ids[0], second->GetID());
}

}  // namespace
}  // namespace EntityTest
