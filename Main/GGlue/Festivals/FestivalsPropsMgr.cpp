/*
 * Loads the festivals XML through the global file system manager into the props object inside the
 * manager, so a pointer from GetFestivalsProps stays valid across loads.
 */
#include "GGlue/Festivals/FestivalsPropsMgr.h"

#include <new>

#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace GGlue {

const char* const g_FestivalsFileName = "Config\\Festivals.xml";

void CFestivalsPropsMgr::LoadFestivals(const Tw::CStr& path) {
    Tw::LoadObjectFromXml(&m_Props, *Tw::GetFileSystemMgr(), path, "root");
}

IFestivalsPropsMgr* CreateFestivalsPropsMgr() { return new (std::nothrow) CFestivalsPropsMgr(); }

}  // namespace GGlue
