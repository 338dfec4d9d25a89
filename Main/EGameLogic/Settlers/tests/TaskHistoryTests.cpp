// The task history of settlers: its five entries, the rules for repeated
// and idle entries, the push task, the stored form, and the failed move that
// marks the newest entry.

#include "EGameLogic/Settlers/TaskHistory.h"

#include "EGameLogic/Settlers/tests/SettlerTestWorld.h"
#include "EGameLogic/StaticIDs/TaskHistoryIDs.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"

namespace SettlerTest {
namespace {

// Fields not passed here, such as IdleReason, Failure and DestinationEntityType, keep the defaults
// of STaskHistoryEntry. Comparisons of whole entries in the tests below rely on that.
STaskHistoryEntry Entry(uint32_t type, uint32_t good = 0, int32_t amount = 0) {
    STaskHistoryEntry entry;
    entry.TaskType = type;
    entry.GoodType = good;
    entry.Amount = amount;
    return entry;
}

// Must stay equal to TaskTypeDeliverResource.GetID(): the push test sends that ID and compares the
// result with an entry built from this number.
constexpr uint32_t kCarry = 13;  // TaskTypeDeliverResource
constexpr uint32_t kIdle = STaskHistoryEntry::kIdleTaskType;

// Index 0 is the newest entry, so expected lists read from newest to oldest.
std::vector<uint32_t> Types(const CTaskHistory& history) {
    std::vector<uint32_t> types;
    for (uint32_t i = 0; i < CTaskHistory::kEntryCount; ++i) types.push_back(history.GetEntry(i).TaskType);
    return types;
}

TEST(TaskHistory, KeepsFiveEntriesNewestFirstAndSkipsRepeats) {
    CTaskHistory history;
    // A fresh history has no empty slots: all five hold a default entry of type 1.
    EXPECT_EQ(Types(history), (std::vector<uint32_t>{1, 1, 1, 1, 1}));
    // Index 5 is one past the last slot. Asking for it is allowed and gives a default entry.
    EXPECT_EQ(history.GetEntry(5), STaskHistoryEntry());

    // The same carry twice is one entry, whatever the amount.
    EXPECT_TRUE(history.AddEntry(Entry(kCarry, 2, 1), false));
    // A refused entry changes nothing: the amount stays 1 and does not become 7.
    EXPECT_FALSE(history.AddEntry(Entry(kCarry, 2, 7), false));
    EXPECT_EQ(history.GetEntry(0).Amount, 1);
    // So the repeat rule cannot be plain equality of entries. It leaves the amount out, while
    // operator== counts it.
    EXPECT_NE(Entry(kCarry, 2, 1), Entry(kCarry, 2, 7));  // entries themselves differ
    // Another good is another activity.
    EXPECT_TRUE(history.AddEntry(Entry(kCarry, 3), false));

    // An idle entry takes the pending reason; the reason is spent either way.
    history.UpcomingIdleReason = 6;
    EXPECT_TRUE(history.AddEntry(Entry(kIdle), false));
    // The entry was passed in without a reason; AddEntry filled in the pending 6 and set the
    // pending value back to 1.
    EXPECT_EQ(history.GetEntry(0).IdleReason, 6u);
    EXPECT_EQ(history.UpcomingIdleReason, 1);
    history.UpcomingIdleReason = 6;
    EXPECT_FALSE(history.AddEntry(Entry(kIdle), false));  // the newest gives that reason already
    EXPECT_EQ(history.UpcomingIdleReason, 1);
    // The carry before the idle entry is not repeated behind it ...
    EXPECT_FALSE(history.AddEntry(Entry(kCarry, 3), false));
    // ... unless forced; a forced entry is always added.
    EXPECT_TRUE(history.AddEntry(Entry(kCarry, 3), true));
    EXPECT_TRUE(history.AddEntry(Entry(kCarry, 3), true));
    // From the newest: the two forced carries of good 3, the idle entry, the first carry of good 3
    // and the carry of good 2. The last default entry has been pushed out.
    EXPECT_EQ(Types(history), (std::vector<uint32_t>{kCarry, kCarry, kIdle, kCarry, kCarry}));

    // After more pushes the oldest go.
    for (uint32_t type : {2u, 3u, 4u, 5u, 6u, 7u}) history.AddEntry(Entry(type), false);
    // Six entries went into five slots, so even the first of them, type 2, is gone again.
    EXPECT_EQ(Types(history), (std::vector<uint32_t>{7, 6, 5, 4, 3}));
}

// Puts a history on a real settler, so that tasks reach it through HandleTask, and offers a round
// trip through the stored form.
class TaskHistoryOnEntity : public CSettlerWorld {
protected:
    void SetUp() override {
        CSettlerWorld::SetUp();
        struct SFixed {
            uint32_t Key;
            CStaticListEx& (*List)();
        } fixed[] = {{CStaticHistoryTaskTypeID::kIDManagerKey, &CStaticHistoryTaskTypeID::GetList},
                     {CStaticHistoryTaskFailureID::kIDManagerKey, &CStaticHistoryTaskFailureID::GetList},
                     {CStaticHistoryFleeReasonID::kIDManagerKey, &CStaticHistoryFleeReasonID::GetList},
                     {CStaticHistoryIdleReasonID::kIDManagerKey, &CStaticHistoryIdleReasonID::GetList}};
        // ResolveAll comes after the manager check, so that a manager exists under the key when
        // the list looks up its IDs. A manager that is already registered is used as it is.
        for (const SFixed& entry : fixed) {
            if (Tw::GetIDManagerByKey(entry.Key) == nullptr) {
                m_HistoryManagers.push_back(std::make_unique<Tw::CIDManager>(entry.Key, "TaskHistoryTest"));
            }
            entry.List().ResolveAll();
        }
        Tw::CIDManager* goods = Tw::GetIDManagerByKey(kGoodsIDManagerKey);
        // ID 4 is the good used by the push and storage tests. GetIDByName gives 0 for an unknown
        // name, so the good is registered once at most.
        if (goods->GetIDByName("G_Grain") == 0) goods->RegisterID("G_Grain", 4);
        m_Settler = Worker();
        m_History = new CTaskHistory();
        m_Settler->AddBehavior(m_History);
    }

