/*
 * Writes entity creators through the serializer, reads them back and compares the result with what
 * went in. The fixture registers the type and good names first, because the XML form stores types
 * by name and refuses a name it does not know. Write turns a creator into XML or binary bytes
 * under a chosen version, and Read rebuilds the object from such bytes through the class factory.
 * Doc wraps a hand-written XML body for Read where a test needs missing, unknown or out-of-range
 * values. The tests then check the fields, the text between the two steps, or the exception
 * thrown.
 */
#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Entities/ConstructionSiteCreator.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/ResourceDoodadCreator.h"
#include "EGameLogic/Entities/WallSegmentCreators.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using namespace EGL;

constexpr float kPi = 3.14159265f;

class Creators : public ::testing::Test {
protected:
    void SetUp() override {
        // A manager is made only for a key that has none, so one registered elsewhere stays in use
        // and is not owned here. The lookups below use their result without a null check: they
        // rely on construction alone making a manager findable under its key.
        for (uint32_t key : {0x68D5322Du, kGoodsIDManagerKey}) {
            if (Tw::GetIDManagerByKey(key) == nullptr) m_IDs.push_back(std::make_unique<Tw::CIDManager>(key, "Test"));
        }
        Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
        // An identifier of 0 counts as not registered, so a name is added once even if the manager
        // already holds it from elsewhere.
        for (const char* name : {"U_Soldier", "B_Tower", "R_Stone"}) {
            if (types->GetIDByName(name) == 0) types->RegisterID(name);
        }
        Tw::CIDManager* goods = Tw::GetIDManagerByKey(kGoodsIDManagerKey);
        if (goods->GetIDByName("G_Stone") == 0) goods->RegisterID("G_Stone");
        m_Soldier = types->GetIDByName("U_Soldier");
        m_Tower = types->GetIDByName("B_Tower");
        m_Stone = goods->GetIDByName("G_Stone");
    }

    // The creator as the given version writes it (the class-factory block
    // carries the version).
    static std::string Write(CEntityCreator& creator, uint32_t mode, uint32_t version) {
        // Declared before the writer, so that the writer is destroyed first and never outlives the
        // stream it points to.
        Tw::CMemoryStream stream;
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        // Asked of the object instead of fixed here: a subclass passed as the base is stored under
        // its own class, and Read then gives back that subclass.
        uint32_t classId = creator.GetClassIdentifier();
        // The version goes both into the block's header and to Serialize. The two must agree, or
        // the header would announce another layout than the body has.
        writer->BeginOfClassFactoryBlock("Creator", classId, version, 0);
        creator.Serialize(writer.get(), version);
        writer->EndOfClassFactoryBlock();
        writer->EndOfBlock();
        // The text is taken only after both blocks are closed and the writer has finished, so the
        // document is complete.
        writer->Finish();
        return Tw::Testing::StreamText(stream);
    }

    // Undoes Write: the same root block, then an object of whichever class the block names. The
    // result is null if that object is no CEntityCreator, which is why callers assert on it first;
    // exceptions from the reader pass through to the test.
    static std::unique_ptr<CEntityCreator> Read(const std::string& bytes) {
        auto stream = Tw::Testing::StreamWith(bytes);
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(*stream, false));
        reader->BeginOfBlock("root", 1, 1, 0);
        std::unique_ptr<Tw::IObject> object(reader->ReadNewObject("Creator", 0));
        reader->EndOfBlock();
        auto* creator = dynamic_cast<CEntityCreator*>(object.get());
        // Ownership passes to the returned pointer only when the cast worked. Otherwise the object
        // stays with its first owner and is deleted there.
        if (creator != nullptr) object.release();
        return std::unique_ptr<CEntityCreator>(creator);
    }

    // The class name is fixed, so the body describes a plain CEntityCreator, and it is inserted as
    // it stands, without escaping.
    static std::string Doc(const std::string& body, uint32_t version) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>\r\n<Creator classname=\"EGL::CEntityCreator\" "
               "version=\"" +
               std::to_string(version) + "\">" + body + "</Creator>\r\n</root>\r\n";
    }

    // Health and Scale differ from their defaults of -1 and 1, so a field lost on the way shows
    // up. The position and scale are exact in binary floating point, which lets the tests compare
    // them with plain equality.
    CEntityCreator Sample() const {
        CEntityCreator creator;
        creator.EntityType = m_Soldier;
        creator.Position = C2DVector(1250.5f, 300.0f);
        creator.Orientation = 1.5f * kPi;
        creator.Flags = 1;
        creator.PlayerID = 3;
        creator.Health = 75;
        creator.Name = "Guard";
        creator.ScriptCommandLine = "Logic.Foo()";
        creator.Scale = 1.25f;
        creator.AIBuildingOrder = 4;
        creator.FB = true;
        return creator;
    }

    // Owns just the managers SetUp had to create, so it stays empty when both keys were already
    // taken.
    std::vector<std::unique_ptr<Tw::CIDManager>> m_IDs;
    uint32_t m_Soldier = 0;
    uint32_t m_Tower = 0;
    uint32_t m_Stone = 0;
};

