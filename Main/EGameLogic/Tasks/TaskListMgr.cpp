/*
 * Keeps the parsed task lists in a vector indexed by list number and fills it in two ways: the
 * load pass reads the named lists up front, and GetTaskList reads an entry that is still empty
 * when it is asked for. Both go through ReadTaskList and note a failed file in m_Unreadable, so
 * that it is not tried again on demand. ReplaceTaskList swaps an entry and moves the old list to
 * m_Retired, which keeps pointers handed out earlier valid. The stall reports remember in two sets
 * what they have already logged.
 */
#include "EGameLogic/Tasks/TaskListMgr.h"

#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Tasks/TaskArgsStored.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/System/MessageTracer.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/FileException.h"

namespace EGL {
namespace {

// Zero means that a task names nothing here and is dropped. Duplicates are kept, so a hint list
// can hold the same ID several times.
void AppendNonZero(std::vector<uint32_t>& list, uint32_t value) {
    if (value != 0) list.push_back(value);
}

}  // namespace

CTaskListMgr::CTaskListMgr(Tw::IFileSystem* fileSystem)
    : m_FileSystem(fileSystem != nullptr ? fileSystem : Tw::GetFileSystemMgr()) {
    // The managers leave the global table again when they go (also when
    // this constructor throws).
    m_TaskTypes = std::make_unique<Tw::CIDManager>(kTaskTypesIDManagerKey);
    m_Reserved = std::make_unique<Tw::CIDManager>(kReservedIDManagerKey);
    // Looked up, not owned, so the destructor leaves it alone. It may be null, and the functions
    // below test for that before they use it.
    m_TaskListNames = Tw::GetIDManagerByKey(kTaskListNamesKey);
    // Entry 0 is an empty list, so that real lists start at 1 and a number serves directly as
    // index. GetTaskList still answers null for 0.
    m_Lists.push_back(std::make_unique<CTaskList>(0));
    FillTaskTypeIDManager(*m_TaskTypes);
}

// The lists go before the ID managers, the reverse of the order in which they were made. Retired
// lists end here too, so no task pointer may be used after this.
CTaskListMgr::~CTaskListMgr() {
    m_Lists.clear();
    m_Retired.clear();
    m_Reserved.reset();
    m_TaskTypes.reset();
}

// A list named TL_WORK gives Config\TaskLists\TL_WORK.xml; a number without a name leaves the part
// before the extension out.
Tw::CStr CTaskListMgr::PathOf(uint32_t number) const {
    const bool named = m_TaskListNames != nullptr && m_TaskListNames->IsValidID(number);
    Tw::CStr path("Config\\TaskLists\\");
    if (named) path += m_TaskListNames->GetName(number);
    path += ".xml";
    return path;
}

// The unique_ptr holds the list while it is read, so an exception frees the half-filled list and
// leaves m_Lists as it was.
std::unique_ptr<CTaskList> CTaskListMgr::ReadTaskList(uint32_t number) const {
    auto list = std::make_unique<CTaskList>(number);
    Tw::LoadObjectFromXml(list.get(), *m_FileSystem, PathOf(number), "root");
    return list;
}

void CTaskListMgr::LoadAllTaskLists() {
    const uint32_t count = m_TaskListNames != nullptr ? m_TaskListNames->GetNumberOfIDs() : 1;
    // Only ever grows, so entries past the named ones stay. New entries are null until they are
    // read. Without the name manager count is 1 and the loop does nothing.
    if (m_Lists.size() < count) m_Lists.resize(count);
    for (uint32_t i = 1; i < count; ++i) {
        try {
            m_Lists[i] = ReadTaskList(i);
        } catch (const Tw::CFileException& error) {
            // When the read throws, the assignment above has not happened and an earlier list
            // would still be in place; dropping it keeps the entry in step with its mark.
            m_Lists[i].reset();
            MarkUnreadable(i, error.GetMessage().c_str());
        }
    }
    // Not reached when another kind of exception leaves the loop: the names then stay unlocked,
    // and GetTaskList reads the remaining lists on demand.
    if (m_TaskListNames != nullptr) m_TaskListNames->Lock();
}

void CTaskListMgr::MarkUnreadable(uint32_t number, const char* reason) {
    // Grown as needed: marking number 5 in an empty vector makes six flags, of which the first
    // five are false.
    if (m_Unreadable.size() <= number) m_Unreadable.resize(number + 1, false);
    if (m_Unreadable[number]) return;
    m_Unreadable[number] = true;
    // Told once; entities that ask for the list find none.
    Tw::LogPrintf("Task list %s was not read: %s\n", PathOf(number).c_str(), reason);
}

bool CTaskListMgr::IsUnreadable(uint32_t number) const {
    return number < m_Unreadable.size() && m_Unreadable[number];
}

const CTaskList* CTaskListMgr::GetTaskList(uint32_t number) {
    if (number == 0 || number >= m_Lists.size()) return nullptr;
    // The mark counts only while the entry is empty, so a list put in by ReplaceTaskList is
    // answered even if its file had failed before.
    if (m_Lists[number] == nullptr && !IsUnreadable(number)) {
        Tw::CMessageTracer* tracer = Tw::GetMessageTracer();
        tracer->AddTraceRecord("Turn %d: loading TL '", static_cast<uintptr_t>(static_cast<uint32_t>(GetLogicTurn())));
        tracer->AddTraceText(PathOf(number).c_str());
        tracer->AddTraceRecord("'.\n");
        try {
            // The handler below takes the general exception class, not just file errors as in the
            // load pass, so a malformed list also ends as a marked entry and a null answer.
            m_Lists[number] = ReadTaskList(number);
        } catch (const Tw::CException& error) {
            MarkUnreadable(number, error.GetMessage().c_str());
        }
    }
    return m_Lists[number].get();
}

CTaskList* CTaskListMgr::GetTaskListByName(const char* name) {
    const uint32_t number = m_TaskListNames != nullptr && name != nullptr ? m_TaskListNames->GetIDByName(name) : 0;
    // Casting const away is allowed because the manager holds its lists as non-const objects.
    return const_cast<CTaskList*>(GetTaskList(number));
}

uint32_t CTaskListMgr::ReplaceTaskList(const char* name, CTaskList* list) {
    // Ownership is taken before anything can throw, so the new list is freed on every early exit.
    std::unique_ptr<CTaskList> owned(list);
    const uint32_t number = m_TaskListNames != nullptr && name != nullptr ? m_TaskListNames->GetIDByName(name) : 0;
    // A null list only looks up the number; the list in place stays.
    if (owned == nullptr) return number;
    if (number >= m_Lists.size()) m_Lists.resize(number + 1);
    if (m_Lists[number] != nullptr) {
        owned->SetScript(m_Lists[number]->GetScript());
        // Task-list items of running entities point at tasks of the old
        // list: it is retired, not deleted, while the manager lives.
        m_Retired.push_back(std::move(m_Lists[number]));
    }
    // The list gets the number of its new entry, since the stall reports identify a list by its
    // own number.
    owned->SetNumber(number);
    m_Lists[number] = std::move(owned);
    return number;
}

// With unhandled types given, each is logged once by task type; with none, the list itself is
// logged once by number. For types 7, 9, 7 with 9 told earlier, one line appears, for 7.
void CTaskListMgr::ReportStalledTaskList(const CTaskList& list, uint32_t entityType,
                                         const std::vector<uint32_t>& unhandledTaskTypes) {
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(kEntityTypesIDManagerKey);
    const Tw::CStr typeName = types != nullptr && types->IsValidID(entityType) ? types->GetName(entityType) : "";
    const uint32_t number = list.GetNumber();
    const Tw::CStr listName =
        m_TaskListNames != nullptr && m_TaskListNames->IsValidID(number) ? m_TaskListNames->GetName(number) : "";
    if (unhandledTaskTypes.empty()) {
        if (m_StalledListsTold.insert(number).second) {
            Tw::LogPrintf("Task list %s ran through without waiting on an entity of type %s; it goes on next turn.\n",
                          listName.c_str(), typeName.c_str());
        }
        return;
    }
    for (const uint32_t task : unhandledTaskTypes) {
        if (!m_StallsTold.insert(task).second) continue;
        const Tw::CStr taskName = m_TaskTypes->IsValidID(task) ? m_TaskTypes->GetName(task) : "";
        Tw::LogPrintf("Task %s (%u) has no handler on an entity of type %s: task list %s ran through without "
                      "waiting and goes on next turn.\n",
                      taskName.c_str(), task, typeName.c_str(), listName.c_str());
    }
}

// Walks only lists that are loaded now and reads none, so it is of most use after the load pass.
// Retired lists are not visited.
void CTaskListMgr::CollectPreloadHints(SPreloadHints& hints) const {
    for (const auto& list : m_Lists) {
        if (list == nullptr) continue;
        for (uint32_t i = 0; i < list->GetTaskCount(); ++i) {
            const CTaskArgs* task = list->GetTask(i);
            // The class identifier must match exactly, which is what makes the static_casts valid.
            // A new class derived from one of these needs its own case to be collected.
            switch (task->GetClassIdentifier()) {
                case CTaskArgsEffectType::kClassId:
                    AppendNonZero(hints.EffectTypes, static_cast<const CTaskArgsEffectType*>(task)->EffectType);
                    break;
                case CTaskArgsParticleEffectIndexAndType::kClassId:
                    AppendNonZero(hints.EffectTypes,
                                  static_cast<const CTaskArgsParticleEffectIndexAndType*>(task)->EffectType);
                    break;
                case CTaskArgsAnimation::kClassId:
                // Shares the cast of the animation case, which holds only as long as
                // CTaskArgsSubAnim derives from CTaskArgsAnimation.
                case CTaskArgsSubAnim::kClassId:
                    AppendNonZero(hints.Animations, static_cast<const CTaskArgsAnimation*>(task)->AnimID);
                    break;
                case CTaskArgsGoodAmount::kClassId:
                    AppendNonZero(hints.Goods, static_cast<const CTaskArgsGoodAmount*>(task)->GoodAmount.GoodType);
                    break;
                case CTaskArgsPutResourceIntoHand::kClassId:
                    AppendNonZero(hints.Goods,
                                  static_cast<const CTaskArgsPutResourceIntoHand*>(task)->GoodAmount.GoodType);
                    break;
                case CTaskArgsStateWorkWaitUntil::kClassId: {
                    const auto* work = static_cast<const CTaskArgsStateWorkWaitUntil*>(task);
                    for (const auto& sound : work->Sounds) AppendNonZero(hints.Resources.Sounds, sound.ID);
                    for (const auto& spawn : work->EffectsToSpawn) AppendNonZero(hints.EffectTypes, spawn.EffectType);
                    break;
                }
                default:
                    break;
            }
        }
    }
}

}  // namespace EGL
