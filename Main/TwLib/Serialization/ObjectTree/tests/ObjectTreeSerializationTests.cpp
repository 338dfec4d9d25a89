/*
 * Google tests that write objects and hand-made blocks into an object tree, inspect the nodes,
 * then read the tree back and compare. One Serialize method serves both directions, so a probe
 * filled with telling values goes through the writer, becomes nodes with texts and type codes, and
 * returns through the reader. The reading position belongs to the tree, not to the reader, so a
 * pass starts with ResetReading, and each Begin call that succeeds needs its matching End call.
 * Other tests edit node texts before reading, or provoke errors and compare the exact messages.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/ObjectTree/ObjectTree.h"
#include "TwLib/Serialization/ObjectTree/ObjectTreeSerializationReader.h"
#include "TwLib/Serialization/ObjectTree/ObjectTreeSerializationWriter.h"
#include "TwLib/Serialization/TextValues.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using namespace Tw;

constexpr uint32_t kToolKey = 0x7E57E0A1;
constexpr uint32_t kProbeClassId = 0x7E57E0C1;

// One manager lives for the whole process, so names registered by one test are still known in the
// next. ReaderAndWriterFailures therefore relies on no test registering "Nope" or reaching the ID
// 9999.
CIDManager& Tools() {
    static CIDManager manager(kToolKey, "Tools");
    return manager;
}

using Tw::Testing::MessageOf;

// A member object.
struct SPoint {
    float m_X = 0;
    float m_Y = 0;

    // The table is built on the first call and shared by all points afterwards. Its entries hold
    // member offsets, not addresses, which is why Serialize has to pass this along.
    static CMemberTable& Table() {
        static CMemberTable table([](CMemberTable::CBuilder& b) {
            InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(SPoint, m_X), "X", 0);
            InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(SPoint, m_Y), "Y", 0);
        });
        return table;
    }
    void Serialize(ISerializer* serializer, uint32_t /*version*/) { Table().Serialize(serializer, this); }
};

// The base part of the probe. Its Serialize names its own Table, and CProbe declares another
// static Table that hides this one without overriding it, so each class keeps its members in a
// separate table.
class CProbeBase : public IObject {
public:
    uint32_t m_Serial = 0;

    uint32_t GetClassIdentifier() const override { return 0x7E57E0C0; }
    uint32_t GetSerializationVersion() const override { return 2; }
    void Serialize(ISerializer* serializer, uint32_t /*version*/) override { Table().Serialize(serializer, this); }

    static CMemberTable& Table() {
        static CMemberTable table([](CMemberTable::CBuilder& b) {
            InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CProbeBase, m_Serial), "Serial", 0);
        });
        return table;
    }
};

// A value kept as a number and shown as "#number".
void ParseTicket(void* object, const char* text) {
    *static_cast<uint32_t*>(object) = ParseUnsignedDecimal(text[0] == '#' ? text + 1 : text);
}
// The leading '#' makes the stored text differ from a plain number, so a value that bypassed this
// pair would show. snprintf cuts the text to size and terminates it.
void FormatTicket(ISerializer*, char* buffer, uint32_t size, const void* object) {
    snprintf(buffer, size, "#%u", *static_cast<const uint32_t*>(object));
}
// Parsing drops one leading '#' if there is one, so "#9" and "9" both give 9. The last two entries
// are left null.
const SValueSerializer kTicketSerializer = {ParseTicket, FormatTicket, nullptr, nullptr};

// Every member kind in its table, plus a collection, bytes, attributes and
// a formatted value written by hand.
class CProbe : public CProbeBase {
public:
    bool m_Bool = false;
    float m_Float = 0;
    double m_Double = 0;
    int8_t m_Int8 = 0;
    int16_t m_Int16 = 0;
    int32_t m_Int32 = 0;
    int64_t m_Int64 = 0;
    uint8_t m_UInt8 = 0;
    uint16_t m_UInt16 = 0;
    uint32_t m_UInt32 = 0;
    uint64_t m_UInt64 = 0;
    char m_Char = 0;
    uint32_t m_Tool = 0;
    // Str and Label are both strings and differ only in their table flags, so that emptying both
    // texts shows the two ways a missing value is treated.
    CStr m_Str;    // reset when its text is missing
    CStr m_Label;  // kept when its text is missing
    CWStr m_WStr;
    uint32_t m_Class = 0;
    SPoint m_Point;
    std::vector<uint32_t> m_List;
    uint8_t m_Raw[3] = {};
    uint32_t m_Ticket = 0;
    uint32_t m_Flags = 0;
    CStr m_Title;
    uint32_t m_Owner = 0;

    uint32_t GetClassIdentifier() const override { return kProbeClassId; }
    uint32_t GetSerializationVersion() const override { return 1; }

