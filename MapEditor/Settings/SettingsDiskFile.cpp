/*
 * Loads a settings file into a memory stream after checking that it is a regular file, opens and
 * is within the caller's size bound, throwing at the first check that fails.
 */
#include "MapEditor/Settings/SettingsDiskFile.h"

#include <filesystem>

#include "TwLib/Errors/Exception.h"
#include "TwLib/Streams/FileStream.h"
#include "TwLib/Streams/MemoryStream.h"

void ReadSettingsDiskFile(const std::string& diskPath, uint32_t maxBytes, Tw::CMemoryStream& bytes) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(diskPath, error)) {
        Tw::ThrowFormattedError("\"%s\" is not a file", diskPath.c_str());
    }
    Tw::CFileStream file;
    if (!file.Open(Tw::CStr(diskPath.c_str()), Tw::kOpenFlagsReadExisting)) {
        Tw::ThrowFormattedError("Cannot open the file \"%s\"", diskPath.c_str());
    }
    // Checked before loading, so an oversized file is not pulled into memory; exactly maxBytes is
    // still accepted.
    if (file.GetSize() > maxBytes) Tw::ThrowFormattedError("The file \"%s\" is too large", diskPath.c_str());
    bytes.LoadFromStream(file, 0);
}
