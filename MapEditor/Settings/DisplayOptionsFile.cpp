#include "MapEditor/Settings/DisplayOptionsFile.h"

#include <cstdint>
#include <filesystem>

#include "TwLib/Errors/Exception.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Settings/IniFile.h"
#include "TwLib/Streams/FileStream.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

// An options file is a few hundred bytes; anything far larger is not one.
constexpr uint32_t kMaxDisplayOptionsSize = 4u << 20;

}  // namespace

Tw::CStr DisplayOptionsPath(const Tw::CStr& configFolder) {
    Tw::CStr path(configFolder);
    path.Append("\\");
    path.Append(kDisplayOptionsFileName);
    return path;
}

bool LoadDisplayOptions(const std::string& diskPath, Tw::IniFile& options) {
    options.Create();
    std::error_code error;
    if (diskPath.empty() || !std::filesystem::exists(diskPath, error)) return false;
    try {
        if (!std::filesystem::is_regular_file(diskPath, error)) {
            Tw::ThrowFormattedError("\"%s\" is not a file", diskPath.c_str());
        }
        Tw::CFileStream file;
        if (!file.Open(Tw::CStr(diskPath.c_str()), Tw::kOpenFlagsReadExisting)) {
            Tw::ThrowFormattedError("Cannot open the file \"%s\"", diskPath.c_str());
        }
        if (file.GetSize() > kMaxDisplayOptionsSize) {
            Tw::ThrowFormattedError("The file \"%s\" is too large", diskPath.c_str());
        }
        Tw::CMemoryStream bytes;
        bytes.LoadFromStream(file, 0);
        options.Load(bytes);
        return true;
    } catch (const Tw::CException& e) {
        Tw::LogPrintf("The display options could not be read: %s\n", e.GetMessage().c_str());
        options.Create();
        return false;
    }
}
