#pragma once
// CTool_CopyPaste: tool 8 ("CopyPaste").  The left button drags a rectangle
// of the map (the terrain selection) and copies it into the tool's pattern
// on release; the pattern then follows the mouse, its footprint drawn on
// the ground, and the right button pastes it there with the dialog's
// layers, height mode and rotation.  Escape starts a new rectangle.
//
// The dialog holds the layer switches, the height mode, the rotation, and
// the file commands: open a pattern, save it, save the whole map as one,
// and paste a pattern file into the map's centre.  Pattern files are kept
// in the user's texture-groups folder by default.

#include <cstdint>
#include <string>

#include "MapEditor/Tools/CopyPaste/CopyBuffer.h"
#include "MapEditor/Tools/ToolDialogWindow.h"

class CSupport_TerrainSelection;
class CTool_CopyPaste;

class CTool_CopyPasteDialog final : public CToolDialogWindow {
public:
    static constexpr int32_t kResource = 172;
    static constexpr int kPasteTexturesControl = 1020;
    static constexpr int kPasteEntitiesControl = 1021;
    static constexpr int kPasteHeightControl = 1022;
    static constexpr int kHeightModeControl = 1023;
    static constexpr int kRotationControl = 1024;
    static constexpr int kPasteClutterControl = 1026;
    static constexpr int kOpenControl = 1033;
    static constexpr int kSaveControl = 1034;
    static constexpr int kPasteIntoMapControl = 1035;
    static constexpr int kSaveMapControl = 1036;

    explicit CTool_CopyPasteDialog(CTool_CopyPaste& tool) : CToolDialogWindow(kResource), m_Tool(tool) {}

    BEGIN_MSG_MAP(CTool_CopyPasteDialog)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
        COMMAND_HANDLER(kOpenControl, Platform::Win::BN_CLICKED, OnOpen)
        COMMAND_HANDLER(kSaveControl, Platform::Win::BN_CLICKED, OnSave)
        COMMAND_HANDLER(kSaveMapControl, Platform::Win::BN_CLICKED, OnSaveMap)
        COMMAND_HANDLER(kPasteIntoMapControl, Platform::Win::BN_CLICKED, OnPasteIntoMap)
        CHAIN_MSG_MAP(CToolDialogWindow)
    END_MSG_MAP()

    // The checked boxes' layers, always with CCopyBuffer::kLayerAlways.
    uint32_t GetLayers() const;
    // The selected entries' item data (mode 1 and no rotation without a
    // window, as the dialog starts).
    int32_t GetHeightMode() const;
    int32_t GetRotation() const;

    // Where the file dialogs start (the user's texture-groups folder).
    static void SetPatternFolder(const std::string& folder);
    const std::string& GetSaveFolder() const { return m_SaveFolder; }

    // The commands; each answers whether a file was chosen.
    bool OpenPattern();
    bool SavePattern();
    bool SaveMapAsPattern();
    bool PastePatternIntoMap();

private:
    Platform::Win::LRESULT OnInitDialog(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                        Platform::Win::BOOL&);
    Platform::Win::LRESULT OnOpen(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND, Platform::Win::BOOL&);
    Platform::Win::LRESULT OnSave(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND, Platform::Win::BOOL&);
    Platform::Win::LRESULT OnSaveMap(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND, Platform::Win::BOOL&);
    Platform::Win::LRESULT OnPasteIntoMap(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                          Platform::Win::BOOL&);
    // The chosen pattern file, empty when cancelled.
    std::string ChooseFile(bool open);

    CTool_CopyPaste& m_Tool;
    std::string m_SaveFolder;
    std::string m_OpenFolder;
};

class CTool_CopyPaste final : public ITool {
public:
    enum EState : int32_t { StateSelecting = 0, StateHolding = 1 };

    // The selection is not owned (null: the process's).
    explicit CTool_CopyPaste(CSupport_TerrainSelection* selection = nullptr);

    void Activate() override;
    void Deactivate() override;
    void Render() override;
    bool HandleInput(const Tw::CInputEvent& event) override;

    // State 0 clears and enables the selection, state 1 disables it.
    void SetState(int32_t state);
    int32_t GetState() const { return m_State; }
    CCopyBuffer& GetBuffer() { return m_Buffer; }
    CTool_CopyPasteDialog& GetCopyDialog() { return m_Dialog; }

    // Holds the pattern of the file; a file that cannot be read is
    // reported and leaves nothing held.
    bool LoadPattern(const std::string& diskPath);
    // Writes the held pattern and its mapping file; a failure is
    // reported.  Nothing is written without a pattern.
    bool SavePattern(const std::string& diskPath);

private:
    CSupport_TerrainSelection& Selection() const;

    CTool_CopyPasteDialog m_Dialog;
    CSupport_TerrainSelection* m_Selection;
    int32_t m_State = StateSelecting;
    CCopyBuffer m_Buffer;
};
