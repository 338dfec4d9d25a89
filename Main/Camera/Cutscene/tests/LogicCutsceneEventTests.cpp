// The cutscene events of the game logic over a small logic: they find their
// entity by its script name and do nothing without it, delete it, and post
// their sounds only with a sound receiver and a sound.

#include <memory>
#include <string>
#include <vector>

#include "Camera/Cutscene/LogicCutsceneEvents.h"
#include "EGameLogic/AnimSets/AnimationSets.h"
#include "EGameLogic/Animation/BehaviorAnimationEx.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/SoundEvents.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Testing/LogicTestWorld.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/IDManager/IDManagerFiles.h"
#include "TwLib/Serialization/tests/InMemoryFileSystem.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using namespace LogicTest;

// Notes the ID of each event in the order it arrives and copies the newest event of each sound
// kind, so a test can still read the fields once Execute has returned.
class CSoundRecorder final : public Tw::IPostEvent {
public:
    void PostEvent(Tw::CEvent& event) override {
        Ids.push_back(event.GetEventId());
        if (auto* sound = dynamic_cast<EGL::CEventSound3d*>(&event)) Sound3d = *sound;
        if (auto* sound = dynamic_cast<EGL::CEventSound2d*>(&event)) Sound2d = *sound;
        if (auto* voice = dynamic_cast<EGL::CEventSoundVoice*>(&event)) Voice = *voice;
    }
    std::vector<uint32_t> Ids;
    EGL::CEventSound3d Sound3d;
    EGL::CEventSound2d Sound2d;
    EGL::CEventSoundVoice Voice;
};

// A walker that keeps the orders it gets.
class CRecordingWalker final : public EGL::CMovingEntity {
public:
    // Returns true without calling the base class, so an order is only written down and does not
    // set the walker moving.
    bool HandleEvent(Tw::CEvent& event) override {
        Orders.push_back(event.GetEventId());
        // Both kinds of order write to the same Target, so a test can read the destination without
        // knowing which kind arrived.
        if (auto* position = dynamic_cast<EGL::CEventPosition*>(&event)) Target = position->Position;
        if (auto* move = dynamic_cast<EGL::CQueuedEventMove*>(&event)) Target = move->Position;
        return true;
    }
    std::vector<uint32_t> Orders;
    EGL::C2DVector Target;
};

class LogicCutsceneEventTest : public CLogicWorld {
protected:
    // The base set-up runs first because the services are read back, given the recorder and stored
    // again; the other services stay as they were. The hero's position is not arbitrary: the voice
    // test expects exactly 1200 and 3400.
    void SetUp() override {
        CLogicWorld::SetUp();
        SEntityServices services = GetEntityServices();
        services.Sound = &m_Sound;
        SetEntityServices(services);
        m_Hero = Create(TypeSettler, C2DVector(1200, 3400));
        ASSERT_NE(m_Hero, nullptr);
        m_Manager->RegisterScriptName("hero", m_Hero->GetID());
    }
    template <class T>
    std::unique_ptr<T> Event(const char* name) {
        auto event = std::make_unique<T>();
        event->SetName(name);
        return event;
    }

    // Does by hand the steps that turn a bare walker into an entity the events can find: fill it
    // from a creator, initialise it from its properties, then register the script name for its ID.
    CRecordingWalker* Walker(uint32_t type, const char* name) {
        auto* walker = new CRecordingWalker();
        CEntityCreator creator;
        creator.EntityType = type;
        creator.Position = C2DVector(800, 800);
        creator.PlayerID = 1;
        walker->InitFromCreator(creator);
        walker->InitEntityFromProperties();
        m_Manager->RegisterScriptName(name, walker->GetID());
        // The go-to test compares the whole list of orders, so anything left over from here would
        // make it fail.
        walker->Orders.clear();  // what its set-up sent itself
        return walker;
    }

    CSoundRecorder m_Sound;
    CEntity* m_Hero = nullptr;
};

