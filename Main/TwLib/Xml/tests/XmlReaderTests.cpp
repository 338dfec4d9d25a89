/*
 * Exercises the XML parser and the reader built on it with small inline documents, and sends some
 * strings through the writer and back. ReaderFor parses a document and hands it to a reader; a
 * test then opens the root block and reads values by name, as a serialized class would. MessageOf
 * runs a lambda and returns the message it threw, so the file, element path, line and wording of a
 * report are checked together. Variables that a read should leave alone start with a value the
 * document would not give them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Xml/XmlDocument.h"
#include "TwLib/Xml/XmlSerializationReader.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using Tw::Testing::MessageOf;

using namespace Tw;

// A reader over an inline document (no declaration needed: the document is
// parsed directly).
std::unique_ptr<CXmlSerializationReader> ReaderFor(const std::string& xml, const char* fileName = "f") {
    auto* document = new CXmlDocument();
    // Until the reader exists nobody owns the document, so a parse error must delete it here
    // before it is passed on. The true in the last line hands the ownership to the reader.
    try {
        document->Parse(xml.data(), static_cast<uint32_t>(xml.size()), fileName);
    } catch (...) {
        delete document;
        throw;
    }
    return std::make_unique<CXmlSerializationReader>(document, true);
}

// Parses into a throwaway document and returns the error message, without a reader being involved.
std::string ParseError(const std::string& xml, const char* fileName = "f") {
    return MessageOf([&] {
        CXmlDocument document;
        document.Parse(xml.data(), static_cast<uint32_t>(xml.size()), fileName);
    });
}

TEST(XmlParser, TextsOfEmptyElementsAndBlanksAreKeptExactly) {
    CXmlDocument document;
    // Five children for five kinds of text: a self-closed element and an empty pair both give ""
    // and not null, blanks are kept, and hexadecimal references are decoded in either letter case.
    // The reference inside the CDATA section is decoded too, so e reads as "<A>".
    const std::string xml = "<?xml version=\"1.0\"?>\n<r><a/><b></b><c>   </c><d>&#x3c;x&#x3E;&#x09;</d><e><![CDATA[<&#x41;>]]></e></r>";
    document.Parse(xml.data(), static_cast<uint32_t>(xml.size()), "f");
    const SXmlNode* root = document.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->name, "r");
    EXPECT_EQ(root->text, nullptr);  // an element with children keeps no text
    EXPECT_EQ(root->childCount, 5u);
    EXPECT_STREQ(root->FindChild("a")->text, "");
    EXPECT_STREQ(root->FindChild("b")->text, "");
    EXPECT_STREQ(root->FindChild("c")->text, "   ");
    EXPECT_STREQ(root->FindChild("d")->text, "<x>\t");
    EXPECT_STREQ(root->FindChild("e")->text, "<A>");
    // The XML declaration leaves no node behind: the document node has the root as its one child.
    EXPECT_EQ(document.GetDocumentNode()->childCount, 1u);
}

TEST(XmlParser, AttributesDecodeHexReferencesAndKeepOtherAmpersands) {
    CXmlDocument document;
    // Covers both kinds of quotes, blanks around the equals sign and two attributes with no blank
    // between them. Only the hexadecimal reference is decoded; &amp; and the decimal &#65; stay as
    // they are written. In an element's text the same two are errors, as the cases of the next
    // test show.
    const std::string xml = "<r a='x&#x22;y' b = \"&amp;&#65;\"c=\"1\"/>";
    document.Parse(xml.data(), static_cast<uint32_t>(xml.size()), "");
    const SXmlNode* root = document.GetRoot();
    EXPECT_STREQ(root->FindAttribute("a"), "x\"y");
    EXPECT_STREQ(root->FindAttribute("b"), "&amp;&#65;");
    EXPECT_STREQ(root->FindAttribute("c"), "1");
    EXPECT_EQ(root->FindAttribute("A"), nullptr);  // exact match only
}

TEST(XmlParser, ErrorsNameFileLineColumnAndContext) {
    // The document is a std::string and not a plain pointer, because some cases contain a NUL byte
    // and give their length explicitly; a C string would end there.
    struct SCase {
        std::string xml;
        std::string expected;
    };
    // Columns count from 1 and point at the byte that could not be accepted. In "<a>x &amp; y</a>"
    // the ampersand is column 6, and column 7 is the letter found where a # was needed. An
    // unsupported reference is reported at its ampersand instead, so "<a>&#65;</a>" gives column
    // 4. At the end of the buffer the column is one past the last byte: "<a>text" has 7 bytes and
    // reports 8.
    const SCase cases[] = {
        {"<?xml version=\"1.0\"?>\r\n<a>\r\n  <b></c>\r\n</a>",
         "Error while parsing XML file \"f\" at line 3, column 8: End tag differs from start tag! (ETag)"},
        {"<?xml", "Error while parsing XML file \"f\" at line 1, column 6: Unexpected end of buffer! (XMLDecl)"},
        {"<a>x &amp; y</a>", "Error while parsing XML file \"f\" at line 1, column 7: Unexpected character! (CharRef)"},
        {"<a>&#xg;</a>", "Error while parsing XML file \"f\" at line 1, column 7: Hexadecimal digit expected! (CharRef)"},
        {"<a>&#65;</a>", "Error while parsing XML file \"f\" at line 1, column 4: Unsupported! (CharRef)"},
        {"<a>&#x100;</a>", "Error while parsing XML file \"f\" at line 1, column 4: Unsupported! (CharRef)"},
        {"<a><!-- x -- y --></a>", "Error while parsing XML file \"f\" at line 1, column 13: Unexpected character! (Comment)"},
        {"<a><b/>x<!-- open", "Error while parsing XML file \"f\" at line 1, column 18: Unexpected end of buffer! (Comment)"},
        {"\n\n  <1a/>", "Error while parsing XML file \"f\" at line 3, column 4: Unexpected character! (Name)"},
        {"<a>text", "Error while parsing XML file \"f\" at line 1, column 8: Unexpected end of buffer! (Content)"},
        {"<a b=1/>", "Error while parsing XML file \"f\" at line 1, column 6: Unexpected character! (Attribute)"},
        {"<a></a  x>", "Error while parsing XML file \"f\" at line 1, column 9: Unexpected character! (ETag)"},
        // A value never ends early at a NUL byte: a raw one is refused (an
        // element's text may hold one as a reference, see below).
        {std::string("<a>x\0y</a>", 10),
         "Error while parsing XML file \"f\" at line 1, column 5: NUL byte in a value! (Content)"},
        {std::string("<a><![CDATA[x\0]]></a>", 21),
         "Error while parsing XML file \"f\" at line 1, column 14: NUL byte in a value! (Content)"},
        {"<a b='x&#x0;'/>", "Error while parsing XML file \"f\" at line 1, column 8: Character reference to 0! (CharRef)"},
        {std::string("<a b='\0'/>", 10),
         "Error while parsing XML file \"f\" at line 1, column 7: NUL byte in a value! (Attribute)"},
    };
    for (const SCase& c : cases) EXPECT_EQ(ParseError(c.xml), c.expected) << c.xml;
    // An empty file name drops the quoted name from the message altogether. Column 6 is the b, the
    // first byte in which the end tag differs.
    EXPECT_EQ(ParseError("<a></b>", ""), "Error while parsing XML file at line 1, column 6: End tag differs from start tag! (ETag)");
}

TEST(XmlParser, ElementsKnowTheLineOfTheirStartTag) {
    CXmlDocument document;
    const std::string xml = "<?xml version=\"1.0\"?>\r\n<r>\r\n <a/><b>\n\n</b>\r\n <!-- x\n -->\n <c x='\n'/>\n</r>";
    document.Parse(xml.data(), static_cast<uint32_t>(xml.size()), "f");
    const SXmlNode* root = document.GetRoot();
    EXPECT_EQ(root->line, 2u);
    EXPECT_EQ(root->FindChild("a")->line, 3u);
    EXPECT_EQ(root->FindChild("b")->line, 3u);
    EXPECT_EQ(root->FindChild("c")->line, 8u);
    EXPECT_EQ(document.GetDocumentNode()->line, 0u);
}

TEST(XmlParser, LimitsOfDepthAndAttributes) {
    // 128 nested elements are the most that parse. One more pair around them fails at the start of
    // the 129th tag: 128 tags of 3 bytes fill columns 1 to 384, which gives column 385.
    std::string deep;
    for (int i = 0; i < 128; ++i) deep += "<l>";
    for (int i = 0; i < 128; ++i) deep += "</l>";
    CXmlDocument document;
    document.Parse(deep.data(), static_cast<uint32_t>(deep.size()), "");
    EXPECT_NE(document.GetRoot(), nullptr);

    const std::string tooDeep = "<l>" + deep + "</l>";
    EXPECT_EQ(ParseError(tooDeep), "Error while parsing XML file \"f\" at line 1, column 385: Too many levels!");

    // An element takes 31 attributes and refuses the 32nd. The text is left without its end so
    // that it can be closed for the good document and extended for the bad one.
    std::string attributes = "<a";
    for (int i = 0; i < 31; ++i) attributes += " x" + std::to_string(i) + "=\"\"";
    CXmlDocument withAll;
    const std::string ok = attributes + "/>";
    withAll.Parse(ok.data(), static_cast<uint32_t>(ok.size()), "");
    EXPECT_EQ(withAll.GetRoot()->attributes->count, 31u);
    const std::string tooMany = attributes + " y=\"\"/>";
    const std::string message = ParseError(tooMany);
    EXPECT_NE(message.find("Too many attributes!"), std::string::npos) << message;
    // The report points at the y: after the attributes.size() bytes of the common part comes a
    // blank, and the name starts one column later, counted from 1.
    EXPECT_NE(message.find("column " + std::to_string(attributes.size() + 2)), std::string::npos) << message;
}

TEST(XmlParser, RootAfterWhitespaceAndCommentsWithoutDeclarationIsParsed) {
    CXmlDocument document;
    const std::string xml = "  \r\n<!-- c --> <r>1</r> trailing bytes are ignored";
    document.Parse(xml.data(), static_cast<uint32_t>(xml.size()), "");
    EXPECT_STREQ(document.GetRoot()->text, "1");
    // Parsing again into the same document replaces its tree, and an empty buffer is no error but
    // leaves no root.
    document.Parse(nullptr, 0, "");
    EXPECT_EQ(document.GetRoot(), nullptr);
}

TEST(XmlReader, EmptyTextsReadAsZeroButNotAsBool) {
    auto reader = ReaderFor("<r><a/><b></b><c>   </c></r>");
    reader->BeginOfBlock("r", 1, 1, 0);
    // Starting from 9 shows that zero is really stored for empty and blank texts, and that they
    // are not treated as missing, which would leave the 9.
    uint32_t a = 9, b = 9, c = 9;
    reader->SerializeUInt32(a, "a", 0);
    reader->SerializeUInt32(b, "b", 0);
    reader->SerializeUInt32(c, "c", 0);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 0u);
    EXPECT_EQ(c, 0u);
    bool flag = true;
    // A truth value has no such default: an empty text is refused, and the report has nothing
    // between the colon and the exclamation mark.
    EXPECT_EQ(MessageOf([&] { reader->SerializeBool(flag, "a", 0); }),
              "Error while reading XML file \"f\"!\nThe error location is <r><a> in line 1.\nInvalid boolean value: !");
}

TEST(XmlReader, DuplicateChildrenBlockFindsFirstCollectionReturnsAll) {
    auto reader = ReaderFor("<r><v>1</v><v>2</v></r>");
    reader->BeginOfBlock("r", 1, 1, 0);
    uint32_t first = 0, again = 0;
    // Reading a name in a block does not use it up: both reads find the first v, and the second v
    // stays out of reach by name.
    reader->SerializeUInt32(first, "v", 0);
    reader->SerializeUInt32(again, "v", 0);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(again, 1u);
    reader->EndOfBlock();

    // The same root can be opened again, this time as a collection. The count passed in is 0 and
    // the result is 2, because the reader counts the children of the element instead of relying on
    // the caller.
    ASSERT_EQ(reader->BeginOfCollection("r", 0, 0), 2u);
    uint32_t x = 0, y = 0, z = 0;
    reader->SerializeUInt32(x, "v", 0);
    reader->SerializeUInt32(y, "anything", 0);  // items are taken in order, whatever their name
    EXPECT_EQ(x, 1u);
    EXPECT_EQ(y, 2u);
    // The third read runs past the two children. That is an error and not a missing value, even
    // though children named v exist.
    EXPECT_EQ(MessageOf([&] { reader->SerializeUInt32(z, "v", 0); }),
              "Error while reading XML file \"f\"!\nThe error location is <r><v> in line 1.\nCollection size mismatch!");
}

TEST(XmlReader, ManyChildrenAreFoundByNameInAnyOrder) {
    // Elements of many children, read out of their order: each name finds
    // its first child, a missing name none, and an inner element's look-ups
    // leave the outer one's intact.
    const auto element = [](const std::string& name, int value) {
        return "<" + name + ">" + std::to_string(value) + "</" + name + ">";
    };
    std::string xml = "<r>";
    // The values equal the numbers in the names, so a wrong child shows at once. The element n
    // sits between c12 and c13 and has 20 children of its own, numbered from 100.
    for (int i = 0; i < 30; ++i) {
        xml += element("c" + std::to_string(i), i);
        if (i == 12) {
            xml += "<n>";
            for (int j = 0; j < 20; ++j) xml += element("d" + std::to_string(j), 100 + j);
            xml += "</n>";
        }
    }
    // (names that agree in their length and first and last bytes)
    xml += "<c5>99</c5><SizeOfTheFirstKindOfArea>1</SizeOfTheFirstKindOfArea>";
    xml += "<SizeOfTheOtherKindOfArea>2</SizeOfTheOtherKindOfArea></r>";
    auto reader = ReaderFor(xml);
    reader->BeginOfBlock("r", 1, 1, 0);
    uint32_t value = 0;
    // Starting with a late child makes the reader jump ahead, so the later reads have to go back
    // for names it has already passed.
    reader->SerializeUInt32(value, "c29", 0);
    EXPECT_EQ(value, 29u);
    reader->BeginOfBlock("n", 1, 1, 0);
    for (int j = 19; j >= 0; --j) {
        reader->SerializeUInt32(value, ("d" + std::to_string(j)).c_str(), 0);
        EXPECT_EQ(value, static_cast<uint32_t>(100 + j)) << "d" << j;
    }
    value = 7;
    // Inside n the name c3 must not be found, although the enclosing element has it; the optional
    // read then leaves the 7.
    reader->SerializeUInt32(value, "c3", SerializationFlagOptional);  // (an outer name)
    EXPECT_EQ(value, 7u);
    reader->EndOfBlock();
    // Back in the outer element after the inner look-ups: even numbers downwards here, odd ones
    // upwards in the next loop. The odd ones include c5, which occurs twice and must give 5 and
    // not 99.
    for (int i = 28; i >= 0; i -= 2) {
        reader->SerializeUInt32(value, ("c" + std::to_string(i)).c_str(), 0);
        EXPECT_EQ(value, static_cast<uint32_t>(i)) << "c" << i;
    }
    for (int i = 1; i < 30; i += 2) {
        reader->SerializeUInt32(value, ("c" + std::to_string(i)).c_str(), 0);
        EXPECT_EQ(value, static_cast<uint32_t>(i)) << "c" << i;
    }
    reader->SerializeUInt32(value, "SizeOfTheOtherKindOfArea", 0);
    EXPECT_EQ(value, 2u);
    reader->SerializeUInt32(value, "SizeOfTheFirstKindOfArea", 0);
    EXPECT_EQ(value, 1u);
    value = 7;
    // The missing name has the same length as two existing ones and the same beginning and end, so
    // just a comparison of the whole name can turn it down.
    reader->SerializeUInt32(value, "SizeOfTheThirdKindOfArea", SerializationFlagOptional);
    reader->SerializeUInt32(value, "c30", SerializationFlagOptional);
    reader->SerializeUInt32(value, "d0", SerializationFlagOptional);  // (an inner name)
    EXPECT_EQ(value, 7u);
    // Among many children, too, a required name that is missing gives the full report, with the
    // line of the enclosing element.
    EXPECT_EQ(MessageOf([&] { reader->SerializeUInt32(value, "c31", 0); }),
              "Error while reading XML file \"f\"!\nThe error location is <r><c31> in line 1.\nElement not found: c31!");
    reader->EndOfBlock();
}

TEST(XmlReader, AnyOrderOfReadsFindsTheFirstChildOfEachName) {
    // Reads jump forward and back over children with repeated names, in few
    // children and in many: each name finds its first child whatever was
    // read before, a name no child has finds nothing.
    const std::vector<std::vector<std::string>> documents = {
        {"a", "b", "a", "c", "b", "d"},
        {"n0", "n1", "n2", "n0", "x", "n1", "y", "n3", "n0", "z", "n2", "n4", "w", "n3", "v", "n5", "n4", "u"}};
    for (const std::vector<std::string>& names : documents) {
        std::string xml = "<r>";
        // A child's value is its position, so the expected value of a name is the position of its
        // first occurrence. In the first document a stands at 0 and 2, and both reads of it must
        // give 0.
        for (size_t i = 0; i < names.size(); ++i) {
            xml += "<" + names[i] + ">" + std::to_string(i) + "</" + names[i] + ">";
        }
        xml += "</r>";
        const size_t count = names.size();
        std::vector<std::vector<size_t>> orders(4);
        // Four ways through the children: forwards, backwards, in steps of 5, and alternately
        // ahead and back. 5 shares no factor with 6 or 18, so the steps reach each child once.
        // With 6 children the last order is 3, 0, 4, 1, 5, 2.
        for (size_t i = 0; i < count; ++i) {
            orders[0].push_back(i);
            orders[1].push_back(count - 1 - i);
            orders[2].push_back(i * 5 % count);
            orders[3].push_back(i % 2 == 0 ? (i / 2 + 3) % count : i / 2);
        }
        for (const std::vector<size_t>& order : orders) {
            auto reader = ReaderFor(xml);
            reader->BeginOfBlock("r", 1, 1, 0);
            for (const size_t at : order) {
                const std::string& name = names[at];
                const size_t first = static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
                uint32_t value = 99;
                reader->SerializeUInt32(value, name.c_str(), 0);
                EXPECT_EQ(value, first) << name << " in a document of " << count;
                value = 99;
                // After each hit a name that no child has is asked for, which must neither store a
                // value nor disturb the reads that follow.
                reader->SerializeUInt32(value, (name + "q").c_str(), SerializationFlagOptional);
                EXPECT_EQ(value, 99u) << name << "q";
            }
            reader->EndOfBlock();
        }
    }
}

// A class read through member tables (its own, a base part's and a member
// object's) and then by name, and the same reads made one by one by name:
// the tables pass over the optional members no child can hold, which must
// come to the same.
struct SMatchedInner {
    // The 5 and "keep" here and in the structs below are marks: a member that no read stored shows
    // up with them in the expected text.
    uint32_t m_A = 5;
    CStr m_Label = "keep";

    static CMemberTable& Table() {
        static CMemberTable table([](CMemberTable::CBuilder& b) {
            InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(SMatchedInner, m_A), "A", 0);
            InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SMatchedInner, m_Label), "Label",
                                    SerializationFlagOptional);
        });
        return table;
    }
    void Serialize(ISerializer* serializer, uint32_t /*version*/) { Table().Serialize(serializer, this); }
};