// Each version's member names, and the values that come back in either
// form (the FB flag exists only in version 2).  The XML form keeps no
// version: its reader tells the short form by its names.
TEST_F(Creators, BothVersionsUseTheirNamesAndKeepEveryValue) {
    // Names must occur in the XML and Absent must not. The closing bracket counts: "<T>" does not
    // match inside "<Type>", so the short and long forms cannot be confused.
    struct SCase {
        uint32_t Version;
        std::vector<std::string> Names;
        std::vector<std::string> Absent;
    };
    const SCase cases[] = {
        {1,
         {"<Type>U_Soldier</Type>", "<Position>", "<Flags>1</Flags>", "<PlayerID>3</PlayerID>", "<Health>75</Health>",
          "<Name>Guard</Name>", "<ScriptCommandLine>", "<Scale>", "<AIBuildingOrder>4<", "<Orientation>"},
         {"<T>", "<FB>"}},
        {2,
         {"<T>U_Soldier</T>", "<P>", "<F>1</F>", "<Pl>3</Pl>", "<H>75</H>", "<N>Guard</N>", "<SC>", "<S>", "<A>4</A>",
          "<FB>", "<O>"},
         {"<Type>", "<Health>"}},
    };
    for (const SCase& c : cases) {
        CEntityCreator creator = Sample();
        const std::string xml = Write(creator, Tw::SerializationModeXml, c.Version);
        for (const std::string& name : c.Names) EXPECT_NE(xml.find(name), std::string::npos) << name << "\n" << xml;
        for (const std::string& name : c.Absent) EXPECT_EQ(xml.find(name), std::string::npos) << name;
        // The names can be looked for only in the XML, but the values must survive in the binary
        // form as well.
        for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
            std::unique_ptr<CEntityCreator> back = Read(Write(creator, mode, c.Version));
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->EntityType, m_Soldier);
            EXPECT_EQ(back->Position, creator.Position);
            // The angle is converted to degrees and back in the text, so it is compared with a
            // tolerance, unlike the position and scale.
            EXPECT_NEAR(back->Orientation, creator.Orientation, 1e-5f);
            EXPECT_EQ(back->Flags, 1);
            EXPECT_EQ(back->PlayerID, 3);
            EXPECT_EQ(back->Health, 75);
            EXPECT_STREQ(back->Name.c_str(), "Guard");
            EXPECT_STREQ(back->ScriptCommandLine.c_str(), "Logic.Foo()");
            EXPECT_EQ(back->Scale, 1.25f);
            EXPECT_EQ(back->AIBuildingOrder, 4);
            // Sample sets FB to true, so false after version 1 shows that the flag was not stored
            // and the new creator kept its initial value.
            EXPECT_EQ(back->FB, c.Version == 2);
        }
    }
}

// Apart from its type the creator is left as constructed. The read still succeeds, so the
// orientation is written even when nobody set it: a document without one is refused.
TEST_F(Creators, TheDefaultHealthSurvivesEitherVersion) {
    for (uint32_t version : {1u, 2u}) {
        for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
            CEntityCreator creator;
            creator.EntityType = m_Soldier;
            std::unique_ptr<CEntityCreator> back = Read(Write(creator, mode, version));
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->Health, -1) << version << " " << mode;
            EXPECT_EQ(back->Scale, 1.0f);
        }
    }
    // Version 2 leaves out the values that are zero.
    CEntityCreator creator;
    creator.EntityType = m_Soldier;
    const std::string xml = Write(creator, Tw::SerializationModeXml, 2);
    EXPECT_EQ(xml.find("<Pl>"), std::string::npos) << xml;
    // Only zero is left out, so the default of -1 has to appear in the text.
    EXPECT_NE(xml.find("<H>-1</H>"), std::string::npos) << xml;
}

