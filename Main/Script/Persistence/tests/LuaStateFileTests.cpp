/*
 * Checks the file form of a saved script state, in which a digest made with the user's key decides
 * whether functions are loaded. Files whose digest is valid bring back everything; from others
 * that can be read only plain values load, and the result says what was refused and why. Each test
 * has its own temporary folder for key files, writes from m_State and reads into m_Target.
 * Unsigned files are made by cutting the last 40 bytes off a signed one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "Script/Lua/RegisteredTables.h"
#include "Script/Persistence/LuaStateFile.h"
#include "Script/Persistence/tests/LuaPersistenceTestSupport.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/System/UserSecretKey.h"

namespace {

using EScr::ELuaStateFileDigest;
using Tw::Testing::MessageOf;

class LuaStateFileTest : public EScrTest::CLuaPersistenceTest {
protected:
    void SetUp() override {
        CLuaPersistenceTest::SetUp();
        // mkdtemp replaces the six X characters in this string, so it must be writable and becomes
        // the folder's name.
        std::string pattern = ::testing::TempDir() + "tw_lua_state_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
        UseKey("user");
        Run("greeting = 'hello'\nlocal n = 4\nfunction twice() return 2 * n end\nkept = {twice, 'x'}");
    }
    void TearDown() override {
        // The key file setting outlives the test object, so it is reset before the folder it
        // points into is removed.
        Tw::SetUserSecretKeyFile(Tw::CStr());
        // Passing an error code keeps a failed removal from throwing and skipping the base class's
        // cleanup.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
        CLuaPersistenceTest::TearDown();
    }
    // Switches to the key of another user (made on first use).
    void UseKey(const std::string& user) {
        // Each user has a folder of their own, so returning to an earlier user finds the same key
        // again.
        m_KeyFile = m_Folder + "/" + user + "/UserSecretKey.bin";
        Tw::SetUserSecretKeyFile(m_KeyFile.c_str());
    }
    std::string Write(uint32_t mode) {
        Tw::CMemoryStream stream;
        EScr::WriteLuaStateFile(m_State, stream, mode, "GlobalLuaState.bin");
        return Tw::Testing::StreamText(stream);
    }
    EScr::SLuaStateFileResult Read(const std::string& file) {
        return EScr::ReadLuaStateFile(m_Target, file.data(), file.size(), "GlobalLuaState.bin");
    }

    std::string m_Folder;
    std::string m_KeyFile;
};

TEST_F(LuaStateFileTest, FilesThisProgramWroteLoadWithTheirFunctions) {
    for (uint32_t mode : {Tw::SerializationModeBinary, Tw::SerializationModeXml, Tw::SerializationModeLeanBinary}) {
        const std::string file = Write(mode);
        // A signed file ends with this 8-byte mark, whatever form the state itself is in.
        EXPECT_EQ(file.substr(file.size() - 8), "TwLuaSg1");
        ASSERT_TRUE(m_Target->RunString("twice = nil\nkept = nil"));
        const EScr::SLuaStateFileResult result = Read(file);
        EXPECT_EQ(result.Digest, ELuaStateFileDigest::Valid) << mode;
        EXPECT_TRUE(result.AllLoaded());
        EXPECT_EQ(result.Message, "");
        // Both calls give 2 * 4 = 8, and the addition is done before the concatenation: 16, then x
        // and hello.
        EXPECT_EQ(Evaluate("twice() + kept[1]() .. kept[2] .. greeting"), "16xhello") << mode;
    }
}

TEST_F(LuaStateFileTest, FromAnyOtherFileOnlyThePlainValuesLoad) {
    const std::string signedFile = Write(Tw::SerializationModeBinary);
    std::string changed = signedFile;
    // The new word has the same length, so the file still reads correctly and only the digest can
    // tell the change.
    changed.replace(changed.find("hello"), 5, "jello");
    // The 40 bytes are the 8-byte mark and the 32 bytes before it.
    const std::string unsignedFile = signedFile.substr(0, signedFile.size() - 40);
    struct SCase {
        const char* what;
        std::string file;
        const char* user;
        ELuaStateFileDigest digest;
        const char* reason;
        const char* greeting;
    };
    const SCase cases[] = {
        {"no digest", unsignedFile, "user", ELuaStateFileDigest::None, "not written by this program", "hello"},
        {"changed", changed, "user", ELuaStateFileDigest::Mismatch, "changed or written by another user", "jello"},
        {"another user's", signedFile, "other", ELuaStateFileDigest::Mismatch, "changed or written by another user",
         "hello"},
    };
    for (const SCase& c : cases) {
        // The files were all written with the key of "user", so only the reading side changes
        // here.
        UseKey(c.user);
        ASSERT_TRUE(m_Target->RunString("function twice() return 0 end\nkept = nil\ngreeting = nil"));
        const EScr::SLuaStateFileResult result = Read(c.file);
        EXPECT_EQ(result.Digest, c.digest) << c.what;
        // twice and kept[1] are the same function, so it counts once.
        EXPECT_EQ(result.RefusedFunctions, 1u) << c.what;
        EXPECT_EQ(std::string(result.Message.c_str()),
                  std::string("Lua state \"GlobalLuaState.bin\": 1 saved function(s) not loaded: the file was ") +
                      c.reason)
            << c.what;
        // The state's own function stays; the table keeps its plain entry only.
        EXPECT_EQ(Evaluate("twice() .. tostring(kept[1]) .. kept[2] .. greeting"), std::string("0nilx") + c.greeting)
            << c.what;
    }
}

// A file this program did not sign cannot take hold of the host: no
// metatable on the globals (weak, locked or diverting) and none of the
// host's own tables replaced; both are counted and told.  A signed file
// keeps what the state had.
TEST_F(LuaStateFileTest, UnsignedFilesCannotTakeOverTheGlobals) {
    // Makes Trigger one of the host's tables, which a script state does not save and an unsigned
    // file may not replace.
    EScr::AddRegisteredTable("Trigger");
    struct SCase {
        const char* what;
        const char* metatable;
    };
    const SCase cases[] = {
        {"weak", "{__mode = 'kv'}"},
        {"locked", "{__metatable = 'locked'}"},
        {"diverting", "{__index = {diverted = 'yes'}, __newindex = {}}"},
    };
    for (const SCase& c : cases) {
        // Saved under a name of the same length, then renamed in the file.
        Run(std::string("Trigxer = {RequestTrigger = 'replaced'} setmetatable(_G, ") + c.metatable + ")");
        // The metatable is on the globals while they are saved, so it goes into the file together
        // with the table.
        std::string signedFile = Write(Tw::SerializationModeBinary);
        // Removed through the C API because setmetatable in a script raises an error when the
        // metatable has a __metatable field, as in the "locked" case.
        lua_pushnil(m_State->GetLua());
        lua_setmetatable(m_State->GetLua(), LUA_GLOBALSINDEX);
        Run("Trigxer = nil");
        std::string unsignedFile = signedFile.substr(0, signedFile.size() - 40);
        unsignedFile.replace(unsignedFile.find("Trigxer"), 7, "Trigger");

        ASSERT_TRUE(m_Target->RunString("Trigger = {RequestTrigger = 'host'}"));
        const EScr::SLuaStateFileResult result = Read(unsignedFile);
        // One for the metatable of the globals and one for Trigger.
        EXPECT_EQ(result.RefusedGlobals, 2u) << c.what;
        EXPECT_NE(std::string(result.Message.c_str()).find("2 global value(s) not loaded"), std::string::npos)
            << c.what << ": " << result.Message.c_str();
        // The nil for diverted shows that no __index of the file is active, while greeting shows
        // that plain values still load.
        EXPECT_EQ(Evaluate("tostring(getmetatable(_G)) .. Trigger.RequestTrigger .. tostring(diverted) .. greeting"),
                  "nilhostnilhello")
            << c.what;
        // Signed by this program: the metatable comes back as it was saved.
        EXPECT_EQ(Read(signedFile).RefusedGlobals, 0u) << c.what;
        lua_State* T = m_Target->GetLua();
        // lua_getmetatable answers 0 and pushes nothing when there is none; otherwise the
        // metatable stays on the stack until it is cleared below.
        EXPECT_NE(lua_getmetatable(T, LUA_GLOBALSINDEX), 0) << c.what;
        lua_settop(T, 0);
        lua_pushnil(T);
        // Takes the metatable off the target's globals again, so the next case starts without one.
        lua_setmetatable(T, LUA_GLOBALSINDEX);
    }
}

TEST_F(LuaStateFileTest, WithoutAUsableKeyFunctionsNeitherSaveForLaterNorLoad) {
    const std::string signedFile = Write(Tw::SerializationModeBinary);
    // A key file others can read is not used.
    ASSERT_EQ(chmod(m_KeyFile.c_str(), 0644), 0);
    // The file itself is unchanged and signed; the functions are refused only because it cannot be
    // checked.
    EScr::SLuaStateFileResult result = Read(signedFile);
    EXPECT_EQ(result.Digest, ELuaStateFileDigest::NoKey);
    EXPECT_EQ(result.RefusedFunctions, 1u);
    EXPECT_NE(std::string(result.Message.c_str()).find("the key to check the file with is missing"),
              std::string::npos);
    // Written without a key, a file carries no digest.
    const std::string unsignedFile = Write(Tw::SerializationModeBinary);
    // Apart from the missing last 40 bytes the content is identical, so the functions are still
    // written.
    EXPECT_EQ(unsignedFile, signedFile.substr(0, signedFile.size() - 40));
    ASSERT_EQ(chmod(m_KeyFile.c_str(), 0600), 0);
    // The key can be used again, so the result None is due to the file and not to the key.
    result = Read(unsignedFile);
    EXPECT_EQ(result.Digest, ELuaStateFileDigest::None);
    EXPECT_EQ(result.RefusedFunctions, 1u);
}

TEST_F(LuaStateFileTest, UnreadableFilesChangeNothing) {
    const std::string file = Write(Tw::SerializationModeBinary);
    ASSERT_TRUE(m_Target->RunString("greeting = 'before'"));
    // Tried are a file cut in half, a start and an end with most of the content missing, the
    // closing mark alone, and no bytes at all.
    for (const std::string& bad : {file.substr(0, file.size() / 2), file.substr(0, 12) + file.substr(file.size() - 40),
                                   std::string("TwLuaSg1"), std::string()}) {
        EXPECT_NE(MessageOf([&] { Read(bad); }), "<no exception>") << bad.size();
        EXPECT_EQ(Evaluate("greeting .. tostring(twice)"), "beforenil");
    }
}

}  // namespace
