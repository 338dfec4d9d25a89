#pragma once
// CWallTypeListDialog: the base of the wall tools' dialogs, a list of the
// wall piece types of the map's climate by name (list box 1088), the first
// one selected after each filling; in a resizable dialog the list follows
// the dialog's size.  Without a window the list is kept in the dialog alone.

#include <cstdint>
#include <string>
#include <vector>

#include "MapEditor/Tools/ToolDialogWindow.h"
#include "Platform/Win/Ui/DialogResize.h"
#include "Platform/Win/Ui/Messages.h"

namespace EGL {
class CEntityProps;
}

// A wall piece type: its name and its entity type.
struct SWallTypeEntry {
    std::u16string Name;
    uint32_t Type = 0;
};

class CWallTypeListDialog : public CToolDialogWindow, public Platform::Win::CDialogResize<CWallTypeListDialog> {
public:
    static constexpr int kListControl = 1088;
    // Whether the type's props are the pieces the list shows.
    using PropsTest = bool (*)(const EGL::CEntityProps*);

    CWallTypeListDialog(int32_t resourceId, PropsTest test) : CToolDialogWindow(resourceId), m_Test(test) {}

    BEGIN_MSG_MAP(CWallTypeListDialog)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
        CHAIN_MSG_MAP(Platform::Win::CDialogResize<CWallTypeListDialog>)
        CHAIN_MSG_MAP(CToolDialogWindow)
    END_MSG_MAP()

    BEGIN_DLGRESIZE_MAP(CWallTypeListDialog)
        DLGRESIZE_CONTROL(kListControl, Platform::Win::DLSZ_SIZE_X | Platform::Win::DLSZ_SIZE_Y)
    END_DLGRESIZE_MAP()

    // The types from 1 up whose props pass the test and that have a name,
    // of the map's climate or of "Generic" (all of them on a "Generic" map).
    void Fill();
    const std::vector<SWallTypeEntry>& GetEntries() const { return m_Entries; }
    // The type of the selected entry, 0 when none.
    uint32_t GetSelectedType() const;
    // -1 selects none.
    void Select(int index);

private:
    Platform::Win::LRESULT OnInitDialog(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                        Platform::Win::BOOL&);

    PropsTest m_Test;
    std::vector<SWallTypeEntry> m_Entries;
    int m_Selected = -1;
};
