#pragma once
// CTool_Groups_GeneratorDlg: the groups tool's modal dialog that makes one
// new node of the group tree: a terrain (texture) node or an entity node
// named after the type chosen in its lists, or a group node named by its
// edit.  The lists show the types a map of the climate may use; the last
// choices and group name are offered again at the next opening.

#include <cstdint>
#include <string>
#include <vector>

#include "MapEditor/Tools/Groups/GroupFile.h"
#include "Platform/Win/Ui/Dialog.h"
#include "Platform/Win/Ui/MessageMap.h"
#include "Platform/Win/Ui/Messages.h"

// The terrain type names of the generator's list on a map of the climate:
// shown in the tree, not for internal use, of the climate or generic.
std::vector<std::u16string> GroupGeneratorTextures(uint32_t climate, uint32_t genericClimate);
// The entity type names: stored in maps, shown in the tree, of the climate
// or generic.
std::vector<std::u16string> GroupGeneratorEntities(uint32_t climate, uint32_t genericClimate);

class CTool_Groups_GeneratorDlg : public Platform::Win::CDialogImpl<CTool_Groups_GeneratorDlg> {
public:
    static constexpr int IDD = 221;
    static constexpr int kTextureList = 1134;
    static constexpr int kAddTexture = 1136;
    static constexpr int kEntityList = 1135;
    static constexpr int kAddEntity = 32932;
    static constexpr int kGroupName = 1077;
    static constexpr int kAddGroup = 32930;
    static constexpr int kMaxGroupName = 2047;

    using BOOL = Platform::Win::BOOL;

    BEGIN_MSG_MAP(CTool_Groups_GeneratorDlg)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
        COMMAND_ID_HANDLER(kAddTexture, OnAddTexture)
        COMMAND_ID_HANDLER(kAddEntity, OnAddEntity)
        COMMAND_ID_HANDLER(kAddGroup, OnAddGroup)
        COMMAND_ID_HANDLER(Platform::Win::IDCANCEL, OnCancel)
    END_MSG_MAP()

    // The node made when the dialog ended with OK.
    const SGroupNode& GetResult() const { return m_Result; }

private:
    Platform::Win::LRESULT OnInitDialog(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                        Platform::Win::BOOL&);
    Platform::Win::LRESULT OnAddTexture(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                        Platform::Win::BOOL&);
    Platform::Win::LRESULT OnAddEntity(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                       Platform::Win::BOOL&);
    Platform::Win::LRESULT OnAddGroup(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                      Platform::Win::BOOL&);
    Platform::Win::LRESULT OnCancel(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                    Platform::Win::BOOL&);
    // The list's selected entry as a leaf of that kind; the dialog ends.
    void AddLeaf(int list, uint32_t kind, std::u16string& remembered);

    SGroupNode m_Result;
};
