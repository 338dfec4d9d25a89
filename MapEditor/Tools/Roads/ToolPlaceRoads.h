#pragma once
// CTool_PlaceRoads: tool 11 ("PlaceRoads"), which lays roads and trails as
// chains of straight segments: the first left click sets a start, each
// further one builds a segment to the reachable end and the chain goes on
// from there; the right button ends a chain, or without one deletes the
// road under the mouse.  The logic decides where a road may start and how
// far a segment reaches; the tool asks it and shows the answer (markers at
// the start and the reachable end, the segment as a preview).
//
// Its dialog chooses trails or roads and whether they are player 0's
// instead of the document's current player.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "MapEditor/Tools/ToolDialogWindow.h"

class CTool_PlaceRoadsDialog final : public CToolDialogWindow {
public:
    static constexpr int32_t kResource = 239;
    static constexpr int kPlayerZeroControl = 1087;
    static constexpr int kTrailControl = 1161;
    static constexpr int kRoadControl = 1174;

    CTool_PlaceRoadsDialog() : CToolDialogWindow(kResource) {}

    BEGIN_MSG_MAP(CTool_PlaceRoadsDialog)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
        COMMAND_HANDLER(kTrailControl, Platform::Win::BN_CLICKED, OnTrailClicked)
        COMMAND_HANDLER(kRoadControl, Platform::Win::BN_CLICKED, OnRoadClicked)
        CHAIN_MSG_MAP(CToolDialogWindow)
    END_MSG_MAP()

    bool IsTrail() const;
    // 0 with "Use player ID 0", else the document's current player.
    int32_t GetPlayer() const;
    void SetTrail(bool trail);
    void SetUsePlayerZero(bool zero);

private:
    Platform::Win::LRESULT OnInitDialog(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                        Platform::Win::BOOL&);
    Platform::Win::LRESULT OnTrailClicked(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                          Platform::Win::BOOL&);
    Platform::Win::LRESULT OnRoadClicked(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                         Platform::Win::BOOL&);
    bool IsChecked(int control, bool fallback) const;
    void Check(int control, bool checked);

    // What the controls hold while there is no window.
    bool m_Trail = false;
    bool m_PlayerZero = false;
};

class CTool_PlaceRoads final : public ITool {
public:
    // The segment the view shows while a chain is drawn: from the start to
    // the reachable end, as a trail or a road, marked invalid where the
    // logic refuses it.
    struct SPreview {
        bool Shown = false;
        bool Trail = false;
        EGL::C2DVector Start, End;
        bool Valid = false;
    };

    CTool_PlaceRoads();

    void Activate() override;
    void Deactivate() override;
    void Render() override;
    bool HandleInput(const Tw::CInputEvent& event) override;

    CTool_PlaceRoadsDialog& GetRoadsDialog() { return m_Dialog; }
    bool IsStartPlaced() const { return m_StartPlaced; }
    const EGL::C2DVector& GetStart() const { return m_Start; }
    const SPreview& GetPreview() const { return m_Preview; }

private:
    // The point the mouse gives: with a start the reachable end of a
    // segment towards the mouse, without one a start near it; false when
    // there is none.  `valid` answers whether the logic accepts it.
    bool GetCandidate(EGL::C2DVector& candidate, bool& valid) const;
    // The display's road and trail previews show m_Preview.
    void ShowPreview() const;

    CTool_PlaceRoadsDialog m_Dialog;
    bool m_StartPlaced = false;
    EGL::C2DVector m_Start;
    SPreview m_Preview;
};
