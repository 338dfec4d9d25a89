/*
 * Turns the terrain files into three tables indexed by terrain type number: logic, display and map
 * editor. LoadTerrain drops the old ID managers, makes new ones and lets the typed list reader
 * call back for each type. The callbacks gather whole records in m_Reading, which are split into
 * the tables once both files are read. Type numbers and ID manager pointers from an earlier load
 * must therefore not be kept across the next one. A file-wide pointer publishes the type ID
 * manager of the latest load.
 */
#include "GGlue/Terrain/TerrainPropsMgr.h"

#include <new>

#include "GGlue/Loading/TypedListReader.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace GGlue {

const char* const g_TerrainFileName = "Config\\Terrain.xml";
const char* const g_TerrainExFileName = "Config\\TerrainEx.xml";

namespace {

Tw::CIDManager* g_TerrainTypeIDManager = nullptr;

}  // namespace

// A type may leave out any of the three parts, which then keep their defaults. The required Clime
// matters only when a MapEditor part is present, so a type with just a Logic part loads without
// one.
void CTerrainPropsMgr::STerrainTypeRecord::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using Tw::SerializationFlagOptional;
        Tw::InitMemberDescMemberObject<EGL::CTerrainTypeProps>(b.Next(), TW_MEMBER_OFFSET(STerrainTypeRecord, Logic),
                                                               "Logic", SerializationFlagOptional);
        Tw::InitMemberDescMemberObject<ED::CTerrainTypeProps>(b.Next(), TW_MEMBER_OFFSET(STerrainTypeRecord, Display),
                                                              "Display", SerializationFlagOptional);
        Tw::InitMemberDescMemberObject<CTerrainMapEditorProps>(
            b.Next(), TW_MEMBER_OFFSET(STerrainTypeRecord, MapEditor), "MapEditor", SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

CTerrainPropsMgr::~CTerrainPropsMgr() { ReleaseIDManagers(); }

void CTerrainPropsMgr::ReleaseIDManagers() {
    // Another terrain manager may have loaded since and published its own type IDs, so the shared
    // pointer is cleared only while it still points at ours.
    if (g_TerrainTypeIDManager == m_TerrainTypes.get()) g_TerrainTypeIDManager = nullptr;
    // The props let go of the managers before these are destroyed, so they are not left with
    // dangling pointers.
    m_LogicProps.SetTerrainTypeIDManager(nullptr);
    m_DisplayProps.SetIDManagers(nullptr, nullptr);
    m_ClutterTerrain.reset();
    m_TerrainTextures.reset();
    m_TerrainTypes.reset();
    m_ColorSets.reset();
}

void CTerrainPropsMgr::SerializeMembers(Tw::ISerializer& serializer) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescMemberObject<EGL::CTerrainProps>(b.Next(), TW_MEMBER_OFFSET(CTerrainPropsMgr, m_LogicProps),
                                                           "Logic", Tw::SerializationFlagOptional);
        Tw::InitMemberDescMemberObject<ED::CTerrainProps>(b.Next(), TW_MEMBER_OFFSET(CTerrainPropsMgr, m_DisplayProps),
                                                          "Display", Tw::SerializationFlagOptional);
    });
    table.Serialize(&serializer, this);
}

// The clutter types' names, in the order of their files, so that a map's
// clutter (saved by type name) finds its types when it is read; the
// display's clutter types read the same files into the same numbers.  A
// broken file is logged: the map then shows the clutter of the types named
// before it.
void CTerrainPropsMgr::RegisterClutterTypeNames(Tw::IFileSystem& files) {
    const STypedListLayout layout{"root", "ClutterVector", "Clutter"};
    // No callbacks are set, since only the names and their numbers matter here. The try block
    // encloses the loop, so an error in Clutter.xml also skips ClutterEx.xml.
    try {
        for (const char* file : {"Config\\Clutter.xml", "Config\\ClutterEx.xml"})
            ReadTypedListFileIfExists(files, Tw::CStr(file), *m_ClutterTerrain, layout, STypedListCallbacks{});
    } catch (const Tw::CException& error) {
        Tw::LogPrintf("Error: the clutter types' names could not be read: %s\n", error.what());
    }
}

