// The entity base: construction, creation from a creator and the type,
// health, leaving the world, the command line, serialization.

#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <memory>

#include "EGameLogic/Core/Slot.h"
#include "EGameLogic/Entities/tests/EntityTestWorld.h"
#include "EGameLogic/Entities/tests/TestBehaviors.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/TestSupport.h"

namespace EntityTest {
namespace {

using Entity = CEntityWorld;

// The turn is set before the construction, since TurnCreated is read from the logic at that
// moment.
TEST_F(Entity, ConstructionTakesASlotAndSetsTheInitialState) {
    m_Logic.Turn = 37;
    // Freed at the end of the test body, while the manager that takes the slot back still exists.
    std::unique_ptr<CEntity> entity(NewEntityOfClass(0));
    ASSERT_NE(entity, nullptr);
    // The low 16 bits are the slot number, here slot 1 as the first one given out, since slot 0 is
    // not used.
    EXPECT_EQ(entity->GetID(), 0x00010001u);
    EXPECT_TRUE(entity->IsRegistered());
    EXPECT_EQ(entity->EntityFlags, 0x83A00u);
    EXPECT_EQ(entity->Scale, 1.0f);
    EXPECT_EQ(entity->CurrentEntityState, 0x10000);
    EXPECT_EQ(entity->ShieldFactor, 100);
    // An exact comparison works here: the fraction is 5/16, and a float of this size has steps of
    // 1/16.
    EXPECT_EQ(entity->FixedHeight, -666666.3125f);
    EXPECT_EQ(entity->TurnCreated, 37);
    EXPECT_EQ(m_Manager->LookupEntityByID(entity->GetID()), entity.get());
}

TEST_F(Entity, AFullTableMakesNoGhostEntity) {
    std::vector<CEntity*> all;
    // Slots 1 to 65535 are all taken, so the last identifier has 0xFFFF in its low half.
    for (int i = 0; i < 65535; ++i) all.push_back(new CEntity());
    EXPECT_EQ(all.back()->GetID(), 0x0001FFFFu);
    // The table is full: the creation fails instead of leaving an entity
    // with identifier 0 that counts as registered.
    EXPECT_EQ(NewEntityOfClass(0), nullptr);
    // A constructor cannot return null as NewEntityOfClass does, so an entity built directly
    // without a free slot has to show it by identifier 0 and by not being registered.
    CEntity ghost;
    EXPECT_EQ(ghost.GetID(), 0u);
    EXPECT_FALSE(ghost.IsRegistered());
    for (CEntity* entity : all) delete entity;
    // The ghost is still alive at this point and the count is 0 all the same, because it never
    // held a slot.
    EXPECT_EQ(m_Manager->GetNumberOfItems(), 0);
}

TEST_F(Entity, CreatorOrientationIsWrappedIntoOneTurn) {
    const float twoPi = 6.2831855f;
    // Worked values: -0.5 becomes about 5.783 and 7.0 about 0.717. For -20 the first fmod leaves
    // about -1.150, and adding one turn gives about 5.133. A full turn in either direction ends at
    // 0.
    const struct {
        float in;
        float out;
    } cases[] = {{-0.5f, twoPi - 0.5f}, {7.0f, 7.0f - twoPi}, {twoPi, 0.0f}, {-twoPi, 0.0f}, {1.0f, 1.0f},
                 {-20.0f, std::fmod(std::fmod(-20.0f, twoPi) + twoPi, twoPi)}};
    for (const auto& c : cases) {
        // Only InitFromCreator runs here, as the wrapping happens there and needs nothing from the
        // type's properties.
        CEntity entity;
        CEntityCreator creator;
        creator.EntityType = TypePlain;
        creator.Orientation = c.in;
        entity.InitFromCreator(creator);
        EXPECT_NEAR(entity.Orientation, c.out, 1e-5f) << c.in;
        // The tolerance above would let a value slightly below 0 or exactly one turn pass, so the
        // half-open range is checked on its own.
        EXPECT_GE(entity.Orientation, 0.0f);
        EXPECT_LT(entity.Orientation, twoPi);
    }
}

TEST_F(Entity, HealthPlayersAndNotExecutedTypesFollowTheType) {
    Props(TypePlain).MaxHealth = 80;
    // Create passes -1 as health by default, which stands for the type's maximum.
    EXPECT_EQ(Create(TypePlain)->Health, 80);
    // Any other creator value stands, even above the maximum.
    EXPECT_EQ(Create(TypePlain, C2DVector(1, 1), 1, 0, 150)->Health, 150);

    // NeedsPlayer turns player 0 into 1 and leaves a given player alone. ForceNoPlayer wins over
    // it and sets 0 whatever was given. A type with neither flag keeps 0.
    struct {
        uint32_t type;
        int32_t player;
        int32_t expected;
    } players[] = {{TypeNeedsPlayer, 0, 1},
                   {TypeNeedsPlayer, 4, 4},
                   {TypeNeedsAndForceNoPlayer, 0, 0},
                   {TypeNeedsAndForceNoPlayer, 3, 0},
                   {TypePlain, 0, 0}};
    for (const auto& c : players) EXPECT_EQ(Create(c.type, C2DVector(1, 1), c.player)->PlayerID, c.expected);

    // A DoNotExecute type is found but not updated.
    CEntity* still = Create(TypeDoNotExecute);
    EXPECT_TRUE(still->IsDoNotExecute());
    // The low half of the identifier picks the slot. The top bit in the slot's own ID marks the
    // entity as not updated, and the lookup has to succeed in spite of that bit.
    EXPECT_NE(m_Manager->GetSlot(still->GetID() & 0xFFFF).ID & 0x80000000u, 0u);
    EXPECT_EQ(m_Manager->LookupEntityByID(still->GetID()), still);
}

TEST_F(Entity, HurtScalesByTheShieldAndKillsOnce) {
    // The journal is shared by all behaviors of the class and outlives a test, so entries from
    // earlier tests must go first.
    CJournalBehavior::Journal().clear();
    std::unique_ptr<CBehaviorProps> journal(NewBehaviorProps(CJournalBehavior::kClassId, 0));
    Props(TypePlain).Behaviors.push_back(journal.get());
    CEntity* entity = Create(TypePlain, C2DVector(500, 500), 1, 0, 20);
    // The type holds only a plain pointer to properties that this test owns, so it is taken out as
    // soon as the entity has its behavior.
    Props(TypePlain).Behaviors.clear();
    const std::string id = std::to_string(entity->GetID());
    entity->ShieldFactor = 50;
    // Creation has been reported already; clearing both records leaves just the effects of the
    // hits.
    m_AI.Calls.clear();
    CJournalBehavior::Journal().clear();

    // At shield 50 half of the damage counts: 10 takes 5, and 20 becomes 15. The next hit of 40
    // would take 20, more than the 15 left, so health stops at 0 and Hurt returns true for the
    // kill.
    EXPECT_FALSE(entity->Hurt(10));
    EXPECT_EQ(entity->Health, 15);
    EXPECT_TRUE(entity->Hurt(40));
    EXPECT_EQ(entity->Health, 0);
    EXPECT_EQ(CJournalBehavior::Journal(), (std::vector<std::string>{"event 0x20011", "event 0x20010"}));
    EXPECT_FALSE(entity->Hurt(40));
    // The AI hears the damage before the shield, 10 and not 5. The list is compared after the
    // third hit, so it also shows that hitting a dead entity reports nothing.
    EXPECT_EQ(m_AI.Calls, (std::vector<std::string>{"hurt " + id + " 10", "killed " + id}));

    // No shield: nothing is taken, the damage is still reported.
    CEntity* other = Create(TypePlain, C2DVector(600, 600), 1, 0, 20);
    other->ShieldFactor = 0;
    m_AI.Calls.clear();
    // Shield 0 scales the damage to 0, so health stays at 20, while the AI still hears of the full
    // 1.
    EXPECT_FALSE(other->Hurt(1));
    EXPECT_EQ(other->Health, 20);
    EXPECT_EQ(m_AI.Calls, (std::vector<std::string>{"hurt " + std::to_string(other->GetID()) + " 1"}));
    // Invulnerable entities and damage below 1 change nothing.
    other->EntityFlags |= CEntity::kFlagInvulnerable;
    EXPECT_FALSE(other->Hurt(100));
    EXPECT_EQ(other->Health, 20);
}

TEST_F(Entity, LeavingTheWorldEndsTheIdentifierAtOnceButNotTheObject) {
    CEntity* entity = Create(TypePlain);
    const uint32_t id = entity->GetID();
    entity->SetName("Hero");
    EXPECT_EQ(m_Manager->GetEntityIDByScriptName("Hero"), id);
    EXPECT_TRUE(m_Regions.Members.count(id));
    EXPECT_TRUE(m_Players.Explorers.count(id));
    EXPECT_EQ(m_Landscape.Blocked, 1);
    // Drops what creation posted, so that the counts below belong to Delete alone.
    m_Commands.Events.clear();
    m_Triggers.Events.clear();

    // Everything checked up to the second Delete happens inside this call: name, region, explorer
    // list, blocking and both events are settled before the object is freed.
    entity->Delete(false);
    EXPECT_EQ(m_Manager->LookupEntityByID(id), nullptr);
    EXPECT_FALSE(IsValidEntityId(id));
    EXPECT_TRUE(entity->IsRemoved());
    EXPECT_FALSE(entity->IsRegistered());
    EXPECT_EQ(m_Manager->GetEntityIDByScriptName("Hero"), 0u);
    EXPECT_FALSE(m_Regions.Members.count(id));
    EXPECT_FALSE(m_Players.Explorers.count(id));
    EXPECT_EQ(m_Landscape.Blocked, 0);
    ASSERT_EQ(m_Commands.Events.size(), 1u);
    EXPECT_EQ(m_Commands.Events[0].EventId, 0x23010u);
    EXPECT_EQ(m_Commands.Events[0].EntityID, static_cast<int64_t>(id));
    ASSERT_EQ(m_Triggers.Events.size(), 1u);
    EXPECT_EQ(m_Triggers.Events[0].EventId, 0x2001Bu);

    // Still alive until the end of the turn, and queued only once.
    entity->Delete(false);
    // A second entry would make DeleteQueued free the same object twice.
    ASSERT_EQ(m_Logic.Queued.size(), 1u);
    EXPECT_EQ(m_Logic.Queued[0], entity);
    // The object keeps its old identifier although the manager no longer resolves it, so code
    // still holding the pointer can tell which entity it was.
    EXPECT_EQ(entity->GetID(), id);
    m_Logic.DeleteQueued();
}

TEST_F(Entity, AnEntityReadWithItsRemovedFlagStillGivesItsSlotBack) {
    auto* entity = new CEntity();
    const uint32_t id = entity->GetID();
    // The flag is set without Delete, so the slot is still taken. The destructor must not read the
    // flag as proof that the slot was given back, or the slot would stay occupied with a dangling
    // pointer.
    entity->EntityFlags |= CEntity::kFlagRemoved;  // as a saved file may say
    delete entity;
    EXPECT_EQ(m_Manager->LookupEntityByID(id), nullptr);
    EXPECT_EQ(m_Manager->GetNumberOfItems(), 0);
}

TEST_F(Entity, CreatorFlagKeepsTheEntityOutOfTheRegionGrid) {
    CEntity* unplaced = Create(TypePlain, C2DVector(500, 500), 1, CEntityCreator::kFlagNotInRegionLists);
    EXPECT_FALSE(unplaced->IsInRegionLists());
    EXPECT_FALSE(m_Regions.Members.count(unplaced->GetID()));
    uint32_t ids[4];
    // The last argument decides whether entities outside the region lists are found: the same
    // search gives 0 without it and 1 with it.
    EXPECT_EQ(m_Manager->GetEntitiesInArea(ids, C2DVector(500, 500), 0.0f, 0, 4, nullptr, false), 0u);
    EXPECT_EQ(m_Manager->GetEntitiesInArea(ids, C2DVector(500, 500), 0.0f, 0, 4, nullptr, true), 1u);
    EXPECT_EQ(m_Manager->LookupEntityByID(unplaced->GetID()), unplaced);
}

TEST_F(Entity, TheCommandLineRunsWithTheEntityIdentifierSetAndReset) {
    CEntity* quiet = Create(TypePlain);
    quiet->RunScriptCommandLine();
    // An empty command line sends nothing to the script, yet the trigger event is still posted, so
    // listeners hear of scripted and quiet entities alike.
    EXPECT_TRUE(m_Script.Texts.empty());
    ASSERT_EQ(m_Triggers.Events.size(), 1u);
    EXPECT_EQ(m_Triggers.Events[0].EventId, 0x2001Au);
    EXPECT_EQ(m_Triggers.Events[0].EntityID, static_cast<int64_t>(quiet->GetID()));

    CEntity* scripted = Create(TypePlain);
    scripted->ScriptCommandLine = "Logic.SetEntityName(__LOGIC_CREATE_CURRENT_ENTITY_ID, 'x')";
    scripted->RunScriptCommandLine();
    // Three texts in this order: the global gets the identifier, the entity's own line runs and
    // can refer to itself through it, and the global goes back to 0 so that a later script does
    // not act on this entity by mistake.
    EXPECT_EQ(m_Script.Texts,
              (std::vector<std::string>{"__LOGIC_CREATE_CURRENT_ENTITY_ID = " + std::to_string(scripted->GetID()),
                                        scripted->ScriptCommandLine.c_str(), "__LOGIC_CREATE_CURRENT_ENTITY_ID = 0"}));
    EXPECT_EQ(m_Triggers.Events.size(), 2u);
}

TEST_F(Entity, ALoopingSoundStartsWithTheEntityAndStopsWithIt) {
    CEntity* entity = Create(TypeSoundLoop);
    ASSERT_EQ(m_Sound.Events.size(), 1u);
    EXPECT_EQ(m_Sound.Events[0].EventId, 0x22002u);
    EXPECT_EQ(m_Sound.Events[0].SoundID, 77u);
    // The emitter is the entity's identifier with one high bit added: 0x00010001 becomes
    // 0x40010001.
    EXPECT_EQ(m_Sound.Events[0].EmitterID, entity->GetID() | 0x40000000u);
    EXPECT_TRUE(m_Sound.Events[0].Start);
    entity->Delete(false);
    // The stop is posted by Delete itself, not by the destructor, so the sound ends while the
    // object still waits in the queue.
    ASSERT_EQ(m_Sound.Events.size(), 2u);
    EXPECT_FALSE(m_Sound.Events[1].Start);
    // Start and stop have to name the same emitter, or the stop could not be matched to the
    // running sound.
    EXPECT_EQ(m_Sound.Events[1].EmitterID, m_Sound.Events[0].EmitterID);
}

TEST_F(Entity, BehaviorsAreCreatedInOrderAndSetupStopsWhenTheEntityLeaves) {
    std::unique_ptr<CBehaviorProps> journal(NewBehaviorProps(CJournalBehavior::kClassId, 0));
    std::unique_ptr<CBehaviorProps> remover(NewBehaviorProps(CSelfRemovingBehavior::kClassId, 1));
    std::unique_ptr<CBehaviorProps> unknown(NewBehaviorProps(0x0BADC1A5u, 2));
    std::unique_ptr<CBehaviorProps> second(NewBehaviorProps(CJournalBehavior::kClassId, 3));
    // Of these four entries only the first yields a behavior: null, the unknown class and the
    // repeated class are passed over without ending the setup.
    Props(TypePlain).Behaviors = {journal.get(), nullptr, unknown.get(), second.get()};
    CJournalBehavior::Journal().clear();
    CEntity* entity = Create(TypePlain);
    // The unknown class and the second behavior of a class are skipped.
    EXPECT_EQ(entity->GetBehaviorCount(), 1u);
    EXPECT_EQ(entity->GetBehavior(0)->SlotIndex, 0);
    // One set of entries also shows that the repeated class was never attached, not even briefly.
    EXPECT_EQ(CJournalBehavior::Journal(), (std::vector<std::string>{"attach", "init", "event 0x20115"}));

    // The remover stands first, so the entity has left the world before the journal's turn comes.
    // Setup must stop there: one behavior is present and the journal stays empty.
    Props(TypePlain).Behaviors = {remover.get(), journal.get()};
    CJournalBehavior::Journal().clear();
    // The pointer can still be used after the removal because the object is only queued; TearDown
    // frees it.
    CEntity* removed = Create(TypePlain);
    EXPECT_FALSE(removed->IsRegistered());
    EXPECT_EQ(removed->GetBehaviorCount(), 1u);
    EXPECT_TRUE(CJournalBehavior::Journal().empty());
    Props(TypePlain).Behaviors.clear();
}

// A move outside the map is refused: the entity stays where it was, alive,
// blocking and listed, instead of being deleted.
TEST_F(Entity, APositionOutsideTheMapIsRefusedAndTheEntityStays) {
    CEntity* entity = Create(TypePlain, C2DVector(500, 500));
    entity->SetPosition(C2DVector(1250, 349));
    int32_t column, row;
    entity->GetSquare(column, row);
    // Squares are 100 units wide and the nearest one counts: 1250 / 100 = 12.5 goes up to 13, and
    // 349 / 100 = 3.49 goes down to 3.
    EXPECT_EQ(column, 13);
    EXPECT_EQ(row, 3);
    // Taken after the accepted move, so the comparison below concerns the refused one only.
    const int32_t blocked = m_Landscape.Blocked;
    // X is below 0, so the fake region lists report the place as outside; position and square must
    // then both be the ones from before the call.
    entity->SetPosition(C2DVector(-300, 500));
    EXPECT_EQ(entity->GetPosition(), C2DVector(1250, 349));
    entity->GetSquare(column, row);
    EXPECT_EQ(column, 13);
    EXPECT_FALSE(entity->IsRemoved());
    EXPECT_TRUE(entity->IsRegistered());
    EXPECT_TRUE(m_Logic.Queued.empty());
    EXPECT_EQ(m_Landscape.Blocked, blocked);
    EXPECT_EQ(m_Regions.Members.count(entity->GetID()), 1u);
}

TEST_F(Entity, TypeSlotValuesAreRangeChecked) {
    struct CTestSlot final : ISlot {
        int32_t GetSlotID() const override { return 7; }
    } first, second;
    CEntity* entity = Create(TypePlain);
    // TypePlain has two type slots, so 0 and 1 are valid and 2 is the first index out of range.
    // The largest index guards against a check that adds 1 and wraps to 0. Refused writes are
    // dropped, and reads out of range or of an unset slot give null.
    entity->SetTypeSlotValue(&first, 1);
    entity->SetTypeSlotValue(&second, 2);
    entity->SetTypeSlotValue(&second, 0xFFFFFFFFu);
    EXPECT_EQ(entity->GetTypeSlotValue(0), nullptr);
    EXPECT_EQ(entity->GetTypeSlotValue(1), &first);
    EXPECT_EQ(entity->GetTypeSlotValue(2), nullptr);
    EXPECT_EQ(entity->GetTypeSlotValue(0xFFFFFFFFu), nullptr);
}

// Writes the entity inside a block named "root" and hands over the finished stream, ready to be
// read. The mode chooses binary or XML.
std::unique_ptr<Tw::CMemoryStream> WriteEntity(CEntity* entity, uint32_t mode) {
    auto stream = std::make_unique<Tw::CMemoryStream>();
    std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, stream.get(), false));
    writer->BeginOfBlock("root", 1, 1, 0);
    writer->WriteObject(entity, "Entity", 0);
    writer->EndOfBlock();
    writer->Finish();
    // The position stands at the end after writing; without the rewind a reader would find
    // nothing.
    stream->SetPosition(0);
    return stream;
}

