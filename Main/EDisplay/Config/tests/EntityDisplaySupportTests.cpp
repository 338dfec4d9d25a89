/*
 * Checks the support code around the entity display: sounds tied to animations, creation of
 * classes by identifier or name, cache records for animation files, turn timing and the model
 * record. The XML tests read small texts or files while ID managers with the matching keys are
 * alive, then compare the stored IDs with lookups by name. The cache tests place real files in a
 * temporary folder, because a record is judged against the length and time stamp found there.
 * Unknown names are treated differently by kind: a new sound is registered, while an unknown
 * season mask is refused.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EDisplay/Config/AnimationSoundProps.h"
#include "EDisplay/Config/EntityDisplaySupport.h"
#include "EDisplay/Config/ModelProperties.h"
#include "EDisplay/Config/tests/ConfigXml.h"
#include "EDisplay/Props/AnimCacheItem.h"
#include "EDisplay/Props/EntityProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"

namespace {

using EDConfigTest::kXmlHead;

// Registers the names the tests expect to exist beforehand. "Idle" gets an ID but no sounds, so a
// lookup can fail for an animation that is known.
class EntityDisplaySupport : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"SND_Step", "SND_Hammer"}) m_Sounds.RegisterID(name);
        for (const char* name : {"Walk", "Work", "Idle"}) m_Animations.RegisterID(name);
    }
    Tw::CIDManager m_Sounds{ED::kSoundsIDManagerKey};
    Tw::CIDManager m_Animations{ED::kAnimationsIDManagerKey};
};

TEST_F(EntityDisplaySupport, SoundPropertyReadsWritesClearsAndRegistersUnknownSounds) {
    ED::CAnimationSoundProperty property;
    // The list starts with an entry that is not in the text. The size of 2 checked after the read
    // shows that reading replaces the list instead of appending to it.
    property.Events = {{1, 5}};
    EDConfigTest::ReadXml(property,
                          std::string(kXmlHead) +
                              "<Property><SoundEventMap>"
                              "<Element><SoundID>SND_Hammer</SoundID><Time>300</Time></Element>"
                              "<Element><SoundID>SND_New</SoundID><Time>1200</Time></Element>"
                              "</SoundEventMap></Property>",
                          "Property");
    ASSERT_EQ(property.Events.size(), 2u);
    EXPECT_EQ(property.Events[0].SoundID, m_Sounds.GetIDByName("SND_Hammer"));
    EXPECT_EQ(property.Events[0].Time, 300);
    // "SND_New" was not registered by the fixture, so an ID other than 0 shows that reading the
    // property registered it.
    EXPECT_NE(property.Events[1].SoundID, 0u);
    EXPECT_EQ(property.Events[1].SoundID, m_Sounds.GetIDByName("SND_New"));

    // The ID is written as its name and not as a number, so the text does not depend on the order
    // in which names were registered.
    const std::string written = EDConfigTest::WriteXml(property, "Property");
    EXPECT_NE(written.find("<SoundID>SND_New</SoundID>"), std::string::npos) << written;
    ED::CAnimationSoundProperty back;
    EDConfigTest::ReadXml(back, written, "Property");
    ASSERT_EQ(back.Events.size(), 2u);
    EXPECT_EQ(back.Events[1].Time, 1200);

    // Zero elements clear the list.
    EDConfigTest::ReadXml(back, std::string(kXmlHead) + "<Property><SoundEventMap/></Property>", "Property");
    EXPECT_TRUE(back.Events.empty());
}

// Walks the whole class table, so a row added later is covered without changing the test. The
// object must also report the identifier of its row, which catches a row paired with the wrong
// class.
TEST_F(EntityDisplaySupport, EveryRegisteredRowCreatesItsClassAndPolymorphicBlocksToo) {
    ASSERT_GE(ED::kEntityDisplayClassRowCount, 1u);
    for (uint32_t i = 0; i < ED::kEntityDisplayClassRowCount; ++i) {
        const ED::SEntityDisplayClassRow& row = ED::kEntityDisplayClassRows[i];
        std::unique_ptr<Tw::IObject> made(Tw::GetClassFactory()->CreateObject(row.ClassId));
        ASSERT_NE(made, nullptr) << row.ClassName;
        EXPECT_EQ(made->GetClassIdentifier(), row.ClassId) << row.ClassName;
    }
    // A polymorphic block naming the class creates it.
    auto* stream = new Tw::CMemoryStream();
    const std::string text = std::string(kXmlHead) +
                             "<root><Object classname=\"ED::CAnimationSoundProperty\"><SoundEventMap>"
                             "<Element><SoundID>SND_Step</SoundID><Time>10</Time></Element>"
                             "</SoundEventMap></Object></root>";
    stream->Write(text.data(), static_cast<uint32_t>(text.size()));
    stream->SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream, true, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    // The classname attribute decides which class is created, and the caller owns the result.
    std::unique_ptr<Tw::IObject> object(reader->ReadNewObject("Object", 0));
    reader->EndOfBlock();
    ASSERT_NE(object, nullptr);
    // This has to stop the test on a mismatch, because the static_cast below is valid for this one
    // class alone.
    ASSERT_EQ(object->GetClassIdentifier(), ED::CAnimationSoundProperty::kClassId);
    EXPECT_EQ(static_cast<ED::CAnimationSoundProperty*>(object.get())->Events.size(), 1u);
}

TEST_F(EntityDisplaySupport, AnimationSoundMapKeepsTheFirstEntryAndReadsTheAddOn) {
    EDConfigTest::CDataFolder data;
    ASSERT_TRUE(data.IsMounted());
    const auto file = [](const std::string& elements) {
        return std::string(kXmlHead) + "<AnimProperties><AnimationSoundProperties>" + elements +
               "</AnimationSoundProperties></AnimProperties>\n";
    };
    // Builds one map entry with a single sound event. The time differs in each call, so the
    // surviving entry can be told from the dropped ones.
    const auto element = [](const char* animation, const char* sound, int time) {
        return std::string("<Element><AnimationID>") + animation + "</AnimationID><Property><SoundEventMap>" +
               "<Element><SoundID>" + sound + "</SoundID><Time>" + std::to_string(time) +
               "</Time></Element></SoundEventMap></Property></Element>";
    };
    data.Write("Config/AnimSoundProps.xml", file(element("Walk", "SND_Step", 100) + element("Walk", "SND_Hammer", 7)));
    data.Write("Config/AnimSoundPropsEx1.xml", file(element("Work", "SND_Hammer", 400) + element("Walk", "SND_Hammer", 9)));
    ED::CAnimationSoundProps props;
    props.Load(data.Files());
    EXPECT_EQ(props.GetCount(), 2u);
    const ED::CAnimationSoundProperty* walk = props.Find(m_Animations.GetIDByName("Walk"));
    ASSERT_NE(walk, nullptr);
    ASSERT_EQ(walk->Events.size(), 1u);
    // The first "Walk" entry wins with time 100. Neither the duplicate in the same file (7) nor
    // the one in the add-on (9) replaces it, and their events are not merged in.
    EXPECT_EQ(walk->Events[0].Time, 100);
    ASSERT_NE(props.Find(m_Animations.GetIDByName("Work")), nullptr);
    EXPECT_EQ(props.Find(m_Animations.GetIDByName("Idle")), nullptr);
}

TEST_F(EntityDisplaySupport, AnimationCachePathNamingADirectoryCountsAsMissing) {
    EDConfigTest::CDataFolder data;
    ASSERT_TRUE(data.IsMounted());
    // Writing a file below "Walk.anm" makes that path a directory.
    data.Write("Graphics/Animations/Walk.anm/inner.txt", "x");
    data.Write("Graphics/Animations/Work.anm", "12345");
    ED::CAnimCacheItem item;
    item.FileName = Tw::CStr("Walk");
    // The largest possible time stamp keeps the age check from deciding the result, so the outcome
    // rests on the kind of path and on the length.
    item.Timestamp = ~0ull;
    EXPECT_FALSE(item.IsUpToDate(Tw::CStr("Walk"), &data.Files()));
    item.FileName = Tw::CStr("Work");
    // The file holds the five bytes "12345".
    item.FileLength = 5;
    EXPECT_TRUE(item.IsUpToDate(Tw::CStr("Work"), &data.Files()));
    EXPECT_FALSE(item.IsUpToDate(Tw::CStr("Work"), nullptr));
}

// Each row departs from the matching first row in one respect, so a failure points to the
// condition that broke.
TEST_F(EntityDisplaySupport, AnimationCacheRecordsMatchOnlyTheirFile) {
    EDConfigTest::CDataFolder data;
    ASSERT_TRUE(data.IsMounted());
    data.Write("Graphics/Animations/Work.anm", "12345");
    const struct {
        const char* recordName;
        const char* askedName;
        uint64_t timestamp;
        uint32_t length;
        bool upToDate;
    } cases[] = {
        {"Work", "Work", ~0ull, 5, true},
        {"Work", "Work", ~0ull, 6, false},  // the same time stamp, another length
        {"Work", "Work", 0, 5, false},      // the file is newer than the record
        {"Work", "work", ~0ull, 5, false},  // names compare exactly
        {"Walk", "Walk", ~0ull, 5, false},  // no file
    };
    for (const auto& c : cases) {
        ED::CAnimCacheItem item;
        item.FileName = Tw::CStr(c.recordName);
        item.Timestamp = c.timestamp;
        item.FileLength = c.length;
        EXPECT_EQ(item.IsUpToDate(Tw::CStr(c.askedName), &data.Files()), c.upToDate)
            << c.recordName << " " << c.timestamp << " " << c.length;
    }
}

TEST(EntityDisplayTurn, LengthAndProgressFraction) {
    EXPECT_EQ(ED::GetDisplayTurnLength(), 0.1f);
    // Turn 12 starts at 12 * 0.1 = 1.2 seconds, and 1.25 is 0.05 into it, half of a turn. The
    // tolerance absorbs float rounding.
    EXPECT_NEAR(ED::GetTurnProgressFraction(1.25f, 12), 0.5f, 1e-4f);
    // Turn 20 starts at 2.0 seconds, so a time of 1.0 lies before it and the fraction is held at 0
    // instead of going negative.
    EXPECT_EQ(ED::GetTurnProgressFraction(1.0f, 20), 0.0f);
    EXPECT_EQ(ED::GetAnimationDriverHook(), nullptr);
}

TEST(ModelProperties, NewRecordDefaultsAndMemberTable) {
    // The record's members look names up by manager key while reading, so these managers must
    // exist before ReadXml is called.
    Tw::CIDManager seasons{ED::kSeasonVisibilityIDManagerKey};
    Tw::CIDManager animations{ED::kAnimationsIDManagerKey};
    seasons.RegisterID("Winter");
    ED::CModelProperties record;
    EXPECT_TRUE(record.CastShadow);
    EXPECT_TRUE(record.TwoPassAlphaBlending);
    EXPECT_TRUE(record.NonRemoveableBatch);
    EXPECT_EQ(record.SeasonVisibility, 15u);
    EXPECT_FALSE(record.Preload);
    EXPECT_FALSE(record.UseAlphaBlending);

    EDConfigTest::ReadXml(record,
                          std::string(kXmlHead) +
                              "<Model><CastShadow>false</CastShadow><Preload>true</Preload>"
                              "<TerrainLightColorPortion>0.25</TerrainLightColorPortion>"
                              "<OrnamentalItemEffect>Fx_Orn</OrnamentalItemEffect>"
                              "<SeasonVisibility>Winter</SeasonVisibility></Model>",
                          "Model");
    EXPECT_FALSE(record.CastShadow);
    EXPECT_TRUE(record.Preload);
    EXPECT_TRUE(record.NonRemoveableBatch);  // omitted: never thinned
    EXPECT_EQ(record.TerrainLightColorPortion, 0.25f);
    EXPECT_STREQ(record.OrnamentalItemEffect.c_str(), "Fx_Orn");
    // A mask given by name is stored as the ID of that name, which takes the place of the default
    // 15.
    EXPECT_EQ(record.SeasonVisibility, seasons.GetIDByName("Winter"));
    const ED::CModelProperties copy = record;
    EXPECT_EQ(copy.TerrainLightColorPortion, 0.25f);

    // An unknown mask name is refused.
    ED::CModelProperties bad;
    EXPECT_THROW(EDConfigTest::ReadXml(bad,
                                       std::string(kXmlHead) + "<Model><SeasonVisibility>Nope</SeasonVisibility></Model>",
                                       "Model"),
                 Tw::CException);

    // Written in the table's order: CastShadow first, SeasonVisibility last.
    const std::string written = EDConfigTest::WriteXml(record, "Model");
    EXPECT_LT(written.find("<CastShadow>"), written.find("<DoNotDestroyHierarchy>"));
    EXPECT_LT(written.find("<ForceAddToVisibileList>"), written.find("<SeasonVisibility>"));
    // The writing order is that of the member table and not of the declarations: Effect is
    // declared first in the class but is written after Preload.
    EXPECT_LT(written.find("<Preload>"), written.find("<Effect>"));
}

}  // namespace
