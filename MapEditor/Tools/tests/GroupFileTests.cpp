// The groups tool's file: the sample group file read into its tree and
// written back equal, files that are no group files refused with an error
// (and without a name added to the kinds), and the file's path by climate.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "MapEditor/Tools/Groups/GroupFile.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

// Writing leaves the position at the end, so the stream is rewound; otherwise the reader would
// find nothing.
void GroupStream(Tw::CMemoryStream& stream, const std::string& text) {
    stream.Write(text.data(), static_cast<uint32_t>(text.size()));
    stream.SetPosition(0);
}

// Gives an empty string when the file cannot be opened, which the size check in the test below
// catches. Binary mode keeps the bytes as they are on disk.
std::string SampleGroupFile() {
    std::ifstream file(std::string(TW_SOURCE_DIR) + "/Data/base/shr/mapeditor/groups/group_nordic.xml",
                       std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Only leaves set a kind here; the groups and the root in these tests keep the default kind of
// SGroupNode.
SGroupNode Leaf(uint32_t kind, const char16_t* name) {
    SGroupNode node;
    node.Kind = kind;
    node.Name = name;
    return node;
}

TEST(GroupFile, TheSampleFileIsReadIntoItsTreeAndWrittenBackEqual) {
    Tw::CMemoryStream sample;
    GroupStream(sample, SampleGroupFile());
    ASSERT_GT(sample.GetSize(), 0u);
    const SGroupNode root = ReadGroupFile(sample);
    SGroupNode stones;
    stones.Name = u"Stones";
    stones.Children = {Leaf(GroupNodeEntity, u"D_Rock"), Leaf(GroupNodeTerrain, u"Grass")};
    SGroupNode flowers;
    flowers.Name = u"Flowers";
    flowers.Children = {Leaf(GroupNodeEntity, u"D_Flowers"), Leaf(GroupNodeTerrain, u"Meadow")};
    SGroupNode edge;
    edge.Name = u"Forest edge";
    edge.Children = {stones, flowers};
    SGroupNode expected;
    expected.Children = {edge};
    EXPECT_EQ(root, expected);

    Tw::CMemoryStream written;
    WriteGroupFile(written, root);
    // The stream is not rewound between writing and reading, so the pair has to work back to back.
    EXPECT_EQ(ReadGroupFile(written), root);
}

// What a map maker may type as a group's name comes back as typed.
TEST(GroupFile, NamesWithMarkupCharactersAndAccentsComeBackAsTyped) {
    SGroupNode group;
    // The ampersand, angle brackets and quotes have a meaning in XML and must be escaped, and the
    // last two words hold letters outside ASCII.
    group.Name = u"Rocks & <Stones> \"big\" 'n' \u00C4rger \u6728";
    group.Children = {Leaf(GroupNodeEntity, u"D_Rock")};
    SGroupNode root;
    // The leading and trailing spaces must survive, so names may not be trimmed on reading.
    root.Children = {group, Leaf(GroupNodeTerrain, u"  spaced  ")};
    Tw::CMemoryStream written;
    WriteGroupFile(written, root);
    EXPECT_EQ(ReadGroupFile(written), root);
}

TEST(GroupFile, FilesThatAreNoGroupFilesAreRefused) {
    // Counted before any bad file is read, so that a kind registered on the way to an error shows
    // up below.
    const uint32_t kinds = GetTreeTypeManager().GetNumberOfIDs();
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // Nested `levels` deep below the root.
    const auto nestedFile = [&head](uint32_t levels) {
        std::string text = head + "<root><Type>Group</Type><Name>x</Name>";
        // Each level opens an outer Childs list and an inner Childs entry, and the next loop
        // closes both. With levels = 2 the root holds a group that holds another group.
        for (uint32_t i = 0; i < levels; ++i) text += "<Childs><Childs><Type>Group</Type><Name>x</Name>";
        for (uint32_t i = 0; i < levels; ++i) text += "</Childs></Childs>";
        return text + "</root>";
    };
    // One fault each: no content, no XML, a wrong root name, an unknown kind at the root, one in a
    // child, an unknown climate, and one level too many.
    const std::string cases[] = {
        "",
        "not a file",
        head + "<other><Type>Group</Type></other>",
        head + "<root><Type>Village</Type><Name>x</Name></root>",
        head + "<root><Type>Group</Type><Name>x</Name><Childs><Childs><Type>Hut</Type></Childs></Childs></root>",
        head + "<root><Type>Group</Type><Name>x</Name><Climate>Atlantis</Climate></root>",
        nestedFile(kMaxGroupDepth + 1),
    };
    for (const std::string& text : cases) {
        Tw::CMemoryStream stream;
        GroupStream(stream, text);
        EXPECT_THROW(ReadGroupFile(stream), Tw::CException) << text.substr(0, 80);
    }
    // An unknown kind is not registered.
    EXPECT_EQ(GetTreeTypeManager().GetNumberOfIDs(), kinds);
    EXPECT_EQ(GetTreeTypeManager().GetIDByName("Village"), 0u);
    // Just under the limit is read.
    Tw::CMemoryStream stream;
    // Together with the kMaxGroupDepth + 1 case above this fixes the boundary: exactly
    // kMaxGroupDepth levels still pass.
    GroupStream(stream, nestedFile(kMaxGroupDepth));
    EXPECT_NO_THROW(ReadGroupFile(stream));
}

TEST(GroupFile, TheGenericClimateHasNoFile) {
    EXPECT_EQ(GetGroupFilePath("C:\\Users\\me\\Groups", "Generic"), "");
    EXPECT_EQ(GetGroupFilePath("C:\\Users\\me\\Groups", "Nordic"), "C:\\Users\\me\\Groups\\Group_Nordic.xml");
    // A folder that already ends in a separator does not get a second one, and in the next case a
    // folder written with forward slashes is joined with one.
    EXPECT_EQ(GetGroupFilePath("C:\\Groups\\", "Asia"), "C:\\Groups\\Group_Asia.xml");
    EXPECT_EQ(GetGroupFilePath("/home/me/Groups", "Asia"), "/home/me/Groups/Group_Asia.xml");
}

}  // namespace
