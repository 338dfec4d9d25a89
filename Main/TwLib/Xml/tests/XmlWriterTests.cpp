/*
 * Drives the XML serialization writer through its interface and compares the exact bytes and the
 * exact exception texts it gives. One test writes a broad sample document and checks it against a
 * stored golden file. The others provoke wrong call orders, the nesting limit and unregistered
 * IDs, or close open levels into a second stream from a saved state. Writers come from
 * CreateSerializationWriter over a CMemoryStream that is declared first, so the writer is
 * destroyed before the stream it was given.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Xml/XmlSerializationWriter.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using Tw::Testing::StreamText;
using Tw::Testing::ReadFileBytes;

using namespace Tw;

// Returns the message of the CException the action throws. If nothing is thrown, it records a
// non-fatal failure and returns an empty string, so the caller's own comparison still runs.
// Exceptions of other types pass through to the test framework.
std::string ExpectThrowMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const CException& e) {
        return e.GetMessage().c_str();
    }
    ADD_FAILURE() << "no exception";
    return {};
}

// The calls run in the order of the golden file's content, so adding, moving or renaming a call
// that produces output means changing that file as well.
TEST(XmlWriter, MatchesTheGoldenFileByteForByte) {
    CIDManager weapons(0, "Weapons");
    // The weapon value further down relies on this ID being 1, so the test stops if it isn't. The
    // ampersand puts a character that XML must escape into an ID's name.
    ASSERT_EQ(weapons.RegisterID("Sword&Shield"), 1u);

    CMemoryStream out;
    std::unique_ptr<ISerializationWriter> w(CreateSerializationWriter(SerializationModeXml, &out, false));
    w->BeginOfBlock("Root", 1, 1, 0);
    CStr attribute = "A&B \"q\" <x>";
    w->SerializeAttributeStr(attribute, "name", 0);
    uint32_t seven = 7;
    uint32_t zero = 0;
    w->SerializeAttributeUInt32(seven, "Count", 0);
    // Zero goes in with SerializationFlagOmitDefault here and without it for "DoubleZero" below,
    // so the golden file covers both treatments of a default value.
    w->SerializeAttributeUInt32(zero, "Skipped", SerializationFlagOmitDefault);

    float one = 1.0f, hundred = 100.0f, half = 0.5f, pi = 3.14159f, tenthF = 0.1f, floatZero = 0.0f;
    // 0.1 has no exact binary form, and large is 2^70 and wide 2^64, both exact as doubles but
    // beyond the range of a uint64_t. A formatter that went through a 64-bit integer would fail on
    // them.
    double tenth = 0.1, small = 1e-5, large = 1180591620717411303424.0, wide = 18446744073709551616.0,
           negative = -1234.5, doubleZero = 0.0;
    w->SerializeFloat(one, "One", 0);
    w->SerializeFloat(hundred, "Hundred", 0);
    w->SerializeFloat(half, "Half", 0);
    w->SerializeFloat(pi, "Pi", 0);
    w->SerializeFloat(tenthF, "TenthF", 0);
    w->SerializeDouble(tenth, "Tenth", 0);
    w->SerializeDouble(small, "Small", 0);
    w->SerializeDouble(large, "Large", 0);
    w->SerializeDouble(wide, "Wide", 0);
    w->SerializeDouble(negative, "Negative", 0);
    w->SerializeDouble(doubleZero, "DoubleZero", 0);
    w->SerializeFloat(floatZero, "OmittedFloat", SerializationFlagOmitDefault);

    CStr text = "a<b & c\t\"d\">";
    CStr empty;
    w->SerializeStr(text, "Text", 0);
    w->SerializeStr(empty, "OmittedText", SerializationFlagOmitDefault);
    w->SerializeStr(empty, "EmptyText", 0);

    int32_t intZero = 0, minusFive = -5;
    // The smallest int64_t has no positive counterpart in its type, so code that negates first and
    // then prints the digits would overflow here.
    int64_t min64 = std::numeric_limits<int64_t>::min();
    uint64_t max64 = std::numeric_limits<uint64_t>::max();
    int8_t i8 = -128;
    uint16_t u16 = 65535;
    w->SerializeInt32(intZero, "OmittedInt", SerializationFlagOmitDefault);
    w->SerializeInt32(minusFive, "Neg", 0);
    w->SerializeInt64(min64, "Min64", 0);
    w->SerializeUInt64(max64, "Max64", 0);
    w->SerializeInt8(i8, "I8", 0);
    w->SerializeUInt16(u16, "U16", 0);

    bool no = false, yes = true;
    w->SerializeBool(no, "OmittedFlag", SerializationFlagOmitDefault);
    w->SerializeBool(yes, "Flag", 0);
    char less = '<', newLine = '\n';
    w->SerializeChar(less, "Less", 0);
    w->SerializeChar(newLine, "NewLine", 0);
    // Takes in the lowest and the highest byte value. The length is passed separately, so the
    // leading zero byte doesn't end the data.
    uint8_t bytes[3] = {0x00, 0xA7, 0xFF};
    w->SerializeBytes(bytes, 3, "Bytes", 0);
    uint32_t weapon = 1, noWeapon = 0;
    w->SerializeID(weapon, &weapons, "Weapon", 0);
    w->SerializeID(noWeapon, &weapons, "NoWeapon", SerializationFlagOmitDefault);

    w->BeginOfBlock("Empty", 1, 1, 0);
    w->EndOfBlock();

    w->BeginOfCollection("Items", 2, 0);
    uint32_t v1 = 1, v2 = 2;
    CStr t1 = "First", t2 = "x<y";
    w->BeginOfBlock("Item", 1, 1, 0);
    w->SerializeAttributeUInt32(v1, "Value", 0);
    w->SerializeText(t1);
    w->EndOfBlock();
    w->BeginOfBlock("Item", 1, 1, 0);
    w->SerializeAttributeUInt32(v2, "Value", 0);
    w->SerializeText(t2);
    w->EndOfBlock();
    w->EndOfCollection();
    w->BeginOfCollection("None", 0, 0);
    w->EndOfCollection();

    uint32_t baseValue = 3;
    // A base class block has no name and needs an enclosing block, here "Root". StructureErrors
    // shows the same call throwing at level 0.
    w->BeginOfBlock(nullptr, 1, 1, SerializationFlagBaseClass);
    w->SerializeUInt32(baseValue, "BaseValue", 0);
    w->EndOfBlock();

    uint32_t n = 1;
    w->BeginOfBlock("Holder", 1, 1, 0);
    // A nameless collection must follow BeginOfBlock directly, so no value may be put between
    // "Holder" and this call.
    w->BeginOfCollection(nullptr, 2, SerializationFlagNamelessCollection);
    w->BeginOfBlock("Entry", 1, 1, 0);
    w->SerializeUInt32(n, "N", 0);
    w->EndOfBlock();
    w->BeginOfBlock("Entry", 1, 1, 0);
    w->EndOfBlock();
    w->EndOfCollection();
    w->EndOfBlock();

    w->WriteObject(nullptr, "Nothing", 0);

    // With "Root" still open, these 33 blocks make 34 levels, far below the limit of 128 but
    // deeper than anything else in the document.
    for (int i = 0; i < 33; ++i) w->BeginOfBlock("D", 1, 1, 0);
    uint32_t depth = 33;
    w->SerializeUInt32(depth, "Depth", 0);
    for (int i = 0; i < 33; ++i) w->EndOfBlock();
    w->EndOfBlock();
    w->Finish();

    const std::string golden = ReadFileBytes(std::string(TW_SOURCE_DIR) + "/Main/TwLib/Xml/tests/golden/WriterGolden.xml");
    // Stops before the comparison, since an empty golden text would match a writer that wrote
    // nothing.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(StreamText(out), golden);
}

// Each case is a short call sequence that breaks one structural rule, paired with the full message
// expected. The message is the sole check, so the steps before the offending one must be valid, or
// another exception would be compared.
TEST(XmlWriter, StructureErrors) {
    struct SCase {
        const char* expected;
        std::function<void(ISerializationWriter&)> steps;
    };
    // The lambdas that capture by reference use these two variables, so they must outlive the loop
    // over the cases.
    uint32_t value = 1;
    CStr text = "t";
    const SCase cases[] = {
        {"SerializationFlagBaseClass flag set at level 0",
         [](ISerializationWriter& w) { w.BeginOfBlock(nullptr, 1, 1, SerializationFlagBaseClass); }},
        {"End of block without begin of block mismatch!", [](ISerializationWriter& w) { w.EndOfBlock(); }},
        {"End of block after begin of collection mismatch!",
         [](ISerializationWriter& w) {
             w.BeginOfCollection("C", 0, 0);
             w.EndOfBlock();
         }},
        {"End of collection without begin of collection!", [](ISerializationWriter& w) { w.EndOfCollection(); }},
        {"End of collection after begin of block mismatch!",
         [](ISerializationWriter& w) {
             w.BeginOfCollection("C", 0, 0);
             w.BeginOfBlock("B", 1, 1, 0);
             w.EndOfCollection();
         }},
        {"Collection name missing!", [](ISerializationWriter& w) { w.BeginOfCollection(nullptr, 0, 0); }},
        {"BeginOfCollection() for a nameless collection must be called directly after BeginOfBlock()!",
         [&](ISerializationWriter& w) {
             w.BeginOfBlock("B", 1, 1, 0);
             w.SerializeUInt32(value, "V", 0);
             w.BeginOfCollection(nullptr, 0, SerializationFlagNamelessCollection);
         }},
        {"A nameless collection can't be the root of a base class!",
         [](ISerializationWriter& w) {
             // The base class block itself is legal because "B" is open; the nameless collection
             // as its first content is what must throw.
             w.BeginOfBlock("B", 1, 1, 0);
             w.BeginOfBlock(nullptr, 1, 1, SerializationFlagBaseClass);
             w.BeginOfCollection(nullptr, 0, SerializationFlagNamelessCollection);
         }},
        {"Attributes must be written directly after begin of block or collection!",
         [&](ISerializationWriter& w) {
             w.BeginOfBlock("B", 1, 1, 0);
             w.SerializeUInt32(value, "V", 0);
             w.SerializeAttributeUInt32(value, "A", 0);
         }},
        {"Text must be written directly after begin of block or attributes!",
         [&](ISerializationWriter& w) {
             w.BeginOfCollection("C", 0, 0);
             w.SerializeText(text);
         }},
        {"End of block must follow directly after text",
         [&](ISerializationWriter& w) {
             w.BeginOfBlock("B", 1, 1, 0);
             w.SerializeText(text);
             w.SerializeUInt32(value, "V", 0);
         }},
    };
    // A new stream and writer for each case keep the levels left open by one failed sequence out
    // of the next.
    for (const SCase& c : cases) {
        CMemoryStream out;
        std::unique_ptr<ISerializationWriter> w(CreateSerializationWriter(SerializationModeXml, &out, false));
        EXPECT_EQ(ExpectThrowMessage([&] { c.steps(*w); }), c.expected);
    }
}

TEST(XmlWriter, DepthLimitIs128Levels) {
    CMemoryStream out;
    std::unique_ptr<ISerializationWriter> w(CreateSerializationWriter(SerializationModeXml, &out, false));
    // Levels 1 to 128 must open without an exception; the next one must throw. Blocks and
    // collections share the limit but not the text: the collection's message ends in an
    // exclamation mark.
    for (int i = 0; i < 128; ++i) w->BeginOfBlock("L", 1, 1, 0);
    EXPECT_EQ(ExpectThrowMessage([&] { w->BeginOfBlock("L", 1, 1, 0); }), "Too many levels");
    EXPECT_EQ(ExpectThrowMessage([&] { w->BeginOfCollection("C", 0, 0); }), "Too many levels!");
}

TEST(XmlWriter, UnknownIDsAreRefusedInValuesAndAttributes) {
    CIDManager manager(0, "M");
    manager.RegisterID("Known");
    CMemoryStream out;
    std::unique_ptr<ISerializationWriter> w(CreateSerializationWriter(SerializationModeXml, &out, false));
    w->BeginOfBlock("B", 1, 1, 0);
    uint32_t unknown = 5;
    const std::string expected =
        "You are attempting to serialize an ID which doesn't exist in the ID manager! Put a break point here to "
        "see what code triggers this exception.";
    // The attribute is tried first because attributes must come directly after the begin of a
    // block. The second check uses the same writer, so a refused ID must leave it able to refuse
    // the next.
    EXPECT_EQ(ExpectThrowMessage([&] { w->SerializeAttributeID(unknown, &manager, "A", 0); }), expected);
    EXPECT_EQ(ExpectThrowMessage([&] { w->SerializeID(unknown, &manager, "V", 0); }), expected);
}

TEST(XmlWriter, SavedStateClosesLevelsIntoAnotherStream) {
    CMemoryStream out;
    std::unique_ptr<ISerializationWriter> w(CreateSerializationWriter(SerializationModeXml, &out, false));
    w->BeginOfBlock("A", 1, 1, 0);
    w->BeginOfCollection("C", 1, 0);
    w->BeginOfBlock("B", 1, 1, 0);
    // Taken with "A", "C" and "B" open. The start tag of "B" still lacks its closing bracket at
    // this moment, which is why the expected tail begins with ">".
    ISerializationWriter::CState* state = w->SaveState();
    CMemoryStream tail;
    // Levels are closed from the innermost outwards, block, collection, block, and the kind of
    // call must match the level. The same state gives a different end tag each time, so it keeps
    // track of the levels left.
    w->CloseBlockOnState(tail, state);
    w->CloseCollectionOnState(tail, state);
    w->CloseBlockOnState(tail, state);
    w->FreeState(state);
    EXPECT_EQ(StreamText(tail), ">  </B>\r\n </C>\r\n</A>\r\n");
    // The writer itself is untouched: it can still close its own levels.
    w->EndOfBlock();
    w->EndOfCollection();
    w->EndOfBlock();
    EXPECT_EQ(StreamText(out), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<A>\r\n <C>\r\n  <B>  </B>\r\n </C>\r\n</A>\r\n");
}

}  // namespace
