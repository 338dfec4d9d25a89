#pragma once
// The settings file "MapEditorSettings.xml" in the editor folder: the main
// window's rectangle, the ConfigManager values and the tool dialogs'
// positions, in the XML form of the serialization (prolog, CR LF, one
// element per line indented by depth - 1 spaces).

#include <cstdint>
#include <string>

#include "MapEditor/Settings/WindowRect.h"

namespace Tw {
class CMemoryStream;
class IStream;
}  // namespace Tw

class ConfigManager;
class ToolDialogPositions;

constexpr const char* kEditorSettingsFileName = "MapEditorSettings.xml";
// The tool manager's block version in the file.
constexpr uint32_t kToolManagerSettingsVersion = 1;

struct SEditorSettingsRead {
    bool MainWindowRead = false;
    SWindowRect MainWindow;  // corrected (CorrectMainWindowRect)
    bool ToolDialogsRead = false;
};

// A negative left or top becomes 0; narrower than 640 pixels: right =
// left + 640; lower than 480: bottom = top + 480.
SWindowRect CorrectMainWindowRect(SWindowRect rect);

void WriteEditorSettings(Tw::IStream& stream, const SWindowRect& mainWindow, ConfigManager& config,
                         ToolDialogPositions& tools);
// Reads the blocks in the file's order, each into its owner; throws
// Tw::CException for a bad file, leaving what was read before it.
void ReadEditorSettings(Tw::CMemoryStream& stream, SEditorSettingsRead& result, ConfigManager& config,
                        ToolDialogPositions& tools);

// The file at a disk path: written beside it and renamed over it, so a
// failed write keeps the old file; false (logged) on failure.  A file that
// already holds the same bytes is left as it is.
bool SaveEditorSettingsFile(const std::string& diskPath, const SWindowRect& mainWindow, ConfigManager& config,
                            ToolDialogPositions& tools);
// Nothing when the file does not exist; a bad file is logged and what was
// read before the error stays.  Answers whether the whole file was read.
bool LoadEditorSettingsFile(const std::string& diskPath, SEditorSettingsRead& result, ConfigManager& config,
                            ToolDialogPositions& tools);
