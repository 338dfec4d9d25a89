#include "Script/References/GlobalTableBridge.h"

#include <cmath>
#include <string>

namespace EScr {
namespace {

constexpr const char* kBridgeRefs = "__L2GRefs";
constexpr const char* kBridgeOneStateLocal = "__Local";
constexpr const char* kBridgeCounter = "__GRefCounter";
constexpr const char* kBridgeRedirector = "LocalToGlobalLuaStateTableAccessRedirector";
constexpr const char* kProxyId = "__GRefID";
constexpr const char* kProxyTable = "__GRefTable";
constexpr const char* kProxyName = "__GRefName";
constexpr const char* kProxyParent = "__Parent";
// Slots either state's work needs at most at once.
constexpr int kBridgeStackRoom = 10;

// The thread whose stack the global state's side works on: the calling
// thread itself when both are one state (its main thread may be waiting in
// a coroutine resume), else the global state's main thread.
lua_State* BridgeGlobalThread(lua_State* L, CLuaState* global) {
    CLuaState* globalMain = global->GetMainState();
    return globalMain == CLuaState::From(L)->GetMainState() ? L : globalMain->GetLua();
}

// A whole number from 1 to 2^31 - 1 at the index, else 0.
int32_t BridgeIndexAt(lua_State* S, int index) {
    if (lua_type(S, index) != LUA_TNUMBER) return 0;
    const double value = lua_tonumber(S, index);
    if (!(value >= 1.0 && value < 2147483648.0) || value != std::floor(value)) return 0;
    return static_cast<int32_t>(value);
}

// Pushes the state's "__L2GRefs" table; a missing (or non-table) one is
// created when create is set, else nil is pushed.
void BridgePushRefs(lua_State* S, bool create) {
    lua_pushstring(S, kBridgeRefs);
    lua_rawget(S, LUA_GLOBALSINDEX);
    if (lua_istable(S, -1)) return;
    lua_pop(S, 1);
    if (!create) {
        lua_pushnil(S);
        return;
    }
    lua_newtable(S);
    lua_pushstring(S, kBridgeRefs);
    lua_pushvalue(S, -2);
    lua_rawset(S, LUA_GLOBALSINDEX);
}

// Pushes field name of the proxy at index, read raw.
void BridgePushProxyField(lua_State* L, int proxy, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, proxy < 0 ? proxy - 1 : proxy);
}

int32_t BridgeProxyNumber(lua_State* L, int proxy) {
    BridgePushProxyField(L, proxy, kProxyId);
    const int32_t number = BridgeIndexAt(L, -1);
    lua_pop(L, 1);
    return number;
}

// Pushes the local state's table from proxy numbers to entries of the
// global state's "__L2GRefs" (nil when missing and not create).  When both
// are one state, the two cannot share one array: the local table is then
// kept inside the global one, so that the clearing clears both.
void BridgePushLocalRefs(lua_State* L, bool oneState, bool create) {
    BridgePushRefs(L, create);
    if (!oneState || !lua_istable(L, -1)) return;
    lua_pushstring(L, kBridgeOneStateLocal);
    lua_rawget(L, -2);
    if (lua_istable(L, -1) || !create) {
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushnil(L);
        }
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, kBridgeOneStateLocal);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_remove(L, -2);
}

