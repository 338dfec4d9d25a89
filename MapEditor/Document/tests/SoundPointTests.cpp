// The map's sound points: their file, and reading it into a map that may
// hold them already.

#include <algorithm>
#include <string>
#include <vector>

#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/SoundEntities.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "MapEditor/Document/tests/MapWorldTestSupport.h"
#include "MapEditor/Files/SoundPoints.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/TestSupport.h"

namespace MapWorldTest {
namespace {

// Checks sound points in both directions between the map's entities and their XML text. SetUp
// makes a fresh map and finds one sound point type with its tag, which the tests use instead of a
// fixed type name. For writing, entities are placed and the output is compared with text built by
// File and Record. For reading, such text goes through Read, and the list's counters are checked
// against the change in the number of entities.
class SoundPointsTest : public CMapWorldTest {
protected:
    void SetUp() override {
        CMapWorldTest::SetUp();
        World().NewWorld(65);
        m_Type = SoundPointType();
        ASSERT_FALSE(m_Type.empty());
        const EGL::CEntitiesProps* types = TypeDataInit().EntitiesProps;
        // The cast gives null when the type's props are of another class, so the assert below must
        // come before Tag is read.
        const auto* props = dynamic_cast<const EGL::CSoundPointEntityProperties*>(
            types->GetProps(types->GetEntityTypeIDManager()->GetIDByName(m_Type.c_str())));
        ASSERT_NE(props, nullptr);
        m_Tag = props->Tag.c_str();
    }
    // Line ends and indentation count here, since the writing test compares the whole output with
    // this text exactly.
    std::string File(const std::string& records) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n <SoundPoints>\r\n" + records +
               " </SoundPoints>\r\n</root>\r\n";
    }
    std::string Record(const std::string& name, const std::string& x, const std::string& y,
                       const std::string& z = "1500", const std::string& tag = "") {
        return "  <SoundPoint>\r\n   <Name>" + name + "</Name>\r\n   <Tag>" + tag + "</Tag>\r\n   <X>" + x + "</X>\r\n   <Y>" + y +
               "</Y>\r\n   <Z>" + z + "</Z>\r\n  </SoundPoint>\r\n";
    }
    static void Read(SoundPointList& list, const std::string& text) {
        auto stream = Tw::Testing::StreamWith(text);
        list.ReadXml(*stream);
    }
    // Counts entities of all types, so the tests compare against a number taken beforehand.
    int32_t Count() const { return EGL::GetEntityManager()->GetNumberOfItems(); }