void CTerrainPropsMgr::LoadTerrain(const Tw::CStr& path, const Tw::CStr& extensionPath) {
    ReleaseIDManagers();
    m_TerrainTypes = std::make_unique<Tw::CIDManager>(kTerrainTypesIDManagerKey, nullptr);
    m_TerrainTextures = std::make_unique<Tw::CIDManager>(kTerrainTexturesIDManagerKey, nullptr);
    m_ClutterTerrain = std::make_unique<Tw::CIDManager>(kClutterTerrainIDManagerKey, nullptr);
    // A colour-set manager registered by other code is used as it is and stays out of m_ColorSets,
    // so ReleaseIDManagers does not destroy what this class does not own.
    if (Tw::GetIDManagerByKey(ED::kSeasonColorSetIDManagerKey) == nullptr) {
        m_ColorSets = std::make_unique<Tw::CIDManager>(ED::kSeasonColorSetIDManagerKey, nullptr);
    }
    g_TerrainTypeIDManager = m_TerrainTypes.get();

    m_LogicProps.SetTerrainTypeIDManager(m_TerrainTypes.get());
    m_DisplayProps.SetIDManagers(m_TerrainTypes.get(), m_TerrainTextures.get());
    m_LogicProps.GetTerrainTypes().clear();
    m_DisplayProps.GetTerrainTypes().clear();
    m_MapEditor.clear();
    // Already empty after a load that succeeded, but one that threw leaves its records behind.
    m_Reading.clear();

    Tw::IFileSystem& files = *Tw::GetFileSystemMgr();
    std::unique_ptr<STerrainTypeRecord> pending;
    STypedListCallbacks callbacks;
    callbacks.managerMembers = [this](Tw::ISerializer& reader) { SerializeMembers(reader); };
    callbacks.readParts = [&pending](Tw::ISerializer& reader) {
        // Each type starts from a fresh record, so a type named again replaces the earlier one
        // instead of merging with it. If Terrain.xml sets Blocked for Rock and TerrainEx.xml sets
        // only LandBlocked, Rock ends up with Blocked false.
        pending = std::make_unique<STerrainTypeRecord>();
        pending->Serialize(&reader, 1);
    };
    callbacks.store = [this, &pending](uint32_t id) { TableSlot(m_Reading, id) = std::move(*pending); };
    const STypedListLayout layout{"root", "TerrainTypes", "TerrainType"};
    ReadTypedListFile(files, path, *m_TerrainTypes, layout, callbacks);
    ReadTypedListFileIfExists(files, extensionPath, *m_TerrainTypes, layout, callbacks);
    RegisterClutterTypeNames(files);

    // The count includes number 0, while types are numbered from 1: Grass, Rock and Snow give four
    // entries. Entries without a record keep default values.
    const uint32_t count = m_TerrainTypes->GetNumberOfIDs();
    m_LogicProps.GetTerrainTypes().resize(count);
    m_DisplayProps.GetTerrainTypes().resize(count);
    m_MapEditor.resize(count);
    for (uint32_t i = 0; i < count && i < m_Reading.size(); ++i) {
        m_LogicProps.GetTerrainTypes()[i] = m_Reading[i].Logic;
        m_DisplayProps.GetTerrainTypes()[i] = m_Reading[i].Display;
        m_MapEditor[i] = m_Reading[i].MapEditor;
    }
    m_Reading.clear();
}

ITerrainPropsMgr* CreateTerrainPropsMgr() { return new (std::nothrow) CTerrainPropsMgr(); }

Tw::CIDManager* GetTerrainTypeIDManager() { return g_TerrainTypeIDManager; }

}  // namespace GGlue

