#pragma once
// Small services the editor's dialogs, main frame and tools share: texts of
// the string table, the editor's message box, the editor cursors, random
// numbers and number formatting, and window placement.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "Platform/Win/Ui/Types.h"

namespace Editor {

using Platform::Win::HWND;
using Platform::Win::LPARAM;
using Platform::Win::RECT;
using Platform::Win::UINT;
using Platform::Win::WPARAM;

inline constexpr const char16_t* kUnknownResourceString = u"Unknown resource string";
inline constexpr UINT kEditorMessageBoxStyles = 0x42000;  // topmost, task-modal

// The string-table text of the number, cached for the life of the process;
// a number without text answers "Unknown resource string" (loaded once).
const std::u16string& LoadResourceString(uint32_t number);
// What LoadResourceString loads through (the string table by default;
// tests count the loads).  Null restores the string table.
using ResourceStringLoader = std::function<int(UINT number, char16_t* buffer, int size)>;
void SetResourceStringLoader(ResourceStringLoader loader);
// Forgets the cached texts (tests).
void ClearResourceStringCache();

// The system message box without owner, topmost and task-modal.
int EditorMessageBox(std::u16string_view text, std::u16string_view title, UINT type);

// The editor cursors: 1 arrow, 2..7 the editor's cursor resources, any other
// kind no cursor.  The same kind twice does nothing.  The cursor also
// becomes the class cursor of the view window, when one is set.
void SetEditorCursor(int kind);
void SetEditorCursorWindow(HWND view);
int GetEditorCursorKind();
// The cursor resource of a kind (0 for the arrow and for no cursor).
int EditorCursorResource(int kind);
// Back to no cursor kind (tests).
void ResetEditorCursor();

// The shell's random numbers: a 15-bit generator of its own (0..32767),
// seeded from the clock on first use.
void SeedRandomOnce();
void SeedRandom(uint32_t seed);
float RandomUnit();
// low + next value modulo (high - low + 1); low when high is not above it.
int32_t RandomInRange(int32_t low, int32_t high);

// "%.2f".
std::u16string FormatFloat2(double value);

// Moves the window to the rectangle without repainting, only when the
// rectangle is not empty.
void MoveWindowToRect(HWND window, const RECT& rect);
// Keeps the dialog's size and moves its top-left corner to (43, 98).
void PlaceToolDialogAtDefault(HWND dialog);

// "%u.%02u.%04u".
std::u16string FormatVersion(uint32_t major, uint32_t minor, uint32_t build);

}  // namespace Editor