// Radians in memory, degrees in text: 3 pi / 2 is written as 270; -90 reads
// as 270 degrees, 400 as 0.
TEST_F(Creators, OrientationsAreDegreesInText) {
    CEntityCreator creator;
    creator.EntityType = m_Soldier;
    creator.Orientation = 1.5f * kPi;
    const std::string xml = Write(creator, Tw::SerializationModeXml, 2);
    // 1.5 pi times 180 / pi is 270, printed with an exponent and six decimals.
    EXPECT_NE(xml.find("<O>2.700000e+02</O>"), std::string::npos) << xml;

    // Angles far out of range are dropped, not wrapped: 400 gives 0 and not 40, -400 gives 0 and
    // not 320. The upper end is inclusive, since 360 stays 2 pi and does not become 0.
    const struct {
        const char* Text;
        float Radians;
    } cases[] = {{"-90", 1.5f * kPi}, {"400", 0.0f}, {"-400", 0.0f}, {"90", 0.5f * kPi}, {"360", 2.0f * kPi}};
    for (const auto& c : cases) {
        std::unique_ptr<CEntityCreator> back =
            Read(Doc(std::string("<T>U_Soldier</T><O>") + c.Text + "</O>", 2));
        ASSERT_NE(back, nullptr);
        EXPECT_NEAR(back->Orientation, c.Radians, 1e-5f) << c.Text;
        // The long form must treat the same angles alike.
        back = Read(Doc(std::string("<Type>U_Soldier</Type><Orientation>") + c.Text + "</Orientation>", 1));
        ASSERT_NE(back, nullptr);
        EXPECT_NEAR(back->Orientation, c.Radians, 1e-5f) << c.Text;
    }
}

// Version 2 reads a scale that is not above 0 as 1; version 1 keeps what
// it reads.
TEST_F(Creators, AScaleNotAboveZeroReadsAsOneInVersionTwo) {
    // NaN fails every ordered comparison, so the reader has to ask whether the scale is above 0;
    // asking whether it is 0 or less would let NaN through.
    for (const char* scale : {"0", "-2.5", "nan"}) {
        std::unique_ptr<CEntityCreator> back = Read(Doc(std::string("<T>U_Soldier</T><S>") + scale + "</S><O>0</O>", 2));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Scale, 1.0f) << scale;
    }
    // Code that uses Scale therefore cannot count on a positive value after reading version 1.
    std::unique_ptr<CEntityCreator> back = Read(Doc("<Type>U_Soldier</Type><Scale>-2.5</Scale><Orientation>0</Orientation>", 1));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Scale, -2.5f);
}

// A file may hold placements that are no finite number: read as they are,
// such a creator tells so and makes no entity.
TEST_F(Creators, PlacementsThatAreNoFiniteNumberAreFound) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each case spoils one field of a fresh creator, so a failure names the field that the check
    // overlooks. The lambdas capture nothing, which lets them convert to plain function pointers.
    const struct {
        const char* Name;
        void (*Spoil)(CEntityCreator&, float);
    } cases[] = {
        {"X", [](CEntityCreator& c, float v) { c.Position.X = v; }},
        {"Y", [](CEntityCreator& c, float v) { c.Position.Y = v; }},
        {"orientation", [](CEntityCreator& c, float v) { c.Orientation = v; }},
        {"scale", [](CEntityCreator& c, float v) { c.Scale = v; }},
    };
    CEntityCreator good;
    // Close to the largest float, about 3.4e38, yet finite. A check by squared length would
    // overflow here and wrongly reject the position, so the values have to be tested one by one.
    good.Position = EGL::C2DVector(3.0e38f, -3.0e38f);
    EXPECT_TRUE(good.HasFinitePlacement());
    for (const auto& c : cases) {
        for (const float value : {inf, -inf, nan}) {
            CEntityCreator creator;
            c.Spoil(creator, value);
            EXPECT_FALSE(creator.HasFinitePlacement()) << c.Name << " " << value;
        }
    }
    // "1e300" overflows the float it is read into.
    std::unique_ptr<CEntityCreator> back = Read(Doc("<T>U_Soldier</T><P><X>1e300</X><Y>0</Y></P><O>0</O>", 2));
    // Reading does not throw on such a value; the caller has to ask HasFinitePlacement before
    // using the creator.
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->HasFinitePlacement());
}

TEST_F(Creators, UnknownTypeNamesAreRefused) {
    // An orientation is supplied because a missing one throws too; this way the unknown name is
    // the only cause.
    EXPECT_THROW(Read(Doc("<T>U_Nobody</T><O>0</O>", 2)), Tw::CException);
    EXPECT_THROW(Read(Doc("<Type>U_Nobody</Type><Orientation>0</Orientation>", 1)), Tw::CException);
    // The orientation is required in either form.
    EXPECT_THROW(Read(Doc("<T>U_Soldier</T>", 2)), Tw::CException);
    EXPECT_THROW(Read(Doc("<Type>U_Soldier</Type>", 1)), Tw::CException);
    // Without a type nothing can be made of it (the logic refuses type 0).
    std::unique_ptr<CEntityCreator> back = Read(Doc("<H>3</H><O>0</O>", 1));
    // Short names under version 1 are read all the same, since the names decide the form. A
    // missing type is no error, unlike an unknown one, and leaves EntityType at 0.
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->EntityType, 0u);
}

