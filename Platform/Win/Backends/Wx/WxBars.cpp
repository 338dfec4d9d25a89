// Toolbars, status bars, rebars and balloon tips.  The model places them (a
// status bar at its parent's bottom edge, a toolbar where its rebar or frame
// puts it, the tools toolbar upright); the widgets show their buttons, panes
// and bands.

#include <wx/wx.h>

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
// wx brings C macros of these names; the window model has constants.
#undef TRUE
#undef FALSE

#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "Platform/Win/Backends/Wx/WxControls.h"
#include "Platform/Win/Backends/Wx/WxImages.h"
#include "Platform/Win/Backends/Wx/WxText.h"
#include "Platform/Win/Backends/Wx/WxViews.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/ControlStates.h"
#include "Platform/Win/Ui/Gdi/Gdi.h"
#include "Platform/Win/Ui/Image.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/UserInput.h"
#include "Platform/Win/Ui/Window.h"

namespace Platform::Win::Wx {
namespace {

// ------------------------------------------------------------ toolbars

class CToolBarView final : public wxToolBar, public IModelView, private CModelShowing {
public:
    // The orientation is taken from CCS_VERT once, here; ShowNow doesn't look at that style again,
    // so a change of it needs a new widget. No tools are added yet: the bar stays empty until the
    // model is first shown.
    CToolBarView(HWND toolBar, wxWindow* parent)
        : wxToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                    ((GetWindowLongPtr(toolBar, GWL_STYLE) & CCS_VERT) != 0 ? wxTB_VERTICAL : wxTB_HORIZONTAL) |
                        wxTB_NODIVIDER | wxTB_FLAT),
          CModelShowing(this),
          m_ToolBar(toolBar) {
        Bind(wxEVT_TOOL, [this](wxCommandEvent& event) {
            if (Quiet()) return;
            const int command = event.GetId();
            // Every tool is added as a check item, so wx flips it on a click by itself. Showing
            // the state after the model has handled the command puts a plain push button back up.
            InEvent([&] {
                UserInput::ClickToolBarButton(m_ToolBar, command);
                ShowState();  // a check button shows the model's state
            });
        });
    }

    // ShowControlState reaches this through IModelView, so it needs to know nothing about
    // toolbars.
    void ShowModel() override { ShowState(); }

private:
    using SShownButton = std::tuple<int, int, BYTE>;  // command, image, style

    // The button's picture: its image of the image list (a framed grey
    // square of the button's size when it has none).
    wxBitmap Picture(const SToolBarState& state, int index) {
        return m_Pictures.Picture(state.images, index, state.buttonSize.cx, state.buttonSize.cy);
    }

    void ShowNow() override {
        // The state is looked up anew on each call rather than kept, and without one the widget
        // stays as it was.
        const SToolBarState* state = ControlStateOf<SToolBarState>(m_ToolBar);
        if (state == nullptr) return;
        std::vector<SShownButton> shown;
        for (const SToolBarButton& button : state->buttons) {
            if ((button.state & TBSTATE_HIDDEN) != 0) continue;
            // Hidden buttons were left out above, so hiding or showing one changes this list and
            // rebuilds the bar. A separator's command is stored as 0, so a change of its command
            // alone rebuilds nothing.
            shown.emplace_back(button.style == BTNS_SEP ? 0 : button.command, button.image, button.style);
        }
        // Only command, picture and style count as a reason to rebuild. Checking or enabling a
        // button leaves this list equal, and the cheap loop at the end handles it without tearing
        // the tools down.
        if (shown != m_Shown || state->images != m_Images) {
            ClearTools();
            bool sized = false;
            for (const auto& [command, image, style] : shown) {
                if (style == BTNS_SEP) {
                    AddSeparator();
                    continue;
                }
                const wxBitmap picture = Picture(*state, image);
                // The bitmap size has to be set before the first tool is added, so the first real
                // button's picture decides it for the bar. Leading separators don't count, as they
                // skip this step.
                if (!sized) SetToolBitmapSize(picture.GetSize());
                sized = true;
                // Any button may be checked (it then shows pressed).
                AddTool(command, wxString(), picture, wxString(), wxITEM_CHECK);
            }
            // wx lays out added tools only when the bar is realised, so this follows the last
            // AddTool.
            Realize();
            m_Shown = std::move(shown);
            m_Images = state->images;
        }
        // This runs after a rebuild too, because fresh tools start enabled and unchecked. It skips
        // the same buttons the rebuild left without a tool of their own: separators and hidden
        // ones.
        for (const SToolBarButton& button : state->buttons) {
            if (button.style == BTNS_SEP || (button.state & TBSTATE_HIDDEN) != 0) continue;
            EnableTool(button.command, (button.state & TBSTATE_ENABLED) != 0);
            ToggleTool(button.command, (button.state & TBSTATE_CHECKED) != 0);
        }
    }