// The local state's entry for a proxy number, 0 when missing.
int32_t BridgeLocalReference(lua_State* L, bool oneState, int32_t number) {
    BridgePushLocalRefs(L, oneState, false);
    int32_t reference = 0;
    if (lua_istable(L, -1)) {
        lua_rawgeti(L, -1, number);
        reference = BridgeIndexAt(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return reference;
}

void BridgeSetLocalReference(lua_State* L, bool oneState, int32_t number, int32_t reference) {
    BridgePushLocalRefs(L, oneState, true);
    lua_pushinteger(L, reference);
    lua_rawseti(L, -2, number);
    lua_pop(L, 1);
}

// True when the integer is the whole decimal text ("-" and digits).
bool BridgeParseInteger(const std::string& text, lua_Integer& value) {
    size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    if (i == text.size() || text.size() - i > 15) return false;
    lua_Integer result = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        result = result * 10 + (text[i] - '0');
    }
    value = text[0] == '-' ? -result : result;
    return true;
}

// Pushes the field of the table at index (absolute) found raw by the key
// text as a string, then by its integer.  byInteger tells which found it.
void BridgeLookup(lua_State* S, int table, const std::string& key, bool& byInteger, lua_Integer& integer) {
    byInteger = false;
    lua_pushlstring(S, key.data(), key.size());
    lua_rawget(S, table);
    if (!lua_isnil(S, -1) || !BridgeParseInteger(key, integer)) return;
    if (integer != static_cast<int>(integer)) return;  // beyond the integer keys: stays nil
    lua_pop(S, 1);
    lua_rawgeti(S, table, static_cast<int>(integer));
    byInteger = true;
}

// Global side: appends the table on top of the stack to "__L2GRefs"; the
// new entry's index, or 0 when the entries are full.  The table stays.
int32_t BridgeAppendGlobal(lua_State* G) {
    BridgePushRefs(G, true);
    const size_t length = lua_objlen(G, -1);
    if (length >= kMaxGlobalTableReferences) {
        lua_pop(G, 1);
        return 0;
    }
    const int32_t reference = static_cast<int32_t>(length + 1);
    lua_pushvalue(G, -2);
    lua_rawseti(G, -2, reference);
    lua_pop(G, 1);
    return reference;
}

// Global side: pushes the table of a resolved entry, or nil.
void BridgePushGlobalEntry(lua_State* G, int32_t reference) {
    BridgePushRefs(G, false);
    if (lua_istable(G, -1)) {
        lua_rawgeti(G, -1, reference);
        lua_remove(G, -2);
        if (lua_istable(G, -1)) return;
    }
    lua_pop(G, 1);
    lua_pushnil(G);
}

bool BridgeGlobalEntryIsTable(lua_State* G, int32_t reference) {
    BridgePushGlobalEntry(G, reference);
    const bool table = lua_istable(G, -1);
    lua_pop(G, 1);
    return table;
}

// Global side: the global table of that name appended, or 0.
int32_t BridgeAppendRoot(lua_State* G, const std::string& name) {
    const int top = lua_gettop(G);
    lua_pushlstring(G, name.data(), name.size());
    lua_rawget(G, LUA_GLOBALSINDEX);
    const int32_t reference = lua_istable(G, -1) ? BridgeAppendGlobal(G) : 0;
    lua_settop(G, top);
    return reference;
}

// Global side: the table field of a resolved entry appended, or 0.
int32_t BridgeAppendChild(lua_State* G, int32_t parent, const std::string& name) {
    const int top = lua_gettop(G);
    int32_t reference = 0;
    BridgePushGlobalEntry(G, parent);
    if (lua_istable(G, -1)) {
        bool byInteger = false;
        lua_Integer integer = 0;
        BridgeLookup(G, lua_gettop(G), name, byInteger, integer);
        if (lua_istable(G, -1)) reference = BridgeAppendGlobal(G);
    }
    lua_settop(G, top);
    return reference;
}

// What a field read found in the global state.
struct SBridgeValue {
    int Type = LUA_TNIL;
    bool Boolean = false;
    double Number = 0.0;
    std::string Text;
    int32_t Reference = 0;  // a table: its new entry
    bool ByInteger = false;
    lua_Integer Integer = 0;
    bool Stale = false;  // the entry is no table (cleared): resolve again
};

SBridgeValue BridgeReadGlobal(lua_State* G, int32_t reference, const std::string& key) {
    SBridgeValue value;
    const int top = lua_gettop(G);
    BridgePushGlobalEntry(G, reference);
    if (!lua_istable(G, -1)) {
        value.Stale = true;
        lua_settop(G, top);
        return value;
    }
    BridgeLookup(G, lua_gettop(G), key, value.ByInteger, value.Integer);
    switch (lua_type(G, -1)) {
        case LUA_TBOOLEAN:
            value.Type = LUA_TBOOLEAN;
            value.Boolean = lua_toboolean(G, -1) != 0;
            break;
        case LUA_TNUMBER:
            value.Type = LUA_TNUMBER;
            value.Number = lua_tonumber(G, -1);
            break;
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(G, -1, &length);
            value.Type = LUA_TSTRING;
            value.Text.assign(text, length);
            break;
        }
        case LUA_TTABLE:
            value.Reference = BridgeAppendGlobal(G);
            if (value.Reference != 0) value.Type = LUA_TTABLE;
            break;
        default: break;  // functions, user data, threads and nil read as nil
    }
    lua_settop(G, top);
    return value;
}

