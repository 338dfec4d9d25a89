/*
 * Registers the clutter names of two configuration files in one ID manager, the base file before
 * its extension, and counts the store callbacks made on the way. Without that manager it returns 0
 * before reading either file.
 */
#include "MapEditor/Tools/Clutter/ClutterTypeNames.h"

#include "EGameLogic/Landscape/ClutterRegions.h"
#include "GGlue/Loading/TypedListReader.h"
#include "TwLib/IDManager/IDManager.h"

uint32_t LoadClutterTypeNames(Tw::IFileSystem& files) {
    Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kClutterIDManagerKey);
    if (types == nullptr) return 0;
    uint32_t count = 0;
    const GGlue::STypedListLayout layout{"root", "ClutterVector", "Clutter"};
    GGlue::STypedListCallbacks callbacks;
    callbacks.store = [&count](uint32_t) { ++count; };
    for (const char* path : {"Config\\Clutter.xml", "Config\\ClutterEx.xml"}) {
        GGlue::ReadTypedListFileIfExists(files, path, *types, layout, callbacks);
    }
    return count;
}
