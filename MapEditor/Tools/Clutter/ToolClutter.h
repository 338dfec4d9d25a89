#pragma once
// CTool_Clutter: tool 7 ("Clutter"), which places clutter of the type,
// density and tint chosen in its dialog over the brush's square (left
// button) or removes all clutter there (right button), on the press and on
// every move while the button is held.  Each press saves the clutter for
// undo first, so one undo takes back the whole stroke.  Shift + Ctrl + wheel
// changes the density.
//
// Its dialog lists the clutter types of the map's climate: a type's name
// begins with the climate's two-letter code ("SE", "ME", "NE", "NA", "AS");
// on a "Generic" map every type is listed.

#include <cstdint>
#include <string>

#include "MapEditor/Tools/ToolDialogWindow.h"

class CSupport_TerrainBrush;

class CTool_ClutterDialog final : public CToolDialogWindow {
public:
    static constexpr int32_t kResource = 238;
    static constexpr int kColourControl = 1051;
    static constexpr int kDensityControl = 1057;
    static constexpr int kTypeControl = 1058;
    static constexpr int kDensityMax = 100;
    static constexpr int kDensityStart = 50;

    CTool_ClutterDialog() : CToolDialogWindow(kResource) {}

    BEGIN_MSG_MAP(CTool_ClutterDialog)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
        COMMAND_HANDLER(kColourControl, Platform::Win::BN_CLICKED, OnColour)
        CHAIN_MSG_MAP(CToolDialogWindow)
    END_MSG_MAP()

    // Position / 100 x 0.99 + 0.01: 0.01 .. 1.0.
    float GetDensity() const;
    // Position (int)(100 x value), held within 1..100.
    void SetDensity(float density);
    // The chosen entry's type, 0 when none is chosen.
    uint32_t GetClutterType() const;
    // 0xAARRGGBB.
    uint32_t GetTint() const { return m_Tint; }
    // The list anew when the map's climate is not the one it was made for
    // (or it is empty); the first entry chosen.
    void OnToolActivated() override;

    // The two-letter code of a climate's name ("" for one without).
    static std::string ClimateCode(const std::string& climate);
    // Whether a clutter type of the name is offered on a map of the climate.
    static bool IsOfferedIn(const std::string& clutterName, const std::string& climate);

private:
    Platform::Win::LRESULT OnInitDialog(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                        Platform::Win::BOOL&);
    Platform::Win::LRESULT OnColour(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                    Platform::Win::BOOL&);

    uint32_t m_Tint = 0xFFFFFFFFu;
    uint32_t m_Climate = 0;
    // What the trackbar holds while there is no window.
    int m_Position = kDensityStart;
};

class CTool_Clutter final : public ITool {
public:
    enum EMode : int32_t { ModeIdle = 0, ModePlacing = 1, ModeDeleting = 2 };

    // The brush is not owned (null: the process's).
    explicit CTool_Clutter(CSupport_TerrainBrush* brush = nullptr);

    void Activate() override;
    void Deactivate() override;
    bool HandleInput(const Tw::CInputEvent& event) override;

    CTool_ClutterDialog& GetClutterDialog() { return m_Dialog; }
    int32_t GetMode() const { return m_Mode; }

private:
    CSupport_TerrainBrush& Brush() const;
    void Apply();

    CTool_ClutterDialog m_Dialog;
    CSupport_TerrainBrush* m_Brush;
    uint32_t m_SavedSize;
    int32_t m_Mode = ModeIdle;
};