// Resolves the path of the proxy at the (absolute) index again; the new
// entry of the proxy, or 0 when the path leads to no table.
int32_t BridgeResolvePath(lua_State* L, lua_State* G, int proxy) {
    const bool oneState = L == G;
    const int top = lua_gettop(L);
    lua_newtable(L);
    const int chain = lua_gettop(L);
    // Collect the proxies from this one up to a root or to the first one
    // whose parent is still resolved.
    int count = 0;
    bool root = false;
    int32_t parent = 0;
    lua_pushvalue(L, proxy);
    for (;;) {
        if (count >= static_cast<int>(kMaxGlobalTableProxyDepth)) break;
        lua_pushvalue(L, -1);
        lua_rawseti(L, chain, ++count);
        BridgePushProxyField(L, -1, kProxyTable);
        root = lua_type(L, -1) == LUA_TSTRING;
        lua_pop(L, 1);
        if (root) break;
        BridgePushProxyField(L, -1, kProxyParent);
        lua_remove(L, -2);
        if (!lua_istable(L, -1)) break;
        const int32_t number = BridgeProxyNumber(L, -1);
        if (number == 0) break;
        parent = BridgeLocalReference(L, oneState, number);
        if (parent != 0 && !BridgeGlobalEntryIsTable(G, parent)) parent = 0;
        if (parent != 0) break;
    }
    int32_t reference = 0;
    if (root || parent != 0) {
        // Resolve downward from the top of the chain.
        for (int i = count; i >= 1; --i) {
            lua_rawgeti(L, chain, i);
            const int32_t number = BridgeProxyNumber(L, -1);
            BridgePushProxyField(L, -1, i == count && root ? kProxyTable : kProxyName);
            size_t length = 0;
            const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &length) : nullptr;
            const std::string name = text != nullptr ? std::string(text, length) : std::string();
            lua_pop(L, 2);
            if (number == 0 || text == nullptr) {
                reference = 0;
                break;
            }
            reference = i == count && root ? BridgeAppendRoot(G, name) : BridgeAppendChild(G, parent, name);
            if (reference == 0) break;
            BridgeSetLocalReference(L, oneState, number, reference);
            parent = reference;
        }
    }
    lua_settop(L, top);
    return reference;
}

