// Dying and corpses on a running logic over the sample data: the deer's
// death sequence ends in its carcass, the mercenary's in nothing, and an
// entity without a dying list goes within its destroyed handler.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EGameLogic/Entities/BehaviorDying.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"
#include "TwLib/IDManager/IDManager.h"

namespace GGlue::SampleData {
namespace {

// Records the net events of entities and passes every event on.
class CPostedEntityEvents final : public Tw::IPostEvent {
public:
    // Notes an event before handing it on, so Posted keeps the order of posting even if the next
    // queue posts more while it handles this one. Events that name no entity are passed on
    // unrecorded.
    void PostEvent(Tw::CEvent& event) override {
        if (const auto* entity = dynamic_cast<const EGL::CNetEventEntityID*>(&event)) {
            Posted.push_back(std::to_string(event.GetEventId()) + ":" + std::to_string(entity->EntityID));
        }
        if (Next != nullptr) Next->PostEvent(event);
    }
    std::vector<std::string> Posted;
    // The queue that was in place before, not owned here; Listen(false) puts it back.
    Tw::IPostEvent* Next = nullptr;
};

class DyingOnSampleDataTest : public CSampleLogicWorld {
protected:
    void SetUp() override {
        CSampleLogicWorld::SetUp();
        Listen(true);
    }
    // The old queue goes back before the base tears down and before m_Posted is destroyed, or the
    // services would be left pointing at a dead member.
    void TearDown() override {
        Listen(false);
        CSampleLogicWorld::TearDown();
    }
    // Changes a copy of the services and sets it as a whole. Calls must alternate between on and
    // off: switching on twice would make m_Posted its own Next, and PostEvent would call itself
    // without end.
    void Listen(bool on) {
        EGL::SEntityServices services = EGL::GetEntityServices();
        if (on) {
            m_Posted.Next = services.CommandQueue;
            services.CommandQueue = &m_Posted;
        } else {
            services.CommandQueue = m_Posted.Next;
        }
        EGL::SetEntityServices(services);
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the tests check the
    // outcome themselves.
    static void Kill(uint32_t id) { ASSERT_TRUE(Entity(id)->Hurt(1000000)); }
    // The live entities of a type.
    static std::vector<EGL::CEntity*> OfType(const char* type) {
        // Entities come back in slot order. Tests that take back() as the newest one rely on it
        // having the highest slot of its type.
        std::vector<EGL::CEntity*> found;
        EGL::CEntityManager* entities = EGL::GetEntityManager();
        for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
            EGL::CEntity* entity = entities->GetSlot(slot).Item;
            // An entity already marked as removed can still sit in its slot and must not be
            // counted.
            if (entity != nullptr && !entity->IsRemoved() && entity->EntityType == TypeOf(type)) {
                found.push_back(entity);
            }
        }
        return found;
    }
    static uint32_t Model(const char* name) {
        return Tw::GetIDManagerByKey(EGL::kModelsIDManagerKey)->GetIDByName(name);
    }
    // The same form as PostEvent writes, with the event ID in decimal: entity 5 gives "143376:5".
    static std::string Died(uint32_t id) { return std::to_string(0x23010) + ":" + std::to_string(id); }

