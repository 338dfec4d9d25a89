// The property list as a wxPropertyGrid: categories, names and values from
// the model.  A user's edit is checked against the item (a number for an
// integer, one of the choices for a list), then asked of the owner ("may
// change", which may refuse it) and stored ("changed"); a refused or unfit
// value never reaches the widget.

#include <wx/wx.h>

#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
// wx brings C macros of these names; the window model has constants.
#undef TRUE
#undef FALSE

#include <string>
#include <tuple>
#include <vector>

#include "Platform/Win/Backends/Wx/WxControls.h"
#include "Platform/Win/Backends/Wx/WxText.h"
#include "Platform/Win/Backends/Wx/WxViews.h"
#include "Platform/Win/Ui/PropertyList/PropertyListModel.h"
#include "Platform/Win/Ui/UserInput.h"
#include "Platform/Win/Ui/Window.h"

namespace Platform::Win::Wx {
namespace {

wxString PropertyName(HPROPERTY item) { return wxString::Format("p%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(item))); }

class CPropertyListView final : public wxPropertyGrid, public IModelView, private CModelShowing {
public:
    CPropertyListView(HWND list, wxWindow* parent)
        : wxPropertyGrid(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxPG_DEFAULT_STYLE | wxPG_HIDE_MARGIN),
          CModelShowing(this),
          m_List(list) {
        SetValidationFailureBehavior(wxPG_VFB_STAY_IN_PROPERTY);
        Bind(wxEVT_PG_CHANGING, [this](wxPropertyGridEvent& event) {
            if (Quiet()) return;
            // The widget keeps no value of its own: the model's is shown
            // when the owner has taken it.
            event.Veto();
            SPropertyListModel* model = FindPropertyList(m_List);
            wxPGProperty* property = event.GetProperty();
            if (model == nullptr || property == nullptr) return;
            const auto handle = reinterpret_cast<HPROPERTY>(property->GetClientData());
            const SPropertyItem* item = FindPropertyItem(*model, handle);
            if (item == nullptr || !item->enabled) return;
            const std::u16string value = ValueText(*item, event.GetValue());
            std::string why;
            InEvent([&] {
                if (PropertyValueFits(*item, value, &why)) UserInput::EditProperty(m_List, handle, value);
                ShowState();
            });
        });
    }

    void ShowModel() override { ShowState(); }

    // A refused value is only refused: no box (which would wait for a
    // person), no beep; the model's value shows again.
    bool DoOnValidationFailure(wxPGProperty*, wxVariant&) override { return false; }

private:
    using SShown = std::tuple<HPROPERTY, HPROPERTY, std::u16string, int, std::vector<std::u16string>>;

    // The text a user's value gives the item.
    static std::u16string ValueText(const SPropertyItem& item, const wxVariant& value) {
        switch (item.kind) {
            case PROPKIND_BOOL: return value.GetBool() ? u"True" : u"False";
            case PROPKIND_LIST: {
                const long index = value.GetLong();
                return index >= 0 && index < static_cast<long>(item.choices.size()) ? item.choices[static_cast<size_t>(index)]
                                                                                    : std::u16string();
            }
            default: return FromWx(value.GetString());
        }
    }

    void ShowNow() override {
        SPropertyListModel* model = FindPropertyList(m_List);
        if (model == nullptr) return;
        std::vector<SShown> shown;
        for (const SPropertyItem& item : model->items) {
            shown.emplace_back(item.handle, item.category, item.name, item.kind, item.choices);
        }
        if (shown != m_Shown) {
            Clear();
            for (const SPropertyItem& item : model->items) {
                wxPGProperty* property = nullptr;
                const wxString label = ToWx(item.name);
                const wxString name = PropertyName(item.handle);
                switch (item.kind) {
                    case PROPKIND_CATEGORY: property = new wxPropertyCategory(label, name); break;
                    case PROPKIND_BOOL: property = new wxBoolProperty(label, name); break;
                    case PROPKIND_LIST: {
                        wxArrayString choices;
                        for (const std::u16string& choice : item.choices) choices.Add(ToWx(choice));
                        property = new wxEnumProperty(label, name, choices);
                        break;
                    }
                    default: property = new wxStringProperty(label, name); break;
                }
                property->SetClientData(item.handle);
                wxPGProperty* category = item.category != nullptr ? GetPropertyByName(PropertyName(item.category)) : nullptr;
                if (category != nullptr && item.kind != PROPKIND_CATEGORY) {
                    AppendIn(category, property);
                } else {
                    Append(property);
                }
                if (item.kind == PROPKIND_BOOL) SetPropertyAttribute(property, wxPG_BOOL_USE_CHECKBOX, true);
            }
            m_Shown = std::move(shown);
        }
        for (const SPropertyItem& item : model->items) {
            wxPGProperty* property = GetPropertyByName(PropertyName(item.handle));
            if (property == nullptr || item.kind == PROPKIND_CATEGORY) continue;
            switch (item.kind) {
                case PROPKIND_BOOL: SetPropertyValue(property, item.checked); break;
                case PROPKIND_LIST:
                    if (item.choice >= 0) {
                        SetPropertyValue(property, static_cast<long>(item.choice));
                    } else {
                        SetPropertyValueUnspecified(property);
                    }
                    break;
                default: SetPropertyValue(property, ToWx(item.text)); break;
            }
            property->SetFlagRecursively(wxPG_PROP_READONLY, item.kind == PROPKIND_READONLY);
            EnableProperty(property, item.enabled);
        }
        Refresh();
    }

    HWND m_List;
    std::vector<SShown> m_Shown;
};

}  // namespace

wxWindow* MakePropertyWidget(HWND control, wxWindow* parent) {
    if (FindPropertyList(control) == nullptr) return nullptr;
    return new CPropertyListView(control, parent);
}

bool WidgetFits(HWND control, wxWindow* widget) {
    return (FindPropertyList(control) != nullptr) == (dynamic_cast<CPropertyListView*>(widget) != nullptr);
}

}  // namespace Platform::Win::Wx
