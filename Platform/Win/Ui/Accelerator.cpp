/*
 * Keeps accelerator tables in one process-wide map and turns matching key presses into menu
 * commands. Loading from a resource converts the entries and goes through the same creation call
 * as tables built in code, so both kinds share one handle space. Translation looks up the handle,
 * compares key and modifiers, lets the window refresh its menu state, and then sends the command
 * or swallows the key.
 */
#include "Platform/Win/Ui/Accelerator.h"

#include <map>

#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Menu.h"
#include "Platform/Win/Ui/MessageQueue.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"

namespace Platform::Win {
namespace {

// Handles are numbers counted up from 1, so a valid one is never null, and a destroyed table's
// number is not handed out again.
struct SAcceleratorTables {
    std::map<uintptr_t, std::vector<ACCEL>> tables;
    uintptr_t nextHandle = 1;
};

SAcceleratorTables& AcceleratorTables() {
    static SAcceleratorTables tables;
    return tables;
}

// Null for an unknown or destroyed handle. The pointer is good only until that table is erased.
const std::vector<ACCEL>* AcceleratorEntries(HACCEL table) {
    const auto& tables = AcceleratorTables().tables;
    auto found = tables.find(reinterpret_cast<uintptr_t>(table));
    return found != tables.end() ? &found->second : nullptr;
}

}  // namespace

HACCEL LoadAccelerators(int id) {
    const Resources::SAcceleratorTable* resource = Resources::FindAcceleratorTable(static_cast<uint32_t>(id));
    if (resource == nullptr) return nullptr;
    std::vector<ACCEL> entries;
    for (const Resources::SAccelerator& key : resource->keys) entries.push_back(ACCEL{key.flags, key.key, key.command});
    return CreateAcceleratorTable(entries.data(), static_cast<int>(entries.size()));
}

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
    // A null pointer is allowed with a count of 0; that gives an empty table with a real handle.
    if (count < 0 || (entries == nullptr && count > 0)) return nullptr;
    SAcceleratorTables& tables = AcceleratorTables();
    const uintptr_t handle = tables.nextHandle++;
    tables.tables[handle] = std::vector<ACCEL>(entries, entries + count);
    return reinterpret_cast<HACCEL>(handle);
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    return AcceleratorTables().tables.erase(reinterpret_cast<uintptr_t>(table)) != 0 ? TRUE : FALSE;
}

std::vector<ACCEL> GetAcceleratorEntries(HACCEL table) {
    const std::vector<ACCEL>* entries = AcceleratorEntries(table);
    return entries != nullptr ? *entries : std::vector<ACCEL>();
}

int TranslateAccelerator(HWND window, HACCEL table, MSG* msg) {
    const std::vector<ACCEL>* entries = AcceleratorEntries(table);
    if (entries == nullptr || msg == nullptr || !IsWindow(window)) return 0;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;
    const WORD key = static_cast<WORD>(msg->wParam & 0xFFFF);
    // GetKeyState sets the sign bit while a key is down, hence the test for a negative value.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    for (const ACCEL& entry : *entries) {
        // Entries without FVIRTKEY are passed over, since the key-down message carries a virtual
        // key code.
        if ((entry.fVirt & FVIRTKEY) == 0 || entry.key != key) continue;
        // Both directions count: an entry for Ctrl+S does not fire while Shift is held too.
        if (((entry.fVirt & FSHIFT) != 0) != shift || ((entry.fVirt & FCONTROL) != 0) != control ||
            ((entry.fVirt & FALT) != 0) != alt) {
            continue;
        }
        const HMENU menu = GetMenu(window);
        HMENU popup = nullptr;
        int position = 0;
        if (menu != nullptr && FindMenuCommand(menu, entry.cmd, &popup, &position)) {
            // Sent before the state is read, so that handlers which enable or disable items on
            // opening a menu have their say.
            SendMessage(window, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
            if (popup != menu) SendMessage(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
            if ((GetMenuState(menu, entry.cmd, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) != 0) return 1;
        }
        // The 1 in the high word marks an accelerator: command 100 is sent as 0x00010064.
        SendMessage(window, WM_COMMAND, MAKEWPARAM(entry.cmd, 1), 0);
        return 1;
    }
    return 0;
}

}  // namespace Platform::Win
