/*
 * Keeps menus as rows of a process-wide table, with the HMENU being the row's numeric key rather
 * than a system object. Building, querying and changing functions first turn the handle into its
 * SMenuObject, and item operations go through FindMenuEntry, which resolves a position or a
 * command to an entry. Each structural or state change is made in the table first and then
 * announced to the backend through MenuChanged. TrackPopupMenu ties this to the message queue: the
 * owner is notified, the backend supplies a command, and that command is returned or posted.
 */
#include "Platform/Win/Ui/Menu.h"

#include <map>
#include <vector>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/System/Record.h"
#include "Platform/Win/Ui/MessageQueue.h"
#include "Platform/Win/Ui/Messages.h"

namespace Platform::Win {
namespace {

// The state part of an entry's flags: MakeMenuEntry lets these bits through and GetMenuState
// reports them.
constexpr UINT kMenuStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED;

// For a popup entry only submenu is filled in, and for a separator neither id nor submenu, so id
// stays 0 in both cases and must not be read without looking at flags.
struct SMenuEntry {
    UINT flags = 0;  // MF_POPUP, MF_SEPARATOR and the state bits
    UINT id = 0;
    std::u16string text;
    HMENU submenu = nullptr;
};

struct SMenuObject {
    bool popup = false;
    std::vector<SMenuEntry> items;
};

// Handles count up from 1 and are not reused, so a null handle finds nothing and a stale handle
// cannot reach a menu created later. Being a std::map, the table keeps pointers from LookUpMenu
// valid while other menus are added or erased.
struct SMenuTable {
    std::map<uintptr_t, SMenuObject> menus;
    uintptr_t nextHandle = 1;
};

SMenuTable& Menus() {
    static SMenuTable table;
    return table;
}

SMenuObject* LookUpMenu(HMENU menu) {
    auto& menus = Menus().menus;
    auto found = menus.find(reinterpret_cast<uintptr_t>(menu));
    return found != menus.end() ? &found->second : nullptr;
}

HMENU NewMenu(bool popup) {
    SMenuTable& table = Menus();
    const uintptr_t handle = table.nextHandle++;
    // Indexing creates the object, so the menu can already be looked up when the backend hears of
    // it.
    table.menus[handle].popup = popup;
    const HMENU menu = reinterpret_cast<HMENU>(handle);
    GetBackend().MenuChanged(menu, -1, MenuChangeCreated);
    return menu;
}

// The item named by position or command; the menu that holds it.
SMenuEntry* FindMenuEntry(HMENU menu, UINT item, UINT flags, HMENU* holder = nullptr, int* position = nullptr) {
    SMenuObject* object = LookUpMenu(menu);
    if (object == nullptr) return nullptr;
    // A position counts within this menu alone; sub-menus are searched only by command.
    if ((flags & MF_BYPOSITION) != 0) {
        if (item >= object->items.size()) return nullptr;
        if (holder != nullptr) *holder = menu;
        if (position != nullptr) *position = static_cast<int>(item);
        return &object->items[item];
    }
    for (size_t i = 0; i < object->items.size(); ++i) {
        SMenuEntry& entry = object->items[i];
        // Popups and separators carry id 0, so they are excluded here; otherwise a search for
        // command 0 would stop at the first of them.
        if ((entry.flags & (MF_POPUP | MF_SEPARATOR)) == 0 && entry.id == item) {
            if (holder != nullptr) *holder = menu;
            if (position != nullptr) *position = static_cast<int>(i);
            return &entry;
        }
        if ((entry.flags & MF_POPUP) != 0) {
            // Depth first in item order, so the first match wins: with a popup at position 0 and a
            // plain item at position 1 both holding command 100, the one inside the popup is
            // found. The holder and position are then those of the inner menu.
            if (SMenuEntry* found = FindMenuEntry(entry.submenu, item, flags, holder, position)) return found;
        }
    }
    return nullptr;
}

SMenuEntry MakeMenuEntry(UINT flags, UINT_PTR idOrMenu, std::u16string_view text) {
    SMenuEntry entry;
    // Lookup flags such as MF_BYPOSITION are dropped here, so what InsertMenu was told about the
    // place does not end up in the entry.
    entry.flags = flags & (MF_POPUP | MF_SEPARATOR | kMenuStateBits);
    if ((flags & MF_POPUP) != 0) {
        entry.submenu = reinterpret_cast<HMENU>(idOrMenu);
    } else if ((flags & MF_SEPARATOR) == 0) {
        entry.id = static_cast<UINT>(idOrMenu);
    }
    entry.text = std::u16string(text);
    return entry;
}

bool IsEnabledCommand(HMENU menu, UINT command) {
    const SMenuEntry* entry = FindMenuEntry(menu, command, MF_BYCOMMAND);
    return entry != nullptr && (entry->flags & (MF_GRAYED | MF_DISABLED)) == 0;
}

}  // namespace

HMENU LoadMenu(int id) {
    const Resources::SMenu* resource = Resources::FindMenu(static_cast<uint32_t>(id));
    if (resource == nullptr) return nullptr;
    const HMENU bar = NewMenu(false);
    // The element at index d is the menu that takes items of depth d; the bar is depth 0.
    std::vector<HMENU> levels{bar};
    for (const Resources::SMenuItem& item : resource->items) {
        // An item deeper than any open popup has no parent and is left out.
        if (item.depth >= levels.size()) continue;
        // Closes the popups below this item's depth. With levels {bar, A}, an item of depth 1 goes
        // into A, while one of depth 0 shrinks the list to {bar} and goes into the bar.
        levels.resize(item.depth + 1u);
        const HMENU parent = levels.back();
        if ((item.flags & MF_POPUP) != 0) {
            const HMENU popup = NewMenu(true);
            AppendMenu(parent, item.flags, reinterpret_cast<UINT_PTR>(popup), item.text);
            levels.push_back(popup);
        } else {
            AppendMenu(parent, item.flags, item.id, item.text);
        }
    }
    return bar;
}

HMENU CreateMenu() { return NewMenu(false); }

HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL DestroyMenu(HMENU menu) {
    SMenuObject* object = LookUpMenu(menu);
    if (object == nullptr) return FALSE;
    // The entries are copied because the erase below frees the object. Erasing before descending
    // also ends the recursion if a sub-menu leads back to this menu, since its handle is no longer
    // found.
    const std::vector<SMenuEntry> items = object->items;
    Menus().menus.erase(reinterpret_cast<uintptr_t>(menu));
    GetBackend().MenuChanged(menu, -1, MenuChangeDestroyed);
    for (const SMenuEntry& entry : items) {
        if ((entry.flags & MF_POPUP) != 0) DestroyMenu(entry.submenu);
    }
    return TRUE;
}

BOOL IsMenu(HMENU menu) { return LookUpMenu(menu) != nullptr ? TRUE : FALSE; }

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrMenu, std::u16string_view text) {
    SMenuObject* object = LookUpMenu(menu);
    if (object == nullptr) return FALSE;
    // A popup's handle must already be in the table, so sub-menus are created before they are
    // attached.
    if ((flags & MF_POPUP) != 0 && LookUpMenu(reinterpret_cast<HMENU>(idOrMenu)) == nullptr) return FALSE;
    object->items.push_back(MakeMenuEntry(flags, idOrMenu, text));
    GetBackend().MenuChanged(menu, static_cast<int>(object->items.size()) - 1, MenuChangeInserted);
    return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrMenu, std::u16string_view text) {
    SMenuObject* object = LookUpMenu(menu);
    if (object == nullptr) return FALSE;
    if ((flags & MF_POPUP) != 0 && LookUpMenu(reinterpret_cast<HMENU>(idOrMenu)) == nullptr) return FALSE;
    HMENU holder = menu;
    // The end is the fallback place, used for a position past the last item and for a command that
    // is not found.
    int at = static_cast<int>(object->items.size());
    if ((flags & MF_BYPOSITION) != 0) {
        if (position < object->items.size()) at = static_cast<int>(position);
    } else if (FindMenuEntry(menu, position, MF_BYCOMMAND, &holder, &at) == nullptr) {
        holder = menu;
        at = static_cast<int>(object->items.size());
    }
    // A command search may have ended in a sub-menu; the new entry then goes in front of the match
    // there, not into the menu passed in.
    SMenuObject* target = LookUpMenu(holder);
    target->items.insert(target->items.begin() + at, MakeMenuEntry(flags, idOrMenu, text));
    GetBackend().MenuChanged(holder, at, MenuChangeInserted);
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    HMENU holder = nullptr;
    int at = 0;
    if (FindMenuEntry(menu, position, flags, &holder, &at) == nullptr) return FALSE;
    SMenuObject* object = LookUpMenu(holder);
    object->items.erase(object->items.begin() + at);
    GetBackend().MenuChanged(holder, at, MenuChangeRemoved);
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    HMENU holder = nullptr;
    int at = 0;
    SMenuEntry* entry = FindMenuEntry(menu, position, flags, &holder, &at);
    if (entry == nullptr) return FALSE;
    // Read before the erase, which invalidates entry. A search by command does not match popup
    // entries, so a sub-menu is destroyed only when it is addressed by position.
    const HMENU submenu = (entry->flags & MF_POPUP) != 0 ? entry->submenu : nullptr;
    SMenuObject* object = LookUpMenu(holder);
    object->items.erase(object->items.begin() + at);
    GetBackend().MenuChanged(holder, at, MenuChangeRemoved);
    if (submenu != nullptr) DestroyMenu(submenu);
    return TRUE;
}

