/*
 * Keeps the shell's shared state in function-local statics: the text cache and its loader, the
 * current cursor kind with its view window, and the random generator. Each is built on first use,
 * so the services do not depend on the initialization order of other globals. Texts and the random
 * seed are produced on demand and then kept, while the cursor is touched only when its kind
 * changes.
 */
#include "MapEditor/Shell/ShellServices.h"

#include <cstdio>
#include <map>

#include "Platform/Common/Clock.h"
#include "Platform/Common/Rand15.h"
#include "Platform/Common/Utf16.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Cursor.h"
#include "Platform/Win/Ui/MessageBox.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"

namespace Editor {
using Platform::Win::HCURSOR;
using Platform::Win::HMENU;
using Platform::Win::POINT;
using Platform::Win::LONG_PTR;
namespace {

constexpr int kResourceStringBuffer = 2048;

// A map keeps its elements in place, so the references LoadResourceString hands out survive later
// loads; clearing the cache ends them.
std::map<uint32_t, std::u16string>& ResourceStrings() {
    static std::map<uint32_t, std::u16string> cache;
    return cache;
}

ResourceStringLoader& Loader() {
    static ResourceStringLoader loader;
    return loader;
}

struct SCursorState {
    // Differs from the kinds 1 to 7, so the first SetEditorCursor with one of them is not skipped
    // as a repeat.
    int Kind = -1;  // none set yet
    HWND View = nullptr;
};

SCursorState& CursorState() {
    static SCursorState state;
    return state;
}

struct SRandomState {
    Platform::Rand15 Generator;
    bool Seeded = false;
};

SRandomState& RandomState() {
    static SRandomState state;
    return state;
}

}  // namespace

const std::u16string& LoadResourceString(uint32_t number) {
    // The lookup inserts an empty text for a new number, and empty means "not loaded yet". A
    // failed load stores the nonempty fallback, so it is not tried again.
    std::u16string& text = ResourceStrings()[number];
    if (!text.empty()) return text;
    char16_t buffer[kResourceStringBuffer] = {};
    const int length = Loader() ? Loader()(number, buffer, kResourceStringBuffer)
                                : Platform::Win::LoadString(number, buffer, kResourceStringBuffer);
    if (length > 0) {
        // Limits what a loader may claim: an answer of 3000 still reads only 2047 characters of
        // the buffer.
        text.assign(buffer, static_cast<size_t>(length < kResourceStringBuffer ? length : kResourceStringBuffer - 1));
    } else {
        text = kUnknownResourceString;
    }
    return text;
}

// Texts already cached stay as they are; only numbers not yet loaded go through the new loader.
void SetResourceStringLoader(ResourceStringLoader loader) { Loader() = std::move(loader); }

void ClearResourceStringCache() { ResourceStrings().clear(); }

int EditorMessageBox(std::u16string_view text, std::u16string_view title, UINT type) {
    return Platform::Win::MessageBox(nullptr, text, title, type | kEditorMessageBoxStyles);
}

int EditorCursorResource(int kind) {
    // The resource numbers do not follow the kinds (6 is 230, 7 is 229), so they cannot be
    // computed from an offset.
    switch (kind) {
        case 2: return 226;
        case 3: return 336;
        case 4: return 227;
        case 5: return 228;
        case 6: return 230;
        case 7: return 229;
        default: return 0;
    }
}

void SetEditorCursor(int kind) {
    SCursorState& state = CursorState();
    if (kind == state.Kind) return;
    // Stays null for an unlisted kind, and setting a null cursor removes the pointer from the
    // screen.
    HCURSOR cursor = nullptr;
    if (kind == 1) {
        cursor = Platform::Win::LoadCursor(Platform::Win::IDC_ARROW);
    } else if (const int resource = EditorCursorResource(kind); resource != 0) {
        cursor = Platform::Win::LoadCursor(resource);
    }
    Platform::Win::SetCursor(cursor);
    // The stored handle may outlive its window, so it is checked before each use.
    if (state.View != nullptr && Platform::Win::IsWindow(state.View)) {
        Platform::Win::SetClassLongPtr(state.View, Platform::Win::GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
    }
    state.Kind = kind;
}

// Only stores the handle; the class cursor follows at the next change of kind.
void SetEditorCursorWindow(HWND view) { CursorState().View = view; }

int GetEditorCursorKind() { return CursorState().Kind; }

void ResetEditorCursor() { CursorState().Kind = -1; }

void SeedRandomOnce() {
    SRandomState& state = RandomState();
    if (state.Seeded) return;
    Platform::SystemTime now{};
    Platform::Clock::Get().UtcTime(&now);
    // Mixes the second of the day (01:00:10 gives 3610) with the tick count, so that starts at the
    // same time of day can still differ.
    state.Generator.Seed(static_cast<uint32_t>(now.hour * 3600 + now.minute * 60 + now.second) ^
                         Platform::Clock::Get().GetTickCount());
    state.Seeded = true;
}

// Marking the state as seeded keeps the first draw from replacing this seed with the clock's.
void SeedRandom(uint32_t seed) {
    RandomState().Generator.Seed(seed);
    RandomState().Seeded = true;
}

float RandomUnit() {
    SeedRandomOnce();
    // Both ends are possible: 0 gives 0.0 and the generator's maximum gives 1.0.
    return static_cast<float>(RandomState().Generator.Next()) / static_cast<float>(Platform::Rand15::kMax);
}

int32_t RandomInRange(int32_t low, int32_t high) {
    SeedRandomOnce();
    // Drawn before the range test, so a call with an empty range uses up one number too and the
    // sequence does not depend on the arguments.
    const int value = RandomState().Generator.Next();
    if (high <= low) return low;
    // Computed in 64 bits because the full int32_t range would overflow. For 5..9 the span is 5,
    // and a draw of 32767 gives 5 + 2 = 7.
    const int64_t span = static_cast<int64_t>(high) - low + 1;
    return static_cast<int32_t>(low + value % span);
}

std::u16string FormatFloat2(double value) {
    char text[64];
    snprintf(text, sizeof text, "%.2f", value);
    return Platform::Utf8ToUtf16(text);
}

void MoveWindowToRect(HWND window, const RECT& rect) {
    if (rect.left >= rect.right || rect.top >= rect.bottom) return;
    Platform::Win::MoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, Platform::Win::FALSE);
}

void PlaceToolDialogAtDefault(HWND dialog) {
    // The zero size and the null insert-after window are ignored because of the flags, and the
    // dialog is not activated by the move.
    Platform::Win::SetWindowPos(dialog, nullptr, 43, 98, 0, 0,
                                Platform::Win::SWP_NOSIZE | Platform::Win::SWP_NOZORDER | Platform::Win::SWP_NOACTIVATE);
}

std::u16string FormatVersion(uint32_t major, uint32_t minor, uint32_t build) {
    char text[48];
    // 1, 2, 34 gives "1.02.0034". Three ten-digit numbers with their dots need 32 characters, so
    // the buffer always suffices.
    snprintf(text, sizeof text, "%u.%02u.%04u", major, minor, build);
    return Platform::Utf8ToUtf16(text);
}

}  // namespace Editor