    std::string m_Type;
    std::string m_Tag;
};

TEST_F(SoundPointsTest, TheFileHoldsEverySoundPointWithTwentyDigitsAndNothingElse) {
    SoundPointList empty;
    Tw::CMemoryStream none;
    empty.WriteXml(none);
    // With no sound points the element holds a single space and no line break, unlike the text
    // File gives for no records.
    EXPECT_EQ(Tw::Testing::StreamText(none),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n <SoundPoints> </SoundPoints>\r\n</root>\r\n");

    // Of the sound category only the sound points are kept, with their
    // type's tag.
    const uint32_t rock = Place("D_Rock", 500.0f, 500.0f);
    const uint32_t ambient = Place("XS_Ambient", 900.0f, 900.0f);
    const uint32_t music = Place("XS_MusicTavern", 1100.0f, 900.0f);
    const uint32_t sound = Place(m_Type.c_str(), 1200.1f, 800.0f);
    ASSERT_NE(sound, 0u);
    ASSERT_NE(ambient, 0u);
    ASSERT_NE(music, 0u);
    EXPECT_FALSE(m_Tag.empty());
    for (const uint32_t other : {rock, ambient, music}) {
        // An entity that is no sound point gives a record with an empty name and zero X instead of
        // an error.
        EXPECT_TRUE(SoundPointRecord::FromEntity(other).Name.IsEmpty());
        EXPECT_EQ(SoundPointRecord::FromEntity(other).X, 0.0f);
    }
    const int32_t z = Landscape().GetHeightAtPosition(EGL::C2DVector(1200.1f, 800.0f));
    SoundPointList list;
    Tw::CMemoryStream stream;
    // The list starts empty: WriteXml itself gathers the records from the map, which is why
    // Records holds one afterwards.
    list.WriteXml(stream);
    // The float nearest to 1200.1 is 1200.0999755859375, and writing it in full lets a reader get
    // the same float back.
    EXPECT_EQ(Tw::Testing::StreamText(stream),
              File(Record(m_Type, "1200.0999755859375", "800", std::to_string(z), m_Tag)));
    ASSERT_EQ(list.Records.size(), 1u);
    EXPECT_EQ(list.Records[0].X, 1200.1f);
}

TEST_F(SoundPointsTest, ReadingMakesTheMissingSoundPointsOnceAndSkipsUnknownTypes) {
    const std::string file = File(Record(m_Type, "2500", "3300") + Record("XS_NoSuchSound", "100", "100"));
    const int32_t before = Count();
    SoundPointList list;
    Read(list, file);
    EXPECT_EQ(list.Created, 1u);
    EXPECT_EQ(list.Skipped, 1u);
    EXPECT_EQ(Count(), before + 1);
    const std::vector<std::string> entities = Entities();
    EXPECT_NE(std::find(entities.begin(), entities.end(), m_Type + "@2500.0,3300.0"), entities.end());

    // The map holds it now: reading the file again makes nothing; a second
    // record at the same place is a second sound point.
    Read(list, file);
    // The counters describe the latest read alone: Created was 1 after the first read and is 0
    // here, though the list is the same.
    EXPECT_EQ(list.Matched, 1u);
    EXPECT_EQ(list.Created, 0u);
    EXPECT_EQ(Count(), before + 1);
    // An existing sound point answers for one record only. The point at 2500 takes the first
    // record, so the one at 2500.25 finds none left and is created.
    Read(list, File(Record(m_Type, "2500", "3300") + Record(m_Type, "2500.25", "3300")));
    EXPECT_EQ(list.Matched, 1u);
    EXPECT_EQ(list.Created, 1u);
    EXPECT_EQ(Count(), before + 2);

    // A file written before held the ambient sounds too: the map's own
    // ambient sound takes its record.
    ASSERT_NE(Place("XS_Ambient", 900.0f, 900.0f), 0u);
    Read(list, File(Record("XS_Ambient", "900", "900")));
    EXPECT_EQ(list.Matched, 1u);
    EXPECT_EQ(list.Created, 0u);
    // The third entity is the ambient sound placed above, not something the read made.
    EXPECT_EQ(Count(), before + 3);

    // A bad record makes nothing at all.
    for (const std::string& bad : {File(Record(m_Type, "700", "700") + Record(m_Type, "x", "700")),
                                   File(Record(m_Type, "700", "1e300")), std::string("<root><SoundPoints>"),
                                   std::string("<?xml version=\"1.0\"?><MapInfo><SoundPoints>") +
                                       Record(m_Type, "700", "700") + "</SoundPoints></MapInfo>"}) {
        EXPECT_THROW(Read(list, bad), Tw::CException);
        // The first text has a good record before the bad one, so an unchanged count shows that
        // nothing is created until all records have been read.
        EXPECT_EQ(Count(), before + 3);
    }
}

TEST_F(SoundPointsTest, TheSoundDataAloneIsSavedIntoAnExistingMapFolder) {
    Place(m_Type.c_str(), 2500.0f, 3300.0f);
    const std::string folder = Folder("sounds");
    SaveSoundPointsToFolder(folder.c_str());
    const std::string text = Tw::Testing::ReadFileBytes(folder + "/SoundPoints.xml");
    EXPECT_NE(text.find("<Name>" + m_Type + "</Name>"), std::string::npos) << text;
    EXPECT_NE(text.find("<X>2500</X>"), std::string::npos) << text;
    // A missing folder is an error and is not created, and the file saved earlier stays as it was.
    EXPECT_THROW(SaveSoundPointsToFolder((folder + "/missing").c_str()), Tw::CException);
    EXPECT_EQ(Tw::Testing::ReadFileBytes(folder + "/SoundPoints.xml"), text);
}

}  // namespace
}  // namespace MapWorldTest
