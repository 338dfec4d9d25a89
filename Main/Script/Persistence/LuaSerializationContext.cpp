/*
 * Saves the globals of a Lua state through a serializer and loads them back. A save walks the
 * globals twice, first into a writer that stores nothing, because the entry count at the front has
 * to allow for a list of deferred tables that is known only after the walk. Writing and reading
 * are two sets of methods that call each other down the value graph and mirror each other field by
 * field, so a change to the stored form has to be made on both sides. Tables and functions are
 * numbered in the order they are met, and both sides must count alike, since a number stands for a
 * shared or self-containing object. Lua tables kept at fixed stack indices hold this bookkeeping,
 * so the code between has to leave the stack balanced.
 */
#include "Script/Persistence/LuaSerializationContext.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Script/Lua/LuaState.h"
#include "Script/Lua/RegisteredTables.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializationFlags.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Xml/XmlSerializationReader.h"

namespace EScr {
namespace {

// Stack slots one level of nesting may use.
constexpr int kLuaSerializationSlotsPerLevel = 16;
// "RefID" values besides object numbers.
constexpr int32_t kRefContentsFollow = -1;
// The table takes its number at this place, but its contents stand in the deferred list. Object
// numbers start at 1, so these negative values cannot be mistaken for one.
constexpr int32_t kRefContentsLater = -2;
// Marks the list of deferred tables itself, which is stored as one more entry of the globals.
constexpr int32_t kRefDeferredTables = -3;

// A writer that stores nothing: the first pass of a save runs through it to
// learn how many tables the stored form will defer.
class CLuaSerializationCountingPass final : public Tw::ISerializer {
public:
    CLuaSerializationCountingPass() : Tw::ISerializer(0) {}
    // With nothing stored to ask, the begin calls answer the caller's own version or count. The
    // write side ignores these answers, so the walk takes the same course with either writer.
    uint32_t BeginOfBlock(const char*, uint32_t, uint32_t version, uint32_t) override { return version; }
    void EndOfBlock() override {}
    uint32_t BeginOfCollection(const char*, uint32_t count, uint32_t) override { return count; }
    void EndOfCollection() override {}
    uint32_t BeginOfClassFactoryBlock(const char*, uint32_t&, uint32_t version, uint32_t) override { return version; }
    void EndOfClassFactoryBlock() override {}
    void SerializeAttributeStr(Tw::CStr&, const char*, uint32_t) override {}
    void SerializeAttributeUInt32(uint32_t&, const char*, uint32_t) override {}
    void SerializeAttributeID(uint32_t&, Tw::CIDManager*, const char*, uint32_t) override {}
    void SerializeWStr(Tw::CWStr&, const char*, uint32_t) override {}
    void SerializeStr(Tw::CStr&, const char*, uint32_t) override {}
    void SerializeUInt64(uint64_t&, const char*, uint32_t) override {}
    void SerializeUInt32(uint32_t&, const char*, uint32_t) override {}
    void SerializeUInt16(uint16_t&, const char*, uint32_t) override {}
    void SerializeUInt8(uint8_t&, const char*, uint32_t) override {}
    void SerializeInt64(int64_t&, const char*, uint32_t) override {}
    void SerializeInt32(int32_t&, const char*, uint32_t) override {}
    void SerializeInt16(int16_t&, const char*, uint32_t) override {}
    void SerializeInt8(int8_t&, const char*, uint32_t) override {}
    void SerializeDouble(double&, const char*, uint32_t) override {}
    void SerializeFloat(float&, const char*, uint32_t) override {}
    void SerializeBool(bool&, const char*, uint32_t) override {}
    void SerializeChar(char&, const char*, uint32_t) override {}
    void SerializeID(uint32_t&, Tw::CIDManager*, const char*, uint32_t) override {}
    void SerializeIDOrRegister(uint32_t&, Tw::CIDManager*, const char*, uint32_t) override {}
    void SerializeClassID(uint32_t&, const char*, uint32_t) override {}
    void SerializeTextW(Tw::CWStr&) override {}
    void SerializeText(Tw::CStr&) override {}
    void SerializeBytes(void*, uint32_t, const char*, uint32_t) override {}
    void SerializeFormatted(void*, const Tw::SValueSerializer*, const char*, uint32_t) override {}
};

// Restores the stack top when the context is done, however it ends.
class CLuaSerializationStackGuard {
public:
    // Takes the top before the context pushes anything, so an exception thrown deep in the
    // recursion drops the same values as a normal return.
    explicit CLuaSerializationStackGuard(lua_State* L) : L(L), m_Top(lua_gettop(L)) {}
    CLuaSerializationStackGuard(const CLuaSerializationStackGuard&) = delete;
    CLuaSerializationStackGuard& operator=(const CLuaSerializationStackGuard&) = delete;
    ~CLuaSerializationStackGuard() { lua_settop(L, m_Top); }
    int GetTop() const { return m_Top; }

private:
    lua_State* L;
    int m_Top;
};

// The writer of lua_dump: every piece as its u32 length and its bytes.  It
// runs inside Lua's C code, so nothing may be thrown from it.
int LuaSerializationDumpWriter(lua_State*, const void* piece, size_t size, void* data) {
    auto* code = static_cast<std::vector<uint8_t>*>(data);
    // The length field counts towards the limit, so a piece of 100 bytes adds 104. The first test
    // also keeps the sum from overflowing. A result other than 0 makes lua_dump stop and return
    // it, and WriteFunctionContents throws once Lua's C code has been left.
    if (size > kLuaFunctionCodeMaxBytes || code->size() + 4 + size > kLuaFunctionCodeMaxBytes) return 1;
    try {
        const auto length = static_cast<uint32_t>(size);
        const auto* lengthBytes = reinterpret_cast<const uint8_t*>(&length);
        // The length goes in as the machine holds it in memory, and the readers copy it out the
        // same way.
        code->insert(code->end(), lengthBytes, lengthBytes + 4);
        const auto* bytes = static_cast<const uint8_t*>(piece);
        if (size != 0) code->insert(code->end(), bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    return 0;
}

// Hands the stored pieces back to lua_load one by one.  A piece of length 0
// is passed over: to Lua's reader it would mean the end of the code.
struct SLuaSerializationPieces {
    const uint8_t* Data;
    size_t Size;
    // Stays at or below Size, because ReadFunctionCode has checked the piece lengths; the unsigned
    // subtraction in the reader depends on that.
    size_t Position;
};

// Returns pointers into the stored code without copying, so the code must stay in place until
// lua_load returns.
const char* LuaSerializationPieceReader(lua_State*, void* data, size_t* size) {
    auto* pieces = static_cast<SLuaSerializationPieces*>(data);
    // For pieces of 3, 0 and 5 bytes the first call returns 3 bytes, the second passes over the
    // empty piece and returns 5, and the third reports the end.
    while (pieces->Size - pieces->Position >= 4) {
        uint32_t length = 0;
        // Copied byte by byte, as a length behind a piece of odd size stands at an unaligned
        // address.
        memcpy(&length, pieces->Data + pieces->Position, 4);
        pieces->Position += 4;
        const auto* piece = reinterpret_cast<const char*>(pieces->Data + pieces->Position);
        pieces->Position += length;  // checked against the size before loading began
        if (length != 0) {
            *size = length;
            return piece;
        }
    }
    *size = 0;
    return nullptr;
}

// The first byte of the code Lua will see, or -1 when there is none.
int LuaSerializationFirstCodeByte(const std::vector<uint8_t>& code) {
    // Passes over empty pieces as the reader does, so the byte tested is the one lua_load sees
    // first. With lengths 0 and 12 the two length fields take offsets 0 to 7 and the byte at 8 is
    // returned.
    for (size_t position = 0; code.size() - position >= 4;) {
        uint32_t length = 0;
        memcpy(&length, code.data() + position, 4);
        position += 4;
        if (length != 0) return code[position];
        position += length;
    }
    // No byte equals -1, so empty code fails the signature test in PushLoadedFunction.
    return -1;
}

// Compares key texts by their bytes (embedded zero bytes included).
bool LuaSerializationTextLess(const Tw::CStr& a, const Tw::CStr& b) {
    // The common part decides first, then the shorter text goes first: "ab" comes before "abc".
    // Digits count as bytes, so "10" comes before "9".
    const uint32_t common = std::min(a.GetLength(), b.GetLength());
    const int order = common != 0 ? memcmp(a.c_str(), b.c_str(), common) : 0;
    return order != 0 ? order < 0 : a.GetLength() < b.GetLength();
}

// An integral key as its full decimal text: 1e14 is "100000000000000",
// never "1e+14", so it reads back as the same integer.
Tw::CStr LuaSerializationIndexText(double index) {
    // The largest double has 309 digits before the point; with a sign and the closing zero that is
    // 311 characters, which fits.
    char text[400];
    snprintf(text, sizeof text, "%.0f", index);
    return Tw::CStr(text);
}

// The integral number of an index key's text.  Exponent forms are taken too,
// as states saved by older versions wrote large indices so.
bool LuaSerializationParseIndex(const Tw::CStr& text, double& index) {
    // strtod would stop at an embedded zero byte and take the part before it for the whole number,
    // so such a text is refused.
    if (text.IsEmpty() || text.GetLength() != strlen(text.c_str())) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an older value would look like
    // a failure here.
    errno = 0;
    const double value = strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || errno == ERANGE) return false;
    // "inf" and "nan" parse without an error and are caught here, as is a fraction such as "1.5".
    // "1e+14" passes as 100000000000000.
    if (!std::isfinite(value) || value != std::floor(value)) return false;
    index = value;
    return true;
}

}  // namespace

// The direction is asked once for the whole run. Whether the source is XML matters for function
// contents, whose version is found differently there.
CLuaSerializationContext::CLuaSerializationContext(lua_State* L, Tw::ISerializer* serializer,
                                                   ELuaFunctionCode functionCode)
    : L(L),
      m_Serializer(serializer),
      m_FunctionCode(functionCode),
      m_Reading(serializer->IsReading()),
      m_XmlReader(dynamic_cast<Tw::CXmlSerializationReader*>(serializer) != nullptr) {}

// Each call needs a LeaveNesting on the normal way out. After a throw the count stays raised,
// which is why WriteGlobals and ReadGlobals set it to 0 first. The globals take level 1, so level
// 200 still passes and level 201 throws.
void CLuaSerializationContext::EnterNesting() {
    if (++m_Nesting > kLuaStateMaxNesting) {
        Tw::ThrowFormattedError("Lua state: tables and functions are nested more than %u levels deep!",
                                kLuaStateMaxNesting);
    }
    // Every open level keeps values on the Lua stack, and Lua does not grow it by itself for C API
    // pushes. At the deepest level allowed this has asked for about 200 times 16, or 3200 slots.
    if (lua_checkstack(L, kLuaSerializationSlotsPerLevel) == 0) {
        Tw::ThrowFormattedError("Lua state: tables and functions are nested too deeply!");
    }
}

void CLuaSerializationContext::SerializeGlobals() {
    CLuaSerializationStackGuard guard(L);
    if (!m_Reading) {
        // The first pass stores nothing; it learns how many tables the
        // stored form defers, which the globals' entry count has to say.
        Tw::ISerializer* target = m_Serializer;
        CLuaSerializationCountingPass counting;
        m_Serializer = &counting;
        const uint32_t deferred = WriteGlobals(0);
        m_Serializer = target;
        // Drops the bookkeeping tables of the first pass, so that the second numbers everything
        // afresh from the same stack.
        lua_settop(L, guard.GetTop());
        // The first count is already stored in front of the entries and the list; a different
        // result now would leave stored counts that do not fit what follows them.
        if (WriteGlobals(deferred) != deferred) {
            Tw::ThrowFormattedError("Lua state: the tables changed while they were being saved!");
        }
        return;
    }
    ReadGlobals();
}

// Runs one pass and returns how many tables it deferred. The argument is the count found by the
// first pass, and 0 in that pass itself. The counters restart here because both passes have to
// number and defer alike.
uint32_t CLuaSerializationContext::WriteGlobals(uint32_t deferredTables) {
    m_Nesting = 0;
    m_TableDepth = 0;
    m_NextReference = 1;
    m_DeferredCount = 0;
    EnterNesting();
    lua_newtable(L);
    m_References = lua_gettop(L);
    // Maps each table or function met to its number, with the object itself as the key, so
    // identity decides and not equal contents.
    lua_newtable(L);
    m_ReferenceNumbers = lua_gettop(L);
    // While saving, this is a list from 1 to m_DeferredCount of the tables whose contents are
    // still to be written.
    lua_newtable(L);
    m_Deferred = lua_gettop(L);
    // The pseudo-index is turned into an ordinary stack slot, so the globals are walked like any
    // other table.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    WriteTableContents(lua_gettop(L), deferredTables);
    return m_DeferredCount;
}

void CLuaSerializationContext::ReadGlobals() {
    m_Nesting = 0;
    EnterNesting();
    // Holds the loaded objects by their number; AddReference fills it.
    lua_newtable(L);
    m_References = lua_gettop(L);
    lua_newtable(L);
    m_ReferenceNumbers = lua_gettop(L);
    // While loading, this is keyed by object number and holds true for each placeholder still
    // waiting for its contents.
    lua_newtable(L);
    m_Deferred = lua_gettop(L);
    // Read into a table of its own first: the globals change only once the
    // whole stored state has been read.  The globals table has no reference
    // number, so nothing stored can refer to it.
    lua_newtable(L);
    const int staging = lua_gettop(L);
    ReadTableContents(staging);
    // A state this program did not write for this user takes no hold of the
    // host: it cannot replace the host's own tables (the save leaves them
    // out) nor divert, lock or weaken the globals with a metatable.
    const bool trusted = m_FunctionCode == ELuaFunctionCode::Trusted;
    lua_pushnil(L);
    while (lua_next(L, staging) != 0) {
        // The type is tested first because lua_tolstring would turn a number key into a string in
        // place, which confuses lua_next.
        if (!trusted && lua_type(L, -2) == LUA_TSTRING) {
            size_t length = 0;
            const char* name = lua_tolstring(L, -2, &length);
            // IsRegisteredTable sees a C string, so a name with an embedded zero byte would be
            // judged by its first part alone.
            if (length == strlen(name) && IsRegisteredTable(name)) {
                ++m_LoadResult.RefusedGlobals;
                // Drops the value only; the key has to stay on top for the next lua_next.
                lua_pop(L, 1);
                continue;
            }
        }
        // Copies the key and moves the copy below the value. The raw set takes the copy and the
        // value, and the original key remains for lua_next.
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        // A raw set runs no __newindex of the host's globals. Globals the stored state does not
        // mention keep their values, as nothing is cleared first.
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    if (lua_getmetatable(L, staging) != 0) {
        if (trusted) {
            lua_setmetatable(L, LUA_GLOBALSINDEX);
        } else {
            ++m_LoadResult.RefusedGlobals;
            lua_pop(L, 1);
        }
    }
}

// ---------------------------------------------------------------------------
// Saving

bool CLuaSerializationContext::PassesFilter(int valueIndex, const SEntryKey* key) const {
    // Decides what is saved. Values are counted before they are written, so the answer for a value
    // must be the same each time it is asked during a save.
    switch (lua_type(L, valueIndex)) {
        case LUA_TBOOLEAN:
        case LUA_TNUMBER:
        case LUA_TSTRING: return true;
        case LUA_TTABLE: {
            // The libraries and binding tables are rebuilt by the loading state.
            if (m_TableDepth != 1 || key == nullptr || key->IsIndex) return true;
            // Names matter only for string keys directly in the globals. A table called "Logic"
            // inside another table, or one reached through an upvalue, is saved.
            const Tw::CStr& name = key->Text;
            if (name.GetLength() != strlen(name.c_str())) return true;
            return !IsRegisteredTable(name.c_str());
        }
        // C functions have no bytecode for lua_dump to write.
        case LUA_TFUNCTION: return lua_iscfunction(L, valueIndex) == 0;
        // Userdata and coroutines end here and are left out without an error.
        default: return false;
    }
}

// Stores the entries and then the metatable of one table. The index must be absolute, since values
// are pushed while it is in use. Only the outermost call, at depth 1, handles the globals and so
// the deferred list.
void CLuaSerializationContext::WriteTableContents(int tableIndex, uint32_t deferredTables) {
    ++m_TableDepth;
    const bool globals = m_TableDepth == 1;
    // Each entry keeps the type and value of its own key, so t["1"] and t[1]
    // are two entries.
    std::vector<SEntryKey> keys;
    // The keys are collected before anything is stored, because the collection starts with its
    // count and the entries go out sorted.
    lua_pushnil(L);
    while (lua_next(L, tableIndex) != 0) {
        SEntryKey key;
        bool usable = false;
        if (lua_type(L, -2) == LUA_TSTRING) {
            size_t length = 0;
            const char* text = lua_tolstring(L, -2, &length);
            if (length <= 0xFFFFFFFEu) {
                key.Text.Assign(text, static_cast<uint32_t>(length));
                usable = true;
            }
        } else if (lua_type(L, -2) == LUA_TNUMBER) {
            const double index = lua_tonumber(L, -2);
            // Fractions and infinities have no integral text to be stored as. Entries under such
            // keys are left out, like those under booleans or objects.
            if (std::isfinite(index) && index == std::floor(index)) {
                key.Index = index;
                key.IsIndex = true;
                key.Text = LuaSerializationIndexText(index);
                usable = true;
            }
        }
        if (usable && PassesFilter(-1, &key)) keys.push_back(std::move(key));
        lua_pop(L, 1);
    }
    // The order of lua_next depends on the table's inner layout; sorting makes the stored order
    // depend on the keys alone. Where the texts are equal the string goes first, so t["1"] comes
    // before t[1].
    std::sort(keys.begin(), keys.end(), [](const SEntryKey& a, const SEntryKey& b) {
        if (LuaSerializationTextLess(a.Text, b.Text)) return true;
        if (LuaSerializationTextLess(b.Text, a.Text)) return false;
        return !a.IsIndex && b.IsIndex;
    });

    // The list of deferred tables counts as one entry, however many tables it holds.
    const uint32_t extra = globals && deferredTables != 0 ? 1 : 0;
    m_Serializer->BeginOfCollection("Entries", static_cast<uint32_t>(keys.size()) + extra, 0);
    for (const SEntryKey& key : keys) {
        if (key.IsIndex) {
            lua_pushnumber(L, key.Index);
        } else {
            lua_pushlstring(L, key.Text.c_str(), key.Text.GetLength());
        }
        // A raw read runs no __index, so no script code can change tables in the middle of a save.
        lua_rawget(L, tableIndex);
        WriteObject(key.Text, key.IsIndex);
    }
    // The first pass walks the deferred tables too, to count those they defer.
    if (globals && (extra != 0 || m_DeferredCount != 0)) WriteDeferredTables(deferredTables);
    m_Serializer->EndOfCollection();

    bool hasMetatable = lua_getmetatable(L, tableIndex) != 0;
    m_Serializer->SerializeBool(hasMetatable, "HasMetatable", 0);
    if (hasMetatable) {
        // A metatable goes out as an ordinary table object, so one shared by many tables is stored
        // once and referred to by number afterwards.
        WriteRefObject(1);
        lua_pop(L, 1);
    }
    --m_TableDepth;
}

// Writes the value on top of the stack and removes it. Upvalues pass an empty key, which their
// reader ignores.
void CLuaSerializationContext::WriteObject(const Tw::CStr& keyText, bool isIndex) {
    const int value = lua_gettop(L);
    m_Serializer->BeginOfBlock("Object", 1, 1, 0);
    // The stored type is Lua's own type number, which ReadObject switches on.
    int32_t type = lua_type(L, value);
    m_Serializer->SerializeInt32(type, "Type", 0);
    Tw::CStr key = keyText;
    m_Serializer->SerializeStr(key, "Key", 0);
    m_Serializer->SerializeBool(isIndex, "IsIndex", 0);
    switch (type) {
        case LUA_TBOOLEAN: {
            bool flag = lua_toboolean(L, value) != 0;
            m_Serializer->SerializeBool(flag, "Value", 0);
            break;
        }
        case LUA_TNUMBER: {
            double number = lua_tonumber(L, value);
            m_Serializer->SerializeDouble(number, "Value", 0);
            break;
        }
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(L, value, &length);
            if (length > 0xFFFFFFFEu) Tw::ThrowFormattedError("Lua state: a string is too long to be saved!");
            Tw::CStr copy;
            copy.Assign(text, static_cast<uint32_t>(length));
            m_Serializer->SerializeStr(copy, "Value", 0);
            break;
        }
        case LUA_TTABLE: WriteRefObject(1); break;
        case LUA_TFUNCTION: WriteRefObject(2); break;
        default: break;  // the filter lets nothing else through
    }
    m_Serializer->EndOfBlock();
    lua_settop(L, value - 1);
}

// Writes the table or function on top of the stack and leaves it there; the caller removes it.
void CLuaSerializationContext::WriteRefObject(int32_t refType) {
    const int object = lua_gettop(L);
    EnterNesting();
    m_Serializer->BeginOfBlock("RefObject", 1, 2, 0);
    m_Serializer->SerializeInt32(refType, "RefType", 0);
    lua_pushvalue(L, object);
    lua_rawget(L, m_ReferenceNumbers);
    if (!lua_isnil(L, -1)) {
        auto number = static_cast<int32_t>(lua_tonumber(L, -1));
        lua_pop(L, 1);
        m_Serializer->SerializeInt32(number, "RefID", 0);
    } else {
        lua_pop(L, 1);
        lua_pushvalue(L, object);
        // Numbered before the contents are written, so a table that holds itself finds its own
        // number inside and stores that instead of recursing without end.
        lua_pushnumber(L, m_NextReference++);
        lua_rawset(L, m_ReferenceNumbers);
        // The globals are level 1, so in a chain of nested tables under a global the first 11 are
        // written in place, at levels 2 to 12, and the 12th is deferred. Functions are written in
        // place at any level.
        if (refType == 1 && m_Nesting > kLuaStateInlineNesting) {
            // Too deep to nest further: numbered here, contents stored later.
            int32_t later = kRefContentsLater;
            m_Serializer->SerializeInt32(later, "RefID", 0);
            lua_pushvalue(L, object);
            lua_rawseti(L, m_Deferred, static_cast<int>(++m_DeferredCount));
        } else {
            int32_t contentsFollow = kRefContentsFollow;
            m_Serializer->SerializeInt32(contentsFollow, "RefID", 0);
            if (refType == 1) {
                WriteTableContents(object);
            } else {
                WriteFunctionContents(object);
            }
        }
    }
    m_Serializer->EndOfBlock();
    LeaveNesting();
}

// Wraps the list in the shape of a normal entry with an empty key, so the loop that reads the
// globals' entries can take it like the others.
void CLuaSerializationContext::WriteDeferredTables(uint32_t deferredTables) {
    m_Serializer->BeginOfBlock("Object", 1, 1, 0);
    int32_t type = LUA_TTABLE;
    m_Serializer->SerializeInt32(type, "Type", 0);
    Tw::CStr key;
    m_Serializer->SerializeStr(key, "Key", 0);
    bool isIndex = false;
    m_Serializer->SerializeBool(isIndex, "IsIndex", 0);
    // Nesting is back at level 2 here, the level of a table held directly by a global, so each
    // deferred table again has room for ten more levels in place.
    EnterNesting();
    m_Serializer->BeginOfBlock("RefObject", 1, 2, 0);
    int32_t refType = 1;
    m_Serializer->SerializeInt32(refType, "RefType", 0);
    int32_t refId = kRefDeferredTables;
    m_Serializer->SerializeInt32(refId, "RefID", 0);
    m_Serializer->BeginOfCollection("Tables", deferredTables, 0);
    // The list grows while it is written: tables deep inside deferred ones
    // are deferred again.
    for (uint32_t i = 1; i <= m_DeferredCount; ++i) {
        lua_rawgeti(L, m_Deferred, static_cast<int>(i));
        const int table = lua_gettop(L);
        lua_pushvalue(L, table);
        // The number was given when the placeholder was written, and it tells the reader which
        // table to fill.
        lua_rawget(L, m_ReferenceNumbers);
        auto number = static_cast<int32_t>(lua_tonumber(L, -1));
        lua_pop(L, 1);
        m_Serializer->BeginOfBlock("Table", 1, 1, 0);
        m_Serializer->SerializeInt32(number, "RefID", 0);
        WriteTableContents(table);
        m_Serializer->EndOfBlock();
        lua_settop(L, table - 1);
    }
    m_Serializer->EndOfCollection();
    m_Serializer->EndOfBlock();
    LeaveNesting();
    m_Serializer->EndOfBlock();
}

void CLuaSerializationContext::WriteFunctionContents(int functionIndex) {
    // Version 2 means that the function takes its number before the objects in its upvalues.
    uint32_t version = 2;
    m_Serializer->SerializeUInt32(version, "Version", 0);
    std::vector<uint8_t> code;
    // lua_dump takes the function from the top of the stack and leaves it there.
    lua_pushvalue(L, functionIndex);
    const int status = lua_dump(L, LuaSerializationDumpWriter, &code);
    lua_pop(L, 1);
    if (status != 0) Tw::ThrowFormattedError("Lua state: a function's code cannot be saved!");
    auto bytes = static_cast<uint32_t>(code.size());
    m_Serializer->SerializeUInt32(bytes, "Bytes", 0);
    m_Serializer->SerializeBytes(code.data(), bytes, "Code", 0);

    uint32_t count = 0;
    // Counts first, as the collection begins with its count. lua_getupvalue pushes nothing when it
    // returns null, so the loop ends with the stack balanced.
    for (int i = 1; lua_getupvalue(L, functionIndex, i) != nullptr; ++i) {
        if (PassesFilter(-1, nullptr)) ++count;
        lua_pop(L, 1);
    }
    m_Serializer->BeginOfCollection("Upvalues", count, 0);
    for (int i = 1; lua_getupvalue(L, functionIndex, i) != nullptr; ++i) {
        if (!PassesFilter(-1, nullptr)) {
            lua_pop(L, 1);
            continue;
        }
        m_Serializer->BeginOfBlock("Upvalue", 1, 1, 0);
        // The position is stored because left-out upvalues leave gaps: for a number, a C function
        // and a string the count is 2 and the indices are 1 and 3.
        int32_t index = i;
        m_Serializer->SerializeInt32(index, "Index", 0);
        WriteObject(Tw::CStr(), false);
        m_Serializer->EndOfBlock();
    }
    m_Serializer->EndOfCollection();
}

// ---------------------------------------------------------------------------
// Loading

void CLuaSerializationContext::AddReference(int objectIndex) {
    // A function left out keeps its number: later references to it read nil.
    if (!lua_isnil(L, objectIndex)) {
        lua_pushvalue(L, objectIndex);
        lua_rawseti(L, m_References, static_cast<int>(m_NextReference));
    }
    ++m_NextReference;
}

// Fills the table at an absolute index, in the order WriteTableContents stored it.
void CLuaSerializationContext::ReadTableContents(int tableIndex) {
    ++m_TableDepth;
    const uint32_t count = m_Serializer->BeginOfCollection("Entries", 0, 0);
    for (uint32_t i = 0; i < count; ++i) {
        Tw::CStr key;
        bool isIndex = false;
        ReadObject(key, isIndex);
        // Nil stands for a function left out or for the deferred list. Setting it would do harm in
        // the second case: the list has an empty key and comes last, so it would erase a real
        // entry under "".
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        if (isIndex) {
            double index = 0;
            if (!LuaSerializationParseIndex(key, index)) {
                Tw::ThrowFormattedError("Lua state: \"%s\" is no integral index!", key.c_str());
            }
            lua_pushnumber(L, index);
        } else {
            lua_pushlstring(L, key.c_str(), key.GetLength());
        }
        // The value was pushed before its key, but lua_rawset wants the key below the value.
        lua_insert(L, -2);
        lua_rawset(L, tableIndex);
    }
    m_Serializer->EndOfCollection();

    bool hasMetatable = false;
    // Optional, so data without the field loads as a table without a metatable.
    m_Serializer->SerializeBool(hasMetatable, "HasMetatable", Tw::SerializationFlagOptional);
    if (hasMetatable) {
        ReadRefObject();
        // A stored reference may lead to a function or to nil, and lua_setmetatable must not be
        // given a function.
        if (lua_istable(L, -1)) {
            lua_setmetatable(L, tableIndex);
        } else {
            lua_pop(L, 1);
        }
    }
    --m_TableDepth;
}

// Leaves exactly one value on the stack, possibly nil, and hands the key back as text; the caller
// decides whether it means a number.
void CLuaSerializationContext::ReadObject(Tw::CStr& keyText, bool& isIndex) {
    m_Serializer->BeginOfBlock("Object", 1, 1, 0);
    int32_t type = 0;
    m_Serializer->SerializeInt32(type, "Type", 0);
    m_Serializer->SerializeStr(keyText, "Key", 0);
    isIndex = false;
    m_Serializer->SerializeBool(isIndex, "IsIndex", 0);
    switch (type) {
        case LUA_TBOOLEAN: {
            bool flag = false;
            m_Serializer->SerializeBool(flag, "Value", 0);
            lua_pushboolean(L, flag ? 1 : 0);
            break;
        }
        case LUA_TNUMBER: {
            double number = 0;
            m_Serializer->SerializeDouble(number, "Value", 0);
            lua_pushnumber(L, number);
            break;
        }
        case LUA_TSTRING: {
            Tw::CStr text;
            m_Serializer->SerializeStr(text, "Value", 0);
            lua_pushlstring(L, text.c_str(), text.GetLength());
            break;
        }
        case LUA_TTABLE:
        case LUA_TFUNCTION: ReadRefObject(); break;
        default: Tw::ThrowFormattedError("Lua state: unknown type %d of a stored value!", type);
    }
    m_Serializer->EndOfBlock();
}

// Leaves exactly one value on the stack in every case that does not throw. The callers rely on
// this when they set, replace or pop it.
void CLuaSerializationContext::ReadRefObject() {
    EnterNesting();
    const uint32_t version = m_Serializer->BeginOfBlock("RefObject", 1, 2, 0);
    int32_t refType = 0;
    // Stays at "contents follow" when the field is absent.
    int32_t refId = -1;
    m_Serializer->SerializeInt32(refType, "RefType", Tw::SerializationFlagOptional);
    m_Serializer->SerializeInt32(refId, "RefID", Tw::SerializationFlagOptional);
    if (refId == kRefContentsLater && refType == 1) {
        lua_newtable(L);
        lua_pushboolean(L, 1);
        // Uses the number that AddReference is about to give this table, so it has to come before
        // that call.
        lua_rawseti(L, m_Deferred, static_cast<int>(m_NextReference));
        AddReference(lua_gettop(L));
    } else if (refId == kRefDeferredTables && refType == 1 && m_TableDepth == 1) {
        ReadDeferredTables();
        lua_pushnil(L);  // the entry itself loads as nothing
    } else if (refId != kRefContentsFollow) {
        // Only numbers already given out are valid: with three objects read, m_NextReference is 4
        // and 1 to 3 pass. A deferred-list mark in any place but the globals' own entries also
        // ends here.
        if (refId < 1 || static_cast<uint32_t>(refId) >= m_NextReference) {
            Tw::ThrowFormattedError("Lua state: reference %d to an object not read before!", refId);
        }
        // Yields nil when the number belongs to a function that was left out.
        lua_rawgeti(L, m_References, refId);
    } else if (refType == 1) {
        lua_newtable(L);
        // Numbered while still empty, so entries that refer back to this table find it.
        AddReference(lua_gettop(L));
        ReadTableContents(lua_gettop(L));
    } else if (refType == 2) {
        ReadFunctionContents(version);
    } else {
        lua_pushnil(L);
    }
    m_Serializer->EndOfBlock();
    LeaveNesting();
}

// Fills the placeholders in stored order. Contents read here may create new placeholders, whose
// own contents come later in the same list.
void CLuaSerializationContext::ReadDeferredTables() {
    const uint32_t count = m_Serializer->BeginOfCollection("Tables", 0, 0);
    for (uint32_t i = 0; i < count; ++i) {
        m_Serializer->BeginOfBlock("Table", 1, 1, 0);
        int32_t refId = 0;
        m_Serializer->SerializeInt32(refId, "RefID", 0);
        // Each placeholder takes its contents once.
        lua_rawgeti(L, m_Deferred, refId);
        const bool waiting = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        if (!waiting) Tw::ThrowFormattedError("Lua state: stored contents for %d, which awaits none!", refId);
        lua_pushnil(L);
        lua_rawseti(L, m_Deferred, refId);
        // This is the very table that other objects already hold, so filling it completes every
        // place that refers to it.
        lua_rawgeti(L, m_References, refId);
        ReadTableContents(lua_gettop(L));
        lua_pop(L, 1);
        m_Serializer->EndOfBlock();
    }
    m_Serializer->EndOfCollection();
}

void CLuaSerializationContext::ReadFunctionCode(std::vector<uint8_t>& code) {
    uint32_t bytes = 0;
    m_Serializer->SerializeUInt32(bytes, "Bytes", 0);
    // Tested before the buffer is made, so a wrong length cannot cause a huge allocation.
    if (bytes > kLuaFunctionCodeMaxBytes || bytes > m_Serializer->GetInputBytesLeft()) {
        Tw::ThrowFormattedError("Lua state: the code of a function (%u bytes) is longer than the data!", bytes);
    }
    code.resize(bytes);
    m_Serializer->SerializeBytes(code.data(), bytes, "Code", 0);
    // The pieces must fill the code exactly.
    size_t position = 0;
    while (position < code.size()) {
        uint32_t length = 0;
        if (code.size() - position < 4) Tw::ThrowFormattedError("Lua state: a piece of function code is cut off!");
        memcpy(&length, code.data() + position, 4);
        position += 4;
        // Compared with what is left instead of adding to the position, which avoids overflow. In
        // 10 bytes of code a first piece of 6 fits exactly after its length field, while one of 7
        // throws.
        if (length > code.size() - position) {
            Tw::ThrowFormattedError("Lua state: a piece of function code is longer than the code!");
        }
        position += length;
    }
}

// Pushes the function, or nil after counting why it was left out. The code has been read from the
// serializer by then, so reading goes on at the right place either way.
void CLuaSerializationContext::PushLoadedFunction(const std::vector<uint8_t>& code) {
    if (m_FunctionCode != ELuaFunctionCode::Trusted) {
        ++m_LoadResult.RefusedFunctions;
        lua_pushnil(L);
        return;
    }
    // Only compiled code: a text would be compiled as a new script.
    if (LuaSerializationFirstCodeByte(code) != static_cast<uint8_t>(LUA_SIGNATURE[0])) {
        ++m_LoadResult.BrokenFunctions;
        lua_pushnil(L);
        return;
    }
    SLuaSerializationPieces pieces{code.data(), code.size(), 0};
    if (lua_load(L, LuaSerializationPieceReader, &pieces, "=saved function") != 0) {
        // On failure lua_load leaves an error message on the stack; nil takes its place.
        lua_pop(L, 1);
        ++m_LoadResult.BrokenFunctions;
        lua_pushnil(L);
    }
}

void CLuaSerializationContext::ReadFunctionContents(uint32_t blockVersion) {
    // A block of version 1 carries no "Version"; the XML form stores no
    // block versions, so there it is read when present.
    uint32_t version = 1;
    if (m_XmlReader) {
        // Keeps the 1 set above when the field is absent.
        m_Serializer->SerializeUInt32(version, "Version", Tw::SerializationFlagOptional);
    } else if (blockVersion >= 2) {
        m_Serializer->SerializeUInt32(version, "Version", 0);
    }
    std::vector<uint8_t> code;
    ReadFunctionCode(code);
    PushLoadedFunction(code);
    const int function = lua_gettop(L);
    // From version 2 on the function is numbered before its upvalues, so a
    // function that refers to itself through one loads as one object.
    if (version >= 2) AddReference(function);

    // The upvalues are read even when the function was left out: tables and functions inside them
    // take numbers that later references count on.
    const uint32_t count = m_Serializer->BeginOfCollection("Upvalues", 0, 0);
    for (uint32_t i = 0; i < count; ++i) {
        m_Serializer->BeginOfBlock("Upvalue", 1, 1, 0);
        int32_t index = 0;
        m_Serializer->SerializeInt32(index, "Index", 0);
        Tw::CStr key;
        bool isIndex = false;
        ReadObject(key, isIndex);
        // An upvalue the function does not have is dropped.
        if (lua_isnil(L, function) || lua_setupvalue(L, function, index) == nullptr) lua_pop(L, 1);
        m_Serializer->EndOfBlock();
    }
    m_Serializer->EndOfCollection();
    // In version 1 the objects inside the upvalues come first. A function with one new table as
    // upvalue has the table as number 1 and itself as 2; version 2 has them the other way round.
    if (version < 2) AddReference(function);
}

// ---------------------------------------------------------------------------

SLuaGlobalsLoadResult CLuaState::SerializeGlobals(Tw::ISerializer* serializer, uint32_t version) {
    // A caller that does not say where the state comes from gets no function code loaded.
    return SerializeGlobals(serializer, version, ELuaFunctionCode::Refuse);
}

SLuaGlobalsLoadResult CLuaState::SerializeGlobals(Tw::ISerializer* serializer, uint32_t /*version*/,
                                                  ELuaFunctionCode functionCode) {
    // Works on the main state's stack, whichever state the call was made through.
    CLuaSerializationContext context(GetMainState()->GetLua(), serializer, functionCode);
    context.SerializeGlobals();
    // After a save the counts are still zero, as only loading raises them.
    return context.GetLoadResult();
}

}  // namespace EScr
