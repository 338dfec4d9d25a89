// Task-argument classes: made by name, their stored forms, the reading
// rules and when they run on abort.

#include <gtest/gtest.h>

#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/tests/TaskTestSupport.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace {

using namespace EGL;
using TaskTest::CTaskFixture;

using TaskArgsTest = CTaskFixture;

// Kept by hand: a new argument class is covered by the round-trip test only once its name is added
// here. The base class is in the list as well.
const char* const kArgsClasses[] = {
    "EGL::CTaskArgs", "EGL::CTaskArgs2AnimCategories", "EGL::CTaskArgs2Integers", "EGL::CTaskArgs2TaskListIDs",
    "EGL::CTaskArgsAnimation", "EGL::CTaskArgsAttachmentType", "EGL::CTaskArgsDependentAnims",
    "EGL::CTaskArgsEffectType", "EGL::CTaskArgsEntityCategory", "EGL::CTaskArgsEntityType",
    "EGL::CTaskArgsEntityTypeAndPos", "EGL::CTaskArgsExecuteOnAbort", "EGL::CTaskArgsFloat",
    "EGL::CTaskArgsFloatAttachmentType", "EGL::CTaskArgsFloatExecuteOnAbort", "EGL::CTaskArgsGenderSpecificTL",
    "EGL::CTaskArgsGoodAmount", "EGL::CTaskArgsGoodCategory", "EGL::CTaskArgsGoodProviderTL",
    "EGL::CTaskArgsGoodType", "EGL::CTaskArgsInteger", "EGL::CTaskArgsModelID",
    "EGL::CTaskArgsMoveToNeedProviderFailed", "EGL::CTaskArgsOrientation", "EGL::CTaskArgsParticleEffectIndex",
    "EGL::CTaskArgsParticleEffectIndexAndType", "EGL::CTaskArgsPosAndOrientation", "EGL::CTaskArgsPosition",
    "EGL::CTaskArgsPositionAndTarget", "EGL::CTaskArgsRandomPosition", "EGL::CTaskArgsRandomWaitForAnim",
    "EGL::CTaskArgsSound", "EGL::CTaskArgsSpouseBuildingAnimation", "EGL::CTaskArgsStateWorkWaitUntil",
    "EGL::CTaskArgsSubAnim", "EGL::CTaskArgsTargetType", "EGL::CTaskArgsTaskHistoryEntry",
    "EGL::CTaskArgsTaskListID", "EGL::CTaskArgsTaskListIDExecuteOnAbort", "EGL::CTaskArgsTaskLogEntry",
    "EGL::CTaskArgsThousandths", "EGL::CTaskArgsUVAnim", "EGL::CTaskArgsWayPoint",
    "EGL::CTaskArgsSelectCarryingHand", "EGL::CTaskArgsSelectCarryingHandExecuteOnAbort",
    "EGL::CTaskArgsPutResourceIntoHand", "EGL::CTaskArgsMoveReason", "EGL::CTaskArgsTaskListIDs",
    "EGL::CTaskArgsRandomAnimation", "EGL::CTaskArgsStateDependentRandomAnimation",
};

