/*
 * Decides from a path and the add-on number whether a map is an archive, what its file is called
 * and which folder inside it holds the map.
 */
#include "MapEditor/Files/MapFileLocation.h"

#include <strings.h>

#include <cstring>

#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/PathUtils.h"

const char* GetMapArchiveExtension(uint32_t addOn) {
    return addOn == 1 ? kMapArchiveExtensionAddOn1 : kMapArchiveExtension;
}

bool IsMapArchivePath(const Tw::CStr& path, uint32_t addOn) {
    return strcasecmp(Tw::GetFileExtension(path.c_str()), GetMapArchiveExtension(addOn)) == 0;
}

Tw::CStr GetMapArchivePath(const Tw::CStr& path, uint32_t addOn) {
    const char* extension = GetMapArchiveExtension(addOn);
    const size_t length = strlen(extension);
    Tw::CStr archive(path);
    // The length is tested first because the pointer would otherwise start before a short path:
    // "Foo" has 3 characters against 6 in ".kmmap", so the extension is appended.
    if (path.GetLength() < length || strcasecmp(path.c_str() + path.GetLength() - length, extension) != 0) {
        archive += extension;
    }
    return archive;
}

Tw::CStr GetArchiveMapFolder(const Tw::CStr& path) {
    const Tw::CStr title = Tw::GetPathFileTitle(path);
    if (title.IsEmpty()) Tw::ThrowFormattedError("The map path \"%s\" names no file", path.c_str());
    Tw::CStr folder(kArchiveMapFolder);
    folder += "\\";
    folder += title;
    return folder;
}
