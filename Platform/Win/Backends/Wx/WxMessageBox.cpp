/*
 * Builds a dialog with a row of buttons chosen from the type bits, then pumps messages until one
 * of its handlers stores an answer. The handlers and the loop share one local, where 0 means no
 * answer yet. Buttons and the close box only write that local; the dialog is hidden and destroyed
 * after the loop has seen it.
 */
#include "Platform/Win/Backends/Wx/WxMessageBox.h"

#include <wx/wx.h>
// wx brings C macros of these names; the window model has constants.
#undef TRUE
#undef FALSE

#include <utility>
#include <vector>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Backends/Wx/WxText.h"
#include "Platform/Win/Ui/MessageLoop.h"
#include "Platform/Win/Ui/Messages.h"

namespace Platform::Win::Wx {
namespace {

// Each code must be nonzero, or its button could not end the loop. Bits outside MB_TYPEMASK are
// ignored, and an unlisted type gets a lone OK.
std::vector<std::pair<int, const char*>> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
        case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
        case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
        case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
        case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
        default: return {{IDOK, "OK"}};
    }
}

}  // namespace

int RunMessageBox(wxWindow* owner, std::u16string_view text, std::u16string_view caption, UINT type) {
    const auto buttons = ButtonsOf(type);
    int closeAnswer = 0;
    for (const auto& [id, label] : buttons) {
        if (id == IDCANCEL) closeAnswer = IDCANCEL;
    }
    // MB_YESNO has two buttons and no IDCANCEL, so closeAnswer stays 0: no close box, and a close
    // request leaves the question open.
    if (buttons.size() == 1) closeAnswer = IDOK;
    auto* box = new wxDialog(owner, wxID_ANY, ToWx(caption), wxDefaultPosition, wxDefaultSize,
                             wxCAPTION | wxSYSTEM_MENU | (closeAnswer != 0 ? wxCLOSE_BOX : 0));
    box->SetName("tw-message-box");
    int answer = 0;
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(box, wxID_ANY, ToWx(text)), 0, wxALL, 12);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (const auto& [id, label] : buttons) {
        auto* button = new wxButton(box, wxID_ANY, label);
        button->SetClientData(reinterpret_cast<void*>(static_cast<intptr_t>(id)));
        const int code = id;
        button->Bind(wxEVT_BUTTON, [&answer, code](wxCommandEvent&) { answer = code; });
        row->Add(button, 0, wxALL, 4);
    }
    column->Add(row, 0, wxALIGN_CENTER | wxBOTTOM, 8);
    box->SetSizerAndFit(column);
    box->Bind(wxEVT_CLOSE_WINDOW, [&answer, closeAnswer](wxCloseEvent& event) {
        if (closeAnswer != 0) answer = closeAnswer;
        // The veto keeps the dialog alive, as the code after the loop still uses it.
        if (event.CanVeto()) event.Veto();
    });
    wxWindow* top = owner != nullptr ? wxGetTopLevelParent(owner) : nullptr;
    // With a second box over the same owner, the inner one finds it disabled and leaves enabling
    // it to the outer one.
    const bool ownerWasEnabled = top != nullptr && top->IsEnabled();
    if (ownerWasEnabled) top->Disable();
    box->CentreOnParent();
    box->Show();
    // Waits only when neither queue had work, and checks the answer after each step.
    while (answer == 0) {
        if (PumpOneMessage()) continue;
        if (GetBackend().PumpNativeEvent()) continue;
        GetBackend().WaitForNativeEvent();
    }
    if (ownerWasEnabled) top->Enable();
    box->Hide();
    box->Destroy();
    return answer;
}

}  // namespace Platform::Win::Wx