// As a base class this part has no element of its own: its Shared stands among the members of the
// derived object, which is why SerializeByName reads it without opening a block.
struct SMatchedBase {
    uint32_t m_Shared = 5;

    static CMemberTable& Table() {
        static CMemberTable table([](CMemberTable::CBuilder& b) {
            InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(SMatchedBase, m_Shared), "Shared", SerializationFlagOptional);
        });
        return table;
    }
    uint32_t GetSerializationVersion() const { return 1; }
    void Serialize(ISerializer* serializer, uint32_t /*version*/) { Table().Serialize(serializer, this); }
};

constexpr uint32_t kMatchedKindsKey = 0x7E57A001;

CIDManager& MatchedKinds() {
    static CIDManager manager(kMatchedKindsKey, "Kinds");
    // The function-local static lives until the program ends, so names registered by one case are
    // still known in the next.
    return manager;
}

struct SMatched : SMatchedBase {
    uint32_t m_Kind = 0;
    uint32_t m_A = 5;
    uint32_t m_AAgain = 5;  // (a second member of the same name)
    uint32_t m_B = 5;
    uint32_t m_C = 5;
    bool m_Flag = false;
    CStr m_Name = "keep";
    SMatchedInner m_Inner;
    // Not in the table: Serialize reads it by name after the table is done, which checks that a
    // table leaves the reader in a state where look-ups by name still work.
    uint32_t m_Extra = 5;

