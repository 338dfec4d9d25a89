/*
 * Runs a tuning dialog in both directions: dialog events reach the control that owns the ID, and a
 * refresh pulls current values back into the controls. The dialog passes itself to the dialog kit
 * as callback context, and OnGuiEvent() offers each event to the controls in turn until one
 * accepts it. Sliders translate between 201 track positions and their value range. Without dialog
 * resources the controls are still built, but showing, messages and drawing do nothing.
 */
#include "EDisplay/Services/Tuning/ParameterDialog.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "EDisplay/Services/Globals/DisplayGlobals.h"

namespace ED {

namespace Gui = Platform::InViewGui;

// Leaving early keeps m_Initialised false, the flag that the toggle, message and render methods
// test.
CParameterDialog::CParameterDialog(IGUIManager* manager) {
    Gui::DialogResourceManager* resources = manager != nullptr ? manager->GetDialogResources() : nullptr;
    if (resources == nullptr) return;
    // Drawn and fed by the GUI manager that adopts it, not by the kit's list.
    m_Dialog.Init(resources, false);
    // The kit is given this object's address, so the dialog must stay where it was built; its
    // deleted copy operations ensure that.
    m_Dialog.SetCallback(&CParameterDialog::OnGuiEvent, this);
    m_Dialog.SetFont(1, u"Comic Sans MS", 24, 400);
    m_Dialog.SetFont(2, u"Courier New", 16, 400);
    m_Initialised = true;
}

CParameterDialog::~CParameterDialog() = default;

void CParameterDialog::RefreshControls() {
    for (const auto& control : m_Controls) control->Refresh();
}

// Values may have changed while the dialog was hidden, so the controls are refreshed before it
// appears. The refresh also runs when hiding.
void CParameterDialog::ToggleDialog() {
    if (!m_Initialised) return;
    RefreshControls();
    m_Dialog.SetVisible(!m_Dialog.GetVisible());
}

bool CParameterDialog::MsgProc(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return m_Initialised && m_Dialog.MsgProc(nullptr, message, wParam, lParam);
}

void CParameterDialog::Render(float time) {
    if (m_Initialised) m_Dialog.OnRender(time);
}

void CParameterDialog::AddStatic(const std::u16string& text, int x, int y, int width, int height) {
    m_Dialog.AddStatic(m_NextID++, text, x, y, width, height);
}

// Call it after the last control is added, since later ones would miss this refresh.
void CParameterDialog::FinishConstruction() {
    if (m_Initialised) m_Dialog.SetVisible(false);
    RefreshControls();
}

// Static so that it can serve as a plain callback; the context is the pointer registered in the
// constructor. IDs that no control claims, such as the title's, are ignored.
void CParameterDialog::OnGuiEvent(uint32_t event, int controlID, Gui::Control*, void* context) {
    auto* self = static_cast<CParameterDialog*>(context);
    for (const auto& control : self->m_Controls) {
        if (control->OnGuiEvent(event, controlID)) return;
    }
}

// Precision counts significant digits here: 0.12345 gives "0.123" and 1234 gives "1.23e+03". The
// output is plain ASCII, so widening it character by character is enough.
std::u16string FormatSliderValue(float value) {
    std::ostringstream text;
    text << std::setprecision(3) << value;
    const std::string narrow = text.str();
    return std::u16string(narrow.begin(), narrow.end());
}

// With nextID at 2 the label, slider and value text get 2, 3 and 4, and the next control starts at
// 5. The slider starts at position 0 until a refresh places it.
CSliderCtrlBase::CSliderCtrlBase(Gui::Dialog& dialog, int& nextID, const std::u16string& label, int x, int y,
                                 float minimum, float maximum)
    : m_Minimum(minimum), m_Maximum(maximum), m_LabelID(nextID), m_SliderID(nextID + 1), m_ValueID(nextID + 2),
      m_Dialog(&dialog) {
    dialog.AddStatic(m_LabelID, label, x, y - 6, 100, 24);
    dialog.AddSlider(m_SliderID, x + 100, y, 200, 24, 0, 200, 0);
    dialog.AddStatic(m_ValueID, u"", x + 30, y + 4, 40, 24);
    nextID += 3;
}

// Any event carrying the slider's ID counts as a change, whatever its kind.
bool CSliderCtrlBase::OnGuiEvent(uint32_t, int controlID) {
    if (controlID != m_SliderID) return false;
    const Gui::Slider* slider = m_Dialog->GetSlider(m_SliderID);
    const int position = slider != nullptr ? slider->GetValue() : 0;
    // Over 0 to 1, position 50 gives 0.25, and one step is worth 0.005.
    const float value = m_Minimum + (m_Maximum - m_Minimum) * static_cast<float>(position) / 200.0f;
    SetValue(value);
    ShowValue(value);
    return true;
}

void CSliderCtrlBase::Refresh() {
    const float value = GetValue();
    // Truncated; a value outside the range lands at the track's end (a
    // value that is no number at its start).
    const float position = (value - m_Minimum) / (m_Maximum - m_Minimum) * 200.0f;
    // Converting a non-finite or huge float to int is undefined, so both cases are dealt with
    // before the cast. Over 0 to 1, a value of 0.999 gives 199.8 and lands on 199. Equal minimum
    // and maximum divide by zero, which the finite test also catches.
    const int truncated = !std::isfinite(position) ? (position > 0.0f ? 200 : 0)
                                                   : static_cast<int>(std::clamp(position, -1e6f, 1e6f));
    if (Gui::Slider* slider = m_Dialog->GetSlider(m_SliderID)) slider->SetValue(truncated);
    // The text shows the value itself, even when the slider is stopped at an end of its track.
    ShowValue(value);
}

void CSliderCtrlBase::ShowValue(float value) {
    if (Gui::Static* text = m_Dialog->GetStatic(m_ValueID)) text->SetText(FormatSliderValue(value));
}

// The base class takes the ID before this body runs, so GetID() is already valid here.
CSettingDialogButton::CSettingDialogButton(Gui::Dialog& dialog, int& nextID, const std::u16string& text, int x, int y,
                                           int width)
    : CSettingDialogControl(nextID) {
    dialog.AddButton(GetID(), text, x, y, width, 24);
}

CSettingDialogCheckBox::CSettingDialogCheckBox(Gui::Dialog& dialog, int& nextID, const std::u16string& text, int x,
                                               int y, int width)
    : CSettingDialogControl(nextID) {
    dialog.AddCheckBox(GetID(), text, x, y, width, 24, false);
}

// Looked up on each call, and null when either the globals or the manager is absent.
CEnvironmentSettingsMgr* GetTuningEnvironment() {
    SDisplayGlobals* globals = GetDisplayGlobals();
    return globals != nullptr ? globals->EnvironmentSettings : nullptr;
}

}  // namespace ED
