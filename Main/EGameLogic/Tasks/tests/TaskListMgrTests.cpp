// Task-list files, the task-list manager's load pass and lookups, and the
// items of an entity's task-list stack over real lists.

#include <gtest/gtest.h>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Tasks/TaskListItem.h"
#include "EGameLogic/Tasks/tests/TaskTestSupport.h"
#include "TwLib/FileSystem/tests/TempFolder.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Streams/FileException.h"

namespace {

using namespace EGL;
using TaskTest::CTaskFixture;

std::string Task(const char* className, const std::string& members, const char* element = "Task") {
    return std::string("<") + element + " classname=\"" + className + "\">" + members + "</" + element + ">";
}

// TL_IDLE: a task of each class with a stored form of its own, a script and
// an abort task; TL_WORK: three tasks, one under another element name;
// TL_SEVEN: a plain list; TL_MISSING has no file; TL_EX (named by the
// extension list): a go-to task between others.
class TaskListMgrTest : public CTaskFixture {
protected:
    void SetUp() override {
        CTaskFixture::SetUp();
        SetList("TL_IDLE",
                "<Script>Idle()</Script><Category>TC_Idle</Category><Tasks>" +
                    Task("EGL::CTaskArgsSelectCarryingHand", "<TaskType>TASK_TAKE_RESOURCE</TaskType><Hand>left</Hand>") +
                    Task("EGL::CTaskArgsSelectCarryingHandExecuteOnAbort", "<TaskType>TASK_SMART_RESTORE_RESOURCE</TaskType>") +
                    Task("EGL::CTaskArgsPutResourceIntoHand",
                         "<TaskType>TASK_TAKE_RESOURCE_FROM_NOTHING_INTO_HAND</TaskType><GoodAmount><GoodType>G_Wood</GoodType>"
                         "<Amount>2</Amount></GoodAmount>") +
                    Task("EGL::CTaskArgsMoveReason", "<TaskType>TASK_GO_TO_HQ</TaskType><Reason>EnterBuilding</Reason>") +
                    Task("EGL::CTaskArgsTaskListIDs",
                         "<TaskType>TASK_PUSH_RANDOM_TL</TaskType><TaskLists><TaskList><Name>TL_WORK</Name></TaskList>"
                         "</TaskLists><CheckType>None</CheckType>") +
                    Task("EGL::CTaskArgsRandomAnimation",
                         "<TaskType>TASK_SET_RANDOM_ANIM</TaskType><Animations><Animation><AnimID>U_Idle</AnimID>"
                         "</Animation></Animations>") +
                    Task("EGL::CTaskArgsStateDependentRandomAnimation",
                         "<TaskType>TASK_SET_STATE_DEPENDENT_RANDOM_ANIM</TaskType>") +
                    "</Tasks><OnAbort>" + Task("EGL::CTaskArgsExecuteOnAbort", "<TaskType>TASK_RESTORE_ANIM</TaskType>") +
                    "</OnAbort>");
        SetList("TL_WORK", "<Category>TC_Work</Category><Tasks>" +
                               Task("EGL::CTaskArgsAnimation", "<TaskType>TASK_SET_ANIM</TaskType><AnimID>U_Work</AnimID>") +
                               Task("EGL::CTaskArgsSubAnim", "<TaskType>TASK_SET_ANIM</TaskType><AnimID>U_Work</AnimID>",
                                    "Step") +
                               Task("EGL::CTaskArgsAnimation", "<TaskType>TASK_SET_ANIM</TaskType>") + "</Tasks>");
        std::string plain;
        for (const char* type : {"TASK_WAIT", "TASK_WAIT", "TASK_GO_TO_HQ", "TASK_WAIT", "TASK_WAIT"}) {
            const bool goTo = std::string(type) == "TASK_GO_TO_HQ";
            plain += Task(goTo ? "EGL::CTaskArgsMoveReason" : "EGL::CTaskArgsThousandths",
                          std::string("<TaskType>") + type + "</TaskType>");
        }
        SetList("TL_EX", "<Category>TC_Work</Category><Tasks>" + plain + "</Tasks>");
        SetList("TL_SEVEN", "<Category>TC_Work</Category><Tasks>" +
                                Task("EGL::CTaskArgsEffectType", "<TaskType>TASK_SPAWN_EFFECT</TaskType><EffectType>FX_Dust</EffectType>") +
                                Task("EGL::CTaskArgsStateWorkWaitUntil",
                                     "<TaskType>TASK_WORK_WAIT_UNTIL</TaskType><Sound2_ID>SND_Saw</Sound2_ID>"
                                     "<EffectToSpawn1>FX_Smoke</EffectToSpawn1>") +
                                "</Tasks>");
    }
    uint32_t Number(const char* name) { return TaskLists()->GetIDByName(name); }
};

TEST_F(TaskListMgrTest, LoadPassReadsEveryListSkipsMissingFilesAndLocksTheNames) {
    // The log names the list file that could not be read.
    Tw::Testing::CTempFolder folder;
    ASSERT_TRUE(Tw::OpenLogFile((folder / "log.txt").c_str(), 0));
    m_Manager->LoadAllTaskLists();
    Tw::CloseLog();
    const std::string log = Tw::Testing::ReadFileBytes(folder / "log.txt");
    EXPECT_NE(log.find("Task list Config\\TaskLists\\TL_MISSING.xml was not read"), std::string::npos) << log;
    EXPECT_EQ(log.find("TL_WORK"), std::string::npos) << log;

    EXPECT_TRUE(TaskLists()->IsLocked());
    const CTaskList* idle = m_Manager->GetTaskList(Number("TL_IDLE"));
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->GetNumber(), Number("TL_IDLE"));
    EXPECT_EQ(idle->GetTaskCount(), 7u);
    EXPECT_STREQ(idle->GetScript().c_str(), "Idle()");
    EXPECT_EQ(idle->GetCategory(), IDs(CTaskList::kTaskCategoriesKey)->GetIDByName("TC_Idle"));
    ASSERT_NE(idle->GetAbortTask(), nullptr);
    EXPECT_EQ(idle->GetAbortTask()->TaskType, static_cast<uint32_t>(TASK_RESTORE_ANIM));
    EXPECT_TRUE(dynamic_cast<CTaskArgsSelectCarryingHand*>(idle->GetTask(0))->IsLeftHand);
    EXPECT_EQ(dynamic_cast<CTaskArgsMoveReason*>(idle->GetTask(3))->Reason, 1u);
    EXPECT_EQ(dynamic_cast<CTaskArgsTaskListIDs*>(idle->GetTask(4))->TaskLists.at(0).Name, Number("TL_WORK"));