    static CMemberTable& Table() {
        static CMemberTable table([](CMemberTable::CBuilder& b) {
            InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(SMatched, m_A), "A", 0);
            InitMemberDescBaseClass<SMatched, SMatchedBase>(b.Next(), nullptr, 0);
            InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(SMatched, m_B), "B", SerializationFlagOptional);
            // B and C differ in one flag. When both are missing, B keeps its 5 and C becomes 0, so
            // the reader may not pass over C although it is optional.
            InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(SMatched, m_C), "C",
                                 SerializationFlagOptional | SerializationFlagResetIfMissing);
            InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(SMatched, m_AAgain), "A", SerializationFlagOptional);
            InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(SMatched, m_Flag), "Flag", SerializationFlagOptional);
            InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SMatched, m_Kind), kMatchedKindsKey, "Kind",
                                   SerializationFlagOptional);
            InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SMatched, m_Name), "Name", SerializationFlagOptional);
            InitMemberDescMemberObject<SMatchedInner>(b.Next(), TW_MEMBER_OFFSET(SMatched, m_Inner), "Inner",
                                                      SerializationFlagOptional);
        });
        return table;
    }
    void Serialize(ISerializer* serializer, uint32_t /*version*/) {
        Table().Serialize(serializer, this);
        serializer->SerializeUInt32(m_Extra, "Extra", SerializationFlagOptional);
    }
    // Must stay in step with Table() and Serialize: the same names, flags and order, with the base
    // part and the inner object written out. Otherwise the two ways of reading are no longer
    // comparable.
    void SerializeByName(ISerializer* serializer) {
        serializer->SerializeUInt32(m_A, "A", 0);
        serializer->SerializeUInt32(m_Shared, "Shared", SerializationFlagOptional);
        serializer->SerializeUInt32(m_B, "B", SerializationFlagOptional);
        serializer->SerializeUInt32(m_C, "C", SerializationFlagOptional | SerializationFlagResetIfMissing);
        serializer->SerializeUInt32(m_AAgain, "A", SerializationFlagOptional);
        serializer->SerializeBool(m_Flag, "Flag", SerializationFlagOptional);
        serializer->SerializeID(m_Kind, &MatchedKinds(), "Kind", SerializationFlagOptional);
        serializer->SerializeStr(m_Name, "Name", SerializationFlagOptional);
        // If Inner is missing, the block is still opened and closed, and the required A inside it
        // is then no error but keeps its value.
        serializer->BeginOfBlock("Inner", 1, 1, SerializationFlagOptional);
        serializer->SerializeUInt32(m_Inner.m_A, "A", 0);
        serializer->SerializeStr(m_Inner.m_Label, "Label", SerializationFlagOptional);
        serializer->EndOfBlock();
        serializer->SerializeUInt32(m_Extra, "Extra", SerializationFlagOptional);
    }
    // The order is A, the second A, Shared, B, C, Flag, Name, the inner A and Label, then Extra.
    // The kind follows just when it is not 0, so most expected texts end with Extra.
    std::string Describe() const {
        return std::to_string(m_A) + " " + std::to_string(m_AAgain) + " " + std::to_string(m_Shared) + " " +
               std::to_string(m_B) + " " + std::to_string(m_C) + " " + (m_Flag ? "true" : "false") + " " +
               m_Name.c_str() + " " + std::to_string(m_Inner.m_A) + " " + m_Inner.m_Label.c_str() + " " +
               std::to_string(m_Extra) + (m_Kind != 0 ? " " + std::string(MatchedKinds().GetName(m_Kind).c_str()) : "");
    }
};

