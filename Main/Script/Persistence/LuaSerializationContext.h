#pragma once
// EScr::CLuaSerializationContext: one save or load of the globals table of a
// script state through a serializer (see CLuaState::SerializeGlobals, which
// builds it and discards it afterwards).
//
// Stored form, in the serializer's terms, written into the caller's open
// block as the contents of the globals table:
//
//   table contents:  collection "Entries" of "Object" blocks (by the byte
//                    order of their key texts), bool "HasMetatable", and
//                    then the metatable as a "RefObject" block;
//   "Object" (v1):   i32 "Type" (1 boolean, 3 number, 4 string, 5 table,
//                    6 function), text "Key", bool "IsIndex", the "Value"
//                    (bool, double, text, or a "RefObject" block);
//   "RefObject" (v2): i32 "RefType" (1 table, 2 function), i32 "RefID"
//                    (-1: the contents follow; -2: a table whose contents
//                    are stored later, see below; else the number of an
//                    object met before, in the order they were first met);
//   function:        u32 "Version" (2), u32 "Bytes", bytes "Code" (the
//                    dump's pieces, each a u32 length and its bytes),
//                    collection "Upvalues" of "Upvalue" blocks (i32 "Index"
//                    and an "Object" with key "").
//
// Tables met kLuaStateInlineNesting levels deep are stored as placeholders
// (RefID -2, numbered there) and their contents follow in one last entry of
// the globals: an "Object" of type 5 with key "" whose "RefObject" has
// RefID -3 and a collection "Tables" of "Table" blocks (i32 "RefID" of the
// placeholder, then the table contents), in the order the placeholders were
// met; a table met deep inside those is deferred again to the end of the
// collection.  That entry loads as nothing.
//
// Booleans, numbers, strings, tables and script functions are saved; nil,
// user data, threads and C functions are not, nor the tables the host puts
// into every state (the libraries and binding tables) when they are
// globals.  Keys are strings and integral numbers; others are left out.
//
// Loading puts nothing into the state until the whole stored state has been
// read: a stored state that fails to read leaves the state as it was.

#include <cstdint>
#include <vector>

#include "Script/Lua/LuaApi.h"
#include "Script/Persistence/LuaPersistence.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class ISerializer;
}

namespace EScr {

class CLuaSerializationContext {
public:
    CLuaSerializationContext(lua_State* L, Tw::ISerializer* serializer, ELuaFunctionCode functionCode);
    CLuaSerializationContext(const CLuaSerializationContext&) = delete;
    CLuaSerializationContext& operator=(const CLuaSerializationContext&) = delete;

    // Saves or loads the globals table, as the serializer's direction says.
    // Errors of the serializer and of the stored form are Tw::CExceptions;
    // the Lua stack is as it was afterwards in every case.
    void SerializeGlobals();

    const SLuaGlobalsLoadResult& GetLoadResult() const { return m_LoadResult; }

private:
    struct SEntryKey {
        Tw::CStr Text;
        double Index = 0;
        bool IsIndex = false;
    };

    // Saving
    // One pass over the globals; deferredTables: the placeholders the
    // stored form will hold (known from a first pass that writes nothing).
    // Answers the number of placeholders made.
    uint32_t WriteGlobals(uint32_t deferredTables);
    bool PassesFilter(int valueIndex, const SEntryKey* key) const;
    void WriteTableContents(int tableIndex, uint32_t deferredTables = 0);
    void WriteDeferredTables(uint32_t deferredTables);
    void WriteObject(const Tw::CStr& keyText, bool isIndex);
    void WriteRefObject(int32_t refType);
    void WriteFunctionContents(int functionIndex);

    // Loading
    void ReadGlobals();
    void ReadTableContents(int tableIndex);
    void ReadDeferredTables();
    // Pushes the value read (nil for one that is left out).
    void ReadObject(Tw::CStr& keyText, bool& isIndex);
    void ReadRefObject();
    void ReadFunctionContents(uint32_t blockVersion);
    void ReadFunctionCode(std::vector<uint8_t>& code);
    void PushLoadedFunction(const std::vector<uint8_t>& code);
    void AddReference(int objectIndex);

    void EnterNesting();
    void LeaveNesting() { --m_Nesting; }

    lua_State* L;
    Tw::ISerializer* m_Serializer;
    ELuaFunctionCode m_FunctionCode;
    bool m_Reading;
    bool m_XmlReader;
    // Stack positions of the reference table (number -> object) and, when
    // saving, of its reverse (object -> number).
    int m_References = 0;
    int m_ReferenceNumbers = 0;
    // Saving: the placeholder tables in the order met (1-based); loading:
    // number -> true for the placeholders whose contents are still to come.
    int m_Deferred = 0;
    uint32_t m_DeferredCount = 0;
    uint32_t m_NextReference = 1;
    // 1 while the globals table itself is handled, more inside nested tables.
    uint32_t m_TableDepth = 0;
    // Tables and functions being handled, for the nesting limit.
    uint32_t m_Nesting = 0;
    SLuaGlobalsLoadResult m_LoadResult;
};

}  // namespace EScr