    CPostedEntityEvents m_Posted;
};

TEST_F(DyingOnSampleDataTest, AKilledDeerDiesAndLeavesItsCarcass) {
    const uint32_t deer = Make("A_Deer", 3000.0f, 3000.0f, 0);
    ASSERT_NE(deer, 0u);
    Turns(2);
    EGL::CEntity* animal = Entity(deer);
    // The deer is kept while it dies, and its corpse is a carcass.
    EGL::CEventGetValueBool kept(EGL::CBehaviorDying::kQueryKeptWhileDying);
    // The handler writes its answer into the event, so Result is read from the same object
    // afterwards.
    animal->HandleEvent(kept);
    EXPECT_TRUE(kept.Result);
    EGL::CEventGetValueInt corpseType(EGL::CBehaviorDying::kQueryDeadEntityType);
    animal->HandleEvent(corpseType);
    EXPECT_EQ(static_cast<uint32_t>(corpseType.Result), TypeOf("R_ME_DeadDeer01"));

    // Copied now because the deer, and with it the animal pointer, is gone by the time the carcass
    // is compared.
    const EGL::C2DVector at = animal->Position;
    const size_t carcasses = OfType("R_ME_DeadDeer01").size();
    m_Posted.Posted.clear();
    Kill(deer);
    // No turn has run since the kill: the same object must still be in place, with its health,
    // state and death event already changed within Hurt.
    ASSERT_EQ(Entity(deer), animal);
    EXPECT_EQ(animal->Health, 0);
    EXPECT_EQ(animal->CurrentEntityState, EGL::CEntity::kEntityStateBusyNotAlive);
    EXPECT_EQ(m_Posted.Posted, std::vector<std::string>{Died(deer)});
    // Dying refuses task lists that respect it.
    const uint32_t idle = Tw::GetIDManagerByKey(EGL::kTaskListsIDManagerKey)->GetIDByName("TL_ANIMAL_IDLE");
    ASSERT_NE(idle, 0u);
    EXPECT_FALSE(animal->SetTaskList(idle, true, true));

    // The "Die" animation, two seconds, the carcass, gone.
    Turns(15);
    ASSERT_NE(Entity(deer), nullptr);
    EXPECT_EQ(OfType("R_ME_DeadDeer01").size(), carcasses);
    // At ten turns a second the two-second wait alone takes 20 turns, so the deer must still be
    // there after 15 and may be gone after 25.
    Turns(10);
    EXPECT_EQ(Entity(deer), nullptr);
    const std::vector<EGL::CEntity*> after = OfType("R_ME_DeadDeer01");
    ASSERT_EQ(after.size(), carcasses + 1);
    const EGL::CEntity* carcass = after.back();
    EXPECT_EQ(carcass->Position, at);
    EXPECT_EQ(carcass->PlayerID, 0);
    // No climate-zone model: the carcass keeps its type's model (no model of its own).
    EXPECT_EQ(carcass->ModelID, 0u);
}

TEST_F(DyingOnSampleDataTest, TheCorpseModelFollowsAClimateModelAndTheDeathSurvivesASave) {
    const uint32_t deer = Make("A_Deer", 3000.0f, 3000.0f, 0);
    ASSERT_NE(deer, 0u);
    Turns(2);
    // A climate-zone model of the map's models; an unknown one keeps the type's.
    for (const bool mapped : {true, false}) {
        // The second round needs a deer of its own, as the first one has died by then.
        const uint32_t id = mapped ? deer : Make("A_Deer", 3600.0f, 3000.0f, 0);
        EGL::CEntity* animal = Entity(id);
        // As a climate zone's model is chosen.
        animal->EntityFlags |= EGL::CEntity::kFlagClimateZoneModel;
        animal->DefaultModelID = Model(mapped ? "A_Deer" : "R_ME_DeadDeer01_Low");
        // Counted anew each round, so a carcass left by the first round does not upset the second.
        const size_t carcasses = OfType("R_ME_DeadDeer01").size();
        Kill(id);
        Turns(10);
        // Ten turns in, the deer is still dying, so both the progress of its death and the model
        // chosen for its corpse have to come through the load. The entity is looked up by ID from
        // here on, not through the old pointer.
        if (mapped) Reload();
        Turns(20);
        EXPECT_EQ(Entity(id), nullptr) << mapped;
        const std::vector<EGL::CEntity*> after = OfType("R_ME_DeadDeer01");
        ASSERT_EQ(after.size(), carcasses + 1) << mapped;
        // A deer with the A_Deer model leaves the used carcass model; the other model has no
        // match, so the carcass has no model of its own and reads 0.
        EXPECT_EQ(after.back()->ModelID, mapped ? Model("R_ME_DeadDeer01_Used") : 0u) << mapped;
    }
}

TEST_F(DyingOnSampleDataTest, AKilledMercenaryDiesAndLeavesNothing) {
    const uint32_t unit = Make("U_MilitaryMercenary", 3000.0f, 3000.0f, 1);
    ASSERT_NE(unit, 0u);
    Turns(2);
    const int32_t highest = EGL::GetEntityManager()->GetHighestUsedSlot();
    Kill(unit);
    Turns(20);
    // Still present but without health after 20 turns; it must be gone after 35.
    ASSERT_NE(Entity(unit), nullptr);
    EXPECT_EQ(Entity(unit)->Health, 0);
    Turns(15);
    EXPECT_EQ(Entity(unit), nullptr);
    // A corpse placed above the old top slot would raise this number. It may also fall, since the
    // mercenary's own slot is freed.
    EXPECT_LE(EGL::GetEntityManager()->GetHighestUsedSlot(), highest);
}

TEST_F(DyingOnSampleDataTest, WithoutADyingListTheEntityGoesInItsDestroyedHandler) {
    EGL::CBehaviorPropsDying props;
    for (const uint32_t list : {0u, 0xFFFFu}) {  // none, and one that does not exist
        const uint32_t unit = Make("U_MilitaryMercenary", 3000.0f, 3000.0f, 1);
        ASSERT_NE(unit, 0u);
        auto* dying = Entity(unit)->GetBehavior<EGL::CBehaviorDying>();
        ASSERT_NE(dying, nullptr);
        props.DyingTaskList = list;
        dying->InitFromProperties(&props);
        m_Posted.Posted.clear();
        Kill(unit);
        // Checked without running a turn: the entity has to vanish within the Hurt call itself.
        EXPECT_EQ(Entity(unit), nullptr) << list;
        // The death first, then the leaving.
        ASSERT_FALSE(m_Posted.Posted.empty()) << list;
        // Only the first entry is compared, because the entity's leaving is posted after its
        // death.
        EXPECT_EQ(m_Posted.Posted.front(), Died(unit)) << list;
    }
}

TEST_F(DyingOnSampleDataTest, CorpsesKeepTheDyingPlayerOtherEntitiesHaveNone) {
    const uint32_t unit = Make("U_MilitaryMercenary", 3000.0f, 3000.0f, 1);
    ASSERT_NE(unit, 0u);
    EGL::CEntity* entity = Entity(unit);
    // An orientation other than zero shows that the corpse takes it over from the dying entity.
    entity->Orientation = 1.0f;
    auto* dying = entity->GetBehavior<EGL::CBehaviorDying>();
    ASSERT_NE(dying, nullptr);
    EGL::CBehaviorProps* original = dying->GetProps();
    EGL::CBehaviorPropsDying props;
    // The corpse gets the unit's own type, so the new mercenary is told from the old one by the
    // count and by its place at the end of the list.
    props.DeadEntity = TypeOf("U_MilitaryMercenary");
    dying->InitFromProperties(&props);
    const size_t mercenaries = OfType("U_MilitaryMercenary").size();
    EGL::CTaskArgs corpse(EGL::TASK_CREATE_DEAD_ENTITY, false);
    // The task is handed over directly, so the unit neither dies nor needs a turn and can still be
    // compared with what it made.
    entity->HandleTask(corpse);
    std::vector<EGL::CEntity*> made = OfType("U_MilitaryMercenary");
    ASSERT_EQ(made.size(), mercenaries + 1);
    EXPECT_EQ(made.back()->PlayerID, 1);
    EXPECT_EQ(made.back()->Position, entity->Position);
    EXPECT_FLOAT_EQ(made.back()->Orientation, 1.0f);

    const size_t rocks = OfType("D_Rock").size();
    EGL::CTaskArgsEntityTypeAndPos create;
    create.TaskType = EGL::TASK_CREATE_ENTITY;
    create.EntityType = TypeOf("D_Rock");
    // An offset from the creating entity, not a place on the map: a unit at (3000, 3000) puts the
    // rock at (3300, 2800).
    create.Position = EGL::C2DVector(300.0f, -200.0f);
    entity->HandleTask(create);
    made = OfType("D_Rock");
    ASSERT_EQ(made.size(), rocks + 1);
    // Player 0 although the unit that made the rock belongs to player 1, unlike the corpse above.
    EXPECT_EQ(made.back()->PlayerID, 0);
    EXPECT_EQ(made.back()->Position, entity->Position + EGL::C2DVector(300.0f, -200.0f));
    // The unit outlives the local props, so its behavior gets the original ones back before the
    // test ends.
    dying->InitFromProperties(original);
}

}  // namespace
}  // namespace GGlue::SampleData