// Every class is made by its name and comes back from both stored forms as
// it was written (the second writing equals the first).  Required members
// are given values first.
TEST_F(TaskArgsTest, EveryClassIsMadeByNameAndRoundTrips) {
    // A failed ASSERT leaves the whole test, so the classes after it go unchecked; the trace names
    // the class at which it stopped.
    for (const char* name : kArgsClasses) {
        SCOPED_TRACE(name);
        const uint32_t classId = Tw::GetClassFactory()->GetClassIDByName(name);
        ASSERT_NE(classId, 0u);
        // The unique_ptr owns the object and task only borrows it. The cast also shows that the
        // factory made a task-argument class and not some other object.
        std::unique_ptr<Tw::IObject> object(Tw::GetClassFactory()->CreateObject(classId));
        auto* task = dynamic_cast<CTaskArgs*>(object.get());
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->GetClassIdentifier(), classId);
        EXPECT_STREQ(Tw::GetClassFactory()->GetClassName(classId), name);
        // The base class itself has to pass too, so a class counts as derived from itself here.
        EXPECT_TRUE(IsTaskArgsClassOrDerived(classId, CTaskArgs::kClassId));
        task->TaskType = TASK_SET_ANIM;
        // The log type has to be a registered name, since reading refuses unknown or missing ones;
        // the ReadingRules test covers both cases.
        if (auto* log = dynamic_cast<CTaskArgsTaskLogEntry*>(task)) log->LoggerTaskType = IDs(0x5D3FBE55u)->GetIDByName("LogTypeWork");
        for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
            const std::string first = Write(task, mode);
            std::unique_ptr<CTaskArgs> back = Read<CTaskArgs>(first);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->GetClassIdentifier(), classId);
            EXPECT_EQ(back->TaskType, static_cast<uint32_t>(TASK_SET_ANIM));
            // Comparing the two writings covers members without naming them. It cannot show a
            // member that is neither written nor read, which is why the next test sets values one
            // by one.
            EXPECT_EQ(Write(back.get(), mode), first);
        }
    }
}

// Values that differ from the defaults survive both forms.
TEST_F(TaskArgsTest, MembersSurviveBothForms) {
    // Values go into later elements and not into element 0, so that a reader which fills the
    // arrays from the wrong position is noticed.
    CTaskArgsStateWorkWaitUntil work;
    work.TaskType = TASK_WORK_WAIT_UNTIL;
    work.Effects[3].Duration = 44;
    work.Sounds[1].ID = IDs(0xDBC9684Du)->GetIDByName("SND_Saw");
    work.Sounds[1].Volume = 12;
    work.EffectsToSpawn[1].EffectType = IDs(0x94849E7Du)->GetIDByName("FX_Dust");
    CTaskArgsRandomAnimation random;
    random.TaskType = TASK_SET_RANDOM_ANIM;
    random.Repeat = true;
    // The first entry sets rank 3, backwards on and loop off, each the opposite of or different
    // from its default. The second stays empty, so that its Loop must come back as true next to an
    // entry where it is false.
    random.Animations = {{3, IDs(0xA0773D5Du)->GetIDByName("U_Work"), 0, true, false}, {}};
    CTaskArgsPutResourceIntoHand hand;
    hand.IsLeftHand = true;
    hand.SaveCurrentGood = true;
    hand.GoodAmount = CGoodAmount(IDs(0xD9EDD2FDu)->GetIDByName("G_Stone"), 7);
    CTaskArgsTaskListIDs lists;
    // Each pair is the list number, then the type: the first entry is list 2 with type 5.
    lists.TaskLists = {{2, 5}, {1, 0}};
    lists.CheckType = CTaskArgsTaskListIDs::CheckWorkplaceUpgrade;
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        SCOPED_TRACE(mode);
        auto w = Read<CTaskArgsStateWorkWaitUntil>(Write(&work, mode));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Effects[3].Duration, 44);
        EXPECT_EQ(w->Sounds[1].ID, work.Sounds[1].ID);
        EXPECT_EQ(w->Sounds[1].Volume, 12);
        // Sound 0 was never touched and must keep the default volume of 127 beside the 12 of sound
        // 1.
        EXPECT_EQ(w->Sounds[0].Volume, 127);
        EXPECT_EQ(w->EffectsToSpawn[1].EffectType, work.EffectsToSpawn[1].EffectType);
        auto r = Read<CTaskArgsRandomAnimation>(Write(&random, mode));
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->Animations.size(), 2u);
        EXPECT_EQ(r->Animations[0].Rank, 3);
        EXPECT_EQ(r->Animations[0].AnimID, random.Animations[0].AnimID);
        EXPECT_TRUE(r->Animations[0].PlayBackwards);
        EXPECT_FALSE(r->Animations[0].Loop);
        EXPECT_TRUE(r->Animations[1].Loop);
        EXPECT_TRUE(r->Repeat);
        auto h = Read<CTaskArgsPutResourceIntoHand>(Write(&hand, mode));
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(h->IsLeftHand);
        EXPECT_TRUE(h->SaveCurrentGood);
        EXPECT_EQ(h->GoodAmount, hand.GoodAmount);
        auto l = Read<CTaskArgsTaskListIDs>(Write(&lists, mode));
        ASSERT_NE(l, nullptr);
        ASSERT_EQ(l->TaskLists.size(), 2u);
        EXPECT_EQ(l->TaskLists[0].Name, 2u);
        EXPECT_EQ(l->TaskLists[0].Type, 5u);
        // The stored value of CheckWorkplaceUpgrade is 2; comparing with the number also pins the
        // constant itself.
        EXPECT_EQ(l->CheckType, 2u);
    }
    // The flag is written as a word in the XML form, which a pure round trip would not reveal.
    const std::string xml = Write(&hand, Tw::SerializationModeXml);
    EXPECT_NE(xml.find("<Hand>left</Hand>"), std::string::npos) << xml;
}