TEST(XmlReader, MemberTablesReadAsLookingEachMemberUpByName) {
    std::string padding;
    // Twelve elements that no read asks for. Placed twice around A and B, they make 27 children
    // together with Extra.
    for (int i = 0; i < 12; ++i) padding += "<Pad" + std::to_string(i) + ">1</Pad" + std::to_string(i) + ">";
    struct SCase {
        std::string xml;
        uint32_t flags;  // of the block holding the object
        std::string expected;  // the object, or the error
        std::string unread;  // the elements no read found
    };
    // In the second case the first A gives 1 to both members named A, Shared is 3, B is missing
    // and keeps 5, and C is reset to 0: "1 1 3 5 0 false n 7 x 8". The later A elements, in Inner
    // and in r, are never found and are listed as unread.
    const SCase cases[] = {
        // In order, out of order, with repeated names and unknown elements.
        {"<r><A>1</A><Shared>2</Shared><B>3</B><C>4</C><Flag>true</Flag><Kind>Wood</Kind><Name>n</Name>"
         "<Inner><A>7</A></Inner><Extra>8</Extra></r>",
         0, "1 1 2 3 4 true n 7 keep 8 Wood", ""},
        {"<r><Extra>8</Extra><Inner><Label>x</Label><A>7</A><A>9</A></Inner><Unknown/><Name>n</Name><A>1</A>"
         "<A>2</A><Shared>3</Shared></r>",
         0, "1 1 3 5 0 false n 7 x 8", "Inner/A Unknown A"},
        // Only what is required: the others stay, C is reset.
        {"<r><A>1</A></r>", 0, "1 1 5 5 0 false keep 5 keep 5", ""},
        // Many children (found through the element's index of its children).
        {"<r>" + padding + "<B>3</B><A>1</A>" + padding + "<Extra>8</Extra></r>", 0,
         "1 1 5 3 0 false keep 5 keep 8", "Pad0 Pad1 Pad2 Pad3 Pad4 Pad5 Pad6 Pad7 Pad8 Pad9 Pad10 Pad11 Pad0 Pad1 "
         "Pad2 Pad3 Pad4 Pad5 Pad6 Pad7 Pad8 Pad9 Pad10 Pad11"},
        // Errors name the same element and line.
        {"<r><B>3</B>\n<Inner><A>7</A></Inner></r>", 0,
         "Error while reading XML file \"f\"!\nThe error location is <r><A> in line 1.\nElement not found: A!", ""},
        {"<r><A>1</A>\n<Inner>\n<Label/></Inner></r>", 0,
         "Error while reading XML file \"f\"!\nThe error location is <r><Inner><A> in line 2.\nElement not found: A!",
         ""},
        {"<r><A>1</A>\n<Flag>maybe</Flag></r>", 0,
         "Error while reading XML file \"f\"!\nThe error location is <r><Flag> in line 2.\nInvalid boolean value: maybe!",
         ""},
        // The block's own element gives every value (and its text is no boolean).
        {"<r>4</r>", SerializationFlagUseOwnElement,
         "Error while reading XML file \"f\"!\nThe error location is <r><Flag> in line 1.\nInvalid boolean value: 4!",
         ""},
    };
    // The table names its ID manager by key alone, and the read through the table comes first, so
    // the manager has to exist before the loop starts.
    MatchedKinds();
    for (const SCase& c : cases) {
        std::string results[2];
        std::string unread[2];
        // Each way gets a new reader and a new object, so neither the read marks nor the values of
        // the first pass can help the second. Index 0 is the read through the tables, index 1 the
        // read by name.
        for (int byName = 0; byName < 2; ++byName) {
            auto reader = ReaderFor(c.xml);
            reader->TrackReadElements();
            SMatched object;
            results[byName] = MessageOf([&] {
                reader->BeginOfBlock("r", 1, 1, c.flags);
                if (byName != 0) {
                    object.SerializeByName(reader.get());
                } else {
                    object.Serialize(reader.get(), 1);
                }
                reader->EndOfBlock();
            });
            // MessageOf returns this text when nothing was thrown. Then the object is compared,
            // otherwise the error message, so one expected string serves both kinds of case.
            if (results[byName] == "<no exception>") results[byName] = object.Describe();
            reader->ForEachUnreadElement([&](const SXmlNode& node) {
                if (!unread[byName].empty()) unread[byName] += " ";
                // Elements inside a child of r get their parent's name in front, which tells
                // Inner/A from an A directly in r. The root itself has no grandparent and gets no
                // prefix.
                if (node.parent != nullptr && node.parent->parent != nullptr &&
                    std::strcmp(node.parent->name, "r") != 0) {
                    unread[byName] += std::string(node.parent->name) + "/";
                }
                unread[byName] += node.name;
            });
        }
        EXPECT_EQ(results[0], c.expected) << c.xml;
        EXPECT_EQ(results[1], c.expected) << c.xml;
        // After an error the reading stopped half way, and which elements were left unread says
        // nothing more; the list is compared for complete reads.
        if (c.expected.rfind("Error", 0) != 0) {
            EXPECT_EQ(unread[0], c.unread) << c.xml;
            EXPECT_EQ(unread[1], c.unread) << c.xml;
        }
    }
}

