/*
 * Ties the settings file to one run of the editor: it forms the path in the editor folder, passes
 * the process-wide settings and dialog positions to the load and save functions, and computes the
 * main window's rectangle. Reading changes the caller's rectangle only when the file supplied one,
 * so the caller fills in a default beforehand. Fitting to the screen is a separate step that the
 * read does not perform.
 */
#include "MapEditor/Settings/EditorRunSettings.h"

#include <algorithm>

#include <string>

#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Settings/EditorSettingsFile.h"
#include "MapEditor/Settings/ToolDialogPositions.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/Log/LogWriter.h"

namespace {

constexpr int32_t kDefaultMainWindowWidth = 1024;
constexpr int32_t kDefaultMainWindowHeight = 768;

}  // namespace

ToolDialogPositions& GetToolDialogPositions() {
    static ToolDialogPositions positions;
    return positions;
}

Tw::CStr EditorSettingsPath(const Tw::CStr& editorFolder) {
    Tw::CStr path(editorFolder);
    path.Append("\\");
    path.Append(kEditorSettingsFileName);
    return path;
}

SWindowRect DefaultMainWindowRect(int32_t screenWidth, int32_t screenHeight) {
    // A screen size of 0 or less counts as unknown and keeps the default size at position 0. On
    // 1920 x 1080, Left is (1920 - 1024) / 2 = 448 and Right 1472, Top is 156 and Bottom 924.
    const int32_t width = screenWidth > 0 && screenWidth < kDefaultMainWindowWidth ? screenWidth
                                                                                   : kDefaultMainWindowWidth;
    const int32_t height = screenHeight > 0 && screenHeight < kDefaultMainWindowHeight ? screenHeight
                                                                                       : kDefaultMainWindowHeight;
    SWindowRect rect;
    rect.Left = screenWidth > width ? (screenWidth - width) / 2 : 0;
    rect.Top = screenHeight > height ? (screenHeight - height) / 2 : 0;
    rect.Right = rect.Left + width;
    rect.Bottom = rect.Top + height;
    return rect;
}

SWindowRect FitMainWindowRectToScreen(SWindowRect rect, int32_t screenWidth, int32_t screenHeight) {
    if (screenWidth <= 0 || screenHeight <= 0) return rect;
    const auto fit = [](int32_t& low, int32_t& high, int32_t screen) {
        // The size is limited first, so screen - size below cannot be negative. For low 1800, high
        // 2824 and screen 1920, the size is 1024, the start drops to 896 and the end is 1920. The
        // subtraction is done in 64 bits because two extreme coordinates can overflow 32; an
        // inverted pair gets size 0.
        const int64_t size = std::clamp<int64_t>(int64_t{high} - low, 0, screen);
        const int64_t start = std::clamp<int64_t>(low, 0, screen - size);
        low = static_cast<int32_t>(start);
        high = static_cast<int32_t>(start + size);
    };
    fit(rect.Left, rect.Right, screenWidth);
    fit(rect.Top, rect.Bottom, screenHeight);
    return rect;
}

bool ReadEditorSettingsAtStartUp(const Tw::CStr& editorFolder, SWindowRect& mainWindow) {
    const std::string diskPath = Tw::ToDiskPath(EditorSettingsPath(editorFolder).View());
    if (diskPath.empty()) return false;
    SEditorSettingsRead read;
    const bool whole = LoadEditorSettingsFile(diskPath, read, GetConfigManager(), GetToolDialogPositions());
    // Tested apart from the overall result, since the rectangle may have been read before a later
    // block failed.
    if (read.MainWindowRead) mainWindow = read.MainWindow;
    if (whole) Tw::LogPrintf("Editor settings read from \"%s\".\n", diskPath.c_str());
    return whole;
}

bool WriteEditorSettingsOnClose(const Tw::CStr& editorFolder, const SWindowRect& mainWindow) {
    const std::string diskPath = Tw::ToDiskPath(EditorSettingsPath(editorFolder).View());
    if (diskPath.empty()) {
        Tw::LogPrintf("The editor settings could not be saved: no disk path for \"%s\"\n", editorFolder.c_str());
        return false;
    }
    return SaveEditorSettingsFile(diskPath, mainWindow, GetConfigManager(), GetToolDialogPositions());
}
