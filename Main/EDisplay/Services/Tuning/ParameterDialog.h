#pragma once
// The in-view tuning dialogs' base: one in-view dialog and its controls,
// each a labelled slider bound to one value, a button or a check box.
// Controls are numbered from 1 in creation order (a slider takes three
// numbers: label, slider, value text).  A dialog exists in the view only
// where the display has a GUI manager (a development machine); elsewhere
// it is made but never shows.  The GUI manager keeps the dialogs it shows
// (AdoptDialog) and deletes them when it goes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Services/Display/GUIManager.h"
#include "Platform/InViewGui/InViewGui.h"

namespace ED {

class CEnvironmentSettingsMgr;

// One control of a tuning dialog.
class ICtrl {
public:
    virtual ~ICtrl() = default;
    // True when the control handled the event (only its own control IDs).
    virtual bool OnGuiEvent(uint32_t event, int controlID) = 0;
    // Shows the current value.
    virtual void Refresh() = 0;
};

class CParameterDialog : public IGUIDialog {
public:
    // `manager` is the display's GUI manager (null: none; the dialog never
    // shows).
    explicit CParameterDialog(IGUIManager* manager);
    ~CParameterDialog() override;
    CParameterDialog(const CParameterDialog&) = delete;
    CParameterDialog& operator=(const CParameterDialog&) = delete;

    // Every control's Refresh, in creation order.
    virtual void RefreshControls();
    // Refreshes, then shows or hides the dialog (nothing when it is not
    // initialised).
    void ToggleDialog();

    bool IsInitialised() const { return m_Initialised; }
    // Shown in the view (never without a GUI manager).
    bool IsVisible() const { return m_Initialised && m_Dialog.GetVisible(); }
    Platform::InViewGui::Dialog& GetDialog() { return m_Dialog; }
    size_t GetControlCount() const { return m_Controls.size(); }

    bool MsgProc(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void Render(float time) override;

protected:
    // Adds a control made over the dialog and the ID counter.
    template <class T, class... Args>
    T* Add(Args&&... args) {
        auto control = std::make_unique<T>(m_Dialog, m_NextID, std::forward<Args>(args)...);
        T* made = control.get();
        m_Controls.push_back(std::move(control));
        return made;
    }
    // A static text with the next control ID.
    void AddStatic(const std::u16string& text, int x, int y, int width, int height);
    // The end of a concrete dialog's construction: hidden when initialised,
    // every control refreshed.
    void FinishConstruction();

private:
    static void OnGuiEvent(uint32_t event, int controlID, Platform::InViewGui::Control* control, void* context);

    Platform::InViewGui::Dialog m_Dialog;
    std::vector<std::unique_ptr<ICtrl>> m_Controls;
    bool m_Initialised = false;
    int m_NextID = 1;
};

// The value text of a slider: three significant digits ("0.123", "20").
std::u16string FormatSliderValue(float value);

// A slider bound to one value: a label at (x, y - 6), 100 x 24; the slider
// at (x + 100, y), 200 x 24, positions 0 .. 200 over minimum .. maximum; the
// value text at (x + 30, y + 4), 40 x 24.  TGetter has static Get() and
// Set(float).
class CSliderCtrlBase : public ICtrl {
public:
    CSliderCtrlBase(Platform::InViewGui::Dialog& dialog, int& nextID, const std::u16string& label, int x, int y,
                    float minimum, float maximum);
    bool OnGuiEvent(uint32_t event, int controlID) override;
    void Refresh() override;
    int GetSliderID() const { return m_SliderID; }

protected:
    virtual float GetValue() const = 0;
    virtual void SetValue(float value) = 0;

private:
    void ShowValue(float value);

    float m_Minimum;
    float m_Maximum;
    int m_LabelID;
    int m_SliderID;
    int m_ValueID;
    Platform::InViewGui::Dialog* m_Dialog;
};

template <class TGetter>
class CSliderCtrl final : public CSliderCtrlBase {
public:
    using CSliderCtrlBase::CSliderCtrlBase;

protected:
    float GetValue() const override { return TGetter::Get(); }
    void SetValue(float value) override { TGetter::Set(value); }
};

// A button or check box: one control ID; the control's event goes to
// OnEvent.
template <uint32_t Event>
class CSettingDialogControl : public ICtrl {
public:
    bool OnGuiEvent(uint32_t event, int controlID) override {
        if (controlID != m_ID) return false;
        if (event == Event) OnEvent();
        return true;
    }
    void Refresh() override {}
    int GetID() const { return m_ID; }

protected:
    explicit CSettingDialogControl(int& nextID) : m_ID(nextID++) {}
    virtual void OnEvent() {}

private:
    int m_ID;
};

// A button (x, y, width, 24); OnEvent is its click.
class CSettingDialogButton : public CSettingDialogControl<Platform::InViewGui::EVENT_BUTTON_CLICKED> {
public:
    CSettingDialogButton(Platform::InViewGui::Dialog& dialog, int& nextID, const std::u16string& text, int x, int y,
                         int width);
};

// A check box (x, y, width, 24), made unchecked; OnEvent is its change.
class CSettingDialogCheckBox : public CSettingDialogControl<Platform::InViewGui::EVENT_CHECKBOX_CHANGED> {
public:
    CSettingDialogCheckBox(Platform::InViewGui::Dialog& dialog, int& nextID, const std::u16string& text, int x, int y,
                           int width);
};

// The environment manager the dialogs read and write (null: none).
CEnvironmentSettingsMgr* GetTuningEnvironment();

// The tuning dialog the GUI manager keeps under `name`, made by `make` on
// first use; null without a GUI manager.
template <class T>
T* GetTuningDialog(const char* name) {
    IGUIManager* manager = GetDisplayGUIManager();
    if (manager == nullptr) return nullptr;
    if (IGUIDialog* kept = manager->FindOwnedDialog(name)) return dynamic_cast<T*>(kept);
    return dynamic_cast<T*>(manager->AdoptDialog(name, std::make_unique<T>(manager)));
}

}  // namespace ED