// The block and object names must match those in WriteEntity. No mode is needed, as the reader is
// made from the stream itself. The caller owns the result, which is null when the object read is
// no CEntity.
CEntity* ReadEntity(Tw::CMemoryStream& stream) {
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    CEntity* entity = dynamic_cast<CEntity*>(reader->ReadNewObject("Entity", 0));
    reader->EndOfBlock();
    return entity;
}

TEST_F(Entity, SerializationRoundTripsEveryStoredValue) {
    // Category 1 has priority 3, which is where the CurrentTaskPriority expected below comes from.
    CTaskList& list = m_TaskLists.Add(5, 1);
    for (int i = 0; i < 4; ++i) list.AddTask(new CTaskArgs(100 + i, false));
    std::unique_ptr<CBehaviorProps> journal(NewBehaviorProps(CJournalBehavior::kClassId, 0));
    Props(TypePlain).Behaviors = {journal.get()};
    CEntity* entity = Create(TypePlain, C2DVector(1234.5f, 678.25f), 3, 0, 55);
    Props(TypePlain).Behaviors.clear();
    entity->SetOrientation(1.25f);
    entity->Scale = 1.5f;
    entity->ShieldFactor = 40;
    entity->SetName("Keeper");
    entity->ScriptCommandLine = "x = 1";
    entity->HeightOffset = 12.5f;
    entity->ScriptingValues[1] = -7;
    entity->DecorationalEffectID = 99;
    entity->SetTaskList(5, false, false);
    STaskListItem* item = entity->GetCurrentTaskListItem();
    ASSERT_NE(item, nullptr);
    item->CurrentTaskIndex = 3;
    // Task 2 is pushed before task 0, so a reader that put the pending tasks in list order would
    // be noticed.
    item->PushPendingTask(list.GetTask(2));
    item->PushPendingTask(list.GetTask(0));
    static_cast<CJournalBehavior*>(entity->GetBehavior(0))->Counter = 17;

    // Both formats go through the same checks, as each could lose a value in its own way.
    for (uint32_t mode : {Tw::SerializationModeBinary, Tw::SerializationModeXml}) {
        auto stream = WriteEntity(entity, mode);
        std::unique_ptr<CEntity> back(ReadEntity(*stream));
        ASSERT_NE(back, nullptr) << mode;
        EXPECT_EQ(back->EntityType, static_cast<uint32_t>(TypePlain));
        EXPECT_EQ(back->PlayerID, 3);
        EXPECT_EQ(back->GetPosition(), entity->GetPosition());
        // The fractions used here are sums of powers of two, so they are exact as floats and can
        // be compared without a tolerance.
        EXPECT_EQ(back->Orientation, 1.25f);
        EXPECT_EQ(back->Scale, 1.5f);
        EXPECT_EQ(back->Health, 55);
        EXPECT_EQ(back->ShieldFactor, 40);
        EXPECT_EQ(back->Name, Tw::CStr("Keeper"));
        EXPECT_EQ(back->ScriptCommandLine, Tw::CStr("x = 1"));
        EXPECT_EQ(back->HeightOffset, 12.5f);
        EXPECT_EQ(back->EntityFlags, entity->EntityFlags);
        EXPECT_EQ(back->CurrentTaskPriority, 3);
        EXPECT_EQ(back->TaskListChangeCounter, entity->TaskListChangeCounter);
        EXPECT_EQ(back->ScriptingValues[1], -7);
        EXPECT_EQ(back->DecorationalEffectID, 99);
        int32_t column, row;
        back->GetSquare(column, row);
        // 1234.5 / 100 = 12.345 gives column 12, and 678.25 / 100 = 6.7825 rounds up to row 7.
        EXPECT_EQ(column, 12);
        EXPECT_EQ(row, 7);
        ASSERT_EQ(back->GetTaskListStackDepth(), 1u);
        STaskListItem* backItem = back->GetCurrentTaskListItem();
        EXPECT_EQ(backItem->TaskListID, 5u);
        EXPECT_EQ(backItem->CurrentTaskIndex, 3u);
        // The pointers themselves are compared: the tasks read back must be the very objects of
        // list 5, which the manager still holds, not copies.
        EXPECT_EQ(backItem->PendingTasks, (std::vector<const CTaskArgs*>{list.GetTask(2), list.GetTask(0)}));
        // The type's behavior list was emptied after Create, so this behavior can only come from
        // the stream.
        ASSERT_EQ(back->GetBehaviorCount(), 1u);
        auto* behavior = dynamic_cast<CJournalBehavior*>(back->GetBehavior(0));
        ASSERT_NE(behavior, nullptr);
        EXPECT_EQ(behavior->Counter, 17);
    }
}

