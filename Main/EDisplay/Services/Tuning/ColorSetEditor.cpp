/*
 * Binds the editor's sliders and buttons to one colour set in the display's cache, chosen by a
 * single file-wide ID. Reads go through EditedSet(), which falls back to the default set, and
 * writes through EditableSet(), which gives null without a cache so that the change is dropped.
 * EditColorSet() turns a name into the ID and stores it before toggling the dialog, because the
 * toggle refreshes the sliders from whichever set the ID selects.
 */
#include "EDisplay/Services/Tuning/ColorSetEditor.h"

#include <string>

#include "EDisplay/Services/Environment/SeasonColorSets.h"
#include "EDisplay/Services/Globals/DisplayGlobals.h"
#include "Platform/Common/Utf16.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Strings/Str.h"

namespace ED {

namespace {

// Shared state because the sliders' Get and Set are static and have no object to hold the ID.
uint32_t g_EditedColorSet = 0;

// Null when the globals or their cache are absent; callers test for it on each use instead of
// keeping the pointer.
CColorSetCache* EditorCache() {
    SDisplayGlobals* globals = GetDisplayGlobals();
    return globals != nullptr ? globals->ColorSets : nullptr;
}

// Returns a reference into the set, so assigning through it changes that set. Winter is the
// default branch.
SColor4& SeasonOf(CSeasonColorSet& set, ESeasonColor season) {
    switch (season) {
        case ESeasonColor::Spring: return set.SpringColor;
        case ESeasonColor::Summer: return set.SummerColor;
        case ESeasonColor::Fall: return set.FallColor;
        default: return set.WinterColor;
    }
}

// Channels 0, 1 and 2 are R, G and B; any other number selects alpha.
float& ChannelOf(SColor4& colour, int channel) {
    return channel == 0 ? colour.R : channel == 1 ? colour.G : channel == 2 ? colour.B : colour.A;
}

const CSeasonColorSet& EditedSet() {
    CColorSetCache* cache = EditorCache();
    return cache != nullptr ? cache->GetColorSet(g_EditedColorSet) : CColorSetCache::DefaultSet();
}

CSeasonColorSet* EditableSet() {
    CColorSetCache* cache = EditorCache();
    return cache != nullptr ? cache->GetEditableColorSet(g_EditedColorSet) : nullptr;
}

}  // namespace

uint32_t GetEditedColorSet() { return g_EditedColorSet; }
void SetEditedColorSet(uint32_t id) { g_EditedColorSet = id; }

// These template members are defined in this source file, so the uses below instantiate them; a
// use from another source file would need an explicit instantiation here.
template <ESeasonColor Season, int Channel>
float SSeasonColorValue<Season, Channel>::Get() {
    // SeasonOf() takes a non-const set, so the read works on a copy.
    CSeasonColorSet copy = EditedSet();
    return ChannelOf(SeasonOf(copy, Season), Channel);
}

template <ESeasonColor Season, int Channel>
void SSeasonColorValue<Season, Channel>::Set(float value) {
    if (CSeasonColorSet* set = EditableSet()) ChannelOf(SeasonOf(*set, Season), Channel) = value;
}

float SGetWetFactor::Get() { return EditedSet().WetFactor; }

void SGetWetFactor::Set(float value) {
    if (CSeasonColorSet* set = EditableSet()) set->WetFactor = value;
}

class CSeasonColorSetEditor::CSaveButton final : public CSettingDialogButton {
public:
    using CSettingDialogButton::CSettingDialogButton;

protected:
    void OnEvent() override {
        // Saves whichever set is being edited at the time of the click, not the one current when
        // the button was made.
        if (CColorSetCache* cache = EditorCache()) cache->SaveColorSet(g_EditedColorSet);
    }
};

// A button that acts on the editor.
class CSeasonColorSetEditor::CEditorButton : public CSettingDialogButton {
public:
    CEditorButton(Platform::InViewGui::Dialog& dialog, int& nextID, const std::u16string& text, int x, int y, int width,
                  CSeasonColorSetEditor* editor)
        : CSettingDialogButton(dialog, nextID, text, x, y, width), m_Editor(editor) {}

protected:
    // Not owned; the editor owns its buttons, so it outlives this pointer.
    CSeasonColorSetEditor* m_Editor;
};

class CSeasonColorSetEditor::CResetButton final : public CEditorButton {
public:
    using CEditorButton::CEditorButton;

protected:
    void OnEvent() override {
        // Only the cached set changes; its file stays as it was until Save. The sliders do not
        // watch their values, hence the refresh afterwards.
        if (CSeasonColorSet* set = EditableSet()) *set = CSeasonColorSet();
        m_Editor->RefreshControls();
    }
};

class CSeasonColorSetEditor::CCloseButton final : public CEditorButton {
public:
    using CEditorButton::CEditorButton;

protected:
    // The click comes from a visible dialog, so toggling hides it.
    void OnEvent() override { m_Editor->ToggleDialog(); }
};

// The title must be added first: it takes control ID 1, which SetTitle() looks up. The 13 sliders
// then take IDs 2 to 40 and the buttons 41 to 43. Alpha has no slider.
CSeasonColorSetEditor::CSeasonColorSetEditor(IGUIManager* manager) : CParameterDialog(manager) {
    AddStatic(u"Color Set Editor: ", 0, 30, 300, 24);
    Add<CSliderCtrl<SGetSpringColor<0>>>(u"Spring R:", 0, 60, 0.0f, 1.0f);
    Add<CSliderCtrl<SGetSpringColor<1>>>(u"Spring G:", 0, 90, 0.0f, 1.0f);
    Add<CSliderCtrl<SGetSpringColor<2>>>(u"Spring B:", 0, 120, 0.0f, 1.0f);
    Add<CSliderCtrl<SGetSummerColor<0>>>(u"Summer R:", 0, 150, 0.0f, 1.0f);
    Add<CSliderCtrl<SGetSummerColor<1>>>(u"Summer G:", 0, 180, 0.0f, 1.0f);
    Add<CSliderCtrl<SGetSummerColor<2>>>(u"Summer B:", 0, 210, 0.0f, 1.0f);
    Add<CSliderCtrl<SGetFallColor<0>>>(u"Fall R:", 0, 240, 0.0f, 1.0f);
    Add<CSliderCtrl<SGetFallColor<1>>>(u"Fall G:", 0, 270, 0.0f, 1.0f);
    Add<CSliderCtrl<SGetFallColor<2>>>(u"Fall B:", 0, 300, 0.0f, 1.0f);
    Add<CSliderCtrl<SGetWinterColor<0>>>(u"Winter R:", 0, 330, 0.0f, 1.0f);
    Add<CSliderCtrl<SGetWinterColor<1>>>(u"Winter G:", 0, 360, 0.0f, 1.0f);
    Add<CSliderCtrl<SGetWinterColor<2>>>(u"Winter B:", 0, 390, 0.0f, 1.0f);
    Add<CSliderCtrl<SGetWetFactor>>(u"Wet Factor:", 0, 420, 0.0f, 1.0f);
    Add<CSaveButton>(u"Save", 0, 450, 80);
    Add<CResetButton>(u"Reset", 120, 450, 80, this);
    Add<CCloseButton>(u"Close", 240, 450, 80, this);
    // Comes last so that the refresh reaches every control added above.
    FinishConstruction();
}

void CSeasonColorSetEditor::SetTitle(const Tw::CStr& name) {
    if (Platform::InViewGui::Static* title = GetDialog().GetStatic(1))
        title->SetText(u"Color Set Editor: " + Platform::Utf8ToUtf16(name.c_str()));
}

void EditColorSet(const char* name) {
    const Tw::CIDManager* names = Tw::GetIDManagerByKey(kColorSetIDManagerKey);
    // ID 0 serves as "not found", so a missing name table, a null name and an unknown name all end
    // here.
    const uint32_t id = names != nullptr && name != nullptr ? names->GetIDByName(name) : 0;
    if (id == 0) return;
    // On first use this builds the editor, whose constructor fills the sliders from the previously
    // edited set; the toggle below fills them again from the new one.
    CSeasonColorSetEditor* editor = GetTuningDialog<CSeasonColorSetEditor>("ColorSetEditor");
    // Stored even when there is no editor to show.
    SetEditedColorSet(id);
    if (editor == nullptr) return;
    editor->SetTitle(names->GetName(id));
    editor->ToggleDialog();
}

}  // namespace ED