// The voice event is tried with each condition missing in turn: a named entity but sound 0, then
// sound 7 but a name nobody has. Only the third call, with both in place, may reach the recorder.
TEST_F(LogicCutsceneEventTest, SoundsArePostedOnlyWithASoundAndTheirEntity) {
    auto voice = Event<EGL::CCutsceneEventPlayVoice>("hero");
    voice->Execute();  // sound 0
    voice->SoundID = 7;
    voice->SetName("nobody");
    voice->Execute();
    EXPECT_TRUE(m_Sound.Ids.empty());
    voice->SetName("hero");
    voice->Execute();
    ASSERT_EQ(m_Sound.Ids, (std::vector<uint32_t>{0x22006}));
    // The test gives the voice event no position, so these coordinates can only come from the
    // hero.
    EXPECT_EQ(m_Sound.Voice.X, 1200.0f);
    EXPECT_EQ(m_Sound.Voice.Y, 3400.0f);
    EXPECT_EQ(m_Sound.Voice.SoundID, 7u);

    auto sound3d = Event<EGL::CCutsceneEventPlaySound3d>("");
    sound3d->SoundID = 9;
    // Unlike the voice, this sound takes its place from the event itself.
    sound3d->SetPosition({10, 20, 30});
    sound3d->Execute();
    EXPECT_EQ(m_Sound.Sound3d.GetEventId(), 0x22002u);
    // The test sets neither the emitter nor Start, so both are values the cutscene event fills in.
    EXPECT_EQ(m_Sound.Sound3d.EmitterID, 0xFEEDu);
    EXPECT_TRUE(m_Sound.Sound3d.Start);
    EXPECT_EQ(m_Sound.Sound3d.Z, 30.0f);

    auto sound2d = Event<EGL::CCutsceneEventPlaySound2d>("");
    sound2d->SoundID = 4;
    sound2d->Pan = 0.25f;
    sound2d->Execute();
    EXPECT_EQ(m_Sound.Sound2d.Pan, 0.25f);
    EXPECT_TRUE(m_Sound.Sound2d.Play);
    // One voice, one 3D and one 2D sound; the two refused voice calls at the start added nothing.
    EXPECT_EQ(m_Sound.Ids.size(), 3u);

    // Without a sound receiver nothing goes anywhere.
    SEntityServices services = GetEntityServices();
    services.Sound = nullptr;
    SetEntityServices(services);
    // The event still has sound 4 and posted a moment ago, so the missing receiver is the only
    // thing that can keep the count at three.
    sound2d->Execute();
    EXPECT_EQ(m_Sound.Ids.size(), 3u);
}

TEST_F(LogicCutsceneEventTest, TheDeleteEventRemovesOnlyItsNamedEntity) {
    // A second settler of the hero's type, so a delete that went by type instead of by name would
    // show.
    CEntity* other = Create(TypeSettler);
    Event<EGL::CCutsceneEventEntityDelete>("villain")->Execute();
    // Checked before the second delete, so that the single entry found later is known to come from
    // the hero's event.
    EXPECT_TRUE(m_Turn.Queued.empty());
    Event<EGL::CCutsceneEventEntityDelete>("hero")->Execute();
    // An assertion rather than an expectation, because the next line reads the first element.
    ASSERT_EQ(m_Turn.Queued.size(), 1u);
    EXPECT_EQ(m_Turn.Queued[0], m_Hero);
    EXPECT_FALSE(other->IsRemoved());
    // Gone from the world, the name finds nothing any more.
    EXPECT_EQ(EGL::FindCutsceneEntity("hero"), nullptr);
}

// One event object is reused with its name and pathing flag changed between calls. With pathing
// the soldier gets 0x30007 and the settler 0x20003; without it the settler gets 0x20004.
TEST_F(LogicCutsceneEventTest, GoToOrdersDependOnPathingAndTheMilitary) {
    CRecordingWalker* soldier = Walker(TypeSoldier, "soldier");
    CRecordingWalker* settler = Walker(TypeSettler, "settler");
    auto goTo = Event<EGL::CCutsceneEventEntityGoToPos>("soldier");
    goTo->SetPosition({2500, 3500, 0});
    goTo->UsePathing = true;
    goTo->Execute();
    goTo->SetName("settler");
    goTo->Execute();
    goTo->UsePathing = false;
    goTo->Execute();
    // Comparing whole lists also proves that the soldier received nothing from the two calls meant
    // for the settler.
    EXPECT_EQ(soldier->Orders, (std::vector<uint32_t>{0x30007}));
    EXPECT_EQ(settler->Orders, (std::vector<uint32_t>{0x20003, 0x20004}));
    EXPECT_EQ(soldier->Target.X, 2500.0f);
    EXPECT_EQ(settler->Target.Y, 3500.0f);
    // An entity that does not walk gets no order.
    goTo->SetName("hero");
    goTo->Execute();
    // Still the two orders from before: the event aimed at the hero did not fall back to the
    // walker it addressed last.
    EXPECT_EQ(settler->Orders.size(), 2u);
}

}  // namespace