    static CMemberTable& Table() {
        static CMemberTable table([](CMemberTable::CBuilder& b) {
            // The base entry has no name because the base members get no block of their own:
            // "Serial" ends up directly among the children of the probe's node.
            InitMemberDescBaseClass<CProbe, CProbeBase>(b.Next(), nullptr, 0);
            InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CProbe, m_Bool), "Bool", 0);
            InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CProbe, m_Float), "Float", 0);
            InitMemberDescriptor(b.Next(), MemberKindDouble, "Double", TW_MEMBER_OFFSET(CProbe, m_Double), 8, 0, 0,
                                 nullptr);
            InitMemberDescriptor(b.Next(), MemberKindInt8, "Int8", TW_MEMBER_OFFSET(CProbe, m_Int8), 1, 0, 0, nullptr);
            InitMemberDescriptor(b.Next(), MemberKindInt16, "Int16", TW_MEMBER_OFFSET(CProbe, m_Int16), 2, 0, 0,
                                 nullptr);
            InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CProbe, m_Int32), "Int32", 0);
            InitMemberDescriptor(b.Next(), MemberKindInt64, "Int64", TW_MEMBER_OFFSET(CProbe, m_Int64), 8, 0, 0,
                                 nullptr);
            InitMemberDescriptor(b.Next(), MemberKindUInt8, "UInt8", TW_MEMBER_OFFSET(CProbe, m_UInt8), 1, 0, 0,
                                 nullptr);
            InitMemberDescriptor(b.Next(), MemberKindUInt16, "UInt16", TW_MEMBER_OFFSET(CProbe, m_UInt16), 2, 0, 0,
                                 nullptr);
            InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CProbe, m_UInt32), "UInt32", 0);
            InitMemberDescriptor(b.Next(), MemberKindUInt64, "UInt64", TW_MEMBER_OFFSET(CProbe, m_UInt64), 8, 0, 0,
                                 nullptr);
            InitMemberDescriptor(b.Next(), MemberKindChar, "Char", TW_MEMBER_OFFSET(CProbe, m_Char), 1, 0, 0, nullptr);
            // The descriptor carries just the manager's key, whereas the Owner attribute in
            // Serialize is given the manager itself. The two members cover both ways to reach an
            // ID manager.
            InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CProbe, m_Tool), kToolKey, "Tool", 0);
            InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CProbe, m_Str), "Str",
                                    SerializationFlagResetIfMissing);
            InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CProbe, m_Label), "Label", 0);
            InitMemberDescriptor(b.Next(), MemberKindWStr, "WStr", TW_MEMBER_OFFSET(CProbe, m_WStr), sizeof(CWStr), 0,
                                 0, nullptr);
            InitMemberDescriptor(b.Next(), MemberKindClassID, "Class", TW_MEMBER_OFFSET(CProbe, m_Class), 4, 0, 0,
                                 nullptr);
            InitMemberDescMemberObject<SPoint>(b.Next(), TW_MEMBER_OFFSET(CProbe, m_Point), "Point", 0);
        });
        return table;
    }

    // Reading and writing run through these same calls, so a member added here is covered in both
    // directions. It also needs a value in MakeProbe, a line in ExpectSameProbe and a row in the
    // expected node table, whose size is checked.
    void Serialize(ISerializer* serializer, uint32_t /*version*/) override {
        serializer->SerializeAttributeUInt32(m_Flags, "Flags", 0);
        serializer->SerializeAttributeStr(m_Title, "Title", 0);
        serializer->SerializeAttributeID(m_Owner, &Tools(), "Owner", 0);
        Table().Serialize(serializer, this);
        // When writing, the size passed in is what gets stored. When reading, the argument does
        // not matter and the stored count comes back, so only the returned count may size the
        // list.
        const uint32_t count = serializer->BeginOfCollection("List", static_cast<uint32_t>(m_List.size()), 0);
        // The list must have its final length before the loop, which visits existing elements
        // only. assign also drops old content, so reading into a filled probe replaces its items
        // instead of appending to them.
        if (serializer->IsReading()) m_List.assign(count, 0);
        // The items share one name, which a collection accepts and an ordinary block would refuse
        // as a duplicate.
        for (uint32_t& item : m_List) serializer->SerializeUInt32(item, "Item", 0);
        serializer->EndOfCollection();
        serializer->SerializeBytes(m_Raw, sizeof m_Raw, "Raw", 0);
        serializer->SerializeFormatted(&m_Ticket, &kTicketSerializer, "Ticket", 0);
    }
};
// Registers the class during static initialization, before the tests run. ReadNewObject needs this
// to create a probe from the stored class identifier.
const TClassRegistration<CProbe> s_ProbeRegistration(kProbeClassId, "CProbe");