TEST(XmlReader, NamesSharingTheirFirstBytesAreToldApartInManyChildren) {
    // Names of fewer than three bytes, names that begin alike and names no
    // child has but that begin as one does, asked for out of order.
    std::string xml = "<r>";
    const char* const present[] = {"M", "Mo", "Model", "Models", "ModelSet", "X", "Xy", "Area1", "Area2", "Area10"};
    for (size_t i = 0; i < std::size(present); ++i) {
        xml += "<" + std::string(present[i]) + ">" + std::to_string(i) + "</" + present[i] + ">";
    }
    xml += "</r>";
    auto reader = ReaderFor(xml);
    reader->BeginOfBlock("r", 1, 1, 0);
    // Reads from the last child to the first. The index is unsigned, so the test and the decrement
    // are combined: the body still runs for 0 and the loop ends before a wrapped index is used.
    for (size_t i = std::size(present); i-- > 0;) {
        uint32_t value = 99;
        reader->SerializeUInt32(value, present[i], 0);
        EXPECT_EQ(value, i) << present[i];
    }
    // "Mod", "ModelSets" and "Modelx" begin with the same three bytes as existing names, so a
    // check of the first bytes can't decide and the whole name has to be compared. "m" differs
    // from an existing name just in its case, and the empty name must match nothing.
    for (const char* missing : {"", "m", "Mod", "ModelSets", "Modelx", "Xyz", "Area", "Area3", "Y"}) {
        uint32_t value = 99;
        reader->SerializeUInt32(value, missing, SerializationFlagOptional);
        EXPECT_EQ(value, 99u) << missing;
    }
    reader->EndOfBlock();
}

TEST(XmlReader, IndexStorageLeftByEarlierReadersHoldsNoStaleChildren) {
    // Readers one after the other, and one made while another reads, each
    // on an element of many children: the storage a reader leaves behind
    // answers nothing of its document to the next one.
    const auto many = [](const std::string& prefix, int count) {
        std::string xml = "<r>";
        for (int i = 0; i < count; ++i) {
            const std::string name = prefix + std::to_string(i);
            xml += "<" + name + ">" + std::to_string(i) + "</" + name + ">";
        }
        return xml + "</r>";
    };
    const auto readAll = [](Tw::ISerializationReader& reader, const std::string& prefix, int count) {
        // Counting down makes the first look-up go to the last child, far past the one expected
        // next, which is where the reader turns to its index of the children.
        for (int i = count; i-- > 0;) {
            uint32_t value = 99;
            reader.SerializeUInt32(value, (prefix + std::to_string(i)).c_str(), 0);
            EXPECT_EQ(value, static_cast<uint32_t>(i)) << prefix << i;
        }
    };
    {
        auto first = ReaderFor(many("a", 200));
        first->BeginOfBlock("r", 1, 1, 0);
        readAll(*first, "a", 200);
        {
            // Made while the first reader still has its block open. Its look-ups must not change
            // the slots the first one uses, which the second pass over the 200 names checks after
            // this reader is gone.
            auto inner = ReaderFor(many("b", 40));
            inner->BeginOfBlock("r", 1, 1, 0);
            readAll(*inner, "b", 40);
            inner->EndOfBlock();
        }
        readAll(*first, "a", 200);
        first->EndOfBlock();
    }
    // A smaller document after a larger one: left-over entries of the 200 children could still lie
    // behind those of the new 12.
    auto next = ReaderFor(many("c", 12));
    next->BeginOfBlock("r", 1, 1, 0);
    // Names from both earlier documents, and c12, one past the last child of this one, which is
    // c11.
    for (const char* other : {"a0", "a150", "b3", "c12"}) {
        uint32_t value = 99;
        next->SerializeUInt32(value, other, SerializationFlagOptional);
        EXPECT_EQ(value, 99u) << other;
    }
    readAll(*next, "c", 12);
    next->EndOfBlock();
}

