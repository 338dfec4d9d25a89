/*
 * Reads the water types of the base file and the optional extension file into a logic and a
 * display table, both indexed by water type number. The ID manager is made in the constructor and
 * lives as long as the object, so unlike terrain types, water types keep their numbers when
 * LoadWater runs again. Records are gathered in m_Reading first and copied to the tables only
 * after both files are read and the display's derived values are computed.
 */
#include "GGlue/Water/GlueWaterPropsMgr.h"

#include <new>

#include "GGlue/Loading/TypedListReader.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace GGlue {

const char* const g_WaterFileName = "Config\\Water.xml";
const char* const g_WaterTypesExFileName = "Config\\WaterTypesEx1.xml";

namespace {

Tw::CIDManager* g_WaterTypeIDManager = nullptr;

}  // namespace

// Both parts are optional; a type that leaves one out keeps that part's defaults.
void CGlueWaterPropsMgr::SWaterTypeRecord::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescMemberObject<EGL::CWaterTypeProps>(b.Next(), TW_MEMBER_OFFSET(SWaterTypeRecord, Logic),
                                                             "Logic", Tw::SerializationFlagOptional);
        Tw::InitMemberDescMemberObject<ED::CWaterTypeProps>(b.Next(), TW_MEMBER_OFFSET(SWaterTypeRecord, Display),
                                                            "Display", Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

CGlueWaterPropsMgr::CGlueWaterPropsMgr()
    : m_WaterTypes(std::make_unique<Tw::CIDManager>(kWaterTypesIDManagerKey, nullptr)) {
    // The manager constructed last is the one that GetWaterTypeIDManager returns, even before it
    // has loaded anything.
    g_WaterTypeIDManager = m_WaterTypes.get();
}

CGlueWaterPropsMgr::~CGlueWaterPropsMgr() {
    // Leaves the shared pointer alone when a manager constructed later has already replaced it
    // with its own.
    if (g_WaterTypeIDManager == m_WaterTypes.get()) g_WaterTypeIDManager = nullptr;
    m_WaterTypes.reset();
}

void CGlueWaterPropsMgr::SerializeMembers(Tw::ISerializer& serializer) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescMemberObject<EGL::CWaterProps>(b.Next(), TW_MEMBER_OFFSET(CGlueWaterPropsMgr, m_LogicProps),
                                                         "Logic", Tw::SerializationFlagOptional);
        Tw::InitMemberDescMemberObject<ED::CWaterProps>(b.Next(), TW_MEMBER_OFFSET(CGlueWaterPropsMgr, m_DisplayProps),
                                                        "Display", Tw::SerializationFlagOptional);
    });
    table.Serialize(&serializer, this);
}

void CGlueWaterPropsMgr::LoadWater(const Tw::CStr& path) {
    m_LogicProps.SetWaterTypeIDManager(m_WaterTypes.get());
    m_DisplayProps.SetWaterTypeIDManager(m_WaterTypes.get());
    m_LogicProps.GetWaterTypes().clear();
    m_DisplayProps.GetWaterTypes().clear();
    // Drops records left by an earlier load that threw before reaching the end.
    m_Reading.clear();

    Tw::IFileSystem& files = *Tw::GetFileSystemMgr();
    std::unique_ptr<SWaterTypeRecord> pending;
    STypedListCallbacks callbacks;
    callbacks.managerMembers = [this](Tw::ISerializer& reader) { SerializeMembers(reader); };
    callbacks.readParts = [&pending](Tw::ISerializer& reader) {
        // A fresh record for each type means that a type repeated in the extension file replaces
        // the base one entirely. The store callback moves from pending, so it relies on this
        // callback having run first.
        pending = std::make_unique<SWaterTypeRecord>();
        pending->Serialize(&reader, 1);
    };
    callbacks.store = [this, &pending](uint32_t id) { TableSlot(m_Reading, id) = std::move(*pending); };
    ReadTypedListFile(files, path, *m_WaterTypes, STypedListLayout{"root", "WaterTypes", "WaterType"}, callbacks);
    ReadTypedListFileIfExists(files, g_WaterTypesExFileName, *m_WaterTypes,
                              STypedListLayout{nullptr, "WaterTypes", "WaterType"}, callbacks);

    uint32_t count = m_WaterTypes->GetNumberOfIDs();
    // Keeps at least the entry for number 0, so the tables are not empty even when no type is
    // known.
    if (count < 1) count = 1;
    // Numbers without a record, such as a type named only in an earlier load, get a default one
    // here, so the loop can index m_Reading up to count.
    if (m_Reading.size() < count) m_Reading.resize(count);
    m_LogicProps.GetWaterTypes().resize(count);
    m_DisplayProps.GetWaterTypes().resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Has to come before the copy below, or the display table would receive records without
        // their derived values. Default records go through it too.
        m_Reading[i].Display.ComputeDerivedValues();
        m_LogicProps.GetWaterTypes()[i] = m_Reading[i].Logic;
        m_DisplayProps.GetWaterTypes()[i] = m_Reading[i].Display;
    }
    m_Reading.clear();
}

IGlueWaterPropsMgr* CreateGlueWaterPropsMgr() { return new (std::nothrow) CGlueWaterPropsMgr(); }

Tw::CIDManager* GetWaterTypeIDManager() { return g_WaterTypeIDManager; }

}  // namespace GGlue