// The values differ from the member defaults, the last raw byte aside, so a skipped member shows
// up in the comparison. Many also need the full width or sign of their type: 200 does not fit
// int8, 60000 does not fit int16, 4000000000 exceeds the int32 maximum of 2147483647, and
// 10000000000000000000 exceeds that of int64.
CProbe MakeProbe() {
    CProbe p;
    p.m_Serial = 41;
    p.m_Bool = true;
    p.m_Float = 0.1f;
    p.m_Double = -1.0 / 3.0;
    p.m_Int8 = -7;
    p.m_Int16 = -300;
    p.m_Int32 = -70000;
    p.m_Int64 = -5000000000LL;
    p.m_UInt8 = 200;
    p.m_UInt16 = 60000;
    p.m_UInt32 = 4000000000u;
    p.m_UInt64 = 10000000000000000000ull;
    // A character with a special meaning in markup, so its text has to be the escaped form
    // "&#x3c;".
    p.m_Char = '<';
    p.m_Tool = Tools().RegisterID("Hammer");
    p.m_Str = "text";
    p.m_Label = "label";
    // The last character is outside ASCII and takes two bytes, c3 a9, in the UTF-8 text of the
    // node.
    p.m_WStr = u"wide \u00e9";
    p.m_Class = kProbeClassId;
    p.m_Point.m_X = 1.5f;
    p.m_Point.m_Y = -2.25f;
    p.m_List = {30, 10, 20};
    p.m_Raw[0] = 0x0a;
    p.m_Raw[1] = 0xff;
    p.m_Raw[2] = 0x00;
    p.m_Ticket = 77;
    p.m_Flags = 5;
    p.m_Title = "title";
    p.m_Owner = Tools().RegisterID("Anvil");
    return p;
}

// Floats are compared exactly on purpose: the node texts carry 20 significant digits, more than
// the 9 a float and the 17 a double need to survive the trip through decimal text.
void ExpectSameProbe(const CProbe& a, const CProbe& b) {
    EXPECT_EQ(a.m_Serial, b.m_Serial);
    EXPECT_EQ(a.m_Bool, b.m_Bool);
    EXPECT_EQ(a.m_Float, b.m_Float);
    EXPECT_EQ(a.m_Double, b.m_Double);
    EXPECT_EQ(a.m_Int8, b.m_Int8);
    EXPECT_EQ(a.m_Int16, b.m_Int16);
    EXPECT_EQ(a.m_Int32, b.m_Int32);
    EXPECT_EQ(a.m_Int64, b.m_Int64);
    EXPECT_EQ(a.m_UInt8, b.m_UInt8);
    EXPECT_EQ(a.m_UInt16, b.m_UInt16);
    EXPECT_EQ(a.m_UInt32, b.m_UInt32);
    EXPECT_EQ(a.m_UInt64, b.m_UInt64);
    EXPECT_EQ(a.m_Char, b.m_Char);
    EXPECT_EQ(a.m_Tool, b.m_Tool);
    EXPECT_STREQ(a.m_Str.c_str(), b.m_Str.c_str());
    EXPECT_STREQ(a.m_Label.c_str(), b.m_Label.c_str());
    EXPECT_EQ(a.m_WStr, b.m_WStr);
    EXPECT_EQ(a.m_Class, b.m_Class);
    EXPECT_EQ(a.m_Point.m_X, b.m_Point.m_X);
    EXPECT_EQ(a.m_Point.m_Y, b.m_Point.m_Y);
    EXPECT_EQ(a.m_List, b.m_List);
    EXPECT_EQ(0, memcmp(a.m_Raw, b.m_Raw, sizeof a.m_Raw));
    EXPECT_EQ(a.m_Ticket, b.m_Ticket);
    EXPECT_EQ(a.m_Flags, b.m_Flags);
    EXPECT_STREQ(a.m_Title.c_str(), b.m_Title.c_str());
    EXPECT_EQ(a.m_Owner, b.m_Owner);
}

// The child of that name without touching read counters.
CObjectTreeNode* Child(const CObjectTreeBlockNode* block, const char* name) {
    // The first match wins. In a collection, where names repeat, this reaches only the first item,
    // so the tests go through GetChildren to get at the others.
    for (CObjectTreeNode* node : block->GetChildren()) {
        if (node->GetName() == name) return node;
    }
    return nullptr;
}

// Gives null both for an absent name and for a child that is a block or an attribute. ID nodes
// count as value nodes, so "Tool" can be fetched and edited this way too.
CObjectTreeSimpleValueNode* Value(const CObjectTreeBlockNode* block, const char* name) {
    auto* node = Child(block, name);
    return node != nullptr && node->IsValueNode() ? static_cast<CObjectTreeSimpleValueNode*>(node) : nullptr;
}