HMENU GetSubMenu(HMENU menu, int position) {
    SMenuObject* object = LookUpMenu(menu);
    if (object == nullptr || position < 0 || static_cast<size_t>(position) >= object->items.size()) return nullptr;
    const SMenuEntry& entry = object->items[static_cast<size_t>(position)];
    return (entry.flags & MF_POPUP) != 0 ? entry.submenu : nullptr;
}

int GetMenuItemCount(HMENU menu) {
    SMenuObject* object = LookUpMenu(menu);
    return object != nullptr ? static_cast<int>(object->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    SMenuObject* object = LookUpMenu(menu);
    if (object == nullptr || position < 0 || static_cast<size_t>(position) >= object->items.size()) {
        // A popup gives the same answer as a bad position, whereas a separator answers 0, its
        // stored id.
        return static_cast<UINT>(-1);
    }
    const SMenuEntry& entry = object->items[static_cast<size_t>(position)];
    if ((entry.flags & MF_POPUP) != 0) return static_cast<UINT>(-1);
    return entry.id;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    const SMenuEntry* entry = FindMenuEntry(menu, item, flags);
    if (entry == nullptr) return static_cast<UINT>(-1);
    UINT state = entry->flags & (kMenuStateBits | MF_SEPARATOR | MF_POPUP);
    // The sub-menu's item count sits above the flag byte: a popup (MF_POPUP is 0x10) with 3 items
    // and no state bits answers 0x310.
    if ((entry->flags & MF_POPUP) != 0) state |= static_cast<UINT>(GetMenuItemCount(entry->submenu)) << 8;
    return state;
}

std::u16string GetMenuString(HMENU menu, UINT item, UINT flags) {
    const SMenuEntry* entry = FindMenuEntry(menu, item, flags);
    return entry != nullptr ? entry->text : std::u16string();
}

namespace {

// Sets the item's `bits` to those of `flags`; the previous bits, -1 for no
// such item.  A change reaches the backend as `change`.
UINT SetMenuStateBits(HMENU menu, UINT item, UINT flags, UINT bits, uint32_t change) {
    HMENU holder = nullptr;
    int at = 0;
    SMenuEntry* entry = FindMenuEntry(menu, item, flags, &holder, &at);
    if (entry == nullptr) return static_cast<UINT>(-1);
    const UINT previous = entry->flags & bits;
    // Only the bits in the mask are replaced. EnableMenuItem with MF_ENABLED, which is 0,
    // therefore clears both MF_GRAYED and MF_DISABLED and leaves a check mark alone.
    entry->flags = (entry->flags & ~bits) | (flags & bits);
    // Setting a state the item already has is not announced.
    if ((flags & bits) != previous) GetBackend().MenuChanged(holder, at, change);
    return previous;
}

}  // namespace

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    return SetMenuStateBits(menu, item, flags, MF_GRAYED | MF_DISABLED, MenuChangeGreyed);
}

