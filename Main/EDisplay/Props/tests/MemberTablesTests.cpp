// The display records serialized through member tables: the float colour as
// a member class, the empty goods and effects blocks, and the attach step
// that marks a table for a direct or a mapped read.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EDisplay/Config/tests/ConfigXml.h"
#include "EDisplay/Props/EffectDisplayProps.h"
#include "EDisplay/Props/FloatColorRGBA.h"
#include "EDisplay/Props/GoodDisplayProps.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"

namespace {

using EDConfigTest::kXmlHead;

// A building-like record with two colour members around a plain one.
struct SColouredRecord {
    ED::CFloatColorRGBA DirtColor;
    int32_t Level = 0;
    ED::CFloatColorRGBA RoofColorMultiply;

    void Serialize(Tw::ISerializer* serializer, uint32_t) {
        static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
            Tw::InitMemberDescMemberObject<ED::CFloatColorRGBA>(b.Next(), TW_MEMBER_OFFSET(SColouredRecord, DirtColor),
                                                                "DirtColor", Tw::SerializationFlagOptional);
            Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(SColouredRecord, Level), "Level",
                                    Tw::SerializationFlagOptional);
            Tw::InitMemberDescMemberObject<ED::CFloatColorRGBA>(
                b.Next(), TW_MEMBER_OFFSET(SColouredRecord, RoofColorMultiply), "RoofColorMultiply",
                Tw::SerializationFlagOptional);
        });
        table.Serialize(serializer, this);
    }
    uint32_t GetSerializationVersion() const { return 1; }
};

TEST(DisplayMemberTables, FloatColoursRoundTripAsMemberBlocks) {
    SColouredRecord record;
    record.DirtColor = {0.25f, 0.5f, 0.75f, 1.0f};
    record.Level = 3;
    record.RoofColorMultiply = {2.0f, -1.5f, 0.125f, 0.0f};
    const std::string xml = EDConfigTest::WriteXml(record, "Display");
    // A block named after the member with the four values in order.
    size_t at = 0;
    for (const char* part : {"<DirtColor>", "<Red>0.25</Red>", "<Green>0.5</Green>", "<Blue>0.75</Blue>", "<Alpha>1",
                             "</DirtColor>", "<Level>3</Level>", "<RoofColorMultiply>", "<Green>-1.5</Green>"}) {
        at = xml.find(part, at);
        ASSERT_NE(at, std::string::npos) << part << " in " << xml;
    }
    SColouredRecord back;
    EDConfigTest::ReadXml(back, xml, "Display");
    EXPECT_EQ(back.DirtColor, record.DirtColor);
    EXPECT_EQ(back.RoofColorMultiply, record.RoofColorMultiply);
    EXPECT_EQ(back.Level, 3);

    // Members left out keep their values; a colour given in part changes
    // only what it names.
    SColouredRecord partial;
    partial.RoofColorMultiply = {1, 1, 1, 1};
    EDConfigTest::ReadXml(partial, std::string(kXmlHead) + "<Display><DirtColor><Green>0.5</Green></DirtColor></Display>",
                          "Display");
    EXPECT_EQ(partial.DirtColor, (ED::CFloatColorRGBA{0, 0.5f, 0, 0}));
    EXPECT_EQ(partial.RoofColorMultiply, (ED::CFloatColorRGBA{1, 1, 1, 1}));
}

// The goods and effects tables as the type managers serialize them: member
// classes of version 1.
template <class T>
struct SMemberClass {
    T& Object;
    void Serialize(Tw::ISerializer* serializer, uint32_t version) { Object.Serialize(serializer, version); }
    uint32_t GetSerializationVersion() const { return 1; }
};

TEST(DisplayMemberTables, EmptyGoodsAndEffectsBlocksReadNothing) {
    Tw::CIDManager goods;
    ED::CGoodsProps goodsProps;
    goodsProps.SetGoodTypeIDManager(&goods);
    ED::CDisplayGoodProps wood;
    goodsProps.AppendGoodProps(&wood);
    SMemberClass<ED::CGoodsProps> goodsBlock{goodsProps};
    EDConfigTest::ReadXml(goodsBlock, std::string(kXmlHead) + "<Display/>", "Display");
    EXPECT_EQ(goodsProps.GetGoodCount(), 1u);
    EXPECT_EQ(goodsProps.GetGoodTypeIDManager(), &goods);

    ED::CEffectsProps effectsProps;
    SMemberClass<ED::CEffectsProps> effectsBlock{effectsProps};
    EDConfigTest::ReadXml(effectsBlock, std::string(kXmlHead) + "<Display></Display>", "Display");
    EXPECT_EQ(effectsProps.GetEffectCount(), 0u);
    // Written back, each is an empty block.
    const std::string written = EDConfigTest::WriteXml(goodsBlock, "Display");
    const size_t block = written.find("<Display");
    ASSERT_NE(block, std::string::npos) << written;
    size_t tags = 0;
    for (size_t i = block; i < written.size(); ++i) tags += written[i] == '<' ? 1 : 0;
    EXPECT_LE(tags, 2u) << written;
}

// A colour as an older layout stored it: blue before green, no alpha.
struct SStoredColour {
    float Red = 0.0f;
    float Blue = 0.0f;
    float Green = 0.0f;
    void Serialize(Tw::ISerializer* serializer, uint32_t) {
        static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
            Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(SStoredColour, Red), "Red", Tw::SerializationFlagOptional);
            Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(SStoredColour, Blue), "Blue", Tw::SerializationFlagOptional);
            Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(SStoredColour, Green), "Green",
                                    Tw::SerializationFlagOptional);
        });
        table.Serialize(serializer, this);
    }
};

TEST(DisplayMemberTables, AttachingMarksTheTableForADirectOrAMappedRead) {
    Tw::SMemberDescriptor* table = ED::GetFloatColorMemberTable();
    // A plain XML reader reads the members as the table lays them out.
    Tw::StartSerializationEpoch();
    ED::CFloatColorRGBA colour;
    EDConfigTest::ReadXml(colour, std::string(kXmlHead) + "<C><Alpha>0.5</Alpha></C>", "C");
    EXPECT_TRUE(Tw::IsMemberTableChecked(table));
    EXPECT_FALSE(Tw::MemberTableNeedsMapping(table));
    EXPECT_EQ(colour.Alpha, 0.5f);

    // Stored with member descriptions in another layout: the reader maps the
    // stored members to the colour's by name.
    SStoredColour stored{0.1f, 0.3f, 0.2f};
    ED::CFloatColorRGBA back{0, 0, 0, 0.75f};
    EXPECT_TRUE(EDConfigTest::ThroughMappingReader([&](Tw::ISerializer* writer) { stored.Serialize(writer, 1); },
                                                   [&](Tw::ISerializer* reader) { back.Serialize(reader, 1); }));
    EXPECT_EQ(back, (ED::CFloatColorRGBA{0.1f, 0.2f, 0.3f, 0.75f}));
    EXPECT_TRUE(Tw::IsMemberTableChecked(table));
    EXPECT_TRUE(Tw::MemberTableNeedsMapping(table));

    // The next direct read marks it for a direct read again.
    Tw::StartSerializationEpoch();
    EDConfigTest::ReadXml(colour, std::string(kXmlHead) + "<C/>", "C");
    EXPECT_TRUE(Tw::IsMemberTableChecked(table));
    EXPECT_FALSE(Tw::MemberTableNeedsMapping(table));
}

}  // namespace
