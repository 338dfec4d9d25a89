#pragma once
// Cursors: the system's and the resources' cursors, the current cursor (each
// change is recorded as its number in Record::cursorKinds), the show
// counter, the position and the clip rectangle (recorded; it confines
// nothing).

#include <optional>

#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

// An IDC_* number gives the system cursor, any other number the cursor
// resource; null for a number that names neither.
HCURSOR LoadCursor(HINSTANCE instance, int id);
HCURSOR LoadCursor(int id);
// The number a cursor was loaded by.
int GetCursorId(HCURSOR cursor);

HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Counts up for true, down for false; answers the new count (the cursor
// shows while it is 0 or more).
int ShowCursor(BOOL show);
// The show count as ShowCursor left it (the cursor shows while it is 0 or
// more).
int GetCursorShowCount();
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// Null releases the clip.
BOOL ClipCursor(const RECT* rect);
std::optional<RECT> GetCursorClip();
// Back to no cursor, count 0, no clip (tests).
void ResetCursorState();

}  // namespace Platform::Win