UINT CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    return SetMenuStateBits(menu, item, flags, MF_CHECKED, MenuChangeChecked);
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int /*reserved*/, HWND owner, const RECT* /*rect*/) {
    if (LookUpMenu(menu) == nullptr) return FALSE;
    // Sent synchronously before the menu is shown, so the owner can still enable, check or add
    // items.
    if ((flags & TPM_NONOTIFY) == 0) SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    int command = GetBackend().TrackPopupMenu(menu, flags, POINT{x, y}, owner);
    // The owner's handlers may have destroyed the menu or greyed the item in the meantime, so the
    // answer is checked against the current table. A command that is missing or disabled counts as
    // no choice, and is recorded that way.
    if (command != 0 && (LookUpMenu(menu) == nullptr || !IsEnabledCommand(menu, static_cast<UINT>(command)))) command = 0;
    GetRecord().popupMenus.push_back(ShownPopupMenu{owner, POINT{x, y}, command});
    // With TPM_RETURNCMD the result is the command itself, 0 for no choice, and nothing is posted.
    if ((flags & TPM_RETURNCMD) != 0) return command;
    if (command != 0) PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0);
    return TRUE;
}

bool FindMenuCommand(HMENU menu, UINT command, HMENU* popup, int* position) {
    return FindMenuEntry(menu, command, MF_BYCOMMAND, popup, position) != nullptr;
}

}  // namespace Platform::Win