// A stored entity whose behaviors, stacked task lists or scripting values
// outnumber what an entity can hold is refused before anything is read
// into it.
TEST_F(Entity, ReadingRefusesCountsBeyondWhatAnEntityHolds) {
    CEntity* entity = Create(TypePlain);
    // A valid saved entity serves as the base, and each case changes one collection in it.
    const std::string xml = Tw::Testing::StreamText(*WriteEntity(entity, Tw::SerializationModeXml));
    const struct {
        const char* collection;
        const char* item;
        const char* message;
    } cases[] = {
        {"TaskListStack", "<TaskListItem/>", "1025 task lists on an entity's stack"},
        {"Behaviors", "<Behavior/>", "1025 behaviors on an entity"},
        {"ScriptingValues", "<ScriptingValue>0</ScriptingValue>", "1028 scripting values on an entity"},
    };
    for (const auto& c : cases) {
        std::string items;
        // 1025 items are added to whatever the collection holds already. The message for scripting
        // values says 1028 because the entity had stored 3 of its own.
        for (int i = 0; i < 1025; ++i) items += c.item;
        std::string changed = xml;
        const std::string open = std::string("<") + c.collection;
        const size_t at = changed.find(open);
        ASSERT_NE(at, std::string::npos) << xml;
        const size_t end = changed.find('>', at);
        // An empty collection is written as a single closed tag. Its last two characters are
        // replaced, so that <Behaviors/> becomes <Behaviors>, the items and </Behaviors>.
        // Otherwise the items go right after the opening tag, before those already there.
        if (changed[end - 1] == '/') {
            changed.replace(end - 1, 2, ">" + items + "</" + c.collection + ">");
        } else {
            changed.insert(end + 1, items);
        }
        // The unique_ptr frees the entity should the read succeed after all; the search for the
        // message then fails and shows what came back instead.
        const std::string message = Tw::Testing::MessageOf([&] {
            std::unique_ptr<CEntity> read(ReadEntity(*Tw::Testing::StreamWith(changed)));
        });
        EXPECT_NE(message.find(c.message), std::string::npos) << c.collection << ": " << message;
    }
    // At the limits the entity reads back.
    std::unique_ptr<CEntity> back(ReadEntity(*Tw::Testing::StreamWith(xml)));
    // The unchanged text still reads, so the refusals above come from the added items and not from
    // the XML itself.
    EXPECT_NE(back, nullptr);
}

