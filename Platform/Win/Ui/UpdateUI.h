#pragma once
// The toolkit's update-UI state: a table of commands with where their state
// shows (menu pop-ups, toolbars).  UIEnable and UISetCheck change the state;
// a menu item takes it when its pop-up opens (WM_INITMENUPOPUP, through
// CHAIN_MSG_MAP(CUpdateUI<T>)), toolbar buttons at UIUpdateToolBar.
//
//   BEGIN_UPDATE_UI_MAP(CMainFrame)
//       UPDATE_ELEMENT(32831, UPDUI_MENUPOPUP)
//       UPDATE_ELEMENT(33095, UPDUI_TOOLBAR)
//   END_UPDATE_UI_MAP()

#include <iterator>
#include <span>
#include <vector>

#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

constexpr DWORD UPDUI_ENABLED = 0x0000;
constexpr DWORD UPDUI_DISABLED = 0x0100;
constexpr DWORD UPDUI_CHECKED = 0x0200;
constexpr DWORD UPDUI_TOOLBAR = 0x0002;
constexpr DWORD UPDUI_MENUPOPUP = 0x0010;

struct UpdateUIEntry {
    int id;
    DWORD flags;
};

class CUpdateUIBase {
public:
    BOOL UIEnable(int id, BOOL enable, BOOL forceUpdate = FALSE);
    BOOL UISetCheck(int id, int check, BOOL forceUpdate = FALSE);
    BOOL UIAddToolBar(HWND toolBar);
    // Applies the pending states of toolbar entries to the toolbars.
    BOOL UIUpdateToolBar(BOOL forceUpdate = FALSE);
    // The state as the update-UI table keeps it.
    bool UIIsEnabled(int id) const;
    int UIGetCheck(int id) const;

    // WM_INITMENUPOPUP: the pop-up's items take their state.  Never
    // reports the message handled, so that others see it too.
    BOOL ProcessUpdateUIMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

protected:
    void UIInit(std::span<const UpdateUIEntry> map);

private:
    struct SState {
        bool enabled = true;
        int check = 0;
        bool pending = false;
    };
    int Find(int id) const;

    std::vector<UpdateUIEntry> m_entries;
    std::vector<SState> m_states;
    std::vector<HWND> m_toolBars;
};

template <class T>
class CUpdateUI : public CUpdateUIBase {
public:
    CUpdateUI() { UIInit(T::GetUpdateUIMap()); }
    BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD /*mapId*/ = 0) {
        return ProcessUpdateUIMessage(window, message, wParam, lParam, result);
    }
};

}  // namespace Platform::Win

#define BEGIN_UPDATE_UI_MAP(theClass)                                              \
    static std::span<const ::Platform::Win::UpdateUIEntry> GetUpdateUIMap() {      \
        static const ::Platform::Win::UpdateUIEntry entries[] = {
#define UPDATE_ELEMENT(id, flags) {(id), (flags)},
#define END_UPDATE_UI_MAP()                                                        \
    {0, 0}                                                                         \
    }                                                                              \
    ;                                                                              \
    return std::span<const ::Platform::Win::UpdateUIEntry>(entries, std::size(entries) - 1); \
    }
