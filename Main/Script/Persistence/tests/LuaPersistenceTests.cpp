/*
 * Checks that a script state's globals survive saving and loading in the XML, binary, lean binary
 * and object tree forms, and how damaged or untrusted input is dealt with. Most tests build values
 * by script in m_State, save them, load the result into m_Target and compare there through
 * Evaluate, which itself sets the global "result" in the target. Where a writer would not produce
 * the wanted input, the saved text is edited or the bytes are put together by hand. The last test
 * restores a snapshot into the state it was taken from.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Script/Persistence/LuaPersistence.h"
#include "Script/Persistence/LuaStateSnapshot.h"
#include "Script/Persistence/tests/LuaPersistenceTestSupport.h"
#include "TwLib/Serialization/ObjectTree/ObjectTreeSerializationReader.h"
#include "TwLib/Serialization/ObjectTree/ObjectTreeSerializationWriter.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Serialization/TextValues.h"

namespace {

using EScr::ELuaFunctionCode;
using EScrTest::CLuaPersistenceTest;
using EScrTest::CSavedXml;
using Tw::Testing::MessageOf;

// Pushes nothing and returns 0 results; it exists to be registered, so that a host table has
// something in it.
int PersistenceProbe(lua_State*) { return 0; }

// Every structure the saved state has to carry, built by a script.
constexpr const char* kPersistenceStructures = R"(
    number = 42.5
    text = "a\0b"
    list = {10, 20, name = "x"}
    shared = {v = 1}
    alias = shared
    selfish = {}
    selfish.me = selfish
    local k, p = 7, print
    function f() return k, p end
    local function fact(n) if n <= 1 then return 1 end return n * fact(n - 1) end
    factorial = fact
    decorated = setmetatable({}, {__index = function(t, key) return key .. "!" end})
    flags = {yes = true, no = false}
    limits = {math.huge, -math.huge}
)";

// The parameter is the serialization mode handed to SaveGlobals; loading is not told the form.
class LuaPersistenceRoundTrip : public CLuaPersistenceTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(LuaPersistenceRoundTrip, EveryStructureComesBack) {
    Run(kPersistenceStructures);
    const std::string saved = EScrTest::SaveGlobals(m_State, GetParam());
    const EScr::SLuaGlobalsLoadResult result = EScrTest::LoadGlobals(m_Target, saved, ELuaFunctionCode::Trusted);
    EXPECT_TRUE(result.AllLoaded());

    EXPECT_EQ(Evaluate("number"), "42.5");
    // The length 3 is needed: built from the literal alone, the expected string would end at the
    // zero byte and be just "a".
    EXPECT_EQ(Evaluate("text"), std::string("a\0b", 3));
    // The array entries come back as integer indices, the other as a string key.
    EXPECT_EQ(Evaluate("list[1] + list[2] .. list.name .. #list .. tostring(rawget(list, '1'))"), "30x2nil");
    // Shared tables are one table again; a table containing itself still does.
    EXPECT_EQ(Evaluate("tostring(shared == alias and selfish.me == selfish and shared.v == 1)"), "true");
    // Upvalues are bound again: the number is there, the C function is not.
    EXPECT_EQ(Evaluate("table.concat({tostring(select(1, f())), tostring(select(2, f()))}, ',')"), "7,nil");
    // A function that refers to itself through an upvalue loads as one object.
    EXPECT_EQ(Evaluate("factorial(5)"), "120");
    // Metatables survive, with their functions.
    EXPECT_EQ(Evaluate("decorated.x"), "x!");
    // Booleans go through tostring because lua_tolstring gives null for them, and Evaluate would
    // then answer the type name "boolean" for both.
    EXPECT_EQ(Evaluate("tostring(flags.yes) .. tostring(flags.no)"), "truefalse");
    // The infinities are compared inside Lua, so the test does not depend on how the C library
    // prints them.
    EXPECT_EQ(Evaluate("tostring(limits[1] == math.huge and limits[2] == -math.huge)"), "true");
}

// Runs the round trip once for each of the three stored forms.
INSTANTIATE_TEST_SUITE_P(Forms, LuaPersistenceRoundTrip,
                         ::testing::Values(Tw::SerializationModeXml, Tw::SerializationModeBinary,
                                           Tw::SerializationModeLeanBinary));

// The object tree (the form the editor shows and edits) takes the same state.
TEST_F(CLuaPersistenceTest, TheObjectTreeCarriesEveryStructure) {
    Run(kPersistenceStructures);
    Tw::CObjectTree tree("root");
    {
        // The inner scope ends the writer before the tree is read.
        Tw::CObjectTreeSerializationWriter writer(&tree);
        // Unlike SaveGlobals, this opens no root block around the call; the tree itself was made
        // with that name.
        m_State->SerializeGlobals(&writer, 1);
    }
    tree.ResetReading();
    Tw::CObjectTreeSerializationReader reader(&tree);
    EXPECT_TRUE(m_Target->SerializeGlobals(&reader, 1, ELuaFunctionCode::Trusted).AllLoaded());
    // The pieces run together without separators: 42.5, the 3 bytes of text, 20, x and true.
    EXPECT_EQ(Evaluate("number .. #text .. list[2] .. list.name .. tostring(selfish.me.me == selfish)"), "42.5320xtrue");
    // As an operand of a concatenation, select(1, f()) counts as its first value only, so the nil
    // upvalue after 7 does no harm; factorial(4) adds 24.
    EXPECT_EQ(Evaluate("tostring(shared == alias) .. select(1, f()) .. factorial(4) .. decorated.y"), "true724y!");
}

TEST_F(CLuaPersistenceTest, WhatIsSavedAndInWhichOrder) {
    // Registering the probe makes Logic a table of the host, which is why it is expected to be
    // absent from the saved globals below.
    m_State->RegisterFunction("Logic", "PersistenceProbe", PersistenceProbe, "");
    Run(R"(
        co = coroutine.create(function() end)
        printer = print
        holder = {Logic = {1}, string = {2}}
        order = {a = 1, [2] = 2, [10] = 3, [true] = 4, [1.5] = 5}
    )");
    // The XML form is used because its keys and flags can be read as text without loading the
    // state.
    const CSavedXml saved(EScrTest::SaveGlobals(m_State, Tw::SerializationModeXml));
    // The root is laid out like any saved table, with its own "Entries", so the table helpers work
    // on it directly.
    const std::vector<std::string> globals = EScrTest::EntryKeys(saved.Root());
    // Left out are a coroutine, a C function under its own and under another name, the registered
    // and library tables, and the globals table's reference to itself.
    for (const char* absent : {"co", "printer", "Logic", "string", "math", "table", "coroutine", "_G", "print"}) {
        EXPECT_EQ(std::count(globals.begin(), globals.end(), absent), 0) << absent;
    }
    // The string _VERSION is set by Lua but is plain data, so it is saved like a script's own
    // value. A count of 1 also rules out duplicates.
    for (const char* present : {"holder", "order", "_VERSION"}) {
        EXPECT_EQ(std::count(globals.begin(), globals.end(), present), 1) << present;
    }
    // Below the top level, fields named like registered tables are ordinary data.
    EXPECT_EQ(EScrTest::EntryKeys(EScrTest::EntryRefObject(saved.Root(), "holder")),
              (std::vector<std::string>{"Logic", "string"}));
    // Byte order of the key texts; the boolean and the fractional key are left out.
    const Tw::SXmlNode* order = EScrTest::EntryRefObject(saved.Root(), "order");
    // The keys are compared as text: "10" comes before "2" because the character 1 is less than 2,
    // and digits come before letters. Keys that cannot be stored are skipped without failing the
    // save.
    EXPECT_EQ(EScrTest::EntryKeys(order), (std::vector<std::string>{"10", "2", "a"}));
    // The key text alone cannot tell the number 10 from the string "10"; this flag does.
    EXPECT_EQ(EScrTest::ChildText(EScrTest::EntryObject(order, "10"), "IsIndex"), "true");
    EXPECT_EQ(EScrTest::ChildText(EScrTest::EntryObject(order, "a"), "IsIndex"), "false");
    // The entries are strictly sorted (a sanity check of the order above).
    EXPECT_TRUE(std::is_sorted(globals.begin(), globals.end()));
}


// Replaces the text between the first "<name>" and "</name>" with "...".
std::string WithoutElementText(std::string xml, const std::string& name) {
    // The loop handles every element of that name in turn and ends when no further opening tag is
    // found.
    for (size_t at = 0;;) {
        const size_t open = xml.find("<" + name + ">", at);
        if (open == std::string::npos) return xml;
        // The 2 counts the angle brackets: for "Code" the text starts 4 + 2 = 6 characters after
        // the tag's start.
        const size_t begin = open + name.size() + 2;
        const size_t end = xml.find("</" + name + ">", begin);
        xml.replace(begin, end - begin, "...");
        // Going on from behind the opening tag keeps the next search from finding the same element
        // again, which would never end.
        at = begin;
    }
}

TEST_F(CLuaPersistenceTest, StoredFormOfObjectsAndRefObjects) {
    // The function has two upvalues, a number and a C function, and is reachable from three
    // places, so one short script shows both a skipped upvalue and repeated references.
    Run("local k, p = 7, print\nfunction f() return k, p end\npair = {f, f}\n");
    const std::string xml = EScrTest::SaveGlobals(m_State, Tw::SerializationModeXml);
    // The function is written in full where it is first met, under f with RefID -1, and takes
    // number 1; both entries of pair then hold only that number. Upvalue 2 is print, a C function,
    // so just index 1 is listed. An upvalue's Object has an empty Key, as its place is given by
    // Index.
    const std::string expected = R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
 <Entries>
  <Object>
   <Type>4</Type>
   <Key>_VERSION</Key>
   <IsIndex>false</IsIndex>
   <Value>Lua 5.1</Value>
  </Object>
  <Object>
   <Type>6</Type>
   <Key>f</Key>
   <IsIndex>false</IsIndex>
   <RefObject>
    <RefType>2</RefType>
    <RefID>-1</RefID>
    <Version>2</Version>
    <Bytes>...</Bytes>
    <Code>...</Code>
    <Upvalues>
     <Upvalue>
      <Index>1</Index>
      <Object>
       <Type>3</Type>
       <Key></Key>
       <IsIndex>false</IsIndex>
       <Value>7.</Value>
      </Object>
     </Upvalue>
    </Upvalues>
   </RefObject>
  </Object>
  <Object>
   <Type>5</Type>
   <Key>pair</Key>
   <IsIndex>false</IsIndex>
   <RefObject>
    <RefType>1</RefType>
    <RefID>-1</RefID>
    <Entries>
     <Object>
      <Type>6</Type>
      <Key>1</Key>
      <IsIndex>true</IsIndex>
      <RefObject>
       <RefType>2</RefType>
       <RefID>1</RefID>
      </RefObject>
     </Object>
     <Object>
      <Type>6</Type>
      <Key>2</Key>
      <IsIndex>true</IsIndex>
      <RefObject>
       <RefType>2</RefType>
       <RefID>1</RefID>
      </RefObject>
     </Object>
    </Entries>
    <HasMetatable>false</HasMetatable>
   </RefObject>
  </Object>
 </Entries>
 <HasMetatable>false</HasMetatable>
</root>
)";
    // The compiled code and its size depend on the Lua build, so both are blanked before the
    // comparison and the code is checked separately below.
    std::string normalized = WithoutElementText(WithoutElementText(xml, "Bytes"), "Code");
    // Carriage returns are dropped so that the line ending style of the writer does not matter.
    normalized.erase(std::remove(normalized.begin(), normalized.end(), '\r'), normalized.end());
    EXPECT_EQ(normalized, expected);

    // "Code" holds the dump's pieces, each a u32 length and its bytes, filling "Bytes" exactly.
    const CSavedXml saved(xml);
    const Tw::SXmlNode* function = EScrTest::EntryRefObject(saved.Root(), "f");
    const uint32_t bytes = static_cast<uint32_t>(std::stoul(EScrTest::ChildText(function, "Bytes")));
    std::vector<uint8_t> code(bytes);
    ASSERT_EQ(Tw::ParseHexBytes(EScrTest::ChildText(function, "Code").c_str(), code.data(), bytes),
              Tw::EHexBytesResult::Read);
    size_t position = 0;
    size_t pieces = 0;
    // Walks from length to length: a first piece of 12 bytes moves the position from 0 to 16. The
    // condition keeps the copy of a length inside the buffer; a length that overshoots ends the
    // loop and fails the equality check after it.
    while (position + 4 <= code.size()) {
        uint32_t length = 0;
        memcpy(&length, code.data() + position, 4);
        position += 4 + length;
        ++pieces;
    }
    EXPECT_EQ(position, code.size());
    // With a single piece the walk would say little about how the pieces are joined.
    EXPECT_GT(pieces, 1u);
    // The first piece's content starts after its 4-byte length, and compiled Lua code starts with
    // the signature.
    EXPECT_EQ(memcmp(code.data() + 4, LUA_SIGNATURE, 4), 0);
}

TEST_F(CLuaPersistenceTest, EveryKeyKeepsItsOwnTypeAndValue) {
    // The keys cover what is easily confused or lost: a string and a number with the same text, a
    // negative number, and large integers up to 2^53, which a double still holds exactly.
    Run(R"(keys = {["1"] = "s", [1] = "i", [1e14] = "big", [2^53] = "max", [-3] = "neg"})");
    const CSavedXml saved(EScrTest::SaveGlobals(m_State, Tw::SerializationModeXml));
    // Lua's own number text would turn 1e14 into 1e+14, so the keys checked next must have been
    // formatted in another way.
    const Tw::SXmlNode* keys = EScrTest::EntryRefObject(saved.Root(), "keys");
    // Integers in full decimal; the string "1" and the index 1 are two entries.
    EXPECT_EQ(EScrTest::EntryKeys(keys),
              (std::vector<std::string>{"-3", "1", "1", "100000000000000", "9007199254740992"}));
    // The table holds only strings, so refusing function code leaves nothing out here.
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        EScrTest::LoadGlobals(m_Target, EScrTest::SaveGlobals(m_State, mode), ELuaFunctionCode::Refuse);
        EXPECT_EQ(Evaluate(R"(keys["1"] .. keys[1] .. keys[1e14] .. keys[2^53] .. keys[-3])"), "sibigmaxneg") << mode;
    }
}

// The code of "function() return u end", whose upvalue u is its only one,
// as the saved form stores it.
std::vector<uint8_t> UpvalueFunctionCode(lua_State* L) {
    // Loading compiles the outer chunk and calling it leaves the inner function on the stack. Only
    // that inner function is dumped; u has to be declared outside it to become an upvalue.
    EXPECT_EQ(luaL_loadstring(L, "local u\nreturn function() return u end"), 0);
    lua_call(L, 0, 1);
    std::vector<uint8_t> code;
    // The dump reaches the callback in pieces, in order; the vector passed as the last argument
    // collects them.
    lua_dump(
        L,
        [](lua_State*, const void* piece, size_t size, void* data) {
            auto* out = static_cast<std::vector<uint8_t>*>(data);
            const auto length = static_cast<uint32_t>(size);
            // Each piece is preceded by its length as four bytes in the machine's own order, so a
            // piece of 12 bytes adds 16 to the vector.
            out->insert(out->end(), reinterpret_cast<const uint8_t*>(&length),
                        reinterpret_cast<const uint8_t*>(&length) + 4);
            out->insert(out->end(), static_cast<const uint8_t*>(piece), static_cast<const uint8_t*>(piece) + size);
            // Any other result would stop the dump.
            return 0;
        },
        &code);
    // lua_dump leaves the function on the stack, so it is removed here to give the caller back a
    // balanced stack.
    lua_pop(L, 1);
    return code;
}

// Writes, through any writer, globals a (a function whose upvalue is the
// table {x = 1}), b (reference 2) and c (reference 1), with the function's
// RefObject block in the given version.
void WriteHandMadeState(Tw::ISerializer* w, const std::vector<uint8_t>& code, uint32_t refObjectVersion) {
    // Writes the fields that stand before an entry's value and leaves the block open; the caller
    // adds the value and closes it.
    const auto object = [w](int32_t type, const char* key) {
        w->BeginOfBlock("Object", 1, 1, 0);
        w->SerializeInt32(type, "Type", 0);
        Tw::CStr keyText(key);
        w->SerializeStr(keyText, "Key", 0);
        bool isIndex = false;
        w->SerializeBool(isIndex, "IsIndex", 0);
    };
    // An id of -1 means that the object's content follows; another id refers to an object already
    // written. This block is left open as well.
    const auto refObject = [w](int32_t type, int32_t id, uint32_t version) {
        w->BeginOfBlock("RefObject", 1, version, 0);
        w->SerializeInt32(type, "RefType", 0);
        w->SerializeInt32(id, "RefID", 0);
    };
    // Closes the innermost blocks first. Collections are not counted here, as they end with a call
    // of their own.
    const auto close = [w](int blocks) {
        for (int i = 0; i < blocks; ++i) w->EndOfBlock();
    };
    bool noMetatable = false;
    w->BeginOfBlock("root", 1, 1, 0);
    w->BeginOfCollection("Entries", 3, 0);
    object(6, "a");
    refObject(2, -1, refObjectVersion);
    // The field is present only from version 2 on; in version 1 the byte count comes directly
    // after the RefID.
    if (refObjectVersion >= 2) w->SerializeUInt32(refObjectVersion, "Version", 0);
    auto bytes = static_cast<uint32_t>(code.size());
    w->SerializeUInt32(bytes, "Bytes", 0);
    w->SerializeBytes(const_cast<uint8_t*>(code.data()), bytes, "Code", 0);
    w->BeginOfCollection("Upvalues", 1, 0);
    w->BeginOfBlock("Upvalue", 1, 1, 0);
    int32_t index = 1;
    w->SerializeInt32(index, "Index", 0);
    // The upvalue's table is written inside the function's RefObject, so which of the two gets the
    // first number depends on when a reader numbers the function.
    object(5, "");
    refObject(1, -1, 2);
    w->BeginOfCollection("Entries", 1, 0);
    object(3, "x");
    double one = 1;
    w->SerializeDouble(one, "Value", 0);
    close(1);
    w->EndOfCollection();
    w->SerializeBool(noMetatable, "HasMetatable", 0);
    close(3);  // RefObject, Object, Upvalue
    w->EndOfCollection();
    close(2);  // RefObject, Object
    object(6, "b");
    // The types given for b and c fit the numbering of version 1. The same ids are written for
    // version 2, where 2 is the table and 1 the function, so what comes back follows the number
    // and not the type.
    refObject(2, 2, 2);
    close(2);
    object(5, "c");
    refObject(1, 1, 2);
    close(2);
    w->EndOfCollection();
    w->SerializeBool(noMetatable, "HasMetatable", 0);
    w->EndOfBlock();
}

TEST_F(CLuaPersistenceTest, VersionOneFilesNumberAFunctionAfterItsUpvalues) {
    // The code is made once and stored under both versions, so any difference comes from the
    // numbering alone.
    const std::vector<uint8_t> code = UpvalueFunctionCode(L());
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        for (uint32_t version : {1u, 2u}) {
            Tw::CMemoryStream stream;
            {
                // The inner scope finishes and destroys the writer before the stream's text is
                // taken.
                std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
                WriteHandMadeState(writer.get(), code, version);
                writer->Finish();
            }
            EXPECT_TRUE(EScrTest::LoadGlobals(m_Target, Tw::Testing::StreamText(stream), ELuaFunctionCode::Trusted)
                            .AllLoaded());
            // Version 1: the upvalue's table is number 1, the function number 2.
            // Version 2: the function is numbered first.
            const char* expected = version == 1 ? "true true 1" : "true true";
            // Calling a gives its upvalue, the table {x = 1}, so a() stands for the table and a
            // for the function. The tables and functions are compared by identity, which a second
            // copy would fail.
            const char* check = version == 1 ? "tostring(b == a) .. ' ' .. tostring(c == a()) .. ' ' .. c.x"
                                             : "tostring(b == a()) .. ' ' .. tostring(c == a)";
            EXPECT_EQ(Evaluate(check), expected) << "mode " << mode << ", version " << version;
        }
    }
}

TEST_F(CLuaPersistenceTest, FunctionCodeThatIsNotTrustedIsLeftOut) {
    // The function is reachable as again, f and holder.g, and its upvalue also as later. In key
    // order again comes first, so the code and the upvalue's table are stored there and the other
    // places only hold numbers.
    Run(R"(
        local up = {z = 1}
        function f() return up end
        holder = {g = f, n = 5}
        again = f
        later = up
    )");
    const std::string saved = EScrTest::SaveGlobals(m_State, Tw::SerializationModeBinary);
    ASSERT_TRUE(m_Target->RunString("function f() return 2 end\nagain = 'before'"));
    const EScr::SLuaGlobalsLoadResult result = EScrTest::LoadGlobals(m_Target, saved, ELuaFunctionCode::Refuse);
    // The count is per function, not per entry: three entries refer to it, yet it is refused once.
    EXPECT_EQ(result.RefusedFunctions, 1u);
    EXPECT_EQ(result.BrokenFunctions, 0u);
    // The plain values load; the function entries do not, so what the state
    // had stays; an upvalue's table met inside the left-out function keeps its number.
    EXPECT_EQ(Evaluate("f()"), "2");
    // An entry that only refers to a refused function is skipped too, instead of being set to nil.
    EXPECT_EQ(Evaluate("again"), "before");
    // holder comes from the file as a table, so its g has no earlier value to keep and is nil; n
    // gives 5 and later.z gives 1.
    EXPECT_EQ(Evaluate("tostring(holder.g) .. holder.n .. later.z"), "nil51");
}

TEST_F(CLuaPersistenceTest, CodeOtherThanCompiledCodeIsNeverRun) {
    Run("function f() return 1 end");
    std::string xml = EScrTest::SaveGlobals(m_State, Tw::SerializationModeXml);
    // The first piece starts as script text would.
    const size_t at = xml.find("1b 4c 75 61");
    // Without a match the replacement below would have no valid position, so the test stops here.
    ASSERT_NE(at, std::string::npos);
    // Both texts are 11 characters, four hex pairs and three spaces, so the lengths stored around
    // the code still fit and only the start of the code is different.
    xml.replace(at, 11, "72 65 74 75");
    const EScr::SLuaGlobalsLoadResult result = EScrTest::LoadGlobals(m_Target, xml, ELuaFunctionCode::Trusted);
    // Even with trusted code this is counted as broken and the load goes on, rather than failing
    // as a whole.
    EXPECT_EQ(result.BrokenFunctions, 1u);
    EXPECT_EQ(Evaluate("tostring(f)"), "nil");
}

TEST_F(CLuaPersistenceTest, BadStoredStatesAreRefusedAndChangeNothing) {
    Run("local up = 3\nfunction f() return up end\nrefs = {f, f}\nt = {1}");
    const std::string xml = EScrTest::SaveGlobals(m_State, Tw::SerializationModeXml);
    std::string binary = EScrTest::SaveGlobals(m_State, Tw::SerializationModeBinary);
    struct SCase {
        const char* what;
        std::string bytes;
        const char* error;
    };
    // Edits a copy, and only the first match in it, so each case has one change. As f is stored
    // before refs, the first RefID of 1 and the first Key of 1 both belong to refs[1].
    const auto replaced = [&xml](const std::string& from, const std::string& to) {
        std::string copy = xml;
        const size_t at = copy.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) copy.replace(at, from.size(), to);
        return copy;
    };
    const CSavedXml parsed(xml);
    // The size is read from the saved text because it depends on the Lua build.
    const std::string bytesText = EScrTest::ChildText(EScrTest::EntryRefObject(parsed.Root(), "f"), "Bytes");
    // In the binary form "Bytes" lies just before the first piece.
    std::string longBinary = binary;
    // The signature follows the first piece's 4-byte length, so going back 4 gives that length,
    // and 4 more gives "Bytes", which is overwritten below.
    const size_t code = longBinary.find(std::string("\x1bLua", 4)) - 4;
    const uint32_t tooLong = 0x00F00000;
    memcpy(&longBinary[code - 4], &tooLong, 4);
    // Each case pairs the altered bytes with a part of the expected message, so a load that fails
    // for some other reason does not pass.
    const SCase cases[] = {
        {"code longer than the file", longBinary, "is longer than the data"},
        {"code beyond every limit", replaced("<Bytes>" + bytesText, "<Bytes>4000000000"), "is longer than the data"},
        {"piece longer than the code", replaced("<Code>0c 00 00 00", "<Code>ff 00 00 00"),
         "piece of function code is longer than the code"},
        {"pieces short of the code", replaced("<Bytes>" + bytesText, "<Bytes>" + std::to_string(std::stoul(bytesText) + 2)),
         "Too few bytes"},
        {"reference ahead", replaced("<RefID>1</RefID>", "<RefID>7</RefID>"), "reference 7 to an object not read before"},
        {"reference 0", replaced("<RefID>1</RefID>", "<RefID>0</RefID>"), "reference 0 to an object not read before"},
        {"index that is no integer", replaced("<Key>1</Key>", "<Key>1.5</Key>"), "\"1.5\" is no integral index"},
        {"index that is no number", replaced("<Key>1</Key>", "<Key>nan</Key>"), "\"nan\" is no integral index"},
        {"unknown type", replaced("<Type>5</Type>", "<Type>9</Type>"), "unknown type 9"},
        {"truncated", binary.substr(0, binary.size() / 2), ""},
    };
    // Only t and refs are set again for each case; f is never defined in the target, so if any
    // case let it through, it would show up from then on.
    for (const SCase& c : cases) {
        ASSERT_TRUE(m_Target->RunString("t = 'kept'\nrefs = nil"));
        const std::string message =
            MessageOf([&] { EScrTest::LoadGlobals(m_Target, c.bytes, ELuaFunctionCode::Trusted); });
        EXPECT_NE(message, "<no exception>") << c.what;
        EXPECT_NE(message.find(c.error), std::string::npos) << c.what << ": " << message;
        // In several cases the bad value lies behind f, which has been read in full by then. That
        // f is still nil shows that values do not reach the globals while reading is still going
        // on.
        EXPECT_EQ(Evaluate("t .. tostring(refs) .. tostring(f)"), "keptnilnil") << c.what;
    }
}

// Globals nested n tables deep ({n = {n = ...}}) in the binary form, made
// by hand: the writers stop at 128 open chunks.
std::string NestedTablesBinary(uint32_t depth) {
    Tw::CMemoryStream empty;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(
            Tw::CreateSerializationWriter(Tw::SerializationModeBinary, &empty, false));
        // A writer finished without content supplies the start of a binary file, so the hand-made
        // chunks can simply be added after it.
        writer->Finish();
    }
    std::string bytes = Tw::Testing::StreamText(empty);
    const auto u32 = [&bytes](uint32_t value) { bytes.append(reinterpret_cast<const char*>(&value), 4); };
    // A chunk opens with its four-character tag, a zero and one value: the version for a block,
    // the number of entries for a collection.
    const auto chunk = [&](const char* tag, uint32_t value) {
        bytes.append(tag, 4);
        u32(0);
        u32(value);
    };
    chunk("Bloc", 1);  // root
    // Each level opens a collection with one entry, the Object in it and its RefObject, and leaves
    // all three open for the next level.
    for (uint32_t level = 0; level < depth; ++level) {
        chunk("Coll", 1);
        chunk("Bloc", 1);  // Object
        u32(5);
        bytes.append("Str_", 4);
        // The stored length counts the terminating zero, hence 2 for the key "n", and the append
        // below copies both bytes.
        u32(2);
        bytes.append("n", 2);
        bytes.push_back('\0');  // IsIndex
        chunk("Bloc", 2);       // RefObject
        u32(1);
        // This is the RefID -1 as an unsigned value: the table's content follows.
        u32(0xFFFFFFFFu);
    }
    // The innermost table has no entries, which ends the chain.
    chunk("Coll", 0);
    // One round more than the levels, because the root has a collection too: a depth of 30 opened
    // 31 of them. Blocks get no closing bytes.
    for (uint32_t level = 0; level <= depth; ++level) {
        bytes.append("coll", 4);
        bytes.push_back('\0');  // HasMetatable
    }
    return bytes;
}

TEST_F(CLuaPersistenceTest, NestingIsLimited) {
    // The hand-made form reads like a saved one.
    EScrTest::LoadGlobals(m_Target, NestedTablesBinary(30), ELuaFunctionCode::Refuse);
    // On the right side of the local statement n is still the global, so the walk starts at the
    // outermost table and counts tables until one has no n.
    const char* count = "(function() local n, t = 0, n while t do n, t = n + 1, t.n end return n end)()";
    EXPECT_EQ(Evaluate(count), "30");
    // Deeper than the limit: refused before the stack runs out, nothing changed.
    ASSERT_TRUE(m_Target->RunString("n = 'kept'"));
    // 100000 levels would exhaust the stack of a reader that recursed freely; the limit has to act
    // during reading.
    EXPECT_NE(MessageOf([&] {
                  EScrTest::LoadGlobals(m_Target, NestedTablesBinary(100000), ELuaFunctionCode::Refuse);
              }).find("nested more than 200 levels"),
              std::string::npos);
    EXPECT_EQ(Evaluate("n"), "kept");
}

// However deep a script nests its tables, the save stays within the
// writers' nesting and loads back as the same graph: the chain's links, a
// metatable at the bottom, a table shared between the top and the bottom,
// and the bottom's way back to the top.
TEST_F(CLuaPersistenceTest, DeepTablesSaveInEveryForm) {
    // Each nested table takes a collection, an Object and a RefObject, so 42 links need 126 of the
    // 128 chunks a writer can have open. The other depths are far beyond that.
    for (uint32_t depth : {42u, 1000u, 100000u}) {
        // The chain grows in a loop because nested constructors this deep would not compile. Each
        // link stores its position in i, from 0 at the top, and t ends as the bottom table.
        Run("chain = {i = 0} shared = {v = 'shared'} local t = chain\n"
            "for i = 1, " + std::to_string(depth) + " do t.n = {i = i} t = t.n end\n"
            "t.top = chain t.shared = shared setmetatable(t, {__index = {meta = 'bottom'}})");
        for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary, Tw::SerializationModeLeanBinary}) {
            SCOPED_TRACE(std::to_string(depth) + " deep, form " + std::to_string(mode));
            // Clears what the previous form loaded, so that old values cannot satisfy the check.
            ASSERT_TRUE(m_Target->RunString("chain = nil shared = nil"));
            std::string saved;
            ASSERT_EQ(MessageOf([&] { saved = EScrTest::SaveGlobals(m_State, mode); }), "<no exception>");
            EXPECT_TRUE(EScrTest::LoadGlobals(m_Target, saved, ELuaFunctionCode::Refuse).AllLoaded());
            // Any link out of place is reported with its position. The bottom has no field meta of
            // its own, so "bottom" can only come through its restored metatable. For depth 42 the
            // answer is 42,true,true,shared,bottom.
            EXPECT_EQ(Evaluate("(function() local n, t = 0, chain while t.n do\n"
                               "  if t.i ~= n then return 'broken at ' .. n end n, t = n + 1, t.n end\n"
                               "  return n .. ',' .. tostring(t.top == chain) .. ',' .. tostring(t.shared == shared)\n"
                               "    .. ',' .. shared.v .. ',' .. t.meta end)()"),
                      std::to_string(depth) + ",true,true,shared,bottom");
        }
    }
}

TEST_F(CLuaPersistenceTest, SnapshotsPutTheGlobalsBackWithTheirFunctions) {
    EScr::CLuaStateSnapshot snapshot;
    // Restoring before anything was taken has to throw rather than load nothing silently.
    EXPECT_NE(MessageOf([&] { snapshot.Restore(m_State); }), "<no exception>");
    Run("count = 1\nlocal step = 2\nfunction advance() count = count + step return count end\nlist = {1, 2}");
    snapshot.Take(m_State);
    EXPECT_FALSE(snapshot.IsEmpty());
    // Changes every kind of saved value: the call makes count 3 before it is overwritten, the
    // function is removed and the list grows.
    Run("advance()\nadvance = nil\nlist[3] = 3\ncount = 99");
    EXPECT_TRUE(snapshot.Restore(m_State).AllLoaded());
    // With count back at 1 and step at 2, advance() answers 3. The list has 2 entries again
    // because the saved table replaces the changed one; merging would have kept the third.
    Run("result = advance() .. ',' .. #list");
    EXPECT_EQ(Global("result"), "3,2");
}
}  // namespace