// The probe cannot be const because the serializer takes members by reference for reading as well
// as writing. The writer only borrows the tree and is gone when the tree is handed to the caller.
// Root and object node both carry the name "CProbe", so the object is the root's child of that
// name.
std::unique_ptr<CObjectTree> WriteProbe(CProbe& probe) {
    auto tree = std::make_unique<CObjectTree>("CProbe");
    CObjectTreeSerializationWriter writer(tree.get());
    writer.WriteObject(&probe, "CProbe", 0);
    return tree;
}

TEST(ObjectTree, WritesEveryKindAsNodesWithTypeCodesAndReadsThemBack) {
    CProbe source = MakeProbe();
    std::unique_ptr<CObjectTree> tree = WriteProbe(source);
    // Being back at the root shows that the blocks entered during writing were all left again.
    EXPECT_EQ(tree->GetCurrentNode(), tree.get());

    ASSERT_EQ(tree->GetChildCount(), 1u);
    auto* object = static_cast<CObjectTreeClassFactoryNode*>(Child(tree.get(), "CProbe"));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetKind(), ObjectTreeNodeClassFactory);
    EXPECT_EQ(object->GetClassId(), kProbeClassId);
    EXPECT_EQ(object->GetParent(), tree.get());

    struct SExpected {
        const char* name;
        int32_t kind;
        int32_t typeCode;
        const char* text;
    };
    // Attributes number their type codes separately from values: 0 for the unsigned number, 1 for
    // the string and also for the ID, which is stored by name. The float text shows what 0.1f
    // really holds. Bytes are two hex digits each with spaces between, so 0a, ff, 00 becomes "0a
    // ff 00", and the formatted ticket shares code 16 with them.
    const SExpected expected[] = {
        {"Flags", ObjectTreeNodeSimpleAttribute, 0, "5"},
        {"Title", ObjectTreeNodeSimpleAttribute, 1, "title"},
        {"Owner", ObjectTreeNodeSimpleAttribute, 1, "Anvil"},
        {"Serial", ObjectTreeNodeSimpleValue, 9, "41"},  // the base part has no node of its own
        {"Bool", ObjectTreeNodeSimpleValue, 0, "true"},
        {"Float", ObjectTreeNodeSimpleValue, 1, "0.10000000149011611938"},
        {"Double", ObjectTreeNodeSimpleValue, 2, "-0.33333333333333331483"},
        {"Int8", ObjectTreeNodeSimpleValue, 3, "-7"},
        {"Int16", ObjectTreeNodeSimpleValue, 4, "-300"},
        {"Int32", ObjectTreeNodeSimpleValue, 5, "-70000"},
        {"Int64", ObjectTreeNodeSimpleValue, 6, "-5000000000"},
        {"UInt8", ObjectTreeNodeSimpleValue, 7, "200"},
        {"UInt16", ObjectTreeNodeSimpleValue, 8, "60000"},
        {"UInt32", ObjectTreeNodeSimpleValue, 9, "4000000000"},
        {"UInt64", ObjectTreeNodeSimpleValue, 10, "10000000000000000000"},
        {"Char", ObjectTreeNodeSimpleValue, 11, "&#x3c;"},
        {"Str", ObjectTreeNodeSimpleValue, 12, "text"},
        {"Label", ObjectTreeNodeSimpleValue, 12, "label"},
        {"WStr", ObjectTreeNodeSimpleValue, 13, "wide \xc3\xa9"},
        {"Tool", ObjectTreeNodeIdValue, 14, "Hammer"},
        {"Class", ObjectTreeNodeSimpleValue, 15, "CProbe"},
        {"Raw", ObjectTreeNodeSimpleValue, 16, "0a ff 00"},
        {"Ticket", ObjectTreeNodeSimpleValue, 16, "#77"},
    };
    for (const SExpected& e : expected) {
        SCOPED_TRACE(e.name);
        CObjectTreeNode* node = Child(object, e.name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetKind(), e.kind);
        // Attribute and value nodes are separate classes with their own accessors, so the expected
        // kind decides which cast applies.
        if (e.kind == ObjectTreeNodeSimpleAttribute) {
            auto* attribute = static_cast<CObjectTreeSimpleAttributeNode*>(node);
            EXPECT_EQ(attribute->GetTypeCode(), e.typeCode);
            EXPECT_STREQ(attribute->GetValue().c_str(), e.text);
        } else {
            auto* value = static_cast<CObjectTreeSimpleValueNode*>(node);
            EXPECT_EQ(value->GetTypeCode(), e.typeCode);
            EXPECT_STREQ(value->GetValue().c_str(), e.text);
        }
    }
    // The text holds only the name "Hammer"; the node also remembers which manager that name
    // belongs to.
    EXPECT_EQ(static_cast<CObjectTreeIdValueNode*>(Child(object, "Tool"))->GetIDManager(), &Tools());

    auto* point = static_cast<CObjectTreeBlockNode*>(Child(object, "Point"));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->GetKind(), ObjectTreeNodeBlock);
    EXPECT_STREQ(Value(point, "Y")->GetValue().c_str(), "-2.25");

    auto* list = static_cast<CObjectTreeCollectionNode*>(Child(object, "List"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetKind(), ObjectTreeNodeCollection);
    EXPECT_EQ(list->GetCount(), 3u);
    std::vector<std::string> items;
    for (CObjectTreeNode* node : list->GetChildren()) {
        items.push_back(static_cast<CObjectTreeSimpleValueNode*>(node)->GetValue().c_str());
    }
    EXPECT_EQ(items, (std::vector<std::string>{"30", "10", "20"}));
    // The 23 rows above plus "Point" and "List" make 25 children. The exact count proves that
    // nothing extra was added, such as a node for the base part.
    EXPECT_EQ(object->GetChildCount(), std::size(expected) + 2);

    // Block children are ordered by name.
    std::vector<std::string> names;
    for (CObjectTreeNode* node : point->GetChildren()) names.push_back(node->GetName().c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"X", "Y"}));

    tree->ResetReading();
    CObjectTreeSerializationReader reader(tree.get());
    // The class comes from the identifier stored in the node, not from the caller. The new object
    // belongs to the caller, hence the unique_ptr, and the dynamic_cast confirms its real type.
    std::unique_ptr<IObject> created(reader.ReadNewObject("CProbe", 0));
    auto* copy = dynamic_cast<CProbe*>(created.get());
    ASSERT_NE(copy, nullptr);
    ExpectSameProbe(*copy, source);
    EXPECT_EQ(tree->GetCurrentNode(), tree.get());

    // A second rewind reads the same again (collection counters start over).
    tree->ResetReading();
    CProbe again;
    // The same reader works again after the rewind. The target is a default probe, whose class
    // identifier must equal the stored one because the optional flag is not given.
    reader.ReadIntoObject(&again, "CProbe", 0);
    ExpectSameProbe(again, source);
}

