#pragma once
// What the widgets that show a control's model share, and what tests read
// of trees and list views.

#include <wx/treebase.h>

#include "Platform/Win/Ui/Types.h"

class wxColour;
class wxWindow;

namespace Platform::Win::Wx {

wxColour ToColour(COLORREF colour);

// Shows a model in its widget.  Inside one of the widget's own events
// (InEvent) the model may change under the widget's feet: it is shown when
// the event is over.  While showing, the widget's events are quiet (the
// widget sends nothing back into the model).
class CModelShowing {
public:
    explicit CModelShowing(wxWindow* widget) : m_Widget(widget) {}
    virtual ~CModelShowing() = default;

protected:
    void ShowState();
    bool Quiet() const { return m_Quiet > 0; }
    template <class F>
    void InEvent(F&& action) {
        ++m_InEvent;
        action();
        --m_InEvent;
    }

private:
    virtual void ShowNow() = 0;
    wxWindow* m_Widget;
    int m_Quiet = 0;
    int m_InEvent = 0;
    bool m_Deferred = false;
};

// The tree widget's item for the model's item (not ok when not shown).
wxTreeItemId ShownTreeItem(wxWindow* widget, HTREEITEM item);
// Where the tree widget shows the model's item (its row, or its label with
// textOnly), in the widget's client coordinates; false when it does not
// show it.
bool ShownTreeItemPlace(wxWindow* widget, HTREEITEM item, bool textOnly, RECT& rect);
// Runs a list view's paint pass in the model, as a paint of its widget does.
void PaintListWidget(wxWindow* widget);

}  // namespace Platform::Win::Wx
