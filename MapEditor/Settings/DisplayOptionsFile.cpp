/*
 * Builds the options file's path and loads that file into an IniFile, emptying the IniFile first
 * so that nothing from an earlier load remains.
 */
#include "MapEditor/Settings/DisplayOptionsFile.h"

#include <cstdint>
#include <filesystem>

#include "MapEditor/Settings/SettingsDiskFile.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Settings/IniFile.h"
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
    // With an error code exists does not throw, and a failed query counts as a missing file. A
    // directory passes here and is rejected, with a log line, by ReadSettingsDiskFile.
    if (diskPath.empty() || !std::filesystem::exists(diskPath, error)) return false;
    try {
        Tw::CMemoryStream bytes;
        ReadSettingsDiskFile(diskPath, kMaxDisplayOptionsSize, bytes);
        options.Load(bytes);
        return true;
    } catch (const Tw::CException& e) {
        Tw::LogPrintf("The display options could not be read: %s\n", e.GetMessage().c_str());
        // Load may have stored some values before it threw.
        options.Create();
        return false;
    }
}
