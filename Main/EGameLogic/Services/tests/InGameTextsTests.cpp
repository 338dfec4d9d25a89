// The in-game texts: loaded once per process for the language, from the
// section "InGame".

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "EGameLogic/Services/InGameTexts.h"
#include "TwLib/FileSystem/FileSystemMgr.h"

namespace {

// A global, because the hook is a plain function and cannot carry a reference to the fixture.
std::vector<std::string> g_InGameHookCalls;

void RecordInGameHook(const char* language) { g_InGameHookCalls.emplace_back(language); }

class InGameTexts : public ::testing::Test {
protected:
    // The texts are loaded once per process, so whatever an earlier test loaded is released first;
    // otherwise the next load would do nothing. The hook is set after the list is cleared, so it
    // records just the test's own loads.
    void SetUp() override {
        // mkdtemp replaces the X characters in place, which is why the string must be writable and
        // is copied to m_Root afterwards.
        std::string pattern = ::testing::TempDir() + "tw_ingame_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
        // The two folders hold different titles, so the text read back tells which one was loaded.
        Write("text/tw/ingame/ingame.xml", "Title", "dev title");
        Write("text/de/ingame/ingame.xml", "Title", "Titel");
        Tw::GetFileSystemMgr()->UnmountAll();
        ASSERT_TRUE(Tw::GetFileSystemMgr()->MountDirectory(m_Root.c_str(), false, {}));
        EGL::ReleaseInGameTexts();
        g_InGameHookCalls.clear();
        EGL::SetInGameTextsHook(RecordInGameHook);
    }
    // The directory is unmounted before it is deleted.
    void TearDown() override {
        EGL::SetInGameTextsHook(nullptr);
        EGL::ReleaseInGameTexts();
        Tw::GetFileSystemMgr()->UnmountAll();
        (void)!system(("rm -rf '" + m_Root + "'").c_str());
    }
    void Write(const std::string& relative, const char* id, const char* text) {
        // Creates each parent in turn: text, text/de, text/de/ingame. A folder that exists already
        // makes mkdir fail, which does no harm here.
        for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
            mkdir((m_Root + "/" + relative.substr(0, slash)).c_str(), 0755);
        }
        std::ofstream(m_Root + "/" + relative) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n  <item id=\""
                                               << id << "\">\r\n    <string>" << text
                                               << "</string>\r\n  </item>\r\n</root>\r\n";
    }
    std::string m_Root;
};

TEST_F(InGameTexts, TheSectionIsLoadedOnceForTheLanguage) {
    EXPECT_TRUE(EGL::GetInGameText("ingame/title").empty());  // nothing loaded yet
    EGL::LoadInGameTexts("de");
    EXPECT_TRUE(EGL::AreInGameTextsLoaded());
    // The item is stored as "Title" but found under the section name and in lower case.
    EXPECT_EQ(EGL::GetInGameText("ingame/title"), u"Titel");
    EGL::LoadInGameTexts("");  // loaded already: nothing happens, no hook
    EXPECT_STREQ(EGL::GetInGameTextsLanguage(), "de");
    EXPECT_EQ(g_InGameHookCalls, std::vector<std::string>{"de"});
}

TEST_F(InGameTexts, WithoutANameTheDevelopersTextsAreLoaded) {
    EGL::LoadInGameTexts(nullptr);
    EXPECT_STREQ(EGL::GetInGameTextsLanguage(), "tw");
    EXPECT_EQ(EGL::GetInGameText("ingame/title"), u"dev title");
    EXPECT_TRUE(EGL::GetInGameText("ingame/missing").empty());
    // The hook is told an empty name for null, not the "tw" that was loaded in its place.
    EXPECT_EQ(g_InGameHookCalls, std::vector<std::string>{""});
}

// A name that could leave the text folder is not used as one.
TEST_F(InGameTexts, ANameOfOtherCharactersIsNotAPath) {
    EGL::LoadInGameTexts("../de");
    EXPECT_STREQ(EGL::GetInGameTextsLanguage(), "tw");
    EXPECT_EQ(EGL::GetInGameText("ingame/title"), u"dev title");
    // The hook still receives the name as it was asked for, although the developers' texts were
    // loaded.
    EXPECT_EQ(g_InGameHookCalls, std::vector<std::string>{"../de"});
}

}  // namespace
