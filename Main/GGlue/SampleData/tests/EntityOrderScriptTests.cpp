// The "Logic" functions that give entities orders, change how they look,
// set their flags and read or change their health, on a running logic over
// the sample data.  Events go to a recording behavior where the behavior
// that would answer them does not exist yet.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EGameLogic/Animation/BehaviorAnimationExFaceFX.h"
#include "EGameLogic/Entities/DisplaySlots.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/AnimationEvents.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Tasks/TaskListItem.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestFakes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"
#include "TwLib/IDManager/IDManager.h"

namespace GGlue::SampleData {
namespace {

// The ids of the net events posted to the command queue.
class CPostedCommands final : public Tw::IPostEvent {
public:
    // Gives entities orders through script calls and checks what reaches them. Where an order ends
    // in an event, RecordingRock puts a recorder on a rock, and Recorded returns and clears its
    // text so that each call is judged alone. The other tests read the fields, behaviors, slots or
    // task lists of the entity directly. Net events are caught by a command queue that temporarily
    // replaces the one in the entity services, and each is kept as text made of event id and
    // entity id. Two tests save and load midway and must look up their behaviors again afterwards.
    void PostEvent(Tw::CEvent& event) override {
        // An event of another class is still recorded, only without a real entity id, so an
        // unexpected event makes the comparison fail instead of going unnoticed.
        const auto* entity = dynamic_cast<const EGL::CNetEventEntityID*>(&event);
        Posted.push_back(std::to_string(event.GetEventId()) + ":" + std::to_string(entity ? entity->EntityID : -1));
    }
    // One entry per event in the order of posting, with both ids in decimal.
    std::vector<std::string> Posted;
};

class EntityOrderScriptTest : public CScriptFunctionsTest {
protected:
    static std::string Id(uint32_t id) { return std::to_string(id); }
    // A rock that records the order and appearance events.
    uint32_t RecordingRock(float x, float y) {
        const uint32_t id = Make("D_Rock", x, y, 0);
        // The expected texts write these event ids in hexadecimal without a prefix, so 0x2001E
        // appears as 2001e. The test keeps a plain pointer to the recorder and uses it only while
        // the rock exists.
        m_Recorder = new CEventRecorder({0x20004, 0x20017, 0x20018, 0x20066, 0x20019, 0x2001E, 0x2001F, 0x20020});
        Entity(id)->AddBehavior(m_Recorder);
        return id;
    }
    // The events recorded since the last call.
    std::string Recorded() {
        // The text has to be taken before the list is cleared. With no events it is empty, which
        // is what most refused orders expect.
        const std::string text = m_Recorder->Joined();
        m_Recorder->Events.clear();
        return text;
    }

    // Asks the id manager at the time of the call, so it needs the logic to be running. The
    // expected event text then follows the sample data instead of holding a fixed animation id.
    static uint32_t Graze() { return Tw::GetIDManagerByKey(0xA0773D5Du)->GetIDByName("A_Deer_Graze"); }

