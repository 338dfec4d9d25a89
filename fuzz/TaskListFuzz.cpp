// Feeds arbitrary bytes as a task-list file ("Config\TaskLists\<name>.xml",
// any serialized form) to the task-list manager's load pass; with the
// first byte's low two bits 1 as an animation-set file to the animation
// sets, with 2 as a stored task time logger.  Every
// input gets fresh ID managers, so names it registers do not pile up.  Bad
// input must end in Tw::CException, never in a crash, a hang or unbounded
// memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/AnimSets/AnimationSets.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Tasks/TaskListMgr.h"
#include "EGameLogic/Tasks/TaskTimeLogger.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

// The vocabularies task lists and animation sets name, with a few names.
struct STaskListFuzzWorld {
    STaskListFuzzWorld() {
        const uint32_t keys[] = {0xA0773D5Du, 0xE2E1812Du, 0x94849E7Du, 0xDBC9684Du, 0x68D5322Du,
                                 0x6C908ECDu, 0xD9EDD2FDu, 0xAF65A62Du, 0xC861F72Du, 0xFAEF7D2Du,
                                 0xA7159DFDu, 0x5D3FBE55u, 0x32491EC5u, 0x044356DDu};
        for (uint32_t key : keys) {
            Managers.push_back(std::make_unique<Tw::CIDManager>(key, "TaskListFuzz"));
            Managers.back()->RegisterID("Walk");
        }
        Tw::CIDManager* lists = Tw::GetIDManagerByKey(EGL::CTaskListMgr::kTaskListNamesKey);
        lists->RegisterID("TL_FUZZ");
        Tw::GetIDManagerByKey(0x5D3FBE55u)->RegisterID("LogTypeWork");
        Tw::GetIDManagerByKey(0x32491EC5u)->RegisterID("TC_Work");
        SetNames = std::make_unique<Tw::CIDManager>(0u, "AnimSets");
        SetNames->RegisterID("AS_Fuzz");
    }
    std::vector<std::unique_ptr<Tw::CIDManager>> Managers;
    std::unique_ptr<Tw::CIDManager> SetNames;
};

// A list read from a task-list file, written again in the binary form
// (empty when the file does not read).
std::string TaskListFuzzBinary(const std::string& file) {
    TwFuzz::CFuzzFileSystem files;
    files.Set("Config\\TaskLists\\TL_FUZZ.xml", file);
    STaskListFuzzWorld world;
    try {
        EGL::CTaskListMgr manager(&files);
        manager.LoadAllTaskLists();
        EGL::CTaskList* list = manager.GetTaskListByName("TL_FUZZ");
        if (list == nullptr) return std::string();
        Tw::CMemoryStream out;
        std::unique_ptr<Tw::ISerializationWriter> writer(
            Tw::CreateSerializationWriter(Tw::SerializationModeBinary, &out, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        list->Serialize(writer.get(), 1);
        writer->EndOfBlock();
        writer->Finish();
        return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
    } catch (const Tw::CException&) {
        return std::string();
    }
}

// With TW_FUZZ_WRITE_SEEDS set, writes the sample data's task lists (each
// also in the binary form) and animation sets, and ends.
void TaskListFuzzWriteSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    const std::filesystem::path config = TwFuzz::SampleSharedFolder() / "config";
    for (const char* sub : {"tasklists", "animsets"}) {
        const bool lists = sub[0] == 't';
        const char selector = lists ? '\0' : '\1';
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(config / sub, error)) {
            const std::string bytes = TwFuzz::ReadDiskFile(entry.path());
            const std::string name = std::string(sub) + "-" + entry.path().filename().string();
            TwFuzz::WriteSeed(folder, name, std::string(1, selector) + bytes);
            const std::string binary = lists ? TaskListFuzzBinary(bytes) : std::string();
            if (!binary.empty()) TwFuzz::WriteSeed(folder, name + ".bin", std::string(1, selector) + binary);
        }
    }
    EGL::CTaskTimeLogger logger;
    logger.StartLogging(12, 40);
    logger.OnEverySecond(1200, 1200);
    logger.StartLogging(13, 1250);
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        Tw::CMemoryStream out;
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &out, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        writer->WriteObject(&logger, "Behavior", 0);
        writer->EndOfBlock();
        writer->Finish();
        TwFuzz::WriteSeed(folder, "logger-" + std::to_string(mode),
                          std::string(1, '\2') + std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize()));
    }
    exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TaskListFuzzWriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const uint8_t mode = data[0] & 3;
    const bool animSet = mode == 1;
    const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);
    TwFuzz::CFuzzFileSystem files;
    STaskListFuzzWorld world;
    try {
        if (mode == 2) {
            Tw::CMemoryStream stream;
            stream.Write(data + 1, static_cast<uint32_t>(size - 1));
            stream.SetPosition(0);
            std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
            reader->BeginOfBlock("root", 1, 1, 0);
            std::unique_ptr<Tw::IObject> object(reader->ReadNewObject("Behavior", 0));
            reader->EndOfBlock();
            if (auto* logger = dynamic_cast<EGL::CTaskTimeLogger*>(object.get())) {
                // Whatever was stored, counting stays inside the counts.
                if (logger->GetCurrentTask() < 0 || logger->GetCurrentTask() > 15) abort();
                logger->StartLogging(3, logger->CurrentTaskStartTurn + 10);
                logger->OnEverySecond(1200, 1200);
            }
        } else if (animSet) {
            files.Set("Config\\AnimSets\\AS_Fuzz.xml", file);
            EGL::CAnimationSets sets;
            sets.LoadAll(world.SetNames.get(), files);
            const EGL::SAnimSet* set = sets.GetAnimSet(1);
            if (set == nullptr) abort();
            for (const EGL::CAnimCategory& category : set->Categories) {
                uint32_t total = 0;
                for (const EGL::SRandomAnim& entry : category.RandomAnims) {
                    if (entry.MinCityReputationIndex == 0) total += entry.Rank;
                }
                if (total != category.TotalRank) abort();
                if (category.HasRandomAnims) category.GetRandomAnim(1);
            }
        } else {
            files.Set("Config\\TaskLists\\TL_FUZZ.xml", file);
            EGL::CTaskListMgr manager(&files);
            manager.LoadAllTaskLists();
            if (const EGL::CTaskList* list = manager.GetTaskList(1)) {
                // Every task is of the class its type takes.
                for (uint32_t i = 0; i < list->GetTaskCount(); ++i) {
                    const EGL::CTaskArgs* task = list->GetTask(i);
                    const uint32_t expected = EGL::GetTaskArgsClassOfTaskType(task->TaskType);
                    if (expected != 0 && !EGL::IsTaskArgsClassOrDerived(task->GetClassIdentifier(), expected)) abort();
                }
                EGL::SPreloadHints hints;
                manager.CollectPreloadHints(hints);
            }
        }
    } catch (const Tw::CException&) {
    }
    return 0;
}
