/*
 * Keeps script functions on intrusive linked lists, filled by static initialisers and later walked
 * to register each node into a Lua state; the lists link nodes without copying them, so a node
 * must outlive its list.
 */
#include "Script/Bindings/ScriptBinding.h"

namespace EScr {

// Function-local statics: nodes of any unit may be pushed during static
// initialisation, whatever the order of the units.
TScriptBindingList& GetLogicScriptBindingList() {
    static TScriptBindingList list = nullptr;
    return list;
}

TScriptBindingList& GetLogicGlobalScriptBindingList() {
    static TScriptBindingList list = nullptr;
    return list;
}

TScriptBindingList& GetScriptTableRegistry() {
    static TScriptBindingList list = nullptr;
    return list;
}

TScriptBindingList& GetGlobalStateScriptTableRegistry() {
    static TScriptBindingList list = nullptr;
    return list;
}

void PushScriptBindingNode(TScriptBindingList& list, SScriptBindingNode* node) {
    if (node == nullptr) return;
    // The node has one link, so it may sit on one list once: pushing the current head again would
    // make it point to itself and registration would never end.
    node->m_Next = list;
    list = node;
}

void RegisterScriptBindings(TScriptBindingList list, CLuaState* state, const char* tableName) {
    if (state == nullptr) return;
    for (const SScriptBindingNode* node = list; node != nullptr; node = node->m_Next) {
        state->RegisterFunction(tableName != nullptr ? tableName : node->m_TableName, node->m_FunctionName,
                                node->m_Function, node->m_HelpText);
    }
}

}  // namespace EScr