TEST_F(TaskArgsTest, ReadingRules) {
    // Only the task type is given, so the other members must show their defaults. Loop is the one
    // that starts as true.
    auto anim = ReadXml<CTaskArgsAnimation>(
        "<Task classname=\"EGL::CTaskArgsAnimation\"><TaskType>TASK_SET_ANIM</TaskType></Task>");
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->AnimID, 0u);
    EXPECT_EQ(anim->Category, 0u);
    EXPECT_FALSE(anim->PlayBackwards);
    EXPECT_TRUE(anim->Loop);
    EXPECT_FALSE(anim->IsExecuteOnAbort());

    // MaxRange is required and MinRange is not: giving only the first works, while giving only the
    // second is one of the errors below. The task type may be left out as well.
    auto random = ReadXml<CTaskArgsRandomPosition>(
        "<Task classname=\"EGL::CTaskArgsRandomPosition\"><MaxRange>5</MaxRange></Task>");
    ASSERT_NE(random, nullptr);
    EXPECT_EQ(random->MinRange, 0.0f);
    EXPECT_EQ(random->MaxRange, 5.0f);
    auto history = ReadXml<CTaskArgsTaskHistoryEntry>(
        "<Task classname=\"EGL::CTaskArgsTaskHistoryEntry\"><HistoryTaskType>TaskTypeArrive</HistoryTaskType></Task>");
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->Amount, 0);
    EXPECT_FALSE(history->AddEvenIfSameCurrent);

    struct SError {
        const char* Task;
        const char* Expected;
    };
    // Four of the cases leave out a required element, and one names a log type that does not
    // exist. The last one has its task type but still fails for want of CheckType.
    const SError errors[] = {
        {"<Task classname=\"EGL::CTaskArgsRandomPosition\"><MinRange>1</MinRange></Task>",
         "Element not found: MaxRange"},
        {"<Task classname=\"EGL::CTaskArgsTaskHistoryEntry\"><Amount>1</Amount></Task>",
         "Element not found: HistoryTaskType"},
        {"<Task classname=\"EGL::CTaskArgsTaskLogEntry\"><LoggerTaskType>LogTypeNope</LoggerTaskType></Task>",
         "Invalid ID \"LogTypeNope\""},
        {"<Task classname=\"EGL::CTaskArgsTaskLogEntry\"/>", "Element not found: LoggerTaskType"},
        {"<Task classname=\"EGL::CTaskArgsTaskListIDs\"><TaskType>TASK_PUSH_RANDOM_TL</TaskType></Task>",
         "Element not found: CheckType"},
    };
    for (const SError& e : errors) {
        // Read as the base class, so the class to make comes from the classname attribute. Only
        // part of the message is compared, which leaves room for further text around it.
        const std::string message = Tw::Testing::MessageOf([&] { ReadXml<CTaskArgs>(e.Task); });
        EXPECT_NE(message.find(e.Expected), std::string::npos) << e.Task << "\n" << message;
    }
}