    const CTaskList* work = m_Manager->GetTaskList(Number("TL_WORK"));
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->GetTaskCount(), 3u);
    EXPECT_EQ(work->GetAbortTask(), nullptr);
    EXPECT_EQ(work->GetTask(1)->GetClassIdentifier(), CTaskArgsSubAnim::kClassId);  // read from <Step>
    EXPECT_EQ(work->GetTask(7), work->GetTask(2));
    EXPECT_EQ(m_Manager->GetTaskListByName("TL_WORK"), work);
    ASSERT_NE(m_Manager->GetLoadedTaskList(Number("TL_EX")), nullptr);
    EXPECT_EQ(m_Manager->GetLoadedTaskList(Number("TL_EX"))->GetTaskCount(), 5u);

    EXPECT_EQ(m_Manager->GetTaskList(0), nullptr);
    EXPECT_EQ(m_Manager->GetTaskList(TaskLists()->GetNumberOfIDs() + 1), nullptr);
    EXPECT_EQ(m_Manager->GetTaskListByName("TL_UNKNOWN"), nullptr);
    // The missing file was skipped and told once: asking for the list (in
    // an entity's turn) finds none and reads no file, even one that turned
    // up since.
    ASSERT_TRUE(Tw::OpenLogFile((folder / "log.txt").c_str(), 0));
    SetList("TL_MISSING", "<Category>TC_Idle</Category><Tasks/>");
    EXPECT_EQ(m_Manager->GetTaskList(Number("TL_MISSING")), nullptr);
    EXPECT_EQ(m_Manager->GetTaskList(Number("TL_MISSING")), nullptr);
    Tw::CloseLog();
    EXPECT_EQ(Tw::Testing::ReadFileBytes(folder / "log.txt"), "");
    // A list name first seen after the pass cannot be registered.
    EXPECT_THROW(ReadXml<CTaskArgs>(Task("EGL::CTaskArgsTaskListID", "<TaskList>TL_NEW</TaskList>")), Tw::CException);
}