// A saved entity whose placement is no finite number is refused.
TEST_F(Entity, ReadingRefusesPlacementsThatAreNoFiniteNumber) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each entry spoils one field and names the word expected in the message. The lambdas capture
    // nothing, so they convert to plain function pointers.
    const struct {
        const char* Message;
        void (*Spoil)(CEntity&, float);
    } cases[] = {
        {"position", [](CEntity& e, float v) { e.Position.X = v; }},
        {"position", [](CEntity& e, float v) { e.Position.Y = v; }},
        {"orientation", [](CEntity& e, float v) { e.Orientation = v; }},
        {"scale", [](CEntity& e, float v) { e.Scale = v; }},
        {"height offset", [](CEntity& e, float v) { e.HeightOffset = v; }},
    };
    for (const auto& c : cases) {
        for (const float value : {inf, nan}) {
            // A new entity for each value, so that one bad field at a time is saved and the
            // message cannot come from an earlier case.
            CEntity* entity = Create(TypePlain, C2DVector(100.0f, 100.0f));
            // The fields are written directly, because SetPosition would turn such a position away
            // before it could be saved.
            c.Spoil(*entity, value);
            auto stream = WriteEntity(entity, Tw::SerializationModeBinary);
            const std::string message =
                Tw::Testing::MessageOf([&] { std::unique_ptr<CEntity> read(ReadEntity(*stream)); });
            EXPECT_NE(message.find(std::string("A saved entity's ") + c.Message), std::string::npos)
                << c.Message << " " << value << ": " << message;
        }
    }
}

}  // namespace
}  // namespace EntityTest
