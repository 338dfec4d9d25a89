// The entity manager: area queries, script names, the per-turn pass, types
// by category and the saved table.

#include <gtest/gtest.h>

#include <memory>

#include "EGameLogic/Entities/EntityPredicate.h"
#include "EGameLogic/Entities/tests/EntityTestWorld.h"
#include "EGameLogic/Entities/tests/TestBehaviors.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace EntityTest {
namespace {

using EntityManager = CEntityWorld;

// Lets an area query pass only one player's entities. The query takes it by address, so the caller
// keeps it alive during the call, as the local variable in the next test does.
class CPlayerPredicate : public IEntityPredicate {
public:
    explicit CPlayerPredicate(int32_t player) : m_Player(player) {}
    bool Test(CEntity* entity) const override { return entity->PlayerID == m_Player; }

private:
    int32_t m_Player;
};

TEST_F(EntityManager, AreaQueriesKeepTheNearestInTheOrderMet) {
    // Squared distances 4, 1, 9, 1, 0 from the centre (100, 100).
    const float offsets[] = {2, 1, 3, -1, 0};
    std::vector<uint32_t> ids;
    for (float dx : offsets) ids.push_back(Create(TypePlain, C2DVector(100 + dx, 100), 1)->GetID());
    uint32_t out[5] = {};
    // The limit of 3 bounds what is written, and a radius of 0 means no radius at all. Of the
    // squared distances, 0, 1 and 1 stay, nearest first; the two equal ones keep their order of
    // creation, so ids[1] comes before ids[3].
    ASSERT_EQ(m_Manager->GetEntitiesInArea(out, C2DVector(100, 100), 0.0f, 0, 3, nullptr, false), 3u);
    EXPECT_EQ(out[0], ids[4]);
    EXPECT_EQ(out[1], ids[1]);
    EXPECT_EQ(out[2], ids[3]);

    // A radius, a type and a predicate narrow the choice.
    EXPECT_EQ(m_Manager->GetEntitiesInArea(out, C2DVector(100, 100), 1.0f, 0, 5, nullptr, false), 3u);
    // The radius of 1 above also takes in the two entities at exactly that distance. This new one
    // stands on the centre too, but its own type and player let the type filter and the predicate
    // each single it out.
    Create(TypeDoNotExecute, C2DVector(100, 100), 2);
    EXPECT_EQ(m_Manager->GetEntitiesInArea(out, C2DVector(100, 100), 0.0f, TypeDoNotExecute, 5, nullptr, false), 1u);
    CPlayerPredicate second(2);
    EXPECT_EQ(m_Manager->GetEntitiesInArea(out, C2DVector(100, 100), 0.0f, 0, 5, &second, false), 1u);
    // With a limit of 0 nothing is written, so a null output is accepted.
    EXPECT_EQ(m_Manager->GetEntitiesInArea(nullptr, C2DVector(100, 100), 0.0f, 0, 0, nullptr, false), 0u);

    // The player's own lists of the types asked for.
    EXPECT_EQ(m_Manager->GetPlayerEntitiesInArea(1, out, C2DVector(100, 100), 0.0f, {TypePlain}, 5, nullptr, false),
              5u);
    EXPECT_EQ(out[0], ids[4]);
    // Player 2 owns an entity here, but not of the type asked for.
    EXPECT_EQ(m_Manager->GetPlayerEntitiesInArea(2, out, C2DVector(100, 100), 0.0f, {TypePlain}, 5, nullptr, false),
              0u);
}

// A name leads to one identifier, and the last entity to take it wins. An entry is removed only
// for the identifier it holds, so a former owner cannot take the name from the present one.
TEST_F(EntityManager, ScriptNamesFollowTheLatestOwner) {
    CEntity* a = Create(TypePlain);
    CEntity* b = Create(TypePlain);
    a->SetName("x");
    b->SetName("x");
    EXPECT_EQ(m_Manager->GetEntityIDByScriptName("x"), b->GetID());
    // A's rename leaves B's entry alone.
    a->SetName("y");
    EXPECT_EQ(m_Manager->GetEntityIDByScriptName("x"), b->GetID());
    EXPECT_EQ(m_Manager->GetEntityIDByScriptName("y"), a->GetID());
    // A no longer owns "x", so this call changes nothing.
    m_Manager->UnregisterScriptName("x", a->GetID());
    EXPECT_EQ(m_Manager->GetEntityIDByScriptName("x"), b->GetID());
    // An empty name is not entered. Looking it up gives 0, the same answer as for null and for an
    // unknown name.
    m_Manager->RegisterScriptName("", a->GetID());
    EXPECT_EQ(m_Manager->GetEntityIDByScriptName(""), 0u);
    EXPECT_EQ(m_Manager->GetEntityIDByScriptName(nullptr), 0u);
    EXPECT_EQ(m_Manager->GetEntityIDByScriptName("unknown"), 0u);
}

TEST_F(EntityManager, TheTurnSkipsDoNotExecuteAndRemovedEntities) {
    std::unique_ptr<CBehaviorProps> journal(NewBehaviorProps(CJournalBehavior::kClassId, 0));
    // Entities get their behaviors from the props when created, so the lists are filled before
    // Create. They hold plain pointers to the journal props and are emptied again before those are
    // destroyed.
    Props(TypePlain).Behaviors = {journal.get()};
    Props(TypeDoNotExecute).Behaviors = {journal.get()};
    CEntity* runs = Create(TypePlain);
    CEntity* still = Create(TypeDoNotExecute);
    CEntity* gone = Create(TypePlain);
    Props(TypePlain).Behaviors.clear();
    Props(TypeDoNotExecute).Behaviors.clear();
    // The entity is removed but not yet freed, so the pass still has to step over it.
    gone->Delete(false);
    m_Logic.Turn = 1;
    // Drops whatever creation and removal logged, leaving only the turn's own entries to compare.
    CJournalBehavior::Journal().clear();
    m_Manager->ExecuteTurn();
    EXPECT_EQ(CJournalBehavior::Journal(), (std::vector<std::string>{"turn 1"}));
    // Still names the one entity that ran: skipped entities do not become the current one.
    EXPECT_EQ(m_Logic.CurrentEntity, runs->GetID());
    EXPECT_EQ(m_Manager->LookupEntityByID(still->GetID()), still);
}

TEST_F(EntityManager, TypesByCategoryAndPlayerBuildings) {
    Props(TypePlain).EntityCategories = {6, 8};
    Props(TypeSoundLoop).EntityCategories = {6};
    // The lists are built from the props at this call, so categories have to be set before it.
    // Category 6 then holds both types and category 2 none.
    m_Manager->BuildEntityTypesByCategory(m_EntitiesProps);
    EXPECT_TRUE(m_Manager->HasEntityTypesOfCategory(6));
    EXPECT_EQ(m_Manager->GetEntityTypesOfCategory(6), (std::vector<uint32_t>{TypePlain, TypeSoundLoop}));
    EXPECT_FALSE(m_Manager->HasEntityTypesOfCategory(2));
    EXPECT_TRUE(m_Manager->GetEntityTypesOfCategory(2).empty());
    // The entity found is no building: its identifier counts as 0.
    Create(TypePlain, C2DVector(1, 1), 2);
    EXPECT_EQ(m_Manager->GetHeadquartersID(2), 0u);
    EXPECT_EQ(m_Manager->GetMarketplaceID(2), 0u);
    EXPECT_EQ(m_Manager->GetPrimaryKnightIDOfPlayer(3), 1003u);
    EXPECT_EQ(m_Manager->GetPrimaryKnightIDOfPlayer(9), 0u);
}

TEST_F(EntityManager, TheSavedTableRestoresEntitiesUnderTheirIdentifiers) {
    std::unique_ptr<CBehaviorProps> journal(NewBehaviorProps(CJournalBehavior::kClassId, 0));
    Props(TypePlain).Behaviors = {journal.get()};
    std::vector<CEntity*> entities;
    for (int i = 0; i < 4; ++i) entities.push_back(Create(TypePlain, C2DVector(100.0f * i, 50), 1));
    // Removal takes two steps: Delete takes the entity out, DeleteQueued frees it. That leaves a
    // gap in slot 2, which the restored table must keep.
    entities[1]->Delete(false);
    m_Logic.DeleteQueued();
    entities[2]->SetName("Gate");
    const std::vector<uint32_t> ids = {entities[0]->GetID(), entities[2]->GetID(), entities[3]->GetID()};

    Tw::CMemoryStream stream;
    {
        // The inner scope ends the writer before the entities are destroyed and the stream is read
        // again.
        std::unique_ptr<Tw::ISerializationWriter> writer(
            Tw::CreateSerializationWriter(Tw::SerializationModeBinary, &stream, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        m_Manager->Serialize(writer.get());
        writer->EndOfBlock();
        writer->Finish();
    }
    // A fresh logic: the old entities and manager are gone.
    while (m_Manager->GetHighestUsedSlot() > 0) delete m_Manager->GetSlot(m_Manager->GetHighestUsedSlot()).Item;
    // The entities go first, since the loop above finds them through this manager.
    delete m_Manager;
    m_Manager = CreateEntityManager();
    // Forgets the old entities' entries, so the count of 3 below can come only from the loaded
    // ones.
    m_Regions.Members.clear();

    // Writing left the position at the end; the reader has to start at the beginning.
    stream.SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    m_Manager->Serialize(reader.get());
    reader->EndOfBlock();
    EXPECT_EQ(m_Manager->GetNumberOfItems(), 3);
    for (uint32_t id : ids) {
        CEntity* entity = m_Manager->LookupEntityByID(id);
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(entity->GetID(), id);
    }
    // ids leaves out the deleted entity, so ids[1] is the third one created. Its name is already
    // found here, before InitEntitiesAfterLoad.
    EXPECT_EQ(m_Manager->GetEntityIDByScriptName("Gate"), ids[1]);

    CJournalBehavior::Journal().clear();
    // Loading has two stages: Serialize restores the entities and their identifiers, and this call
    // attaches behaviors, enters the entities in the regions and sends event 0x20115, once for
    // each of the three. The behavior props must stay listed until it is done.
    m_Manager->InitEntitiesAfterLoad();
    Props(TypePlain).Behaviors.clear();
    EXPECT_EQ(m_Regions.Members.size(), 3u);
    EXPECT_EQ(std::count(CJournalBehavior::Journal().begin(), CJournalBehavior::Journal().end(), "attach"), 3);
    EXPECT_EQ(std::count(CJournalBehavior::Journal().begin(), CJournalBehavior::Journal().end(), "event 0x20115"), 3);
    // New entities take the free slots below the restored ones.
    EXPECT_EQ(Create(TypePlain)->GetID() & 0xFFFFu, 2u);
}

}  // namespace
}  // namespace EntityTest
