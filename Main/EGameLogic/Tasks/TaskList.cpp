/*
 * Reads and writes a task list with its category, script, tasks and optional abort task.
 * CTaskList::Serialize lays out the file and passes each task to SerializeTask, which creates the
 * object by class id, lets it load itself and then checks that its class fits its task type.
 * Ownership moves from SerializeTask to the list's unique pointers. A bad task ends the reading
 * with an exception, and the list then keeps the tasks read before it.
 */
#include "EGameLogic/Tasks/TaskList.h"

#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Xml/XmlSerializationReader.h"
#include "TwLib/Xml/XmlSerializationWriter.h"

namespace EGL {
namespace {

constexpr uint32_t kListOpt = Tw::SerializationFlagOptional;
constexpr uint32_t kTaskListNamesKey = 0x044356DDu;

TW_REGISTER_CLASS(EGL::CTaskList, CTaskList::kClassId);

// Used for error texts: an unregistered manager or unknown number gives an empty string, so the
// formatting always gets a valid pointer.
const char* TaskListName(uint32_t number) {
    const Tw::CIDManager* names = Tw::GetIDManagerByKey(kTaskListNamesKey);
    return names != nullptr && names->IsValidID(number) ? names->GetName(number).c_str() : "";
}

const char* TaskTypeName(uint32_t taskType) {
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(kTaskTypesIDManagerKey);
    return types != nullptr && types->IsValidID(taskType) ? types->GetName(taskType).c_str() : "";
}

// Reads one task: a class-factory block whose class must be a task-argument
// class known to the factory and fit the task type it names (handlers take
// the task as the class registered for its type).  Writes one otherwise.
CTaskArgs* SerializeTask(Tw::ISerializer* serializer, CTaskArgs* task, const char* name, uint32_t listNumber,
                         uint32_t index, bool allowNone = false) {
    if (!serializer->IsReading()) {
        uint32_t classId = task->GetClassIdentifier();
        const uint32_t version = serializer->BeginOfClassFactoryBlock(name, classId, task->GetSerializationVersion(), 0);
        task->Serialize(serializer, version);
        serializer->EndOfClassFactoryBlock();
        return task;
    }
    uint32_t classId = 0;
    // When reading, the block fills in classId, which goes in as 0 and stays 0 if no class was
    // found for it.
    const uint32_t version = serializer->BeginOfClassFactoryBlock(name, classId, 1, 0);
    Tw::CStr className;
    // The XML form names the class; an unknown name is reported by it.
    if (dynamic_cast<Tw::CXmlSerializationReader*>(serializer) != nullptr) {
        serializer->SerializeAttributeStr(className, "classname", kListOpt);
    }
    // Both tests are needed: a class name with id 0 is an unknown class, not an absent task, and
    // must reach the error below even where none is allowed.
    if (classId == 0 && className.IsEmpty() && allowNone) {
        serializer->EndOfClassFactoryBlock();
        return nullptr;
    }
    Tw::IObject* object = classId != 0 ? Tw::GetClassFactory()->CreateObject(classId) : nullptr;
    std::unique_ptr<CTaskArgs> created(dynamic_cast<CTaskArgs*>(object));
    if (created == nullptr) {
        // The failed cast left created empty, so the object of a foreign class is still owned by
        // the raw pointer and has to be deleted before the throw.
        delete object;
        Tw::ThrowFormattedError("Task list \"%s\": task %u is of the class \"%s\" (0x%08x), which is no task-argument "
                                "class",
                                TaskListName(listNumber), index, className.c_str(), classId);
    }
    created->Serialize(serializer, version);
    serializer->EndOfClassFactoryBlock();
    // The check has to wait until here, because TaskType is only known once the task has read
    // itself. If it throws, created deletes the task.
    const uint32_t expected = GetTaskArgsClassOfTaskType(created->TaskType);
    // An expected class of 0 skips the check. Derived classes pass: a type that takes
    // CTaskArgsSelectCarryingHand also accepts CTaskArgsPutResourceIntoHand.
    if (expected != 0 && !IsTaskArgsClassOrDerived(classId, expected)) {
        Tw::ThrowFormattedError("Task list \"%s\": task %u (%s) is of the class \"%s\", but its task type takes "
                                "the class \"%s\"",
                                TaskListName(listNumber), index, TaskTypeName(created->TaskType),
                                Tw::GetClassFactory()->GetClassName(classId),
                                Tw::GetClassFactory()->GetClassName(expected));
    }
    return created.release();
}

}  // namespace

// Clears explicitly to fix the order from last to first, which the vector's own destructor does
// not promise. The abort task goes afterwards, with the members.
CTaskList::~CTaskList() { ClearTasks(); }

void CTaskList::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    serializer->SerializeStr(m_Script, "Script", kListOpt);
    serializer->SerializeID(m_Category, Tw::GetIDManagerByKey(kTaskCategoriesKey), "Category", 0);
    if (serializer->IsReading()) {
        ClearTasks();
        const uint32_t count = serializer->BeginOfCollection("Tasks", 0, 0);
        for (uint32_t i = 0; i < count; ++i) m_Tasks.emplace_back(SerializeTask(serializer, nullptr, "Task", m_Number, i));
        serializer->EndOfCollection();
        if (serializer->BeginOfBlock("OnAbort", 1, 1, kListOpt) != 0) {
            // The abort task is reported under the index after the last task, so in a list of
            // three tasks (0 to 2) an error names it task 3. A none object gives null here.
            m_AbortTask.reset(SerializeTask(serializer, nullptr, "Task", m_Number, count, true));
        }
        serializer->EndOfBlock();
        return;
    }
    serializer->BeginOfCollection("Tasks", GetTaskCount(), 0);
    // The index 0 is only a filler, since the writing branch of SerializeTask uses neither it nor
    // the list number.
    for (auto& task : m_Tasks) SerializeTask(serializer, task.get(), "Task", m_Number, 0);
    serializer->EndOfCollection();
    // The XML form leaves OnAbort out for a list without an abort task; the
    // binary forms always hold the block (a none object in it).
    const bool xml = dynamic_cast<Tw::CXmlSerializationWriter*>(serializer) != nullptr;
    if (m_AbortTask == nullptr && xml) return;
    serializer->BeginOfBlock("OnAbort", 1, 1, 0);
    if (m_AbortTask != nullptr) {
        SerializeTask(serializer, m_AbortTask.get(), "Task", m_Number, 0);
    } else {
        // Class id 0 marks the none object, which the allowNone case of SerializeTask turns back
        // into a null abort task.
        uint32_t none = 0;
        serializer->BeginOfClassFactoryBlock("Task", none, 1, 0);
        serializer->EndOfClassFactoryBlock();
    }
    serializer->EndOfBlock();
}

}  // namespace EGL