TEST_F(Creators, CopiesTakeEveryFieldAndSelfAssignmentKeepsThem) {
    CEntityCreator creator = Sample();
    CEntityCreator& alias = creator;
    // Both sides are the same object. An assignment that released its strings before copying them
    // would lose Name and ScriptCommandLine here.
    creator = alias;
    EXPECT_STREQ(creator.Name.c_str(), "Guard");
    EXPECT_STREQ(creator.ScriptCommandLine.c_str(), "Logic.Foo()");
    EXPECT_EQ(creator.Health, 75);

    CEntityCreator copy;
    copy = creator;
    // Changing the source afterwards shows that the copy holds its own string: a shared one would
    // now read "Other".
    creator.Name = "Other";
    EXPECT_STREQ(copy.Name.c_str(), "Guard");
    EXPECT_TRUE(copy.FB);
    EXPECT_EQ(copy.AIBuildingOrder, 4);
    const CEntityCreator constructed(copy);
    EXPECT_EQ(constructed.Position, copy.Position);
}

TEST_F(Creators, SubclassesStoreTheirExtraFieldsAfterTheBase) {
    // Read can only rebuild classes that the factory creates by identifier, so this is checked
    // before the round trips.
    std::unique_ptr<Tw::IObject> made(Tw::GetClassFactory()->CreateObject(CConstructionSiteCreator::kClassId));
    ASSERT_NE(dynamic_cast<CConstructionSiteCreator*>(made.get()), nullptr);
    made.reset(Tw::GetClassFactory()->CreateObject(CResourceDoodadCreator::kClassId));
    ASSERT_NE(dynamic_cast<CResourceDoodadCreator*>(made.get()), nullptr);

    for (uint32_t version : {1u, 2u}) {
        for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
            CConstructionSiteCreator site;
            site.EntityType = m_Tower;
            site.BuildingType = m_Tower;
            site.Orientation = 0.5f * kPi;
            site.PlayerID = 2;
            const std::string bytes = Write(site, mode, version);
            if (mode == Tw::SerializationModeXml) {
                // The subclass field follows the version like the base fields, with a long name in
                // 1 and a short one in 2.
                EXPECT_NE(bytes.find(version == 1 ? "<Building>B_Tower<" : "<B>B_Tower<"), std::string::npos) << bytes;
            }
            std::unique_ptr<CEntityCreator> back = Read(bytes);
            // Points into the object that back owns, so it is valid only as long as back is.
            auto* siteBack = dynamic_cast<CConstructionSiteCreator*>(back.get());
            ASSERT_NE(siteBack, nullptr);
            EXPECT_EQ(siteBack->BuildingType, m_Tower);
            EXPECT_EQ(siteBack->EntityType, m_Tower);
            EXPECT_EQ(siteBack->PlayerID, 2);
            EXPECT_NEAR(siteBack->Orientation, 0.5f * kPi, 1e-5f);

            CResourceDoodadCreator stone;
            stone.EntityType = m_Soldier;
            stone.GoodType = m_Stone;
            stone.Amount = 250;
            std::unique_ptr<CEntityCreator> read = Read(Write(stone, mode, version));
            auto* stoneBack = dynamic_cast<CResourceDoodadCreator*>(read.get());
            ASSERT_NE(stoneBack, nullptr);
            EXPECT_EQ(stoneBack->GoodType, m_Stone);
            EXPECT_EQ(stoneBack->Amount, 250);
            // Never set on this creator: the base default survives next to the subclass fields.
            EXPECT_EQ(stoneBack->Health, -1);

            CWallSegmentRubbleCreator rubble;
            rubble.EntityType = m_Tower;
            rubble.PlayerID = 3;
            rubble.HalfLength = 412.5f;
            const std::string wall = Write(rubble, mode, version);
            // HalfLength keeps its full name in both versions. The match stops after 412.5, so
            // trailing digits do not matter.
            if (mode == Tw::SerializationModeXml) EXPECT_NE(wall.find("<HalfLength>412.5"), std::string::npos);
            std::unique_ptr<CEntityCreator> wallRead = Read(wall);
            ASSERT_NE(wallRead, nullptr);
            // The cast below succeeds for a plain wall segment as well, so only the class
            // identifier proves that the rubble came back as rubble.
            EXPECT_EQ(wallRead->GetClassIdentifier(), CWallSegmentRubbleCreator::kClassId);
            auto* rubbleBack = dynamic_cast<CWallSegmentCreator*>(wallRead.get());
            ASSERT_NE(rubbleBack, nullptr);
            EXPECT_FLOAT_EQ(rubbleBack->HalfLength, 412.5f);
            EXPECT_EQ(rubbleBack->EntityType, m_Tower);
            EXPECT_EQ(rubbleBack->PlayerID, 3);
        }
    }
    std::unique_ptr<Tw::IObject> segment(Tw::GetClassFactory()->CreateObject(CWallSegmentCreator::kClassId));
    EXPECT_NE(dynamic_cast<CWallSegmentCreator*>(segment.get()), nullptr);
}

}  // namespace