    // Mode 0 writes XML text, which the storage test cuts apart. The inner scope destroys the
    // writer before the bytes are copied out of the stream, which is a local the writer must not
    // own.
    static std::string WriteHistory(CTaskHistory& history, uint32_t mode) {
        Tw::CMemoryStream stream;
        {
            std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
            writer->BeginOfBlock("root", 1, 1, 0);
            history.Serialize(writer.get(), 1);
            writer->EndOfBlock();
        }
        return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
    }
    // Writing leaves the stream at its end, so it is set back to 0 before reading. The reader
    // takes over the released stream. The root block has to match the one WriteHistory opens.
    static void ReadHistory(CTaskHistory& history, const std::string& data) {
        auto stream = std::make_unique<Tw::CMemoryStream>();
        stream->Write(data.data(), static_cast<uint32_t>(data.size()));
        stream->SetPosition(0);
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream.release(), true, false));
        reader->BeginOfBlock("root", 1, 1, 0);
        history.Serialize(reader.get(), 1);
        reader->EndOfBlock();
    }

    std::vector<std::unique_ptr<Tw::CIDManager>> m_HistoryManagers;
    CSettler* m_Settler = nullptr;
    CTaskHistory* m_History = nullptr;
};

TEST_F(TaskHistoryOnEntity, ThePushTaskAddsAnEntryWithoutAmount) {
    EXPECT_EQ(m_Settler->GetTaskHistory(), m_History);
    CTaskArgsTaskHistoryEntry push;
    push.TaskType = TASK_PUSH_ENTRY_ON_TASK_HISTORY;
    push.HistoryTaskType = TaskTypeDeliverResource.GetID();
    push.GoodType = 4;
    push.DestinationEntityType = TypeHouse;
    // Set so that the test can show it is dropped: the expected entry below has amount 0.
    push.Amount = 9;
    m_Settler->HandleTask(push);
    m_Settler->HandleTask(push);
    STaskHistoryEntry expected = Entry(kCarry, 4);
    expected.DestinationEntityType = TypeHouse;
    EXPECT_EQ(m_History->GetEntry(0), expected);
    // The second, equal push was refused, so the slot behind the newest still holds a default
    // entry.
    EXPECT_EQ(m_History->GetEntry(1).TaskType, 1u);
    // Does for the task what the second argument of AddEntry does for a direct call: the repeat is
    // added.
    push.AddEvenIfSameCurrent = true;
    m_Settler->HandleTask(push);
    EXPECT_EQ(m_History->GetEntry(1), expected);
}

