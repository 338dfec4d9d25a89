#pragma once
// Helpers of the state persistence tests: saving a state's globals into a
// stored form held in a string, loading it back, and reading the XML form.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Script/Lua/LuaState.h"
#include "Script/Lua/tests/LuaTestSupport.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/TestSupport.h"
#include "TwLib/Xml/XmlDocument.h"

namespace EScrTest {

// The globals of the state in a block "root", in the form (Tw::ESerializationMode).
inline std::string SaveGlobals(EScr::CLuaState* state, uint32_t mode) {
    Tw::CMemoryStream stream;
    std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
    writer->BeginOfBlock("root", 1, 1, 0);
    state->SerializeGlobals(writer.get(), 1);
    writer->EndOfBlock();
    writer->Finish();
    return Tw::Testing::StreamText(stream);
}

inline EScr::SLuaGlobalsLoadResult LoadGlobals(EScr::CLuaState* state, const std::string& bytes,
                                               EScr::ELuaFunctionCode code) {
    std::unique_ptr<Tw::ISerializationReader> reader(
        Tw::CreateSerializationReader(Tw::Testing::StreamWith(bytes, "state").release(), true, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    const EScr::SLuaGlobalsLoadResult result = state->SerializeGlobals(reader.get(), 1, code);
    reader->EndOfBlock();
    return result;
}

// The text of the child element of that name ("" when missing).
inline std::string ChildText(const Tw::SXmlNode* node, const char* name) {
    const Tw::SXmlNode* child = node != nullptr ? node->FindChild(name) : nullptr;
    return child != nullptr && child->text != nullptr ? std::string(child->text, child->textLength) : std::string();
}

// The "Key" texts of the "Object" elements of a table's "Entries", in order.
inline std::vector<std::string> EntryKeys(const Tw::SXmlNode* table) {
    std::vector<std::string> keys;
    const Tw::SXmlNode* entries = table != nullptr ? table->FindChild("Entries") : nullptr;
    for (const Tw::SXmlNode* o = entries != nullptr ? entries->firstChild : nullptr; o != nullptr; o = o->nextSibling) {
        keys.push_back(ChildText(o, "Key"));
    }
    return keys;
}

// The "Object" element of the table's entry with that key, or null.
inline const Tw::SXmlNode* EntryObject(const Tw::SXmlNode* table, const std::string& key) {
    const Tw::SXmlNode* entries = table != nullptr ? table->FindChild("Entries") : nullptr;
    for (const Tw::SXmlNode* o = entries != nullptr ? entries->firstChild : nullptr; o != nullptr; o = o->nextSibling) {
        if (ChildText(o, "Key") == key) return o;
    }
    return nullptr;
}

// The "RefObject" holding the value of a table entry (null for plain values).
inline const Tw::SXmlNode* EntryRefObject(const Tw::SXmlNode* table, const std::string& key) {
    const Tw::SXmlNode* object = EntryObject(table, key);
    return object != nullptr ? object->FindChild("RefObject") : nullptr;
}

// The XML form of a state's globals, parsed.
class CSavedXml {
public:
    explicit CSavedXml(const std::string& xml) : m_Xml(xml) {
        m_Document.Parse(m_Xml.data(), static_cast<uint32_t>(m_Xml.size()), "state.xml");
    }
    const Tw::SXmlNode* Root() const { return m_Document.GetRoot(); }
    const std::string& Text() const { return m_Xml; }

private:
    std::string m_Xml;
    Tw::CXmlDocument m_Document;
};

// A test with a second state to load into.
class CLuaPersistenceTest : public CLuaTest {
protected:
    void SetUp() override {
        CLuaTest::SetUp();
        m_Target = EScr::CreateLuaState(nullptr, 0);
        ASSERT_NE(m_Target, nullptr);
    }
    void TearDown() override {
        EScr::CloseLuaState(m_Target);
        CLuaTest::TearDown();
    }
    // Runs code in the target state and answers the global "result" as text.
    std::string Evaluate(const std::string& code) {
        EXPECT_TRUE(m_Target->RunString(("result = " + code).c_str())) << code;
        lua_State* T = m_Target->GetLua();
        lua_getglobal(T, "result");
        size_t length = 0;
        const char* text = lua_tolstring(T, -1, &length);
        std::string value = text != nullptr ? std::string(text, length)
                                            : std::string(lua_typename(T, lua_type(T, -1)));
        lua_pop(T, 1);
        return value;
    }

    EScr::CLuaState* m_Target = nullptr;
};

}  // namespace EScrTest