TEST_F(TaskArgsTest, ExecuteOnAbortOverrides) {
    // For this class a missing element means true, and only an explicit false turns it off.
    EXPECT_TRUE(ReadXml<CTaskArgs>("<Task classname=\"EGL::CTaskArgsExecuteOnAbort\"/>")->IsExecuteOnAbort());
    EXPECT_FALSE(ReadXml<CTaskArgs>(
                     "<Task classname=\"EGL::CTaskArgsExecuteOnAbort\"><ExecuteOnAbort>false</ExecuteOnAbort></Task>")
                     ->IsExecuteOnAbort());
    EXPECT_TRUE(ReadXml<CTaskArgs>("<Task classname=\"EGL::CTaskArgsTaskListIDExecuteOnAbort\"/>")->IsExecuteOnAbort());
    // For sounds the task type decides, not the member: starting a sound does not run on abort
    // although the flag is set, and stopping one does although it is cleared.
    CTaskArgsSound sound;
    sound.ExecuteOnAbort = true;
    sound.TaskType = TASK_PLAY_SOUND;
    EXPECT_FALSE(sound.IsExecuteOnAbort());
    sound.ExecuteOnAbort = false;
    sound.TaskType = TASK_STOP_SOUND;
    EXPECT_TRUE(sound.IsExecuteOnAbort());
    // A sub-animation without an AnimID runs on abort by default. Once an animation is set it does
    // not, even with the flag on.
    CTaskArgsSubAnim sub;
    EXPECT_TRUE(sub.IsExecuteOnAbort());
    sub.AnimID = 1;
    sub.ExecuteOnAbort = true;
    EXPECT_FALSE(sub.IsExecuteOnAbort());
    // The flag stays set throughout, so the change in the answer comes from Activate alone:
    // switching on is held back on abort, switching off is carried out.
    CTaskArgsUVAnim uv;
    uv.ExecuteOnAbort = true;
    uv.Activate = true;
    EXPECT_FALSE(uv.IsExecuteOnAbort());
    uv.Activate = false;
    EXPECT_TRUE(uv.IsExecuteOnAbort());
    // Both of these answer true as constructed, without any member being set.
    CTaskArgsFloatExecuteOnAbort always;
    EXPECT_TRUE(always.IsExecuteOnAbort());
    CTaskArgsSelectCarryingHandExecuteOnAbort hand;
    EXPECT_TRUE(hand.IsExecuteOnAbort());
}

