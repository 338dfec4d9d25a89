#include "GGlue/DamageClasses/DamageClassesPropsMgr.h"

#include <new>

#include "GGlue/Loading/TypeFileWriter.h"
#include "GGlue/Loading/TypedListReader.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace GGlue {

const char* const g_DamageClassesFileName = "Config\\DamageClasses.xml";

namespace {

Tw::CIDManager* g_DamageClassIDManager = nullptr;

}  // namespace

CDamageClassesPropsMgr::CDamageClassesPropsMgr()
    : m_IDManager(std::make_unique<Tw::CIDManager>(kDamageClassesIDManagerKey, nullptr)) {
    g_DamageClassIDManager = m_IDManager.get();
}

CDamageClassesPropsMgr::~CDamageClassesPropsMgr() {
    if (g_DamageClassIDManager == m_IDManager.get()) g_DamageClassIDManager = nullptr;
    m_IDManager.reset();
    m_Props.GetDamageClasses().clear();
    m_Reading.clear();
}

void CDamageClassesPropsMgr::SerializeMembers(Tw::ISerializer& serializer) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescMemberObject<EGL::CDamageClassesProps>(
            b.Next(), TW_MEMBER_OFFSET(CDamageClassesPropsMgr, m_Props), "Logic", Tw::SerializationFlagOptional);
    });
    table.Serialize(&serializer, this);
}

void CDamageClassesPropsMgr::LoadDamageClasses(const Tw::CStr& path) {
    m_Props.SetIDManager(m_IDManager.get());
    std::unique_ptr<EGL::CDamageClassProps> pending;
    STypedListCallbacks callbacks;
    callbacks.managerMembers = [this](Tw::ISerializer& reader) { SerializeMembers(reader); };
    callbacks.readParts = [&pending](Tw::ISerializer& reader) {
        pending = ReadTypedPart<EGL::CDamageClassProps>(reader, "Logic", 0);
    };
    callbacks.store = [this, &pending](uint32_t id) { TableSlot(m_Reading, id) = std::move(pending); };
    ReadTypedListFile(*Tw::GetFileSystemMgr(), path, *m_IDManager,
                      STypedListLayout{"root", "DamageClasses", "DamageClass"}, callbacks);

    m_Props.GetDamageClasses().clear();
    if (m_Reading.empty()) m_Reading.resize(1);
    for (std::unique_ptr<EGL::CDamageClassProps>& props : m_Reading) {
        if (!props) props = std::make_unique<EGL::CDamageClassProps>();
        m_Props.GetDamageClasses().push_back(props.get());
    }
}

void CDamageClassesPropsMgr::SaveDamageClasses(const Tw::CStr& path) {
    SaveXmlFile(path, [this](Tw::ISerializer& writer) {
        writer.BeginOfBlock("root", 1, 1, 0);
        SerializeMembers(writer);
        WriteTypedListCollection(writer, *m_IDManager, "DamageClasses", "DamageClass",
                                 static_cast<uint32_t>(m_Reading.size()), [this](Tw::ISerializer& out, uint32_t id) {
                                     out.WriteObject(m_Reading[id].get(), "Logic", 0);
                                 });
        writer.EndOfBlock();
    });
}

IDamageClassPropsMgr* CreateDamageClassPropsMgr() { return new (std::nothrow) CDamageClassesPropsMgr(); }

Tw::CIDManager* GetDamageClassIDManager() { return g_DamageClassIDManager; }

}  // namespace GGlue
