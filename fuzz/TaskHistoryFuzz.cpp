// Feeds arbitrary saved task histories (a block "History" in any serialized
// form) to an unattached history: the pending idle reason and the entries.
// Bad input must end in Tw::CException, never in a crash, a hang or
// unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

// Runs once, before any history is written or read, and sets up the names that the static lists
// resolve against. The goods and entity managers get one name each, both at ID 1, which are the
// values the busy seed uses.
void HistoryFuzzIDManagers() {
    for (uint32_t key : {EGL::kGoodsIDManagerKey, EGL::kEntityTypesIDManagerKey}) {
        // A manager is made only where none holds the key yet. The pointer is not kept, because
        // the next lines find the manager again by its key, and nothing here deletes it, so it
        // lives until the process ends.
        if (Tw::FindIDManagerIndex(key) == 0) new Tw::CIDManager(key, "TaskHistoryFuzz");
    }
    Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey)->RegisterID("G_Wood", 1);
    Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey)->RegisterID("B_Storehouse", 1);
    struct SFixed {
        uint32_t Key;
        EGL::CStaticListEx& (*List)();
    } fixed[] = {{EGL::CStaticHistoryTaskTypeID::kIDManagerKey, &EGL::CStaticHistoryTaskTypeID::GetList},
                 {EGL::CStaticHistoryTaskFailureID::kIDManagerKey, &EGL::CStaticHistoryTaskFailureID::GetList},
                 {EGL::CStaticHistoryFleeReasonID::kIDManagerKey, &EGL::CStaticHistoryFleeReasonID::GetList},
                 {EGL::CStaticHistoryIdleReasonID::kIDManagerKey, &EGL::CStaticHistoryIdleReasonID::GetList}};
    // Each list's manager has to exist before ResolveAll runs on that list, hence the check and
    // creation first in each pass.
    for (const SFixed& entry : fixed) {
        if (Tw::FindIDManagerIndex(entry.Key) == 0) new Tw::CIDManager(entry.Key, "TaskHistoryFuzz");
        entry.List().ResolveAll();
    }
}

std::string HistoryFuzzWrite(EGL::CTaskHistory& history, uint32_t mode) {
    return TwFuzz::WriteSerializedBlock("History", mode, [&](Tw::ISerializationWriter* writer) { history.Serialize(writer, 1); });
}

// Seeds: a fresh history and one with carries, an idle entry and a failure.
void HistoryFuzzWriteSeeds(const char* folder) {
    EGL::CTaskHistory fresh;
    EGL::CTaskHistory busy;
    EGL::STaskHistoryEntry carry;
    carry.TaskType = 13;
    carry.GoodType = 1;
    carry.DestinationEntityType = 1;
    busy.AddEntry(carry, false);
    busy.UpcomingIdleReason = 16;
    EGL::STaskHistoryEntry idle;
    idle.TaskType = EGL::STaskHistoryEntry::kIdleTaskType;
    busy.AddEntry(idle, false);
    // The failure is set after the idle entry went in, so it lands on the newest entry. The reason
    // 6 follows the last AddEntry, so it is still pending when the seed is written.
    busy.GetNewestEntry().Failure = EGL::STaskHistoryEntry::kFailureNoPath;
    busy.UpcomingIdleReason = 6;
    int number = 0;
    for (EGL::CTaskHistory* history : {&fresh, &busy}) {
        for (uint32_t mode : TwFuzz::kSerializationModes) {
            // The number runs on across both loops, so the fresh history takes the first names and
            // the busy one the next, with no file overwritten.
            TwFuzz::WriteSeed(folder, "history" + std::to_string(number++), HistoryFuzzWrite(*history, mode));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    HistoryFuzzIDManagers();
    if (const char* folder = TwFuzz::SeedFolder()) {
        HistoryFuzzWriteSeeds(folder);
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    try {
        std::unique_ptr<Tw::ISerializationReader> reader = TwFuzz::OpenSerializedInput(data, size);
        EGL::CTaskHistory history;
        // Block name and version match what HistoryFuzzWrite produces, so the seeds get past this
        // point.
        reader->BeginOfBlock("History", 1, 1, 0);
        history.Serialize(reader.get(), 1);
        reader->EndOfBlock();
        EGL::STaskHistoryEntry idle;
        idle.TaskType = EGL::STaskHistoryEntry::kIdleTaskType;
        // Adding an entry after the read exercises AddEntry on whatever pending reason and entries
        // the input left behind.
        history.AddEntry(idle, false);
    } catch (const Tw::CException&) {
    }
    return 0;
}