// Without the load pass (a list put in place by name made room for the
// others) a list is read when first asked for; one that cannot be read is
// told once and answers none, also for a broken file.
TEST_F(TaskListMgrTest, AListReadOnDemandNeverThrows) {
    Tw::Testing::CTempFolder folder;
    ASSERT_TRUE(Tw::OpenLogFile((folder / "log.txt").c_str(), 0));
    ASSERT_EQ(m_Manager->ReplaceTaskList("TL_SEVEN", new CTaskList(0)), Number("TL_SEVEN"));
    ASSERT_LT(Number("TL_EX"), Number("TL_SEVEN"));
    SetList("TL_EX", "<Category>TC_Idle</Category><Tasks>");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(m_Manager->GetTaskList(Number("TL_MISSING")), nullptr);
        EXPECT_EQ(m_Manager->GetTaskList(Number("TL_EX")), nullptr);
    }
    ASSERT_NE(m_Manager->GetTaskList(Number("TL_WORK")), nullptr);
    Tw::CloseLog();
    const std::string log = Tw::Testing::ReadFileBytes(folder / "log.txt");
    for (const char* name : {"TL_MISSING.xml was not read", "TL_EX.xml was not read"}) {
        const size_t first = log.find(name);
        EXPECT_NE(first, std::string::npos) << name << "\n" << log;
        EXPECT_EQ(log.find(name, first + 1), std::string::npos) << name << "\n" << log;
    }
}

// Content errors end the pass with a message that names what is wrong.
TEST_F(TaskListMgrTest, ContentErrorsStopTheLoadPass) {
    struct SCase {
        std::string Children;
        const char* Expected;
    };
    const SCase cases[] = {
        {"<Tasks/>", "Element not found: Category"},
        {"<Category>TC_Idle</Category>", "Element not found: Tasks"},
        {"<Category>TC_Idle</Category><Tasks><Task><TaskType>TASK_WAIT</TaskType></Task></Tasks>",
         "Attribute not found: classname"},
        {"<Category>TC_Idle</Category><Tasks>" + Task("EGL::CTaskArgsNoSuchThing", "") + "</Tasks>",
         "\"EGL::CTaskArgsNoSuchThing\" (0x00000000), which is no task-argument class"},
        {"<Category>TC_Idle</Category><Tasks>" + Task("EGL::CTaskList", "") + "</Tasks>", "no task-argument class"},
        // A task whose class is not the one its type carries never reaches
        // a handler.
        {"<Category>TC_Idle</Category><Tasks>" + Task("EGL::CTaskArgsSound", "<TaskType>TASK_SET_ANIM</TaskType>") +
             "</Tasks>",
         "(TASK_SET_ANIM) is of the class \"EGL::CTaskArgsSound\", but its task type takes the class "
         "\"EGL::CTaskArgsAnimation\""},
        {"<Category>TC_Idle</Category><Tasks/><OnAbort/>", "Element not found: Task"},
        {"<Category>TC_Idle</Category><Tasks>", "Error while parsing XML file \"Config\\TaskLists\\TL_SEVEN.xml\""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Children);
        SetList("TL_SEVEN", c.Children);
        EGL::CTaskListMgr* manager = m_Manager.get();
        const std::string message = Tw::Testing::MessageOf([manager] { manager->LoadAllTaskLists(); });
        EXPECT_NE(message.find(c.Expected), std::string::npos) << message;
        EXPECT_FALSE(TaskLists()->IsLocked());
    }
}

TEST_F(TaskListMgrTest, ReplacingAListKeepsItsScriptAndNumberAndTheOldTasksAlive) {
    m_Manager->LoadAllTaskLists();
    const CTaskList* old = m_Manager->GetTaskList(Number("TL_IDLE"));
    ASSERT_NE(old, nullptr);
    const CTaskArgs* oldTask = old->GetTask(0);
    STaskListItem item{Number("TL_IDLE"), 0, {}};
    item.PushPendingTask(oldTask);

    auto* replacement = new CTaskList(99);
    replacement->AddTask(new CTaskArgs(TASK_WAIT, false));
    EXPECT_EQ(m_Manager->ReplaceTaskList("TL_IDLE", replacement), Number("TL_IDLE"));
    const CTaskList* now = m_Manager->GetTaskList(Number("TL_IDLE"));
    EXPECT_EQ(now, replacement);
    EXPECT_EQ(now->GetNumber(), Number("TL_IDLE"));
    EXPECT_STREQ(now->GetScript().c_str(), "Idle()");
    // A running entity's pending task still points at a live object.
    EXPECT_EQ(item.PopPendingTask()->TaskType, static_cast<uint32_t>(TASK_TAKE_RESOURCE));
    // An unknown name takes the reserved entry 0, which is never handed out.
    EXPECT_EQ(m_Manager->ReplaceTaskList("TL_UNKNOWN", new CTaskList(5)), 0u);
    EXPECT_EQ(m_Manager->GetTaskList(0), nullptr);
}