TEST(ObjectTree, AnObjectWithABasePartWrittenAtTheRootReadsBack) {
    CProbe source = MakeProbe();
    CObjectTree tree("CProbe");
    CObjectTreeSerializationWriter writer(&tree);
    // Calling Serialize directly skips the class-factory block, so the members land on the root
    // itself. That makes leaving the base part a special case, as the root has no parent to go
    // back to.
    source.Serialize(&writer, 1);
    // The base part's members sit among the object's own, at the root.
    EXPECT_NE(Value(&tree, "Serial"), nullptr);
    // The base part opens no node, so the position alone cannot show whether it was closed. The
    // counter must be back at 0 after writing and again after reading.
    EXPECT_EQ(tree.GetBaseClassCounter(), 0);
    tree.ResetReading();
    CObjectTreeSerializationReader reader(&tree);
    CProbe copy;
    ASSERT_NO_THROW(copy.Serialize(&reader, 1));
    ExpectSameProbe(copy, source);
    EXPECT_EQ(tree.GetCurrentNode(), &tree);
    EXPECT_EQ(tree.GetBaseClassCounter(), 0);
    // An end of block at the root without a base part is still a mismatch.
    EXPECT_EQ(MessageOf([&] { reader.EndOfBlock(); }), "End of block without begin of block mismatch!");
}

