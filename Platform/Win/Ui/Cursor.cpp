/*
 * Holds the cursor state in one function-local static and hands out handles that are plain counter
 * values, not pointers to anything. CursorFor pairs each number with a handle in both directions,
 * so SetCursor can turn a handle back into the number it records. The setters store the new value
 * first and notify the backend afterwards, so a backend that reads the state back finds it
 * current. The position is the exception in storage: it lives in the message state.
 */
#include "Platform/Win/Ui/Cursor.h"

#include <map>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/System/Record.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/WindowModel.h"

namespace Platform::Win {
namespace {

struct SCursorState {
    std::map<int, uintptr_t> byId;
    std::map<uintptr_t, int> ids;
    // Starts at 1 because handle 0 would be null, which stands for "no cursor".
    uintptr_t nextHandle = 1;
    HCURSOR current = nullptr;
    int showCount = 0;
    std::optional<RECT> clip;
};

SCursorState& Cursors() {
    static SCursorState state;
    return state;
}

bool IsSystemCursorId(int id) {
    switch (id) {
        case IDC_ARROW:
        case IDC_IBEAM:
        case IDC_WAIT:
        case IDC_CROSS:
        case IDC_SIZEALL:
        case IDC_NO:
        case IDC_HAND:
        case IDC_APPSTARTING:
            return true;
        default:
            return false;
    }
}

// One number keeps one handle for good, so comparing handles in SetCursor amounts to comparing
// numbers. The first number loaded gets handle 1, a different one gets 2, and loading the first
// again gives 1.
HCURSOR CursorFor(int id) {
    SCursorState& state = Cursors();
    auto found = state.byId.find(id);
    if (found != state.byId.end()) return reinterpret_cast<HCURSOR>(found->second);
    const uintptr_t handle = state.nextHandle++;
    state.byId[id] = handle;
    state.ids[handle] = id;
    return reinterpret_cast<HCURSOR>(handle);
}

}  // namespace

HCURSOR LoadCursor(HINSTANCE instance, int id) {
    if (instance == nullptr || IsSystemCursorId(id)) return IsSystemCursorId(id) ? CursorFor(id) : nullptr;
    return Resources::FindImage(static_cast<uint32_t>(id), Resources::ImageCursor) != nullptr ? CursorFor(id) : nullptr;
}

HCURSOR LoadCursor(int id) {
    if (IsSystemCursorId(id)) return CursorFor(id);
    return Resources::FindImage(static_cast<uint32_t>(id), Resources::ImageCursor) != nullptr ? CursorFor(id) : nullptr;
}

int GetCursorId(HCURSOR cursor) {
    const auto& ids = Cursors().ids;
    auto found = ids.find(reinterpret_cast<uintptr_t>(cursor));
    return found != ids.end() ? found->second : 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
    SCursorState& state = Cursors();
    const HCURSOR previous = state.current;
    state.current = cursor;
    // Recorded even when the cursor stays the same; a null cursor is recorded as 0. The backend
    // hears only of real changes.
    GetRecord().cursorKinds.push_back(GetCursorId(cursor));
    if (cursor != previous) GetBackend().CursorChanged(CursorChangeShape);
    return previous;
}

HCURSOR GetCursor() { return Cursors().current; }

int ShowCursor(BOOL show) {
    SCursorState& state = Cursors();
    state.showCount += show ? 1 : -1;
    GetBackend().CursorChanged(CursorChangeShowCount);
    return state.showCount;
}

int GetCursorShowCount() { return Cursors().showCount; }

BOOL GetCursorPos(POINT* point) {
    if (point == nullptr) return FALSE;
    *point = MessageState().cursorPos;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    MessageState().cursorPos = POINT{x, y};
    GetBackend().CursorChanged(CursorChangePosition);
    return TRUE;
}

BOOL ClipCursor(const RECT* rect) {
    SCursorState& state = Cursors();
    state.clip = rect != nullptr ? std::optional<RECT>(*rect) : std::nullopt;
    GetRecord().cursorClips.push_back(state.clip);
    GetBackend().CursorChanged(CursorChangeClip);
    return TRUE;
}

std::optional<RECT> GetCursorClip() { return Cursors().clip; }

// The number and handle maps stay, so handles that callers still hold keep their meaning. The
// backend is not notified.
void ResetCursorState() {
    SCursorState& state = Cursors();
    state.current = nullptr;
    state.showCount = 0;
    state.clip.reset();
}

}  // namespace Platform::Win