    HWND m_ToolBar;
    // What the current tools were built from, together with the image list below; ShowNow compares
    // both with the model.
    std::vector<SShownButton> m_Shown;
    HIMAGELIST m_Images = nullptr;
    CImageListPictures m_Pictures;
};

// ------------------------------------------------------------ status bars

class CStatusBarView final : public wxStatusBar, public IModelView, private CModelShowing {
public:
    CStatusBarView(HWND statusBar, wxWindow* parent)
        : wxStatusBar(parent, wxID_ANY, wxSTB_SHOW_TIPS | wxSTB_ELLIPSIZE_END | wxFULL_REPAINT_ON_RESIZE),
          CModelShowing(this),
          m_StatusBar(statusBar) {}

    void ShowModel() override { ShowState(); }

private:
    void ShowNow() override {
        const SStatusBarState* state = ControlStateOf<SStatusBarState>(m_StatusBar);
        if (state == nullptr) return;
        // The panes end at their right edges; -1 runs to the bar's end.
        std::vector<int> widths;
        // The model gives right edges, wx wants widths. Edges 100, 250, -1 become widths 100, 150,
        // -1. An edge left of the one before it gives width 0 rather than a negative number, which
        // wx would read as a stretching pane.
        if (!state->simple) {
            int left = 0;
            for (int edge : state->rightEdges) {
                widths.push_back(edge < 0 ? -1 : std::max(0, edge - left));
                if (edge >= 0) left = edge;
            }
        }
        // A simple bar, or one without parts, becomes a single pane over the full width. This also
        // keeps the list from being empty, so it differs from the initial m_Widths and the first
        // showing always sets the panes.
        if (widths.empty()) widths.push_back(-1);
        if (widths != m_Widths) {
            SetFieldsCount(static_cast<int>(widths.size()), widths.data());
            m_Widths = widths;
        }
        // The pane count must be set before this, as wx accepts only existing pane numbers. Panes
        // the model has no text for are blanked, and unchanged texts are left alone to spare a
        // redraw.
        for (size_t pane = 0; pane < widths.size(); ++pane) {
            const wxString text = pane < state->texts.size() ? ToWx(state->texts[pane]) : wxString();
            if (GetStatusText(static_cast<int>(pane)) != text) SetStatusText(text, static_cast<int>(pane));
        }
    }

    HWND m_StatusBar;
    std::vector<int> m_Widths;
};

// ------------------------------------------------------------ rebars

// The bands the model laid out: each visible band's frame around its
// window (the band's windows are the rebar widget's children, placed by the
// model), and a line above each row after the first.
class CReBarView final : public wxPanel, public IModelView, private CModelShowing {
public:
    CReBarView(HWND rebar, wxWindow* parent)
        : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE),
          CModelShowing(this),
          m_ReBar(rebar) {
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
    }

    void ShowModel() override { ShowState(); }

    // The reference is to the widget's own list: its contents change with the next ShowNow, and it
    // dies with the widget.
    const std::vector<SShownBand>& Bands() const { return m_Bands; }

private:
    void ShowNow() override {
        const auto* state = ControlStateOf<SReBarState>(m_ReBar);
        if (state == nullptr) return;
        std::vector<SShownBand> bands;
        for (const SReBarBand& band : state->bands) {
            if (!band.visible) continue;
            RECT rect{};
            if (!Platform::Win::GetWindowRect(band.child, &rect)) continue;
            // The child's rectangle is in screen coordinates, so its corner is moved into the
            // rebar's client area, and the frame is then drawn half a border outside it. With a
            // border of 4, a child at 10,5 sized 100 by 20 gets the frame 8,3 to 112,27.
            POINT at{rect.left, rect.top};
            Platform::Win::ScreenToClient(m_ReBar, &at);
            constexpr int kHalf = kReBarBandBorder / 2;
            bands.push_back(SShownBand{RECT{at.x - kHalf, at.y - kHalf, at.x + rect.Width() + kHalf,
                                            at.y + rect.Height() + kHalf},
                                       bands.empty() || band.newRow});
        }
        // Unchanged bands cause no repaint.
        if (bands == m_Bands) return;
        m_Bands = std::move(bands);
        Refresh();
    }