TEST(XmlReader, UnreadElementsAreVisitedInDocumentOrderWithoutTheirChildren) {
    auto reader = ReaderFor(
        "<r><a><b><c>1</c><u1/></b><u2><x/></u2></a><u3/><d><e><f><g>2</g></f></e></d><u4>t</u4></r>");
    // Must come before the first block is opened, as elements found earlier carry no mark and
    // would be listed as unread.
    reader->TrackReadElements();
    uint32_t value = 0;
    reader->BeginOfBlock("r", 1, 1, 0);
    reader->BeginOfBlock("a", 1, 1, 0);
    reader->BeginOfBlock("b", 1, 1, 0);
    reader->SerializeUInt32(value, "c", 0);
    reader->EndOfBlock();
    reader->EndOfBlock();
    reader->BeginOfBlock("d", 1, 1, 0);
    reader->BeginOfBlock("e", 1, 1, 0);
    reader->BeginOfBlock("f", 1, 1, 0);
    reader->SerializeUInt32(value, "g", 0);
    reader->EndOfBlock();
    reader->EndOfBlock();
    reader->EndOfBlock();
    reader->EndOfBlock();
    std::string visited;
    reader->ForEachUnreadElement([&](const SXmlNode& node) { visited += std::string(node.name) + " "; });
    // x is absent from the list because its parent u2 was not read and stands for everything in
    // it. u1 comes before u2 although it lies deeper, which is the document order.
    EXPECT_EQ(visited, "u1 u2 u3 u4 ");

    // A document none of whose elements was read: the root alone.
    auto unread = ReaderFor("<r><a/></r>");
    unread->TrackReadElements();
    visited.clear();
    unread->ForEachUnreadElement([&](const SXmlNode& node) { visited += node.name; });
    EXPECT_EQ(visited, "r");
}

TEST(XmlReader, ElementWithChildrenReadsAsMissing) {
    auto reader = ReaderFor("<r><v><x/></v><s>kept</s></r>");
    reader->BeginOfBlock("r", 1, 1, 0);
    uint32_t value = 5;
    // The element v exists, so this is not the error of a required element that is absent; but it
    // has children and therefore no text, and the value stays 5. With the reset flag the next read
    // sets it to 0.
    reader->SerializeUInt32(value, "v", 0);
    EXPECT_EQ(value, 5u);
    reader->SerializeUInt32(value, "v", SerializationFlagResetIfMissing);
    EXPECT_EQ(value, 0u);
    CStr missing = "old";
    reader->SerializeStr(missing, "absent", SerializationFlagOptional);
    EXPECT_STREQ(missing.c_str(), "old");
    reader->SerializeStr(missing, "absent", SerializationFlagOptional | SerializationFlagResetIfMissing);
    EXPECT_TRUE(missing.IsEmpty());
}

TEST(XmlReader, NulBytesComeOnlyFromReferencesAndOnlyIntoTextsReadWithTheirLength) {
    const std::string xml = "<r>\n<s>a&#x0;b&#x00;</s>\n<n>1&#x0;2</n>\n<c>&#x0;</c>\n<w>x&#x0;</w>\n<b>&#x0;</b></r>";
    CXmlDocument document;
    document.Parse(xml.data(), static_cast<uint32_t>(xml.size()), "f");
    const SXmlNode* s = document.GetRoot()->FindChild("s");
    // The text holds four bytes, two of them NUL, so it is compared through its stored length; a
    // comparison as a C string would stop after the a.
    EXPECT_EQ(std::string(s->text, s->textLength), std::string("a\0b\0", 4));

    auto reader = ReaderFor(xml);
    reader->BeginOfBlock("r", 1, 1, 0);
    CStr text;
    reader->SerializeStr(text, "s", 0);
    EXPECT_EQ(std::string(text.c_str(), text.GetLength()), std::string("a\0b\0", 4));
    char c = 'x';
    reader->SerializeChar(c, "c", 0);
    EXPECT_EQ(c, '\0');
    CWStr wide;
    reader->SerializeWStr(wide, "w", 0);
    // The size counts the x and the NUL, so the conversion from UTF-8 goes by the length as well.
    EXPECT_EQ(wide.size(), 2u);
    // A number, a truth value or an ID never reads up to a NUL byte and ignores the rest.
    int32_t number = 0;
    // The text is 1, NUL, 2. A parser that stops at the terminator would return 1, so the reader
    // refuses the value and number keeps its 0.
    EXPECT_EQ(MessageOf([&] { reader->SerializeInt32(number, "n", 0); }),
              "Error while reading XML file \"f\"!\nThe error location is <r><n> in line 3.\nNUL character in the value of n!");
    bool flag = false;
    EXPECT_NE(MessageOf([&] { reader->SerializeBool(flag, "b", 0); }).find("NUL character in the value of b"),
              std::string::npos);
    EXPECT_EQ(number, 0);
}

TEST(XmlReader, StringsAndCharactersWithNulBytesRoundTrip) {
    auto stream = std::make_unique<CMemoryStream>();
    std::unique_ptr<ISerializationWriter> writer(CreateSerializationWriter(SerializationModeXml, stream.get(), false));
    CStr text;
    // Assigned with lengths, so that the closing NUL of each string belongs to the value and has
    // to survive the way there and back.
    text.Assign("x\0y\0", 4);
    char c = '\0';
    CStr wideUtf8;
    wideUtf8.Assign("w\0", 2);
    CWStr wide(wideUtf8);
    writer->BeginOfBlock("r", 1, 1, 0);
    writer->SerializeStr(text, "s", 0);
    writer->SerializeChar(c, "c", 0);
    writer->SerializeWStr(wide, "w", 0);
    writer->EndOfBlock();
    writer->Finish();
    // Writing left the position at the end of the stream. It goes back to the start before
    // release() passes the stream to the reader.
    stream->SetPosition(0);
    std::unique_ptr<ISerializationReader> reader(CreateSerializationReader(stream.release(), true, false));
    reader->BeginOfBlock("r", 1, 1, 0);
    CStr readText;
    char readChar = 'x';
    CWStr readWide;
    reader->SerializeStr(readText, "s", 0);
    reader->SerializeChar(readChar, "c", 0);
    reader->SerializeWStr(readWide, "w", 0);
    EXPECT_EQ(std::string(readText.c_str(), readText.GetLength()), std::string("x\0y\0", 4));
    EXPECT_EQ(readChar, '\0');
    EXPECT_TRUE(readWide == wide);
}

