/*
 * Sets up the ID managers for climates and seasons and reads the seasons' logic values.
 * Construction comes first: it fills the climate IDs if the process has none yet and registers the
 * four seasons. LoadSeasons is a separate call that passes the XML through the member table into
 * m_Props. The free getters return what the two file-level pointers hold, so they give null before
 * the first construction.
 */
#include "GGlue/Seasons/SeasonsHandlerPropsMgr.h"

#include <new>

#include "GGlue/Loading/IDListFile.h"
#include "GGlue/Loading/TypedListReader.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace GGlue {

const char* const g_SeasonsFileName = "Config\\Seasons.xml";
const char* const g_ClimatesFileName = "Config\\Climates.xml";

namespace {

Tw::CIDManager* g_SeasonIDManager = nullptr;
Tw::CIDManager* g_ClimateIDManager = nullptr;

}  // namespace

CSeasonsHandlerPropsMgr::CSeasonsHandlerPropsMgr() {
    if (g_ClimateIDManager == nullptr) {
        // The local unique_ptr owns the manager until it is filled and locked; a throw while
        // loading frees it and leaves the global null, so the next construction loads again.
        auto climates = std::make_unique<Tw::CIDManager>(kClimateIDManagerKey, nullptr);
        LoadIDListFile(climates.get(), *Tw::GetFileSystemMgr(), g_ClimatesFileName, "Climate");
        climates->Lock();
        g_ClimateIDManager = climates.release();
    }
    m_Seasons = std::make_unique<Tw::CIDManager>(kSeasonsIDManagerKey, nullptr);
    m_Seasons->RegisterID("Winter", 1);
    m_Seasons->RegisterID("Spring", 2);
    m_Seasons->RegisterID("Summer", 3);
    m_Seasons->RegisterID("Fall", 4);
    // Does not own: the pointer follows the manager constructed last.
    g_SeasonIDManager = m_Seasons.get();
}

CSeasonsHandlerPropsMgr::~CSeasonsHandlerPropsMgr() {
    // Compared before the reset, so destroying an older manager leaves a newer one's pointer
    // alone.
    if (g_SeasonIDManager == m_Seasons.get()) g_SeasonIDManager = nullptr;
    m_Seasons.reset();
    delete g_ClimateIDManager;
    g_ClimateIDManager = nullptr;
}

void CSeasonsHandlerPropsMgr::SerializeMembers(Tw::ISerializer& serializer) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescMemberObject<EGL::CSeasonsHandlerProps>(
            b.Next(), TW_MEMBER_OFFSET(CSeasonsHandlerPropsMgr, m_Props), "Logic", Tw::SerializationFlagOptional);
    });
    table.Serialize(&serializer, this);
}

void CSeasonsHandlerPropsMgr::LoadSeasons(const Tw::CStr& path) {
    std::unique_ptr<Tw::ISerializationReader> reader = OpenTypeFileReader(*Tw::GetFileSystemMgr(), path);
    reader->BeginOfBlock("SeasonsHandlerProps", 1, 1, 0);
    SerializeMembers(*reader);
    reader->EndOfBlock();
}

ISeasonsHandlerPropsMgr* CreateSeasonsHandlerPropsMgr() { return new (std::nothrow) CSeasonsHandlerPropsMgr(); }

Tw::CIDManager* GetSeasonIDManager() { return g_SeasonIDManager; }
Tw::CIDManager* GetClimateIDManager() { return g_ClimateIDManager; }

}  // namespace GGlue
