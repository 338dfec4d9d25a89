#pragma once
// CTool_EntityPlacer: tool 2 ("EntityPlacer"), which places entities of the
// type chosen in its dialog's tree.  The type follows the mouse as a
// preview (tinted where it may not stand), Shift + wheel turns it, a left
// click places one entity with undo (turned and scaled at random when the
// dialog asks), a right click picks the type of the entity under the mouse,
// and Ctrl + right click takes that entity's height as the height of
// embedded objects (the dialog's edit; "Terrain" when none is set).

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "MapEditor/Tools/EntityPlacer/EntityTypeTree.h"
#include "MapEditor/Tools/EntityToolHost.h"
#include "MapEditor/Tools/ToolDialogWindow.h"
#include "Platform/Win/Ui/DialogResize.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Notify.h"
#include "Platform/Win/Ui/Image.h"

class CTool_EntityPlacerDialog final : public CToolDialogWindow,
                                       public Platform::Win::CDialogResize<CTool_EntityPlacerDialog> {
public:
    static constexpr int32_t kResource = 173;
    static constexpr int kRandomRotationControl = 1022;
    static constexpr int kRandomScaleControl = 1024;
    static constexpr int kHeightControl = 1185;
    static constexpr int kTreeControl = 1166;
    static constexpr int kTreeImages = 207;

    // The tree's types come from the source (null: the game logic's).
    explicit CTool_EntityPlacerDialog(const IEntityTypeTreeSource* source = nullptr)
        : CToolDialogWindow(kResource), m_Source(source) {}
    ~CTool_EntityPlacerDialog() override;

    BEGIN_MSG_MAP(CTool_EntityPlacerDialog)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
        NOTIFY_HANDLER(kTreeControl, Platform::Win::TVN_SELCHANGED, OnTreeSelectionChanged)
        COMMAND_HANDLER(kHeightControl, Platform::Win::EN_CHANGE, OnHeightChanged)
        COMMAND_HANDLER(kHeightControl, Platform::Win::EN_KILLFOCUS, OnHeightLostFocus)
        COMMAND_HANDLER(kRandomRotationControl, Platform::Win::BN_CLICKED, OnCheckBox)
        COMMAND_HANDLER(kRandomScaleControl, Platform::Win::BN_CLICKED, OnCheckBox)
        CHAIN_MSG_MAP(Platform::Win::CDialogResize<CTool_EntityPlacerDialog>)
        CHAIN_MSG_MAP(CToolDialogWindow)
    END_MSG_MAP()

    BEGIN_DLGRESIZE_MAP(CTool_EntityPlacerDialog)
        DLGRESIZE_CONTROL(kTreeControl, Platform::Win::DLSZ_SIZE_X | Platform::Win::DLSZ_SIZE_Y)
    END_DLGRESIZE_MAP()

    uint32_t GetSelectedType() const { return m_SelectedType; }
    // 0 clears the selection; another type becomes the selected one when
    // the tree holds it (selected in the tree and scrolled into view).
    void SelectType(uint32_t type);
    bool IsRandomRotation() const;
    bool IsRandomScale() const;
    void SetRandomRotation(bool on);
    void SetRandomScale(bool on);
    // The edit shows the embedded-object height, or "Terrain" without one.
    void RefreshHeightEdit();
    std::u16string GetHeightText() const;
    // The user's text in the edit: a number sets the height, any other
    // text takes it away (-1).
    void OnHeightEdited(const std::u16string& text);
    // The tree again, for the map's climate; types without properties are
    // reported in a message box each.
    void BuildTree();
    const SEntityTypeTreeNode& GetTree() const { return m_Tree; }

private:
    void InsertTreeNodes(const SEntityTypeTreeNode& node, Platform::Win::HTREEITEM parent);
    Platform::Win::LRESULT OnInitDialog(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                        Platform::Win::BOOL&);
    Platform::Win::LRESULT OnTreeSelectionChanged(int, Platform::Win::NMHDR*, Platform::Win::BOOL&);
    Platform::Win::LRESULT OnHeightChanged(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                           Platform::Win::BOOL&);
    Platform::Win::LRESULT OnHeightLostFocus(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                             Platform::Win::BOOL&);
    Platform::Win::LRESULT OnCheckBox(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                      Platform::Win::BOOL&);
    // The tree item whose data is the type, depth first below the item.
    Platform::Win::HTREEITEM FindItem(Platform::Win::HTREEITEM item, uint32_t type) const;

    const IEntityTypeTreeSource* m_Source;
    SEntityTypeTreeNode m_Tree;
    uint32_t m_SelectedType = 0;
    bool m_Updating = false;
    // What the controls hold while there is no window.
    bool m_RandomRotation = false;
    bool m_RandomScale = false;
    std::u16string m_HeightText = u"Terrain";
    Platform::Win::CImageList m_Images;
};

class CTool_EntityPlacer final : public ITool {
public:
    explicit CTool_EntityPlacer(const IEntityTypeTreeSource* source = nullptr);

    void Activate() override;
    void Deactivate() override;
    void Update(float seconds) override;
    void Render() override;
    bool HandleInput(const Tw::CInputEvent& event) override;
    void OnMapChanged() override { m_Dialog.BuildTree(); }

    CTool_EntityPlacerDialog& GetPlacerDialog() { return m_Dialog; }
    float GetRotation() const { return m_Rotation; }
    bool GetPlacementFlag() const { return m_Placement; }
    uint32_t GetPreviewType() const { return m_PreviewType; }
    // The preview of the last update; none without a type or a hit.
    const std::vector<SEntityToolPreview>& GetPreviews() const { return m_Previews; }
    // Whether the display's entity preview shows them (else Render draws
    // them as tool models).
    bool IsShownInDisplay() const { return m_ShownInDisplay; }
    // Places an entity where the last preview stood: its identifier, 0
    // when none was made.
    uint32_t Place();

private:
    void SyncPreview();

    CTool_EntityPlacerDialog m_Dialog;
    float m_Rotation = 0.0f;
    float m_Angle = 0.0f;
    EGL::C2DVector m_Position;
    bool m_Placement = true;
    uint32_t m_PreviewType = 0;
    std::vector<SEntityToolPreview> m_Previews;
    bool m_ShownInDisplay = false;  // the display's entity preview shows m_Previews
};
