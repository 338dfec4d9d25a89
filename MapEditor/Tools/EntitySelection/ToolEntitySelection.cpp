#include "MapEditor/Tools/EntitySelection/ToolEntitySelection.h"

#include <utility>

#include "MapEditor/Tools/SupportSelectionMark.h"
#include "TwLib/Events/InputEvents.h"

namespace {

constexpr int32_t kEntitySelectionLeftButton = 1;
constexpr int32_t kEntitySelectionCtrlKey = 17;

CTool_EntitySelection::PropertiesOpener& EntitySelectionOpener() {
    static CTool_EntitySelection::PropertiesOpener opener;
    return opener;
}

}  // namespace

void CTool_EntitySelection::SetPropertiesOpener(PropertiesOpener opener) { EntitySelectionOpener() = std::move(opener); }

CTool_EntitySelection::CTool_EntitySelection() : ITool(300, 210, &m_Dialog) {}

bool CTool_EntitySelection::HandleInput(const Tw::CInputEvent& event) {
    switch (event.GetEventId()) {
        case Tw::EventKeyDown:
        case Tw::EventKeyUp: {
            const auto* key = dynamic_cast<const Tw::CKeyEvent*>(&event);
            if (key == nullptr || (key->m_KeyData & 0xFFFF) != kEntitySelectionCtrlKey) return false;
            m_Toggle = event.GetEventId() == Tw::EventKeyDown;
            return true;
        }
        case Tw::EventMouseButtonDown: {
            const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(&event);
            if (mouse == nullptr || mouse->m_Clicks != 2 || (mouse->m_KeyData & 0xFFFF) != kEntitySelectionLeftButton) {
                return false;
            }
            const CSupport_SelectionMark& selection = GetSelectionMark();
            if (!m_Toggle && selection.GetCount() == 1 && EntitySelectionOpener()) {
                EntitySelectionOpener()(selection.GetAt(0));
            }
            return true;
        }
        default:
            return false;
    }
}