TEST(XmlReader, ValueConversionsAndTheirErrors) {
    auto reader = ReaderFor(
        "<r><i8>-129</i8><u8>256</u8><i16>-32768</i16><u16>65535</u16><b>TRUE</b><f>1.5f</f><d>1e-5 </d>"
        "<bad>12x</bad><big>4294967296</big><neg>-2147483648</neg><ch>&#x0a;</ch><i64>-9223372036854775808</i64>"
        "<hex>00 a7 ff</hex><short>00 a7</short><hugef>1e39</hugef><tinyf>-1e300</tinyf></r>");
    reader->BeginOfBlock("r", 1, 1, 0);
    int8_t i8 = 0;
    uint8_t u8 = 0;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    // -129 is one below the range of int8_t and 256 one above that of uint8_t: a value that
    // doesn't fit is refused and not cut down. The two 16-bit reads after them take the limits
    // themselves, which are valid.
    EXPECT_EQ(MessageOf([&] { reader->SerializeInt8(i8, "i8", 0); }),
              "Error while reading XML file \"f\"!\nThe error location is <r><i8> in line 1.\nOut of range: -129!");
    EXPECT_EQ(MessageOf([&] { reader->SerializeUInt8(u8, "u8", 0); }),
              "Error while reading XML file \"f\"!\nThe error location is <r><u8> in line 1.\nOut of range: 256!");
    reader->SerializeInt16(i16, "i16", 0);
    reader->SerializeUInt16(u16, "u16", 0);
    EXPECT_EQ(i16, -32768);
    EXPECT_EQ(u16, 65535);
    bool b = false;
    reader->SerializeBool(b, "b", 0);
    EXPECT_TRUE(b);
    float f = 0;
    double d = 0;
    // Accepted spellings: a trailing f after the number, and a blank after the exponent in d.
    reader->SerializeFloat(f, "f", 0);
    reader->SerializeDouble(d, "d", 0);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, 1e-5);
    // Beyond the float range: infinite, never an undefined conversion.
    reader->SerializeFloat(f, "hugef", 0);
    EXPECT_EQ(f, std::numeric_limits<float>::infinity());
    reader->SerializeFloat(f, "tinyf", 0);
    EXPECT_EQ(f, -std::numeric_limits<float>::infinity());
    uint32_t u32 = 0;
    int32_t i32 = 0;
    // The number parsers' errors keep their text in the reader's report.
    EXPECT_EQ(MessageOf([&] { reader->SerializeUInt32(u32, "bad", 0); }),
              "Error while reading XML file \"f\"!\nThe error location is <r><bad> in line 1.\nInvalid integer number!");
    // 4294967296 is 2^32, one more than a uint32_t holds. It is an error and does not wrap to 0.
    EXPECT_EQ(MessageOf([&] { reader->SerializeUInt32(u32, "big", 0); }),
              "Error while reading XML file \"f\"!\nThe error location is <r><big> in line 1.\nInvalid integer number!");
    reader->SerializeInt32(i32, "neg", 0);
    EXPECT_EQ(i32, INT32_MIN);
    char ch = 0;
    reader->SerializeChar(ch, "ch", 0);
    EXPECT_EQ(ch, '\n');
    int64_t i64 = 0;
    reader->SerializeInt64(i64, "i64", 0);
    EXPECT_EQ(i64, INT64_MIN);
    uint8_t bytes[3] = {};
    reader->SerializeBytes(bytes, 3, "hex", 0);
    EXPECT_EQ(bytes[1], 0xA7);
    EXPECT_EQ(bytes[2], 0xFF);
    // A text too short for the byte count is refused, not read past its end.
    EXPECT_NE(MessageOf([&] { reader->SerializeBytes(bytes, 3, "short", 0); }).find("Too few bytes in short"),
              std::string::npos);
    // Unlike a number, a missing byte block is filled with zeros without the reset flag: bytes[1]
    // was 0xA7 before this read.
    reader->SerializeBytes(bytes, 3, "missing", SerializationFlagOptional);
    EXPECT_EQ(bytes[1], 0);
}

TEST(XmlReader, ValueErrorsNameTheFileTheElementAndItsLine) {
    auto reader = ReaderFor(
        "<?xml version=\"1.0\"?>\r\n<r>\r\n <ok>1</ok>\r\n <bad>12x</bad>\r\n <neg>-1</neg>\r\n <negSpaced>\t-7</negSpaced>\r\n"
        " <hex>0a 1g</hex>\r\n <upper>0A FF</upper>\r\n <b a=\"x\"/>\r\n <f>1.5.5</f>\r\n</r>",
        "Config\\Goods.xml");
    reader->BeginOfBlock("r", 1, 1, 0);
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    float f = 0;
    uint8_t bytes[2] = {};
    reader->SerializeUInt32(u32, "ok", 0);
    EXPECT_EQ(u32, 1u);
    const std::string head = "Error while reading XML file \"Config\\Goods.xml\"!\nThe error location is <r>";
    // The read is stored as a function because it runs later, in the loop; the lambdas refer to
    // the variables above, which outlive them.
    struct SCase {
        std::function<void()> Read;
        std::string Expected;
    };
    const SCase cases[] = {
        {[&] { reader->SerializeUInt32(u32, "bad", 0); }, head + "<bad> in line 4.\nInvalid integer number!"},
        // The C runtime's conversion would take "-1" as 2^64 - 1.
        {[&] { reader->SerializeUInt64(u64, "neg", 0); }, head + "<neg> in line 5.\nInvalid integer number!"},
        {[&] { reader->SerializeUInt64(u64, "negSpaced", 0); },
         head + "<negSpaced> in line 6.\nInvalid integer number!"},
        {[&] { reader->SerializeBytes(bytes, 2, "hex", 0); }, head + "<hex> in line 7.\nInvalid hexadecimal digit in hex!"},
        {[&] { reader->SerializeFloat(f, "f", 0); }, head + "<f> in line 10.\nInvalid float number!"},
        {[&] { reader->SerializeUInt32(u32, "gone", 0); }, head + "<gone> in line 2.\nElement not found: gone!"},
    };
    // The last case has no element whose line could be given, so the report names the line of r,
    // in which gone was looked for.
    for (const SCase& c : cases) EXPECT_EQ(MessageOf(c.Read), c.Expected);
    // The refused negative numbers must not have stored a value before failing.
    EXPECT_EQ(u64, 0u);
    // Upper-case digits are hex digits too.
    reader->SerializeBytes(bytes, 2, "upper", 0);
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 0xFF);
    // For an attribute the path ends with the attribute's name, written like an element, and the
    // line is that of the element carrying it.
    reader->BeginOfBlock("b", 1, 1, 0);
    EXPECT_EQ(MessageOf([&] { reader->SerializeAttributeUInt32(u32, "a", 0); }),
              head + "<b><a> in line 9.\nInvalid integer number!");
}

TEST(XmlReader, BlocksVersionsAndErrorLocation) {
    auto reader = ReaderFor("<r><a><b>x</b></a></r>");
    EXPECT_EQ(reader->BeginOfBlock("r", 3, 0, 0), 3u);  // version 0 gives the minimum
    // The result is the version the caller passes, since the XML text carries none; just a version
    // of 0 is replaced by the minimum, as in the call before.
    EXPECT_EQ(reader->BeginOfBlock("a", 1, 2, 0), 2u);
    // A missing optional block returns 0 and still opens a level. It therefore needs its
    // EndOfBlock, or the ends further down would close the wrong blocks.
    EXPECT_EQ(reader->BeginOfBlock("opt", 1, 2, SerializationFlagOptional), 0u);
    uint32_t untouched = 7;
    reader->SerializeUInt32(untouched, "inside", 0);  // a missing block yields nothing
    EXPECT_EQ(untouched, 7u);
    reader->EndOfBlock();
    uint32_t value = 0;
    EXPECT_EQ(MessageOf([&] { reader->SerializeUInt32(value, "missing", 0); }),
              "Error while reading XML file \"f\"!\nThe error location is <r><a><missing> in line 1.\nElement not found: missing!");
    CStr attribute;
    EXPECT_EQ(MessageOf([&] { reader->SerializeAttributeStr(attribute, "id", 0); }),
              "Error while reading XML file \"f\"!\nThe error location is <r><a><id> in line 1.\nAttribute not found: id!");
    reader->EndOfBlock();
    reader->EndOfBlock();
    // With no block open there is no path to report, so the message has the file but no error
    // location.
    EXPECT_EQ(MessageOf([&] { reader->EndOfBlock(); }),
              "Error while reading XML file \"f\"!\nEnd of block without begin of block mismatch!");
    EXPECT_EQ(MessageOf([&] { reader->EndOfCollection(); }),
              "Error while reading XML file \"f\"!\nEnd of collection without begin of collection mismatch!");

    auto unnamed = ReaderFor("<r/>", "");
    EXPECT_EQ(MessageOf([&] { unnamed->BeginOfBlock(nullptr, 1, 1, SerializationFlagBaseClass); }),
              "Error while reading XML file!\nSerializationFlagBaseClass flag set at level 0!");
}

