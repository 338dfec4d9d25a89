/*
 * Hands out the one list head, ready even during static initialisation.
 */
#include "EDisplay/Services/Script/DisplayScriptBindings.h"

namespace ED {

EScr::TScriptBindingList& GetDisplayScriptBindingList() {
    static EScr::TScriptBindingList s_List = nullptr;
    return s_List;
}

}  // namespace ED