TEST(ObjectTree, EditedTextsAreReadIntoTheObject) {
    CProbe probe = MakeProbe();
    std::unique_ptr<CObjectTree> tree = WriteProbe(probe);
    auto* object = static_cast<CObjectTreeBlockNode*>(Child(tree.get(), "CProbe"));
    // Spaces around a number are accepted, so this reads as -5.
    Value(object, "Int32")->SetValue(" -5 ");
    Value(object, "Float")->SetValue("2.5");
    Value(object, "Bool")->SetValue("false");
    Value(object, "Tool")->SetValue("Chisel");  // unknown names are registered
    Value(object, "Char")->SetValue("&#x0a;");
    Value(object, "Raw")->SetValue("01 02 03");
    Value(object, "Ticket")->SetValue("#9");
    // An empty text counts as missing: kept, unless reset is asked for.
    Value(object, "Label")->SetValue("");
    Value(object, "Str")->SetValue("");
    // UInt16 has no reset flag in the table, so it keeps 60000, just as Label keeps its text,
    // while Str with the flag becomes empty.
    Value(object, "UInt16")->SetValue("");
    Value(static_cast<CObjectTreeBlockNode*>(Child(object, "Point")), "X")->SetValue("-0.5");
    auto* list = static_cast<CObjectTreeBlockNode*>(Child(object, "List"));
    // The items are all named "Item", so the second one is picked by position. The list 30, 10, 20
    // then reads as 30, 11, 20.
    static_cast<CObjectTreeSimpleValueNode*>(list->GetChildren()[1])->SetValue("11");

    tree->ResetReading();
    CObjectTreeSerializationReader reader(tree.get());
    // Reads into the probe that was written, so a value that counts as missing shows its earlier
    // content afterwards.
    reader.ReadIntoObject(&probe, "CProbe", 0);
    EXPECT_EQ(probe.m_Int32, -5);
    EXPECT_EQ(probe.m_Float, 2.5f);
    EXPECT_FALSE(probe.m_Bool);
    EXPECT_EQ(probe.m_Tool, Tools().GetIDByName("Chisel"));
    EXPECT_NE(probe.m_Tool, 0u);
    EXPECT_EQ(probe.m_Char, '\n');
    EXPECT_EQ(probe.m_Raw[0], 1);
    EXPECT_EQ(probe.m_Raw[2], 3);
    EXPECT_EQ(probe.m_Ticket, 9u);
    EXPECT_STREQ(probe.m_Label.c_str(), "label");
    EXPECT_TRUE(probe.m_Str.IsEmpty());
    EXPECT_EQ(probe.m_UInt16, 60000);
    EXPECT_EQ(probe.m_Point.m_X, -0.5f);
    EXPECT_EQ(probe.m_List, (std::vector<uint32_t>{30, 11, 20}));
}

TEST(ObjectTree, EveryCharacterRoundTrips) {
    CObjectTree tree("Chars");
    CObjectTreeSerializationWriter writer(&tree);
    // A collection is used because the 256 values share the name "C", which a block would reject
    // from the second one on.
    writer.BeginOfCollection("All", 256, 0);
    for (int i = 0; i < 256; ++i) {
        char c = static_cast<char>(i);
        writer.SerializeChar(c, "C", 0);
    }
    writer.EndOfCollection();

    tree.ResetReading();
    CObjectTreeSerializationReader reader(&tree);
    ASSERT_EQ(reader.BeginOfCollection("All", 0, 0), 256u);
    for (int i = 0; i < 256; ++i) {
        // A start value that differs from the expected character, except at i = 120, so a read
        // that leaves c alone is noticed.
        char c = 'x';
        reader.SerializeChar(c, "C", 0);
        // char may be signed, in which case byte 0xff would compare as -1; the cast brings it back
        // to 255.
        EXPECT_EQ(static_cast<uint8_t>(c), i);
    }
    reader.EndOfCollection();
}

TEST(ObjectTree, CollectionsKeepRepeatedNamesInOrderAndBlocksRefuseThem) {
    CObjectTree tree("Root");
    CObjectTreeSerializationWriter writer(&tree);
    writer.BeginOfCollection("Items", 3, 0);
    for (uint32_t i = 0; i < 3; ++i) {
        writer.BeginOfBlock("Item", 1, 1, 0);
        writer.SerializeUInt32(i, "Id", 0);
        writer.EndOfBlock();
    }
    writer.EndOfCollection();

    writer.BeginOfBlock("Block", 1, 1, 0);
    uint32_t v = 1;
    writer.SerializeUInt32(v, "V", 0);
    EXPECT_EQ(MessageOf([&] { writer.SerializeUInt32(v, "V", 0); }), "Element duplicate: V!");
    // Names are unique across node kinds: a block may not reuse the name of a value in the same
    // parent.
    EXPECT_EQ(MessageOf([&] { writer.BeginOfBlock("V", 1, 1, 0); }), "Element duplicate: V!");
    // With the nameless flag the given name does not count, so even "Anything" ends in the
    // empty-name error. This writer needs a name for each node.
    EXPECT_EQ(MessageOf([&] { writer.BeginOfCollection("Anything", 0, SerializationFlagNamelessCollection); }),
              "Empty NodeName!");
    EXPECT_EQ(MessageOf([&] { writer.BeginOfBlock(nullptr, 1, 1, 0); }), "Empty NodeName!");
    // Closes "Block" itself. The failed Begin calls entered nothing, so they must not be matched
    // with an End call.
    writer.EndOfBlock();
    // The failed nodes were not added and the position is intact.
    EXPECT_EQ(tree.GetCurrentNode(), &tree);
    EXPECT_EQ(static_cast<CObjectTreeBlockNode*>(Child(&tree, "Block"))->GetChildCount(), 1u);

    tree.ResetReading();
    CObjectTreeSerializationReader reader(&tree);
    ASSERT_EQ(reader.BeginOfCollection("Items", 0, 0), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        // 99 is none of the stored ids 0 to 2, so an id that was not read fails the comparison
        // below.
        uint32_t id = 99;
        EXPECT_EQ(reader.BeginOfBlock("Item", 1, 0, 0), 1u);
        reader.SerializeUInt32(id, "Id", 0);
        reader.EndOfBlock();
        EXPECT_EQ(id, i);
    }
    // Past the last item the name is missing.
    EXPECT_EQ(MessageOf([&] { reader.BeginOfBlock("Item", 1, 1, 0); }), "Element not found: Item!");
    // The fourth "Item" threw without entering a block, so the collection is still the current
    // node and can be closed normally.
    reader.EndOfCollection();
    EXPECT_EQ(tree.GetCurrentNode(), &tree);
}