// Pushes a new proxy for a resolved entry: a root named name, or (parent
// not 0) a child of the proxy at that index under the field name.
void BridgePushProxy(lua_State* L, bool oneState, int32_t reference, const std::string& name, int parent) {
    lua_pushstring(L, kBridgeCounter);
    lua_rawget(L, LUA_GLOBALSINDEX);
    int32_t number = BridgeIndexAt(L, -1);
    lua_pop(L, 1);
    if (number == 0 || number == 2147483647) number = 1;
    BridgeSetLocalReference(L, oneState, number, reference);
    lua_pushstring(L, kBridgeCounter);
    lua_pushnumber(L, static_cast<double>(number) + 1.0);
    lua_rawset(L, LUA_GLOBALSINDEX);

    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setmetatable(L, -2);
    lua_pushstring(L, "__index");
    lua_pushstring(L, kBridgeRedirector);
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_rawset(L, -3);
    lua_pushstring(L, kProxyId);
    lua_pushinteger(L, number);
    lua_rawset(L, -3);
    if (parent == 0) {
        lua_pushstring(L, kProxyTable);
        lua_pushlstring(L, name.data(), name.size());
        lua_rawset(L, -3);
    } else {
        lua_pushstring(L, kProxyParent);
        lua_pushvalue(L, parent);
        lua_rawset(L, -3);
    }
    lua_pushstring(L, kProxyName);
    lua_pushlstring(L, name.data(), name.size());
    lua_rawset(L, -3);
}

bool IsBridgeLocalThread(lua_State* L, CLuaState* local) {
    return L != nullptr && local != nullptr && CLuaState::From(L)->GetMainState() == local->GetMainState();
}

bool BridgeHasRoom(lua_State* L, lua_State* G) {
    return lua_checkstack(L, kBridgeStackRoom) != 0 && (G == L || lua_checkstack(G, kBridgeStackRoom) != 0);
}

}  // namespace

int CreateGlobalTableProxy(lua_State* L, CLuaState* local, CLuaState* global) {
    if (!IsBridgeLocalThread(L, local) || global == nullptr || lua_type(L, 1) != LUA_TSTRING) return 0;
    lua_State* G = BridgeGlobalThread(L, global);
    if (!BridgeHasRoom(L, G)) return 0;
    size_t length = 0;
    const char* text = lua_tolstring(L, 1, &length);
    const std::string name(text, length);
    const int32_t reference = BridgeAppendRoot(G, name);
    if (reference == 0) return 0;
    BridgePushProxy(L, G == L, reference, name, 0);
    return 1;
}

int ReadGlobalTableProxyField(lua_State* L, CLuaState* local, CLuaState* global) {
    if (!IsBridgeLocalThread(L, local) || global == nullptr || lua_gettop(L) != 2 || !lua_istable(L, 1)) return 0;
    const int keyType = lua_type(L, 2);
    if (keyType != LUA_TSTRING && keyType != LUA_TNUMBER) return 0;
    lua_State* G = BridgeGlobalThread(L, global);
    if (!BridgeHasRoom(L, G)) return 0;
    // The key's text, taken from a copy so that a number argument stays one.
    lua_pushvalue(L, 2);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    const std::string key(text, length);
    lua_pop(L, 1);

    const int32_t number = BridgeProxyNumber(L, 1);
    if (number == 0) {
        lua_pushnil(L);
        return 1;
    }
    int32_t reference = BridgeLocalReference(L, G == L, number);
    SBridgeValue value;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (reference == 0) reference = BridgeResolvePath(L, G, 1);
        if (reference == 0) break;
        value = BridgeReadGlobal(G, reference, key);
        if (!value.Stale) break;
        value = SBridgeValue();
        reference = 0;
    }
    switch (value.Type) {
        case LUA_TBOOLEAN: lua_pushboolean(L, value.Boolean ? 1 : 0); break;
        case LUA_TNUMBER: lua_pushnumber(L, value.Number); break;
        case LUA_TSTRING: lua_pushlstring(L, value.Text.data(), value.Text.size()); break;
        case LUA_TTABLE:
            BridgePushProxy(L, G == L, value.Reference, key, 1);
            // Stored under the key as it was found, so that the next read
            // of the key finds the child without asking again.
            if (value.ByInteger) {
                lua_pushinteger(L, static_cast<lua_Integer>(value.Integer));
            } else {
                lua_pushlstring(L, key.data(), key.size());
            }
            lua_pushvalue(L, -2);
            lua_rawset(L, 1);
            break;
        default: lua_pushnil(L); break;
    }
    return 1;
}

}  // namespace EScr