    void Paint() {
        wxPaintDC dc(this);
        const wxPen light(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT));
        const wxPen dark(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
        for (const SShownBand& band : m_Bands) {
            const RECT& r = band.rect;
            // The first visible band always counts as a row start, so the test on the top edge is
            // what spares a row touching the rebar's top its line.
            if (band.rowStart && r.top > 0) {
                dc.SetPen(dark);
                dc.DrawLine(0, r.top, GetClientSize().x, r.top);
            }
            // An etched frame: dark above and left, light below and right.
            dc.SetPen(dark);
            // DrawLine leaves out its end point. For a frame 8,3 to 112,27 the dark lines stop at
            // x 110 and y 25, so the light lines own the bottom-left corner and the whole right
            // column at x 111, down to y 26.
            dc.DrawLine(r.left, r.top, r.right - 1, r.top);
            dc.DrawLine(r.left, r.top, r.left, r.bottom - 1);
            dc.SetPen(light);
            dc.DrawLine(r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
            dc.DrawLine(r.right - 1, r.top, r.right - 1, r.bottom);
        }
    }

    HWND m_ReBar;
    std::vector<SShownBand> m_Bands;
};

// ------------------------------------------------------------ balloon tips

// A small pop-up above its owner: the title in bold over the text.
class CBalloonView final : public wxFrame, public IModelView, private CModelShowing {
public:
    // wxFRAME_FLOAT_ON_PARENT needs a parent, so it is added only when there is an owner. The two
    // labels are children of the frame, which deletes them.
    CBalloonView(HWND tip, wxWindow* owner)
        : wxFrame(owner, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                  wxBORDER_SIMPLE | wxSTAY_ON_TOP | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR |
                      (owner != nullptr ? wxFRAME_FLOAT_ON_PARENT : 0)),
          CModelShowing(this),
          m_Tip(tip) {
        SetBackgroundColour(wxColour(255, 255, 225));
        m_Title = new wxStaticText(this, wxID_ANY, wxString(), wxPoint(8, 6));
        m_Title->SetFont(m_Title->GetFont().Bold());
        m_Text = new wxStaticText(this, wxID_ANY, wxString(), wxPoint(8, 26));
    }

    void ShowModel() override { ShowState(); }

    wxStaticText* Title() const { return m_Title; }
    wxStaticText* Text() const { return m_Text; }

private:
    void ShowNow() override {
        const auto* state = ControlStateOf<SBalloonTipState>(m_Tip);
        if (state == nullptr) return;
        m_Title->SetLabel(ToWx(state->title));
        m_Text->SetLabel(ToWx(state->text));
        // Wrap writes line breaks into the label, so the full text is set again first and each
        // showing wraps from the original. The width leaves 8 pixels on both sides: a client width
        // of 200 wraps at 184, and anything below 56 wraps at 40.
        m_Text->Wrap(std::max(40, GetClientSize().x - 16));
    }

    HWND m_Tip;
    wxStaticText* m_Title;
    wxStaticText* m_Text;
};

}  // namespace

// The caller gets a raw pointer to a new frame; with an owner, wx destroys it along with that
// owner.
wxWindow* MakeBalloonWidget(HWND tip, wxWindow* owner) {
    if (GetClassName(tip) != TOOLTIPS_CLASS) return nullptr;
    return new CBalloonView(tip, owner);
}

// On false both outputs are left untouched. The text comes back as the label holds it, with the
// line breaks that wrapping put in.
bool BalloonTexts(wxWindow* widget, wxString* title, wxString* text) {
    auto* balloon = dynamic_cast<CBalloonView*>(widget);
    if (balloon == nullptr) return false;
    *title = balloon->Title()->GetLabel();
    *text = balloon->Text()->GetLabel();
    return true;
}

// The pointer leads into the widget, so it must not be kept beyond the widget's life.
const std::vector<SShownBand>* ShownBands(wxWindow* widget) {
    auto* rebar = dynamic_cast<CReBarView*>(widget);
    return rebar != nullptr ? &rebar->Bands() : nullptr;
}

// Null tells MakeControlWidget to go on to the common kinds.
wxWindow* MakeBarWidget(HWND control, wxWindow* parent) {
    const std::string kind = GetClassName(control);
    if (kind == REBARCLASSNAME) return new CReBarView(control, parent);
    if (kind == TOOLBARCLASSNAME) return new CToolBarView(control, parent);
    if (kind == STATUSCLASSNAME) return new CStatusBarView(control, parent);
    return nullptr;
}

}  // namespace Platform::Win::Wx
