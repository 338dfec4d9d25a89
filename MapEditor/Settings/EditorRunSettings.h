#pragma once
// The settings of one editor run: the settings file of the editor folder is
// read once at start-up into the process-wide ConfigManager, the tool
// dialogs' positions and the main window's rectangle, and written once when
// the editor closes.

#include <cstdint>

#include "MapEditor/Settings/WindowRect.h"
#include "TwLib/Strings/Str.h"

class ToolDialogPositions;

// The tool dialogs' positions of the process, kept here until the tool
// manager holds them.
ToolDialogPositions& GetToolDialogPositions();

// "<editor folder>\MapEditorSettings.xml".
Tw::CStr EditorSettingsPath(const Tw::CStr& editorFolder);

// Where the main window opens when no settings file says otherwise: 1024 x
// 768 centred on a screen of the given size (the screen when it is smaller).
SWindowRect DefaultMainWindowRect(int32_t screenWidth, int32_t screenHeight);

// The main window's rectangle put on a screen of the given size: no wider
// or taller than the screen, moved back onto it where it stands off an edge
// (a screen of no size changes nothing).
SWindowRect FitMainWindowRectToScreen(SWindowRect rect, int32_t screenWidth, int32_t screenHeight);

// Start-up: nothing when the file does not exist; otherwise its blocks go to
// their owners, and the main window's rectangle (corrected) into mainWindow.
// A broken file is logged and what was read before the error stays.
// Answers whether the whole file was read.
bool ReadEditorSettingsAtStartUp(const Tw::CStr& editorFolder, SWindowRect& mainWindow);

// Closing: writes the file beside the old one and renames it over it, so a
// failed write (logged, answered false) keeps the old file.
bool WriteEditorSettingsOnClose(const Tw::CStr& editorFolder, const SWindowRect& mainWindow);