TEST(ObjectTree, MissingOptionalBlocksKeepEnteringAndLeavingBalanced) {
    CObjectTree tree("Root");
    CObjectTreeSerializationWriter writer(&tree);
    writer.BeginOfBlock("Outer", 1, 1, 0);
    uint32_t after = 8;
    writer.SerializeUInt32(after, "After", 0);
    // A null object still gets a node, with class identifier 0. That makes "Nobody" present but
    // null, unlike "Ghost" below, which has no node at all.
    writer.WriteObject(nullptr, "Nobody", 0);
    writer.EndOfBlock();

    tree.ResetReading();
    CObjectTreeSerializationReader reader(&tree);
    EXPECT_EQ(reader.BeginOfBlock("Outer", 1, 0, 0), 1u);
    // The result 0 means not found, yet the block counts as entered and needs its EndOfBlock like
    // any other.
    EXPECT_EQ(reader.BeginOfBlock("Missing", 1, 1, SerializationFlagOptional), 0u);
    // Inside a missing block everything is missing, required or not.
    uint32_t kept = 5;
    uint32_t reset = 5;
    // "Outer" does hold an "After" with 8. That kept stays 5 shows that the search does not fall
    // back to the enclosing block.
    reader.SerializeUInt32(kept, "After", 0);
    reader.SerializeUInt32(reset, "After", SerializationFlagResetIfMissing);
    EXPECT_EQ(kept, 5u);
    EXPECT_EQ(reset, 0u);
    // These two are not marked optional, but inside a missing block they report 0 instead of
    // throwing. The three End calls below close "List", "Deeper" and "Missing", in that order.
    EXPECT_EQ(reader.BeginOfBlock("Deeper", 1, 1, 0), 0u);
    EXPECT_EQ(reader.BeginOfCollection("List", 0, 0), 0u);
    reader.EndOfCollection();
    reader.EndOfBlock();
    reader.EndOfBlock();
    // Back in "Outer": its own value is found.
    uint32_t value = 0;
    reader.SerializeUInt32(value, "After", 0);
    EXPECT_EQ(value, 8u);

    // Missing optional objects and a written null object read as null.
    EXPECT_EQ(reader.ReadNewObject("Ghost", SerializationFlagOptional), nullptr);
    EXPECT_EQ(reader.ReadNewObject("Nobody", 0), nullptr);
    CProbe probe = MakeProbe();
    // With no node the stored identifier is 0, which the optional flag lets pass although the
    // probe has another one. Serialize is then not called and the probe keeps its values.
    reader.ReadIntoObject(&probe, "Ghost", SerializationFlagOptional);
    EXPECT_EQ(probe.m_Int32, -70000);
    reader.EndOfBlock();
    EXPECT_EQ(tree.GetCurrentNode(), &tree);
    EXPECT_EQ(MessageOf([&] { reader.EndOfBlock(); }), "End of block without begin of block mismatch!");
}