    // Null until RecordingRock has run, so Recorded may only be called after it.
    CEventRecorder* m_Recorder = nullptr;
};

TEST_F(EntityOrderScriptTest, FunctionsAreRegisteredInTheirStates) {
    // Of all these functions, only the two that read health are expected with true.
    ExpectStates({{"MoveEntity", false},
                  {"RotateEntity", false},
                  {"EntityLookAt", false},
                  {"SetOrientation", false},
                  {"EntityFleeFrom", false},
                  {"SetTaskList", false},
                  {"SetEntityAnimation", false},
                  {"SetEntityFaceFXAnimation", false},
                  {"ActivateParticleEffect", false},
                  {"DeactivateParticleEffect", false},
                  {"SpawnParticleEffect", false},
                  {"EntitySwitchDecorationalEffect", false},
                  {"SetModel", false},
                  {"SetVisible", false},
                  {"SetEntityInvulnerabilityFlag", false},
                  {"SetEntitySelectableFlag", false},
                  {"SetEntityUserControlFlag", false},
                  {"GetEntityHealth", true},
                  {"GetEntityMaxHealth", true},
                  {"HurtEntity", false},
                  {"HealEntity", false}});
}

TEST_F(EntityOrderScriptTest, OrdersAndAppearanceReachTheEntitysBehaviorsAsEvents) {
    const uint32_t rock = RecordingRock(2000, 2000);
    // Stands 100 units further along y at the same x, so the rock has to turn by a quarter circle
    // to look at it. That is 1.5707964, the same angle as in the RotateEntity row with 90 degrees.
    const uint32_t north = Make("D_Rock", 2000, 2100, 0);
    Entity(rock)->SetName("Rock");
    const std::string r = Id(rock);
    // Each case pairs a call and its answer with the events it must cause. An unknown animation is
    // a special case: it is marked like a refusal, yet both events still go out, with animation id
    // 0. The face animation is passed on in lower case, while its group keeps its spelling.
    const std::vector<std::pair<SCase, std::string>> cases = {
        {{"Logic.MoveEntity(" + r + ", 3000, 1000)", ""}, "20004:3000,1000"},
        {{"Logic.MoveEntity('Rock', 3000, 1000)", ""}, "20004:3000,1000"},
        {{"Logic.MoveEntity(" + r + ", -1, 1000)", "", true}, ""},
        {{"Logic.MoveEntity(0, 3000, 1000)", "", true}, ""},
        {{"Logic.RotateEntity(" + r + ", 90)", ""}, "20017:1.5707964"},
        {{"Logic.RotateEntity(" + r + ", 1/0)", "", true}, ""},
        {{"Logic.EntityLookAt(" + r + ", " + Id(north) + ")", ""}, "20017:1.5707964"},
        {{"Logic.EntityLookAt(" + r + ", 'nobody')", "", true}, ""},
        {{"Logic.SetEntityAnimation(" + r + ", 'A_Deer_Graze')", ""}, "20018:" + Number(Graze()) + " 20066:1000"},
        {{"Logic.SetEntityAnimation(" + r + ", 'NoSuchAnimation')", "", true}, "20018:0 20066:1000"},
        {{"Logic.SetEntityFaceFXAnimation(" + r + ", 'Smile_BIG', 'Faces')", ""}, "20019:smile_big,Faces"},
        {{"Logic.SetEntityFaceFXAnimation(" + r + ", 'Smile')", "", true}, ""},
        {{"Logic.ActivateParticleEffect(" + r + ", 2)", ""}, "2001e:2"},
        {{"Logic.DeactivateParticleEffect(" + r + ", 2)", ""}, "2001f:2"},
        {{"Logic.ActivateParticleEffect(" + r + ", -1)", "", true}, ""},
        {{"Logic.SpawnParticleEffect(" + r + ", 1, 5)", ""}, "20020:1,5,0"},
        {{"Logic.SpawnParticleEffect(" + r + ", 1)", "", true}, ""},
    };
    // The cases run one at a time, because a table run as a whole would mix the events of all its
    // calls in the recorder.
    for (const auto& [test, events] : cases) {
        ExpectCases({test});
        EXPECT_EQ(Recorded(), events) << test.Call;
    }
    // With an id of 0 the row for A_Deer_Graze would expect the same events as the row for the
    // unknown animation and prove nothing.
    ASSERT_NE(Graze(), 0u);
    // 450 degrees is one full turn and 90 more, so 90 degrees or 1.5707964 is stored. The second
    // call, with not-a-number, must leave that value alone, which is why the orientation is read
    // only after both.
    ExpectCases({{"Logic.SetOrientation(" + r + ", 450)", ""}, {"Logic.SetOrientation(" + r + ", 0/0)", "", true}});
    EXPECT_FLOAT_EQ(Entity(rock)->Orientation, 1.5707964f);
}

// The talking head's face plays what a script asks for: its slot offers the
// facial animation, its name in lower case, and the turn it was asked in;
// the names survive a save and load, the turn not.
TEST_F(EntityOrderScriptTest, TheTalkingHeadsFacePlaysWhatTheScriptAsks) {
    const uint32_t head = Make("D_TalkingHead", 2000, 2000, 0);
    auto* face = Entity(head)->GetBehavior<EGL::CBehaviorAnimationExFaceFX>();
    ASSERT_NE(face, nullptr);
    // Captures face by reference and asks for the slot anew on each call, so it also works after
    // the reload, provided face has been set again by then.
    const auto slot = [&] {
        return dynamic_cast<const EGL::CAnimationFaceFXSlot*>(
            Entity(head)->GetTypeSlotValue(static_cast<uint32_t>(face->SlotIndex)));
    };
    ASSERT_NE(slot(), nullptr);
    // The facial record has taken the place of the plain one.
    EXPECT_EQ(Entity(head)->GetTypeSlotValue(static_cast<uint32_t>(face->SlotIndex))->GetSlotID(),
              EGL::CAnimationFaceFXSlot::kSlotID);
    // Moves the logic on first, so that the turn of the request can be told apart from the 0
    // expected after loading.
    Turns(3);
    const int32_t asked = EGL::GetLogicTurn();
    Run("Logic.SetEntityFaceFXAnimation(" + Id(head) + ", 'Smile_BIG', 'Faces')");
    EGL::SSlotArgsAnimationFaceFX args;
    slot()->CopyArgs(args);
    EXPECT_EQ(args.AnimName, "smile_big");
    EXPECT_EQ(args.AnimGroupName, "Faces");
    EXPECT_EQ(args.FaceFXStartTurn, asked);
    Reload();
    // The entity is looked up by its id again, since pointers taken before the reload must not be
    // used after it. This has to come before slot(), which reads the slot index through face.
    face = Entity(head)->GetBehavior<EGL::CBehaviorAnimationExFaceFX>();
    ASSERT_NE(face, nullptr);
    ASSERT_NE(slot(), nullptr);
    slot()->CopyArgs(args);
    EXPECT_EQ(args.AnimName, "smile_big");
    EXPECT_EQ(args.AnimGroupName, "Faces");
    EXPECT_EQ(args.FaceFXStartTurn, 0);
}

// An animation played now overrides what a deer was playing (by its
// category) until it is told to restore it; the remembered animation
// survives a save and load, and the restore brings back the very animation,
// category and direction that were playing.
TEST_F(EntityOrderScriptTest, AnAnimationPlayedNowIsRestoredAfterwardsAlsoAcrossALoad) {
    const uint32_t deer = Make("A_Deer", 2000, 2000, 0);
    // Gives the deer time to start an animation of its own; the checks below insist on one, as
    // there would otherwise be nothing to restore.
    Turns(2);
    // Looks up the behavior on every use instead of keeping a pointer, because the reload in the
    // middle of the test replaces the entities.
    const auto animation = [&] { return Entity(deer)->GetBehavior<EGL::CBehaviorAnimationEx>(); };
    ASSERT_NE(animation(), nullptr);
    const uint32_t before = animation()->Animation;
    const uint32_t category = animation()->AnimCategory;
    ASSERT_NE(before, 0u);
    ASSERT_NE(category, 0u);
    EXPECT_FALSE(animation()->IsAnimationOverridden());
    // Must differ from the current animation, or the override could not be seen: if 1 is playing,
    // 2 is taken, and in every other case 1.
    const uint32_t other = before == 1 ? 2 : 1;
    // The last argument asks for backward play, so the restore has a direction to bring back as
    // well.
    EGL::CEventAnimation play(EGL::CBehaviorAnimationEx::kEventPlayAnimation, other, 0, true);
    Entity(deer)->HandleEvent(play);
    EXPECT_EQ(animation()->Animation, other);
    EXPECT_TRUE(animation()->PlayBackwards);
    EXPECT_TRUE(animation()->IsAnimationOverridden());
    Reload();
    ASSERT_NE(animation(), nullptr);
    EXPECT_TRUE(animation()->IsAnimationOverridden());
    EXPECT_EQ(animation()->AnimToRestore.AnimID, before);
    EXPECT_EQ(animation()->AnimToRestore.Category, category);
    Tw::CEvent restore(EGL::CBehaviorAnimationEx::kEventRestoreAnimation);
    Entity(deer)->HandleEvent(restore);
    EXPECT_EQ(animation()->Animation, before);
    EXPECT_EQ(animation()->AnimCategory, category);
    EXPECT_FALSE(animation()->PlayBackwards);
    EXPECT_FALSE(animation()->IsAnimationOverridden());
    // A second restore has nothing to bring back: the deer plays on.
    Entity(deer)->HandleEvent(restore);
    EXPECT_EQ(animation()->Animation, before);
    EXPECT_EQ(animation()->AnimCategory, category);
}

TEST_F(EntityOrderScriptTest, ModelVisibilityAndFlags) {
    const uint32_t rock = Make("D_Rock", 2000, 2000, 0);
    const std::string r = Id(rock);
    EGL::CEntity& entity = *Entity(rock);
    const Tw::CIDManager* models = EGL::GetLogicPointers().Models;
    ASSERT_NE(models, nullptr);
    // The next line picks model 1 or 2, so both ids have to exist.
    ASSERT_GT(models->GetNumberOfIDs(), 2u);
    // Takes a model other than the default one, so that a return to the default is visible.
    const uint32_t model = entity.DefaultModelID != 1 ? 1 : 2;
    Run("Logic.SetModel(" + r + ", " + Id(model) + ")");
    EXPECT_EQ(entity.ModelID, model);
    Run("Logic.SetModel(" + r + ", 0)");
    EXPECT_EQ(entity.ModelID, entity.DefaultModelID);
    // The first call moves the rock away from its default model again. Only then does the check
    // show that the unknown model 1e6 leads back to the default rather than leaving the model as
    // it was.
    Run("Logic.SetModel(" + r + ", " + Id(model) + ") Logic.SetModel(" + r + ", 1e6)");
    EXPECT_EQ(entity.ModelID, entity.DefaultModelID);

    CPostedCommands commands;
    EGL::SEntityServices services = EGL::GetEntityServices();
    // The real queue is remembered because the services are changed as a copy that is then set as
    // a whole.
    Tw::IPostEvent* queue = services.CommandQueue;
    services.CommandQueue = &commands;
    EGL::SetEntityServices(services);
    Run("Logic.SetVisible(" + r + ", false)");
    EXPECT_FALSE(entity.IsVisible());
    Run("Logic.SetVisible(" + r + ", true)");
    EXPECT_TRUE(entity.IsVisible());
    // The real queue must be back before the test ends, as commands is a local object and the
    // services would be left pointing at it. The checks in between are EXPECTs, which carry on
    // after a failure, so this line is still reached.
    services.CommandQueue = queue;
    EGL::SetEntityServices(services);
    // Hiding and showing together post a single net event. Its id 0x23010 is 143376 in decimal,
    // the form PostEvent writes.
    EXPECT_EQ(commands.Posted, (std::vector<std::string>{std::to_string(0x23010) + ":" + r}));

    // The flags may be given as numbers or as booleans. The masks below show where they are kept:
    // 0x800 for selectable, 0x1000 for user control and 0x8000 for invulnerable.
    ExpectCases({{"Logic.SetEntitySelectableFlag(" + r + ", 1)", ""},
                 {"Logic.SetEntityUserControlFlag(" + r + ", true)", ""},
                 {"Logic.SetEntityInvulnerabilityFlag(" + r + ", 0)", ""},
                 {"Logic.SetEntitySelectableFlag('x', 1)", "", true}});
    EXPECT_NE(entity.EntityFlags & 0x800u, 0u);
    EXPECT_NE(entity.EntityFlags & 0x1000u, 0u);
    EXPECT_EQ(entity.EntityFlags & 0x8000u, 0u);
    Run("Logic.SetEntitySelectableFlag(" + r + ", false)");
    EXPECT_EQ(entity.EntityFlags & 0x800u, 0u);
    ExpectCases({{"Logic.EntitySwitchDecorationalEffect(" + r + ", true)", ""},
                 {"Logic.EntitySwitchDecorationalEffect(" + r + ", false)", ""},
                 {"Logic.EntitySwitchDecorationalEffect(0, true)", "", true}});
}

TEST_F(EntityOrderScriptTest, HealthIsReadHurtAndHealedWithinItsBounds) {
    const uint32_t id = Make("U_Woodcutter", 2000, 2000, 1);
    EGL::CEntity& settler = *Entity(id);
    const std::string s = Id(id);
    const std::string maximum = Number(settler.GetMaxHealth());
    // Leaves enough health for the settler to survive the loss of 10 and for the reduced value to
    // differ clearly from the maximum.
    ASSERT_GT(settler.GetMaxHealth(), 20);
    // The rows follow one settler. With a maximum of 100, health stays at 100 while he is
    // invulnerable, falls to 90 once the flag is cleared, stays at 90 through the negative
    // amounts, and stops at 100 however much is healed. Without an entity the answer is -1, which
    // cannot be mistaken for a health of 0.
    ExpectCases({
        {"Logic.GetEntityHealth(" + s + ")", maximum},
        {"Logic.GetEntityMaxHealth(" + s + ")", maximum},
        {"Logic.GetEntityHealth(0)", "-1", true},
        {"Logic.GetEntityMaxHealth(0)", "-1", true},
        {"Logic.SetEntityInvulnerabilityFlag(" + s + ", 1)", ""},
        {"Logic.HurtEntity(" + s + ", 10)", ""},
        {"Logic.GetEntityHealth(" + s + ")", maximum},
        {"Logic.SetEntityInvulnerabilityFlag(" + s + ", 0)", ""},
        {"Logic.HurtEntity(" + s + ", 10)", ""},
        {"Logic.GetEntityHealth(" + s + ")", Number(settler.GetMaxHealth() - 10)},
        // Negative amounts neither heal nor hurt.
        {"Logic.HealEntity(" + s + ", -5)", "", true},
        {"Logic.HurtEntity(" + s + ", -5)", "", true},
        {"Logic.GetEntityHealth(" + s + ")", Number(settler.GetMaxHealth() - 10)},
        {"Logic.HealEntity(" + s + ", 1000000)", ""},
        {"Logic.GetEntityHealth(" + s + ")", maximum},
        {"Logic.HurtEntity(0, 10)", "", true},
    });
}

TEST_F(EntityOrderScriptTest, FlightAndTaskLists) {
    // The woodcutter flees by his type; the barkeeper cannot.
    const uint32_t settler = Make("U_Woodcutter", 2000, 2000, 1);
    const uint32_t attacker = Make("U_MilitarySword", 2500, 2000, 2);
    const uint32_t other = Make("U_Barkeeper", 2200, 2000, 1);
    const std::string s = Id(settler);
    // Evaluated to the id as text, which can be pasted into the calls and compared with the task
    // list at the end. A missing list would read "nil".
    const std::string list = Eval("TaskLists.TL_ANIMAL_IDLE");
    const std::string flight = Eval("TaskLists.TL_WORKER_FLEE");
    ASSERT_NE(list, "nil");
    ASSERT_NE(flight, "nil");
    // In each group the valid order comes first and the refused ones after it. The task lists are
    // read only after the whole table, so the checks also show that a refused order leaves the
    // running task list in place. The refusals for the settler are an attacker of 0 and the value
    // 12 where 2 is accepted.
    ExpectCases({
        {"Logic.EntityFleeFrom(" + s + ", 2, " + Id(attacker) + ", 2500, 2000)", ""},
        {"Logic.EntityFleeFrom(" + s + ", 2, 0, 2500, 2000)", "", true},
        {"Logic.EntityFleeFrom(" + s + ", 12, " + Id(attacker) + ", 2500, 2000)", "", true},
        {"Logic.EntityFleeFrom(" + Id(other) + ", 2, " + Id(attacker) + ", 2500, 2000)", "", true},
        {"Logic.SetTaskList(" + Id(other) + ", " + list + ")", ""},
        {"Logic.SetTaskList(" + Id(other) + ", -1)", "", true},
        {"Logic.SetTaskList(0, " + list + ")", "", true},
    });
    const EGL::STaskListItem* fleeing = Entity(settler)->GetCurrentTaskListItem();
    ASSERT_NE(fleeing, nullptr);
    EXPECT_EQ(Number(fleeing->TaskListID), flight);
    const EGL::STaskListItem* item = Entity(other)->GetCurrentTaskListItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Number(item->TaskListID), list);
}

}  // namespace
}  // namespace GGlue::SampleData
