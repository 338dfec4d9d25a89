#pragma once
// CTool_CutsceneEventStandard: the modeless dialog "Cutscene Event" (233)
// showing the values of the event selected in the cutscene editor.  It
// does not know the event classes: the event is written into an object
// tree, the tree's values that the event offers (HasProperty) are listed,
// and an edited value is written into the tree, which is read back into
// the event.  The owner hears of every edit through its Update command.

#include <memory>

#include "Platform/Win/Ui/Dialog.h"
#include "Platform/Win/Ui/MessageMap.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Notify.h"
#include "Platform/Win/Ui/PropertyList/PropertyList.h"

namespace Tw {
class CObjectTree;
class CObjectTreeBlockNode;
}  // namespace Tw
namespace ECam {
class CCutsceneEvent;
}

namespace Editor {

using Platform::Win::BOOL;

inline constexpr int kCutsceneEventDialogId = 233;
inline constexpr int kCutsceneEventFromCameraId = 2;
inline constexpr int kCutsceneEventListId = 1009;
// The command the dialog sends its owner after an edit.
inline constexpr int kCutsceneUpdateCommand = 1150;

class CTool_CutsceneEventStandard : public Platform::Win::CDialogImpl<CTool_CutsceneEventStandard> {
public:
    static constexpr int IDD = kCutsceneEventDialogId;

    CTool_CutsceneEventStandard();
    ~CTool_CutsceneEventStandard() override;

    // The window, modeless, as a child of the owner.
    void Create(Platform::Win::HWND parent);
    // A new tree and list when the event differs from the one shown.
    void SetEvent(ECam::CCutsceneEvent* event);
    ECam::CCutsceneEvent* GetEvent() const { return m_Event; }
    // The event shown was changed elsewhere: the tree and list anew.
    virtual void Refresh();
    virtual void RebuildPropertyList();
    // "Update Position from Camera".
    void UpdateFromCamera();

    BEGIN_MSG_MAP(CTool_CutsceneEventStandard)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(Platform::Win::WM_SIZE, OnSize)
        COMMAND_ID_HANDLER(kCutsceneEventFromCameraId, OnFromCamera)
        NOTIFY_HANDLER(kCutsceneEventListId, Platform::Win::PIN_ITEMCHANGING, OnItemChanging)
        NOTIFY_HANDLER(kCutsceneEventListId, Platform::Win::PIN_ITEMCHANGED, OnItemChanged)
    END_MSG_MAP()

private:
    using UINT = Platform::Win::UINT;
    using WPARAM = Platform::Win::WPARAM;
    using LPARAM = Platform::Win::LPARAM;
    using LRESULT = Platform::Win::LRESULT;
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnFromCamera(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND, BOOL&);
    LRESULT OnItemChanging(int, Platform::Win::NMHDR*, BOOL&);
    LRESULT OnItemChanged(int, Platform::Win::NMHDR*, BOOL&);

    void BuildTree();
    void AddNodes(const Tw::CObjectTreeBlockNode& block, Platform::Win::HPROPERTY category);

    ECam::CCutsceneEvent* m_Event = nullptr;
    std::unique_ptr<Tw::CObjectTree> m_Tree;
    Platform::Win::CPropertyListCtrl m_List;
};

// The one event dialog of the process.
CTool_CutsceneEventStandard& GetCutsceneEventDialog();

}  // namespace Editor
