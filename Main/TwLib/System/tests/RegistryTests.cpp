/*
 * Tests the registry functions over a store kept in two text files, a user hive and a machine
 * hive. Each RegistryTest case gets its own temporary folder and installs its store as the global
 * one. Tests write hive text by hand with WriteHive and read it through the functions, or write
 * through the functions and check the result. The scope number picks the hives: 0 the machine's, 1
 * and 3 the user's, 2 the user's first and then the machine's. The identifier test at the end uses
 * none of this.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>

#include "TwLib/System/FileRegistryStore.h"
#include "TwLib/System/Registry.h"
#include "TwLib/System/Uuid.h"

namespace {

constexpr const char* kEngineKey = "Software\\Varnel\\Kelmarsh";

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "tw_registry_XXXXXX";
        // mkdtemp writes the unique name into the string itself, hence the writable data().
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
        // Neither the user nor the machine folder exists yet. WriteHive makes the one it needs,
        // and a write through the store has to make its own.
        m_Store = std::make_unique<Tw::CFileRegistryStore>((m_Folder + "/user/CurrentUser.reg").c_str(),
                                                           (m_Folder + "/machine/LocalMachine.reg").c_str());
        Tw::SetRegistryStore(m_Store.get());
    }
    void TearDown() override {
        // Taken out first, because the global pointer must not outlast m_Store, which goes with
        // the fixture.
        Tw::SetRegistryStore(nullptr);
        std::string command = "rm -rf '" + m_Folder + "'";
        (void)!system(command.c_str());
    }
    void WriteHive(const char* hive, const std::string& text) {
        std::string folder = m_Folder + "/" + hive;
        // The result is not looked at: on a second write to the same hive the folder is already
        // there.
        mkdir(folder.c_str(), 0755);
        std::ofstream(folder + (std::string(hive) == "user" ? "/CurrentUser.reg" : "/LocalMachine.reg"),
                      std::ios::binary)
            << text;
    }
    std::string ReadString(int32_t scope, const char* name) {
        Tw::CStr value("stale");
        if (!Tw::ReadRegistryString(scope, kEngineKey, "Development", name, value)) {
            EXPECT_TRUE(value.IsEmpty());
            return "<none>";
        }
        return value.c_str();
    }
    std::string m_Folder;
    std::unique_ptr<Tw::CFileRegistryStore> m_Store;
};

TEST_F(RegistryTest, ScopesAskTheirHivesInOrder) {
    WriteHive("machine", "[Software\\Varnel\\Kelmarsh\\Development]\n\"Both\"=\"machine\"\n\"MachineOnly\"=\"m\"\n");
    // Differs from the machine hive in letter case and line ends: keys and names match without
    // regard to case, and both \n and \r\n are read.
    WriteHive("user", "[SOFTWARE\\varnel\\KELMARSH\\development]\r\n\"both\"=\"user\"\r\n\"UserOnly\"=\"u\"\r\n");
    struct {
        int32_t scope;
        const char* name;
        const char* expected;
    } cases[] = {
        {0, "Both", "machine"}, {1, "Both", "user"},     {2, "Both", "user"},     {3, "Both", "user"},
        {0, "MachineOnly", "m"}, {1, "MachineOnly", "<none>"}, {2, "MachineOnly", "m"}, {3, "MachineOnly", "<none>"},
        {0, "UserOnly", "<none>"}, {1, "UserOnly", "u"}, {2, "UserOnly", "u"},   {3, "UserOnly", "u"},
        {4, "Both", "<none>"},   {-1, "Both", "<none>"},
    };
    // "Both" shows which hive answers first, the other two names whether a second hive is asked:
    // only scope 2 finds both of them. The scopes 4 and -1 find nothing, although the value is in
    // both hives.
    for (const auto& c : cases) {
        EXPECT_EQ(ReadString(c.scope, c.name), c.expected) << "scope " << c.scope << " " << c.name;
    }
}

TEST_F(RegistryTest, NumbersAndTextsAreDistinctKinds) {
    // 0x2a is 42. FourBytes holds the same number as raw bytes, which is another kind of value,
    // and the digits of Broken are too few for a dword.
    WriteHive("machine",
              "; values\n[Software\\Varnel\\Kelmarsh\\Development]\n"
              "\"Number\"=dword:0000002a\n\"Text\"=\"42 \\\"quoted\\\" back\\\\slash\"\n"
              "\"FourBytes\"=hex:2a,00,00,00\n\"Broken\"=dword:12\n");
    uint32_t number = 7;
    EXPECT_TRUE(Tw::ReadRegistryDword(0, kEngineKey, "Development", "Number", number));
    EXPECT_EQ(number, 42u);
    // Set again so that the check after the three failed reads shows that they leave the caller's
    // number alone.
    number = 7;
    EXPECT_FALSE(Tw::ReadRegistryDword(0, kEngineKey, "Development", "Text", number));
    EXPECT_FALSE(Tw::ReadRegistryDword(0, kEngineKey, "Development", "FourBytes", number));
    EXPECT_FALSE(Tw::ReadRegistryDword(0, kEngineKey, "Development", "Broken", number));
    EXPECT_EQ(number, 7u);
    // The kinds are kept apart in this direction too: a number is not turned into text.
    EXPECT_EQ(ReadString(0, "Number"), "<none>");
    EXPECT_EQ(ReadString(0, "Text"), "42 \"quoted\" back\\slash");
    // The base key may end with a backslash; the subkey may be empty.
    EXPECT_TRUE(Tw::ReadRegistryDword(0, "Software\\Varnel\\Kelmarsh\\", "Development", "Number", number));
    EXPECT_TRUE(Tw::ReadRegistryDword(0, "Software\\Varnel\\Kelmarsh\\Development", "", "Number", number));
    EXPECT_TRUE(Tw::ReadRegistryDword(0, "Software\\Varnel\\Kelmarsh\\Development", nullptr, "Number", number));
}

TEST_F(RegistryTest, WritesGoToTheFirstWritableHiveAndKeepOtherValues) {
    EXPECT_TRUE(Tw::WriteRegistryString(2, kEngineKey, "MapEditor", "MapPath", "C:\\Maps\\Grüße"));
    EXPECT_TRUE(Tw::WriteRegistryDword(2, kEngineKey, "MapEditor", "Count", 0xFFFFFFFFu));
    // The same name in other letters, so this replaces the first text; the read of "MapPath" below
    // gets the new one.
    EXPECT_TRUE(Tw::WriteRegistryString(2, kEngineKey, "MapEditor", "mappath", "D:\\Maps\\Grüße"));
    Tw::CStr text;
    EXPECT_TRUE(Tw::ReadRegistryString(1, kEngineKey, "MapEditor", "MapPath", text));
    EXPECT_STREQ(text.c_str(), "D:\\Maps\\Grüße");
    // Scope 2 stopped at the user hive, so the machine hive has no such value.
    EXPECT_FALSE(Tw::ReadRegistryString(0, kEngineKey, "MapEditor", "MapPath", text));
    uint32_t number = 0;
    EXPECT_TRUE(Tw::ReadRegistryDword(3, kEngineKey, "MapEditor", "Count", number));
    EXPECT_EQ(number, 0xFFFFFFFFu);

    // A machine hive that cannot be written: scope 0 fails, the user hive
    // is untouched, and scope 2 still writes the user's.
    std::ofstream(m_Folder + "/machine") << "a file where the folder should be";
    EXPECT_FALSE(Tw::WriteRegistryString(0, kEngineKey, "Development", "Language", "de"));
    EXPECT_TRUE(Tw::ReadRegistryString(1, kEngineKey, "MapEditor", "MapPath", text));
    EXPECT_TRUE(Tw::WriteRegistryString(2, kEngineKey, "Development", "Language", "fr"));
    EXPECT_EQ(ReadString(1, "Language"), "fr");
}

TEST_F(RegistryTest, RewritingAHiveKeepsEveryLineItCouldNotRead) {
    const std::string engine = std::string(kEngineKey) + "\\Development";
    // Mixes line ends, a comment, a value and a line that cannot be parsed, an empty key name and
    // zero bytes, all of which must survive a rewrite. The length 18 takes in the zero byte;
    // without it the text would end after "[Software".
    const std::string original = std::string("; written by hand\r\n") +
                                 "[" + engine + "]\r\n" +
                                 "\"Language\"=\"de\"\r\n" +
                                 "\"Broken\"=nonsense\r\n" +
                                 "a line in no known form\r\n" +
                                 "\r\n" +
                                 "[]\n" +
                                 "\"UnderNoKey\"=dword:00000002\n" +
                                 std::string("[Software\0Hidden]\n", 18) +
                                 "\"Kept\"=dword:00000001\n" +
                                 std::string("[Other]\n\"Na\0me\"=dword:00000003\n", 30) +
                                 "[Other]\n" +
                                 "\"Later\"=dword:00000004\n";
    WriteHive("user", original);
    EXPECT_EQ(ReadString(1, "Language"), "de");
    // A new value goes behind the key's last line; a known one changes in place.
    EXPECT_TRUE(Tw::WriteRegistryString(1, kEngineKey, "Development", "Added", "x"));
    // The name is found without regard to case but written as the caller spells it, so the line
    // changes to "language"="fr".
    EXPECT_TRUE(Tw::WriteRegistryString(1, kEngineKey, "Development", "language", "fr"));
    EXPECT_TRUE(Tw::WriteRegistryDword(1, "Other", nullptr, "New", 5));
    std::ifstream file(m_Folder + "/user/CurrentUser.reg", std::ios::binary);
    const std::string rewritten((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string expected = original;
    // 15 is the length of the old line without its line end: 10 for the quoted name, 1 for the
    // equals sign, 4 for the quoted text.
    expected.replace(expected.find("\"Language\"=\"de\""), 15, "\"language\"=\"fr\"");
    // The + 2 steps over the \r\n of the key's last line, so the new value lands before the blank
    // line and not after it. It ends in \n, although its neighbours end in \r\n.
    expected.insert(expected.find("\r\n\r\n[]") + 2, "\"Added\"=\"x\"\n");
    // The last line of this key is also the last of the file, so the value goes to the end,
    // written with eight digits.
    expected += "\"New\"=dword:00000005\n";
    EXPECT_EQ(rewritten, expected);
    EXPECT_EQ(ReadString(1, "Language"), "fr");
    EXPECT_EQ(ReadString(1, "Added"), "x");
    uint32_t number = 0;
    EXPECT_TRUE(Tw::ReadRegistryDword(1, "Other", nullptr, "Later", number));
    EXPECT_EQ(number, 4u);
    // A hive that is no regular file is not read (and does not block).
    const std::string pipe = m_Folder + "/machine/LocalMachine.reg";
    mkdir((m_Folder + "/machine").c_str(), 0755);
    // Opening a pipe for reading normally waits for a writer, so a plain open of the hive would
    // hang the test here.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(ReadString(0, "Language"), "<none>");
    EXPECT_FALSE(Tw::WriteRegistryString(0, kEngineKey, "Development", "Language", "de"));
}

TEST_F(RegistryTest, NamesAndSizesAreBounded) {
    uint32_t number = 0;
    // An empty or null base key is refused even when a subkey is given, and so is an empty or null
    // value name.
    EXPECT_FALSE(Tw::WriteRegistryString(1, "", "Sub", "Name", "x"));
    EXPECT_FALSE(Tw::WriteRegistryString(1, nullptr, "Sub", "Name", "x"));
    EXPECT_FALSE(Tw::WriteRegistryString(1, kEngineKey, "Sub", "", "x"));
    EXPECT_FALSE(Tw::ReadRegistryDword(1, kEngineKey, "Sub", nullptr, number));

    // Key paths up to 511 characters.
    const std::string base(500, 'k');
    // 500 letters, a backslash and 10 letters make 511; with 11 letters the path has 512 and is
    // refused.
    EXPECT_TRUE(Tw::WriteRegistryString(1, base.c_str(), std::string(10, 's').c_str(), "Name", "x"));
    EXPECT_FALSE(Tw::WriteRegistryString(1, base.c_str(), std::string(11, 's').c_str(), "Name", "x"));

    // Texts up to 511 characters are read.
    EXPECT_TRUE(Tw::WriteRegistryString(1, kEngineKey, "Development", "Fits", std::string(511, 'a').c_str()));
    // Only reading has this limit: the write of 512 characters succeeds, and the read then fails
    // instead of cutting the text.
    EXPECT_TRUE(Tw::WriteRegistryString(1, kEngineKey, "Development", "TooLong", std::string(512, 'a').c_str()));
    EXPECT_EQ(ReadString(1, "Fits"), std::string(511, 'a'));
    EXPECT_EQ(ReadString(1, "TooLong"), "<none>");
}

TEST_F(RegistryTest, DevelopmentValuesOfTheLocalMachine) {
    Tw::SetEngineRegistryKey(kEngineKey);
    WriteHive("user", "[Software\\Varnel\\Kelmarsh\\Development]\n\"DevelopmentMachine\"=dword:00000001\n");
    // Called again after each change of a hive and before the flag is asked for.
    Tw::InitDevelopmentMachineFlag();
    EXPECT_FALSE(Tw::IsDevelopmentMachine());  // the current user's value does not count
    // The file is replaced without going through the store, which must still answer from the new
    // text.
    WriteHive("machine",
              "[Software\\Varnel\\Kelmarsh\\Development]\n\"DevelopmentMachine\"=dword:00000001\n\"Language\"=\"de\"\n");
    Tw::InitDevelopmentMachineFlag();
    EXPECT_TRUE(Tw::IsDevelopmentMachine());
    EXPECT_EQ(ReadString(0, "Language"), "de");
    WriteHive("machine", "[Software\\Varnel\\Kelmarsh\\Development]\n\"DevelopmentMachine\"=dword:00000000\n");
    Tw::InitDevelopmentMachineFlag();
    EXPECT_FALSE(Tw::IsDevelopmentMachine());
    // The engine key is global, so it is cleared for the tests that follow.
    Tw::SetEngineRegistryKey("");
}

TEST(Uuid, TwoIdentifiersDifferInTheStandardTextForm) {
    Tw::CStr first;
    Tw::CStr second;
    Tw::CreateUuidString(first);
    Tw::CreateUuidString(second);
    // The fixed 4 is the version. [89ab] is the variant: with the top two bits at 10, only these
    // four digits are possible.
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(first.c_str(), form)) << first.c_str();
    EXPECT_TRUE(std::regex_match(second.c_str(), form)) << second.c_str();
    EXPECT_NE(first, second);
}

}  // namespace
