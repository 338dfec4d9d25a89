/*
 * Checks text sets against small XML files in a temporary folder, which the fixture mounts as the
 * only data of the shared file system manager before each test and unmounts afterwards. The
 * German, English and developer folders hold overlapping names, so the expected texts show which
 * set they came from. One test covers the language chain, one the defaults and empty results, one
 * the sets built from single files.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Streams/FileException.h"
#include "TwLib/Text/TextSet.h"

namespace {

// Lets unique_ptr end an object through Release, the way callers of the interfaces give it up.
struct SReleaser {
    template <class T>
    void operator()(T* object) const { object->Release(); }
};
using CTextSetPtr = std::unique_ptr<Tw::ITextSet, SReleaser>;
using CTextPtr = std::unique_ptr<Tw::IText, SReleaser>;

// Ids and texts go in unescaped, so they must hold no XML markup characters.
std::string TextFile(const std::vector<std::pair<std::string, std::string>>& items) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n";
    for (const auto& [id, text] : items) {
        xml += "  <item id=\"" + id + "\">\r\n    <string>" + text + "</string>\r\n  </item>\r\n";
    }
    return xml + "</root>\r\n";
}

class TextSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "tw_text_XXXXXX";
        // mkdtemp fills in the X's of the string in place, so the root is taken from it
        // afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
        Write("text/en/units/units.xml", TextFile({{"Knight", "Knight"}, {"Archer", "Archer"}, {"Sword", "Sword"}}));
        Write("text/en/units/unitsEx1.xml", TextFile({{"Catapult", "Catapult"}}));
        // An empty text and an item without id: the first must be filled from English, the second
        // must leave no name behind.
        Write("text/de/units/units.xml", TextFile({{"Knight", "Ritter"}, {"Sword", ""}, {"", "no id"}}));
        // Capitals check that both the extension and the "Ex1" ending are matched without regard
        // to case.
        Write("text/de/units/UNITSEX1.XML", TextFile({{"Catapult", "Katapult"}, {"Wall", "Mauer"}}));
        Write("text/de/units/readme.txt", "not a text file");
        Write("text/tw/units/units.xml", TextFile({{"Knight", "dev knight"}, {"Debug", "debug only"}}));
        Write("single/main.xml", TextFile({{"Title", "Haupt"}, {"Empty", ""}}));
        Write("single/fallback.xml", TextFile({{"Title", "Main"}, {"Empty", "Filled"}, {"Extra", "Extra"}}));
        Tw::CFileSystemMgr* manager = Tw::GetFileSystemMgr();
        // Mounts left by an earlier test could otherwise answer for files missing here.
        manager->UnmountAll();
        ASSERT_TRUE(manager->MountDirectory(m_Root.c_str(), false, {}));
    }
    void TearDown() override {
        Tw::GetFileSystemMgr()->UnmountAll();
        (void)!system(("rm -rf '" + m_Root + "'").c_str());
    }
    void Write(const std::string& relative, const std::string& content) {
        std::string path = m_Root;
        size_t start = 0;
        // Creates each parent in turn: for "text/en/units/units.xml" these are "text", "text/en"
        // and "text/en/units". A folder that exists makes mkdir fail, which does no harm.
        for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
            mkdir((m_Root + "/" + relative.substr(0, slash)).c_str(), 0755);
            start = slash;
        }
        (void)start;
        std::ofstream(m_Root + "/" + relative, std::ios::binary) << content;
    }
    static std::string Text(const Tw::ITextSet& set, const char* name) {
        const std::u16string& text = set.GetTextByName(name);
        // Narrows each UTF-16 unit to one char, which keeps only ASCII texts intact.
        return std::string(text.begin(), text.end());
    }
    std::string m_Root;
};

TEST_F(TextSetTest, GermanSetFallsBackToEnglishAndTheDeveloperSet) {
    CTextPtr manager(Tw::CreateTextManager());
    manager->SetLanguage("DEU");
    EXPECT_STREQ(static_cast<Tw::CText*>(manager.get())->GetLanguage(), "de");
    CTextSetPtr set(manager->LoadTextSet("Units"));
    ASSERT_NE(set, nullptr);
    struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"units/knight", "Ritter"},     // the German text wins over English and developer texts
        {"UNITS/Knight", "Ritter"},     // names are looked up in lower case
        {"units/archer", "Archer"},     // missing in German: English
        {"units/sword", "Sword"},       // empty in German: English
        {"units/catapult", "Katapult"}, // "unitsEx1" items land in "units/"
        {"units/wall", "Mauer"},
        {"units/debug", "debug only"},  // only in the developer set
        {"unitsex1/catapult", ""},
        {"units/", ""},                 // the item without id was skipped
        {"missing", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(*set, c.name), c.expected) << c.name;
    EXPECT_TRUE(set->GetText(0).empty());
    EXPECT_TRUE(set->GetText(100000).empty());
    // The lookup by number and the lookup by name must meet at the same text.
    EXPECT_EQ(set->GetText(set->GetIDManager()->GetIDByName("units/wall")), u"Mauer");
}

TEST_F(TextSetTest, EnglishIsTheDefaultLanguage) {
    CTextPtr manager(Tw::CreateTextManager());
    manager->SetLanguage("");
    EXPECT_STREQ(static_cast<Tw::CText*>(manager.get())->GetLanguage(), "en");
    CTextSetPtr set(manager->LoadTextSet("units"));
    EXPECT_EQ(Text(*set, "units/knight"), "Knight");
    EXPECT_EQ(Text(*set, "units/debug"), "debug only");
    EXPECT_EQ(manager->LoadTextSet(""), nullptr);
    // A set without a folder is empty.
    manager->SetLanguage("fr");
    // None of the folders tried for "fr", "en" and "tw" exists; the result is an empty set, not
    // null as for an empty name.
    CTextSetPtr missing(manager->LoadTextSet("nothing"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(Text(*missing, "units/knight"), "");
}

TEST_F(TextSetTest, FileSetsMergeAndCopyTexts) {
    CTextPtr manager(Tw::CreateTextManager());
    // The path is lower-cased on loading, so it reaches "fallback.xml".
    CTextSetPtr set(manager->LoadTextSetFiles("single\\main.xml", "single\\FALLBACK.xml"));
    EXPECT_EQ(Text(*set, "title"), "Haupt");
    EXPECT_EQ(Text(*set, "empty"), "Filled");
    EXPECT_EQ(Text(*set, "extra"), "Extra");
    set->CopyText("Title", "Extra");
    EXPECT_EQ(Text(*set, "title"), "Extra");
    set->CopyText("Title", "unknown");
    EXPECT_EQ(Text(*set, "title"), "");
    // An unknown target is left alone: CopyText does not register it, so its number stays 0.
    set->CopyText("unknown", "Extra");
    EXPECT_EQ(set->GetIDManager()->GetIDByName("unknown"), 0u);

    CTextSetPtr empty(manager->CreateTextSet());
    empty->MergeFile("single/main.xml");
    EXPECT_EQ(Text(*empty, "title"), "Haupt");
    try {
        empty->MergeFile("single/missing.xml");
        FAIL() << "a missing file must throw";
    } catch (const Tw::CFileException& e) {
        EXPECT_EQ(e.GetKind(), Tw::FileErrorNotFound);
    }
}

}  // namespace