TEST(XmlReader, UseOwnElementAndNamelessCollection) {
    auto reader = ReaderFor("<r><Item Value=\"3\">42</Item><Item>43</Item></r>");
    reader->BeginOfBlock("r", 1, 1, 0);
    // No element is opened: the children of r itself are the items, so the count is 2.
    const uint32_t count = reader->BeginOfCollection(nullptr, 0, SerializationFlagNamelessCollection);
    ASSERT_EQ(count, 2u);
    uint32_t values[2] = {};
    uint32_t attribute = 0;
    for (uint32_t& v : values) {
        // With this flag a value read inside the block comes from the text of the Item element,
        // whatever name is asked for. The second Item has no Value attribute, so the optional read
        // leaves the 3 from the first.
        reader->BeginOfBlock("Item", 1, 1, SerializationFlagUseOwnElement);
        reader->SerializeAttributeUInt32(attribute, "Value", SerializationFlagOptional);
        reader->SerializeUInt32(v, "ignored", 0);
        reader->EndOfBlock();
    }
    reader->EndOfCollection();
    EXPECT_EQ(values[0], 42u);
    EXPECT_EQ(values[1], 43u);
    EXPECT_EQ(attribute, 3u);
    reader->EndOfBlock();
    // A nameless collection needs a block level.
    EXPECT_EQ(MessageOf([&] { reader->BeginOfCollection(nullptr, 0, SerializationFlagNamelessCollection); }),
              "BeginOfCollection() for a nameless collection must be called directly after BeginOfBlock()!");
}

TEST(XmlReader, DepthLimitIs128Levels) {
    std::string xml;
    for (int i = 0; i < 128; ++i) xml += "<l>";
    for (int i = 0; i < 128; ++i) xml += "</l>";
    auto reader = ReaderFor(xml);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(reader->BeginOfBlock("l", 1, 1, 0), 1u);
    // The innermost element has no child l, yet the report is about the levels: the depth is
    // checked before the element is looked up. Collections count towards the same limit.
    const std::string message = MessageOf([&] { reader->BeginOfBlock("l", 1, 1, 0); });
    EXPECT_NE(message.find("\nToo many levels!"), std::string::npos) << message;
    EXPECT_NE(MessageOf([&] { reader->BeginOfCollection("c", 0, 0); }).find("Too many levels!"), std::string::npos);
}

TEST(XmlReader, IDsByNameWithAndWithoutRegistration) {
    CIDManager manager(0, "Goods");
    manager.RegisterID("Wood");
    auto reader = ReaderFor("<r a=\"Stone\" w=\"WOOD\"><k>wood</k><n>Iron</n><e></e></r>");
    reader->BeginOfBlock("r", 1, 1, 0);
    uint32_t id = 0;
    // Wood was registered first and has ID 1. The lower-case name finds it, as does the upper-case
    // one in the attribute below, so names are compared without regard to case.
    reader->SerializeID(id, &manager, "k", SerializationFlagIDMustExist);
    EXPECT_EQ(id, 1u);
    // Iron is refused with this flag and registered as ID 2 by the next read without it. The
    // failed read must not have registered it.
    EXPECT_EQ(MessageOf([&] { reader->SerializeID(id, &manager, "n", SerializationFlagIDMustExist); }),
              "Error while reading XML file \"f\"!\nThe error location is <r><n> in line 1.\nInvalid ID \"Iron\"!");
    reader->SerializeID(id, &manager, "n", 0);  // unknown names are registered
    EXPECT_EQ(id, 2u);
    reader->SerializeID(id, &manager, "e", 0);
    EXPECT_EQ(id, 0u);
    reader->SerializeAttributeID(id, &manager, "w", 0);
    EXPECT_EQ(id, 1u);
    // Attributes differ from elements here: an unknown name is refused although the flag is not
    // set, and the message names the attribute.
    EXPECT_EQ(MessageOf([&] { reader->SerializeAttributeID(id, &manager, "a", 0); }),
              "Error while reading XML file \"f\"!\nThe error location is <r><a> in line 1.\nInvalid ID \"Stone\" for attribute \"a\"!");
    // The 5 shows that 0 is really stored, and the lock would make an attempt to register the
    // empty name fail.
    id = 5;
    manager.Lock();
    reader->SerializeIDOrRegister(id, &manager, "e", 0);  // an empty name registers nothing
    EXPECT_EQ(id, 0u);
}

// A refused name keeps the ID manager's exception class and says where in
// which file it stands, so a misspelt name in the game data can be found.
TEST(XmlReader, LockedManagerRefusesNewNamesWithItsOwnExceptionNamingTheFile) {
    CIDManager manager(0, "Locked");
    // The ID is given explicitly as 3, so reading Known back as 3 shows that it was looked up and
    // not numbered anew. A known name is still accepted after the lock.
    manager.RegisterID("Known", 3);
    manager.Lock();
    auto reader = ReaderFor("<r><b><n>New</n><k>Known</k></b></r>", "Config\\Entities\\U_Test.xml");
    reader->BeginOfBlock("r", 1, 1, 0);
    reader->BeginOfBlock("b", 1, 1, 0);
    uint32_t id = 0;
    reader->SerializeIDOrRegister(id, &manager, "k", 0);
    EXPECT_EQ(id, 3u);
    // Caught by hand instead of through MessageOf, because the class matters as well as the text:
    // an exception of another class would leave this block uncaught and fail the test.
    try {
        reader->SerializeIDOrRegister(id, &manager, "n", 0);
        ADD_FAILURE() << "a locked manager took a new name";
    } catch (const CIDManagerLockedException& e) {
        EXPECT_STREQ(e.what(),
                     "Error while reading XML file \"Config\\Entities\\U_Test.xml\"!\n"
                     "The error location is <r><b><n> in line 1.\n"
                     "Unknown name \"New\" for n (not among the Locked)!");
    }
}

}  // namespace