TEST(ObjectTree, ReaderAndWriterFailures) {
    CObjectTree tree("Root");
    CObjectTreeSerializationWriter writer(&tree);
    writer.BeginOfBlock("B", 1, 1, 0);
    uint32_t u32 = 7;
    writer.SerializeUInt32(u32, "U32", 0);
    int8_t i8 = 0;
    writer.SerializeInt8(i8, "I8", 0);
    uint16_t u16 = 0;
    writer.SerializeUInt16(u16, "U16", 0);
    bool flag = true;
    writer.SerializeBool(flag, "Bool", 0);
    uint8_t raw[2] = {1, 2};
    writer.SerializeBytes(raw, 2, "Raw", 0);
    uint32_t owner = Tools().RegisterID("Hammer");
    writer.SerializeAttributeID(owner, &Tools(), "Owner", 0);
    uint32_t unknown = 9999;
    // An ID that cannot be turned into a name is refused when writing, with the same message
    // whether the manager does not know it or there is no manager.
    EXPECT_EQ(MessageOf([&] { writer.SerializeID(unknown, &Tools(), "Bad", 0); }), "Invalid ID!");
    EXPECT_EQ(MessageOf([&] { writer.SerializeID(unknown, nullptr, "Bad", 0); }), "Invalid ID!");
    // The two refused IDs left the position inside "B", so this call succeeds, and only the next
    // one finds itself at the root.
    writer.EndOfBlock();
    EXPECT_EQ(MessageOf([&] { writer.EndOfBlock(); }), "End of block without begin of block mismatch!");

    auto* block = static_cast<CObjectTreeBlockNode*>(Child(&tree, "B"));
    // One failing read: the node to edit, its new text, the call to make inside "B" and the
    // message expected from it.
    struct SCase {
        const char* node;
        const char* text;
        std::function<void(ISerializer&)> read;
        const char* message;
    };
    // The range cases sit one step outside the limits: 128 and -129 for int8 (-128 to 127), 65536
    // for uint16 (up to 65535). "01 0" ends in half a byte, so only one of two bytes is complete.
    // Rows that set U32 to "1" fail on the name or node kind and not on the text; a value, for
    // instance, is not found as an attribute.
    const SCase cases[] = {
        {"U32", "12x", [](ISerializer& r) { uint32_t v = {}; r.SerializeUInt32(v, "U32", 0); },
         "Invalid integer number!"},
        {"U32", "7", [](ISerializer& r) { int32_t v = {}; r.SerializeInt32(v, "U32", 0); },
         "Type mismatch in element: U32!"},
        {"I8", "128", [](ISerializer& r) { int8_t v = {}; r.SerializeInt8(v, "I8", 0); }, "Out of range!"},
        {"I8", "-129", [](ISerializer& r) { int8_t v = {}; r.SerializeInt8(v, "I8", 0); }, "Out of range!"},
        {"U16", "65536", [](ISerializer& r) { uint16_t v = {}; r.SerializeUInt16(v, "U16", 0); }, "Out of range!"},
        {"Bool", "True", [](ISerializer& r) { bool v = {}; r.SerializeBool(v, "Bool", 0); }, "Read failed!"},
        {"Raw", "01 0", [](ISerializer& r) { uint8_t v[2] = {}; r.SerializeBytes(v, 2, "Raw", 0); },
         "Too few bytes in Raw (2 expected)!"},
        {"Raw", "01 x2", [](ISerializer& r) { uint8_t v[2] = {}; r.SerializeBytes(v, 2, "Raw", 0); },
         "Invalid hexadecimal digit in Raw!"},
        {"Owner", "Nope", [](ISerializer& r) { uint32_t v = {}; r.SerializeAttributeID(v, &Tools(), "Owner", 0); },
         "Invalid ID \"Nope\" for attribute \"Owner\""},
        {"U32", "1", [](ISerializer& r) { uint32_t v = {}; r.SerializeUInt32(v, "Missing", 0); },
         "Element not found: Missing!"},
        {"U32", "1", [](ISerializer& r) { uint32_t v = {}; r.SerializeAttributeUInt32(v, "U32", 0); },
         "Element not found: U32!"},
        {"U32", "1", [](ISerializer& r) { r.BeginOfCollection("U32", 0, 0); }, "Collection not found: U32!"},
        {"U32", "1", [](ISerializer& r) { r.BeginOfBlock("Nothing", 1, 1, 0); }, "Element not found: Nothing!"},
        {"U32", "1", [](ISerializer& r) { uint32_t id = 0; r.BeginOfClassFactoryBlock("U32", id, 1, 0); },
         "Element not found: U32!"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.message);
        CObjectTreeNode* node = Child(block, c.node);
        ASSERT_NE(node, nullptr);
        if (node->IsValueNode()) {
            // Edits stay in the shared tree for later rows. That does no harm, because a row sets
            // the text of its own node first and its read does not touch the other nodes.
            static_cast<CObjectTreeSimpleValueNode*>(node)->SetValue(c.text);
        } else {
            static_cast<CObjectTreeSimpleAttributeNode*>(node)->SetValue(c.text);
        }
        // The previous row threw while inside "B" and never left it, so the rewind is needed
        // before "B" can be entered from the root again.
        tree.ResetReading();
        CObjectTreeSerializationReader reader(&tree);
        reader.BeginOfBlock("B", 1, 1, 0);
        EXPECT_EQ(MessageOf([&] { c.read(reader); }), c.message);
    }

    tree.ResetReading();
    CObjectTreeSerializationReader reader(&tree);
    // The class-factory end has its own message, while the end of a collection reports the same
    // one as the end of a block.
    EXPECT_EQ(MessageOf([&] { reader.EndOfClassFactoryBlock(); }),
              "End of class factory without begin of block mismatch!");
    EXPECT_EQ(MessageOf([&] { reader.EndOfCollection(); }), "End of block without begin of block mismatch!");
}

}  // namespace