TEST_F(TaskListMgrTest, PreloadHintsCollectWhatTheListsUse) {
    m_Manager->LoadAllTaskLists();
    SPreloadHints hints;
    m_Manager->CollectPreloadHints(hints);
    const uint32_t work = IDs(0xA0773D5Du)->GetIDByName("U_Work");
    // TL_WORK: two tasks with U_Work (the animation and the sub-animation),
    // one with none; TL_IDLE's random animations are not hints.
    EXPECT_EQ(hints.Animations, (std::vector<uint32_t>{work, work}));
    EXPECT_EQ(hints.Goods, (std::vector<uint32_t>{IDs(0xD9EDD2FDu)->GetIDByName("G_Wood")}));
    EXPECT_EQ(hints.Resources.Sounds, (std::vector<uint32_t>{IDs(0xDBC9684Du)->GetIDByName("SND_Saw")}));
    EXPECT_EQ(hints.EffectTypes, (std::vector<uint32_t>{IDs(0x94849E7Du)->GetIDByName("FX_Dust"),
                                                        IDs(0x94849E7Du)->GetIDByName("FX_Smoke")}));
}

TEST_F(TaskListMgrTest, ListsRoundTripThroughTheirFileForm) {
    m_Manager->LoadAllTaskLists();
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        CTaskList* idle = m_Manager->GetTaskListByName("TL_IDLE");
        const std::string first = Write(idle, mode);
        auto back = Read<CTaskList>(first);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetTaskCount(), idle->GetTaskCount());
        ASSERT_NE(back->GetAbortTask(), nullptr);
        EXPECT_EQ(Write(back.get(), mode), first);
        auto* work = m_Manager->GetTaskListByName("TL_WORK");
        auto workBack = Read<CTaskList>(Write(work, mode));
        ASSERT_NE(workBack, nullptr);
        EXPECT_EQ(workBack->GetAbortTask(), nullptr);
    }
}

// Pending tasks are stored as indices into the list and come back as the
// same task objects.
TEST_F(TaskListMgrTest, ItemsRestoreTheirPendingTasks) {
    std::string tasks;
    for (int i = 0; i < 8; ++i) tasks += Task("EGL::CTaskArgsThousandths", "<TaskType>TASK_WAIT</TaskType>");
    SetList("TL_SEVEN", "<Category>TC_Work</Category><Tasks>" + tasks + "</Tasks>");
    m_Manager->LoadAllTaskLists();
    const CTaskList* list = m_Manager->GetTaskList(7);
    ASSERT_NE(list, nullptr);
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        STaskListItem item{7, 5, {}};
        item.PushPendingTask(list->GetTask(6));
        item.PushPendingTask(list->GetTask(2));
        item.PushPendingTask(list->GetAbortTask());  // none: ignored
        Tw::CMemoryStream stream;
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
        writer->BeginOfBlock("TaskListItem", 1, 1, 0);
        item.Serialize(writer.get(), m_Manager.get());
        writer->EndOfBlock();
        writer->Finish();
        const std::string bytes = Tw::Testing::StreamText(stream);
        if (mode == Tw::SerializationModeXml) {
            const size_t six = bytes.find("<TaskArgsIndex>6</TaskArgsIndex>");
            const size_t two = bytes.find("<TaskArgsIndex>2</TaskArgsIndex>");
            EXPECT_TRUE(six != std::string::npos && two != std::string::npos && six < two) << bytes;
        }
        std::unique_ptr<Tw::CMemoryStream> in = Tw::Testing::StreamWith(bytes);
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(*in, false));
        STaskListItem back;
        reader->BeginOfBlock("TaskListItem", 1, 1, 0);
        back.Serialize(reader.get(), m_Manager.get());
        reader->EndOfBlock();
        EXPECT_EQ(back.TaskListID, 7u);
        EXPECT_EQ(back.CurrentTaskIndex, 5u);
        EXPECT_EQ(back.PendingTasks, (std::vector<const CTaskArgs*>{list->GetTask(6), list->GetTask(2)}));
    }
    // Rewinding goes by the registry's go-to set: none here, so to 0; in
    // TL_EX to before its TASK_GO_TO_HQ at index 2.
    STaskListItem item{7, 5, {}};
    item.RewindToLastGoToTask(m_Manager.get());
    EXPECT_EQ(item.CurrentTaskIndex, 0u);
    STaskListItem extension{Number("TL_EX"), 4, {}};
    extension.RewindToLastGoToTask(m_Manager.get());
    EXPECT_EQ(extension.CurrentTaskIndex, 1u);
}

}  // namespace