TEST_F(TaskArgsTest, WordsOfHandReasonAndCheckType) {
    struct SHand {
        const char* Text;
        bool Left;
    };
    // Case does not matter for the word left. Any other text, even an unknown word or none, means
    // the right hand and raises no error.
    for (const SHand& h : {SHand{"LEFT", true}, SHand{"left", true}, SHand{"Right", false}, SHand{"middle", false},
                           SHand{"", false}}) {
        auto task = ReadXml<CTaskArgsSelectCarryingHand>(std::string("<Task classname=\"EGL::CTaskArgsSelectCarryingHand\"><Hand>") +
                                                         h.Text + "</Hand></Task>");
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->IsLeftHand, h.Left) << h.Text;
    }
    // Reading ignores case, but writing uses the fixed spelling: idle becomes reason 2 and goes
    // out as Idle.
    auto idle = ReadXml<CTaskArgsMoveReason>(
        "<Task classname=\"EGL::CTaskArgsMoveReason\"><TaskType>TASK_GO_TO_HQ</TaskType><Reason>idle</Reason></Task>");
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->Reason, 2u);
    EXPECT_NE(Write(idle.get(), Tw::SerializationModeXml).find("<Reason>Idle</Reason>"), std::string::npos);
    // An unknown reason is no error either; it becomes 0, and the original word is lost on
    // writing.
    auto none = ReadXml<CTaskArgsMoveReason>("<Task classname=\"EGL::CTaskArgsMoveReason\"><Reason>Sleep</Reason></Task>");
    EXPECT_EQ(none->Reason, 0u);
    const std::string written = Write(none.get(), Tw::SerializationModeXml);
    // An empty element has two equally valid spellings in XML, so either one is accepted.
    EXPECT_TRUE(written.find("<Reason></Reason>") != std::string::npos || written.find("<Reason/>") != std::string::npos)
        << written;

    // Every child of TaskLists counts as an entry, whatever its element name: Other becomes the
    // third one. Names are turned into list numbers, here TL_WORK into 2 and TL_SEVEN into 7.
    auto lists = ReadXml<CTaskArgsTaskListIDs>(
        "<Task classname=\"EGL::CTaskArgsTaskListIDs\"><TaskType>TASK_PUSH_RANDOM_TL</TaskType><TaskLists>"
        "<TaskList><Name>TL_WORK</Name></TaskList><TaskList><Name>TL_IDLE</Name><Type>3</Type></TaskList>"
        "<Other><Name>TL_SEVEN</Name></Other></TaskLists><CheckType>None</CheckType></Task>");
    ASSERT_NE(lists, nullptr);
    ASSERT_EQ(lists->TaskLists.size(), 3u);
    EXPECT_EQ(lists->TaskLists[0].Name, 2u);
    EXPECT_EQ(lists->TaskLists[1].Type, 3u);
    EXPECT_EQ(lists->TaskLists[2].Name, 7u);
    EXPECT_EQ(lists->CheckType, 0u);
    for (const char* word : {"spouseanimation", "SomethingElse"}) {
        auto checked = ReadXml<CTaskArgsTaskListIDs>(std::string("<Task classname=\"EGL::CTaskArgsTaskListIDs\"><CheckType>") +
                                                     word + "</CheckType></Task>");
        // The first letter picks the expected value. The lower-case spouseanimation gives 1, again
        // regardless of case, while SomethingElse starts with a capital S and so expects 0, the
        // value for unknown words.
        EXPECT_EQ(checked->CheckType, word[0] == 's' ? 1u : 0u) << word;
    }
}

TEST_F(TaskArgsTest, RandomAnimationEntriesStartAtTheirDefaultsAndReplaceOldOnes) {
    const std::string element =
        "<Task classname=\"EGL::CTaskArgsRandomAnimation\"><Animations><Animation><AnimID>U_Idle</AnimID></Animation>"
        "</Animations></Task>";
    auto task = ReadXml<CTaskArgsRandomAnimation>(element);
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->Animations.size(), 1u);
    // Rank and Loop have defaults other than zero, so an entry that was merely zeroed would fail
    // here.
    EXPECT_EQ(task->Animations[0].Rank, 1);
    EXPECT_FALSE(task->Animations[0].PlayBackwards);
    EXPECT_TRUE(task->Animations[0].Loop);
    EXPECT_EQ(task->Animations[0].AnimID, IDs(0xA0773D5Du)->GetIDByName("U_Idle"));

    // Reading into an object with entries replaces them.
    CTaskArgsRandomAnimation filled;
    // Four old entries against one in the XML: appending would give five and overwriting in place
    // would leave four, so only real replacement gives the one expected below.
    filled.Animations.resize(4);
    // The stream is declared before the reader that works on it, so it is destroyed after it.
    std::unique_ptr<Tw::CMemoryStream> stream = Tw::Testing::StreamWith("<?xml version=\"1.0\"?><root>" + element + "</root>");
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(*stream, false));
    // Serialize reads the content of a block that is already open, so the test opens both levels
    // itself. The helpers used above return a new object and could not show what happens to a
    // filled one.
    reader->BeginOfBlock("root", 1, 1, 0);
    reader->BeginOfBlock("Task", 1, 1, 0);
    filled.Serialize(reader.get(), 1);
    // Closes Task first, then root, in the reverse order of opening.
    reader->EndOfBlock();
    reader->EndOfBlock();
    EXPECT_EQ(filled.Animations.size(), 1u);
}

}  // namespace
