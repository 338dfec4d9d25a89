#include "GGlue/TaskCategories/TaskCategoryMgr.h"

#include <new>

#include "GGlue/Loading/TypeFileWriter.h"
#include "GGlue/Loading/TypedListReader.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace GGlue {

const char* const g_TaskCategoriesFileName = "Config\\TaskCategories.xml";

namespace {

Tw::CIDManager* g_TaskCategoryIDManager = nullptr;

}  // namespace

CTaskCategoryMgr::CTaskCategoryMgr()
    : m_IDManager(std::make_unique<Tw::CIDManager>(kTaskCategoriesIDManagerKey, nullptr)) {
    g_TaskCategoryIDManager = m_IDManager.get();
}

CTaskCategoryMgr::~CTaskCategoryMgr() {
    if (g_TaskCategoryIDManager == m_IDManager.get()) g_TaskCategoryIDManager = nullptr;
    m_IDManager.reset();
    m_Props.GetTaskCategories().clear();
    m_Reading.clear();
}

void CTaskCategoryMgr::SerializeMembers(Tw::ISerializer& serializer) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescMemberObject<EGL::CTaskCategoriesProps>(
            b.Next(), TW_MEMBER_OFFSET(CTaskCategoryMgr, m_Props), "Logic", Tw::SerializationFlagOptional);
    });
    table.Serialize(&serializer, this);
}

void CTaskCategoryMgr::LoadTaskCategories(const Tw::CStr& path) {
    m_Props.SetIDManager(m_IDManager.get());
    std::unique_ptr<EGL::CTaskCategoryProps> pending;
    STypedListCallbacks callbacks;
    callbacks.managerMembers = [this](Tw::ISerializer& reader) { SerializeMembers(reader); };
    callbacks.readParts = [&pending](Tw::ISerializer& reader) {
        pending = ReadTypedPart<EGL::CTaskCategoryProps>(reader, "Logic", 0);
    };
    callbacks.store = [this, &pending](uint32_t id) { TableSlot(m_Reading, id) = std::move(pending); };
    ReadTypedListFile(*Tw::GetFileSystemMgr(), path, *m_IDManager,
                      STypedListLayout{"root", "TaskCategories", "Category"}, callbacks);

    m_Props.GetTaskCategories().clear();
    if (m_Reading.empty()) m_Reading.resize(1);
    for (std::unique_ptr<EGL::CTaskCategoryProps>& props : m_Reading) {
        if (!props) props = std::make_unique<EGL::CTaskCategoryProps>();
        m_Props.GetTaskCategories().push_back(props.get());
    }
}

void CTaskCategoryMgr::SaveTaskCategories(const Tw::CStr& path) {
    SaveXmlFile(path, [this](Tw::ISerializer& writer) {
        writer.BeginOfBlock("root", 1, 1, 0);
        SerializeMembers(writer);
        WriteTypedListCollection(writer, *m_IDManager, "TaskCategories", "Category",
                                 static_cast<uint32_t>(m_Reading.size()), [this](Tw::ISerializer& out, uint32_t id) {
                                     out.WriteObject(m_Reading[id].get(), "Logic", 0);
                                 });
        writer.EndOfBlock();
    });
}

ITaskCategoryMgr* CreateTaskCategoryMgr() { return new (std::nothrow) CTaskCategoryMgr(); }

Tw::CIDManager* GetTaskCategoryIDManager() { return g_TaskCategoryIDManager; }

}  // namespace GGlue