// The category's animation of the set the entity plays from, else the
// set's first category's; nothing for a set without categories or an entity
// without an animation set behavior.  The choice is traced as the
// cutscene's.
TEST_F(LogicCutsceneEventTest, TheCategoryEventPlaysTheCategorysAnimation) {
    // Owns the ID managers this test has to add. One is made only where its key has none yet, and
    // the vector keeps them alive until the test ends, since they are looked up by key below.
    std::vector<std::unique_ptr<Tw::CIDManager>> managers;
    for (const uint32_t key : {EGL::CAnimCategory::kAnimationsKey, EGL::CAnimCategory::kAnimCategoriesKey}) {
        if (Tw::GetIDManagerByKey(key) == nullptr) managers.push_back(std::make_unique<Tw::CIDManager>(key, "Test"));
    }
    TwTest::CInMemoryFileSystem files;
    files.files["Config\\AnimSets.xml"] =
        "<?xml version=\"1.0\"?><root><AnimSet>AS_Walker</AnimSet><AnimSet>AS_Empty</AnimSet></root>";
    files.files["Config\\AnimSets\\AS_Walker.xml"] =
        "<?xml version=\"1.0\"?><AnimSet><Categories>"
        "<Category><Name>Walk</Name><Animation>U_Walk</Animation><RandomAnims/></Category>"
        "<Category><Name>Work</Name><Animation>U_Work</Animation><RandomAnims/></Category>"
        "</Categories></AnimSet>";
    files.files["Config\\AnimSets\\AS_Empty.xml"] = "<?xml version=\"1.0\"?><AnimSet><Categories/></AnimSet>";
    // The names are loaded first because LoadAll works from them. AS_Walker becomes set 1 and
    // AS_Empty set 2, the numbers used in the cases below.
    Tw::CIDManager setNames(0u, "AnimSets");
    Tw::LoadIDManagerFile(&setNames, files, "Config\\AnimSets.xml", "AnimSet");
    EGL::CAnimationSets sets;
    sets.LoadAll(&setNames, files);
    // The global pointer is about to refer to a local object, so the old value is kept and put
    // back at the end.
    EGL::ILogicPart* previous = EGL::GetMutableLogicPointers().AnimationSets;
    EGL::GetMutableLogicPointers().AnimationSets = &sets;
    Tw::CIDManager* animations = Tw::GetIDManagerByKey(EGL::CAnimCategory::kAnimationsKey);
    Tw::CIDManager* categories = Tw::GetIDManagerByKey(EGL::CAnimCategory::kAnimCategoriesKey);
    // Registered after the sets were loaded: a valid ID that no category of either set carries.
    const uint32_t unknown = categories->RegisterID("NoSuchCategory");

    auto* animation = new EGL::CBehaviorAnimationEx();
    m_Hero->AddBehavior(animation);
    animation->AnimSet = 1;
    auto event = Event<EGL::CCutsceneEventEntitySetCategory>("hero");
    struct SCase {
        uint32_t set;
        uint32_t category;
        const char* played;  // nullptr: the animation stays as it was
    };
    // Set 1 has Work, so U_Work plays. Set 1 lacks the unknown category, so its first one, Walk,
    // supplies U_Walk. Set 2 has no categories, so nothing is played.
    for (const SCase& c : {SCase{1, categories->GetIDByName("Work"), "U_Work"}, SCase{1, unknown, "U_Walk"},
                           SCase{2, categories->GetIDByName("Work"), nullptr}}) {
        animation->AnimSet = c.set;
        // Cleared for each case, so an animation left by the case before cannot pass for a new
        // one.
        animation->Animation = 0;
        event->CategoryID = c.category;
        const std::string text = Tw::Testing::TracedWhile([&] { event->Execute(); });
        if (c.played == nullptr) {
            EXPECT_EQ(animation->Animation, 0u);
            // With no category to choose from, the event must stop before it traces a choice.
            EXPECT_EQ(text, "");
            continue;
        }
        EXPECT_EQ(animation->Animation, animations->GetIDByName(c.played)) << c.played;
        // A result of 0 from rfind started at 0 means the text begins with this prefix; the
        // category that follows is not compared.
        EXPECT_EQ(text.rfind("CCutsceneEventEntitySetCategory::Execute calls GetAnim() for category ", 0), 0u) << text;
    }
    // Nobody of that name, or nobody with an animation set.
    Event<EGL::CCutsceneEventEntitySetCategory>("nobody")->Execute();
    // This settler gets no animation behavior from the test. Neither this call nor the one for the
    // unknown name has an expectation; both just have to return.
    CEntity* plain = Create(TypeSettler);
    m_Manager->RegisterScriptName("plain", plain->GetID());
    Event<EGL::CCutsceneEventEntitySetCategory>("plain")->Execute();
    // The sets are destroyed when the test returns, so the global pointer must let go of them
    // first.
    EGL::GetMutableLogicPointers().AnimationSets = previous;
}
