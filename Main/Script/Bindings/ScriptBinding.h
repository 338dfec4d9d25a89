#pragma once
// Script binding nodes and lists.  Every script C function is declared next
// to its code by a static node that a static initialiser pushes onto one of
// the binding lists; when a state is set up, the owner of a list registers
// all its nodes into the state under one table name.
//
// Registration runs every function under the host's calling convention: the
// game's floating-point mode is set before its body, and the script's
// memory, instruction and time limits are suspended while it runs.  A
// function body never raises a Lua error and runs no script code
// unprotected: it reads script tables raw (or through a protected call), so
// that a script's metamethods cannot reach past it.
//
// Note for callers: a node in a source file that nothing else references is
// only linked in when the file's object is (static libraries drop unused
// objects).

#include "Script/Lua/LuaState.h"

namespace EScr {

struct SScriptBindingNode {
    SScriptBindingNode* m_Next = nullptr;
    // Used when the registering caller gives no table name.
    const char* m_TableName = nullptr;
    const char* m_FunctionName = nullptr;
    lua_CFunction m_Function = nullptr;
    const char* m_HelpText = nullptr;
};

// A list is its head pointer.
using TScriptBindingList = SScriptBindingNode*;

// The game logic's four lists, all registered under "Logic": for the global
// and the local state, and for the global state only.
TScriptBindingList& GetLogicScriptBindingList();
TScriptBindingList& GetLogicGlobalScriptBindingList();
TScriptBindingList& GetScriptTableRegistry();
TScriptBindingList& GetGlobalStateScriptTableRegistry();

// Makes the node the new head (a null node is ignored): registration walks
// a list in the reverse order of its pushes.
void PushScriptBindingNode(TScriptBindingList& list, SScriptBindingNode* node);

// Registers every node of the list into the state, under tableName or, when
// that is null, under each node's own table name.
void RegisterScriptBindings(TScriptBindingList list, CLuaState* state, const char* tableName);

class CScriptBindingPusher {
public:
    CScriptBindingPusher(TScriptBindingList& list, SScriptBindingNode* node) { PushScriptBindingNode(list, node); }
};

#define ESCR_BINDING_CONCAT2(a, b) a##b
#define ESCR_BINDING_CONCAT(a, b) ESCR_BINDING_CONCAT2(a, b)

// Declares a node for function under (table, name) and pushes it onto the
// list returned by listAccessor before main() runs.  The objects are named by
// __COUNTER__, so that files built together in one unity translation unit
// never clash.
#define ESCR_SCRIPT_BINDING(listAccessor, table, name, function) \
    ESCR_SCRIPT_BINDING_NUMBERED(listAccessor, table, name, function, __COUNTER__)
#define ESCR_SCRIPT_BINDING_NUMBERED(listAccessor, table, name, function, number)                     \
    static ::EScr::SScriptBindingNode ESCR_BINDING_CONCAT(s_ScriptBindingNode, number){                \
        nullptr, table, name, function, nullptr};                                                        \
    static const ::EScr::CScriptBindingPusher ESCR_BINDING_CONCAT(s_ScriptBindingPusher, number)(      \
        listAccessor(), &ESCR_BINDING_CONCAT(s_ScriptBindingNode, number))

}  // namespace EScr