TEST_F(TaskHistoryOnEntity, AFailedMoveMarksTheNewestEntry) {
    m_History->AddEntry(Entry(kCarry, 2), false);
    CTaskArgsTaskListID failed;
    failed.TaskType = TASK_LOG_ON_MOVE_FAILED;
    m_Settler->MovingEntityFlags = CMovingEntity::StateReached;
    m_Settler->HandleTask(failed);
    // The task alone is not enough. With the settler's state at StateReached the entry keeps its
    // default failure, 1.
    EXPECT_EQ(m_History->GetEntry(0).Failure, 1u);
    m_Settler->MovingEntityFlags = CMovingEntity::StateFailed;
    m_Settler->HandleTask(failed);
    EXPECT_EQ(m_History->GetEntry(0).Failure, TaskFailureNoPath.GetID());
    // The older entry keeps its 1: a failure is written to the newest entry and not to those
    // behind it.
    EXPECT_EQ(m_History->GetEntry(1).Failure, 1u);
}

TEST_F(TaskHistoryOnEntity, StoredFormKeepsFiveEntriesOrStartsOver) {
    m_History->AddEntry(Entry(kCarry, 4, 3), false);
    // The idle entry added next uses up this 16. The 7 set afterwards stays pending, so both an
    // entry's reason and a pending one go through storage.
    m_History->UpcomingIdleReason = 16;
    m_History->AddEntry(Entry(kIdle), false);
    m_History->GetNewestEntry().Failure = 2;
    m_History->UpcomingIdleReason = 7;
    // ReadHistory is not told the mode, so the reader has to recognise both forms by itself.
    for (uint32_t mode : {0u, 1u}) {
        CTaskHistory copy;
        ReadHistory(copy, WriteHistory(*m_History, mode));
        EXPECT_EQ(copy.UpcomingIdleReason, 7) << mode;
        for (uint32_t i = 0; i < CTaskHistory::kEntryCount; ++i) EXPECT_EQ(copy.GetEntry(i), m_History->GetEntry(i)) << i;
    }
    // A stored history of four or six entries starts over with defaults.
    const std::string xml = WriteHistory(*m_History, 0);
    const size_t first = xml.find("<TaskHistoryEntry");
    const size_t last = xml.rfind("<TaskHistoryEntry");
    const size_t lastEnd = xml.find("</TaskHistoryEntry>", last) + std::string("</TaskHistoryEntry>").size();
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(first, last);
    // One whole element, from its opening to its closing tag. Leaving it out gives a text of four
    // entries; putting it in before the first gives one of six.
    const std::string one = xml.substr(last, lastEnd - last);
    for (const std::string& text : {xml.substr(0, last) + xml.substr(lastEnd), xml.substr(0, first) + one + xml.substr(first)}) {
        CTaskHistory copy;
        // Put in before reading, so that five default entries afterwards prove that the old
        // content was cleared. The pending reason is still taken from the text.
        copy.AddEntry(Entry(kCarry), false);
        ReadHistory(copy, text);
        EXPECT_EQ(copy.UpcomingIdleReason, 7);
        EXPECT_EQ(Types(copy), (std::vector<uint32_t>{1, 1, 1, 1, 1}));
    }
}

}  // namespace
}  // namespace SettlerTest
