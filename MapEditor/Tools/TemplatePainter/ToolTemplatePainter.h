#pragma once
// CTool_TemplatePainter: tool 17 ("TemplatePainter"), which paints with map
// templates: the template repeats across the map like a wallpaper, and
// wherever the brush passes the tool writes what the tiled template holds
// there: its relief on top of the ground as it was when the stroke began,
// its terrain types, its entities (in place of those standing there) and
// its clutter.  The left button paints the template chosen in the dialog,
// the right button the default template of the map's climate.  A stroke
// cannot be undone: it runs unrecorded and the undo history is forgotten
// when it ends.

#include <cstdint>
#include <vector>

#include "MapEditor/Tools/CopyPaste/CopyBuffer.h"
#include "MapEditor/Tools/TemplatePainter/TemplateConfig.h"
#include "MapEditor/Tools/ToolDialogWindow.h"

class CSupport_TerrainBrush;
namespace Tw {
class IFileSystem;
}

class CTool_TemplatePainterDialog final : public CToolDialogWindow {
public:
    static constexpr int32_t kResource = 237;
    static constexpr int kHeightControl = 1087;
    static constexpr int kListControl = 1163;

    CTool_TemplatePainterDialog() : CToolDialogWindow(kResource) {}

    BEGIN_MSG_MAP(CTool_TemplatePainterDialog)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
        CHAIN_MSG_MAP(CToolDialogWindow)
    END_MSG_MAP()

    // The templates of the climate, by display name (the file name when
    // it has none), the first selected.
    void FillList(uint32_t climate);
    // The selected entry's template; false without a selection.
    bool GetSelected(TemplateEntry& entry, int& index) const;
    bool IsHeightChecked() const;

private:
    Platform::Win::LRESULT OnInitDialog(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                        Platform::Win::BOOL&);
    std::vector<TemplateEntry> m_Templates;
};

class CTool_TemplatePainter final : public ITool {
public:
    // The brush is not owned (null: the process's); the templates are read
    // through the file system (null: the process's).
    explicit CTool_TemplatePainter(CSupport_TerrainBrush* brush = nullptr, Tw::IFileSystem* files = nullptr);

    void Activate() override;
    void Deactivate() override;
    bool HandleInput(const Tw::CInputEvent& event) override;
    void OnMapChanged() override;

    CTool_TemplatePainterDialog& GetTemplateDialog() { return m_Dialog; }
    const CCopyBuffer& GetUserTemplate() const { return m_UserTemplate; }
    const CCopyBuffer& GetDefaultTemplate() const { return m_DefaultTemplate; }
    bool IsPainting() const { return m_Painting; }

private:
    struct SSnapshotEntry {
        int32_t Height = 0;
        uint8_t HeightDone = 0;
        uint8_t EntitiesDone = 0;
    };
    struct SSnapshotBlock {
        int32_t MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
        std::vector<SSnapshotEntry> Entries;
    };

    CSupport_TerrainBrush& Brush() const;
    Tw::IFileSystem& Files() const;
    // The stroke's entry of a hi-res position inside the map.
    SSnapshotEntry& Snapshot(int32_t x, int32_t y);
    void PaintStep(const CCopyBuffer& pattern);
    void PaintEntities(const CCopyBuffer& pattern, float radius);
    void PaintClutter(const CCopyBuffer& pattern);
    void LoadUserTemplate();
    void ClampDirtyRect();
    void RestoreRecording();

    CTool_TemplatePainterDialog m_Dialog;
    CSupport_TerrainBrush* m_Brush;
    Tw::IFileSystem* m_Files;
    uint32_t m_SavedSize;
    CCopyBuffer m_UserTemplate;
    CCopyBuffer m_DefaultTemplate;
    int m_LoadedIndex = -1;
    int32_t m_DirtyMinX = 0, m_DirtyMinY = 0, m_DirtyMaxX = 0, m_DirtyMaxY = 0;
    bool m_Painting = false;
    bool m_DefaultInUse = false;
    // The recording switched off by a press, and its state before.
    bool m_RecordingPaused = false;
    bool m_RecordingBefore = true;
    int32_t m_LastX = -1, m_LastY = -1;
    std::vector<SSnapshotBlock> m_Snapshot;
    // The entities the stroke has placed: their ground never refuses the
    // template's other entities.
    std::vector<uint32_t> m_Placed;
};
