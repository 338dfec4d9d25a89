/*
 * Tests the per-user secret key, which is made in a file on first use and read from there
 * afterwards. Each test works in a temporary folder and points the key functions at a path inside
 * it, or changes XDG_CONFIG_HOME to see which path is chosen by default. Together they fix the
 * rules for the file: made with mode 0600 in a folder with 0700, exactly kUserSecretKeySize bytes
 * long, and refused but left alone if it does not comply.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "TwLib/System/UserSecretKey.h"

namespace {

class UserSecretKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "tw_secret_key_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override {
        // The path is global and would otherwise still point into the folder removed next, and
        // reach the test of the default path.
        Tw::SetUserSecretKeyFile(Tw::CStr());
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
    static mode_t ModeOf(const std::string& path) {
        struct stat info {};
        // A file that cannot be looked up gives 0, which fails every mode comparison made here.
        return stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
    }
    void WriteKeyFile(const std::string& path, const std::string& bytes, mode_t mode) {
        std::ofstream(path, std::ios::binary) << bytes;
        // Set explicitly, because the mode of a newly created file depends on the umask.
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
    }

    std::string m_Folder;
};

TEST_F(UserSecretKeyTest, MadeOnFirstUsePrivateAndStable) {
    // Neither config nor tw exists yet, so making the key has to make both folders.
    const std::string path = m_Folder + "/config/tw/UserSecretKey.bin";
    Tw::SetUserSecretKeyFile(path.c_str());
    Tw::SUserSecretKey first{};
    Tw::CStr error;
    ASSERT_TRUE(Tw::GetUserSecretKey(first, error)) << error.c_str();
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(ModeOf(m_Folder + "/config/tw"), 0700u);
    EXPECT_EQ(std::filesystem::file_size(path), Tw::kUserSecretKeySize);

    // The second call must find the key of the first one, not make a new one.
    Tw::SUserSecretKey second{};
    ASSERT_TRUE(Tw::GetUserSecretKey(second, error));
    EXPECT_EQ(memcmp(first.Bytes, second.Bytes, Tw::kUserSecretKeySize), 0);
    // Random, not a constant: another user's key differs.
    Tw::SetUserSecretKeyFile((m_Folder + "/other/UserSecretKey.bin").c_str());
    Tw::SUserSecretKey other{};
    ASSERT_TRUE(Tw::GetUserSecretKey(other, error));
    EXPECT_NE(memcmp(first.Bytes, other.Bytes, Tw::kUserSecretKeySize), 0);
    // Nothing is left behind beside the key.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_Folder + "/config/tw"),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(UserSecretKeyTest, KeyFilesNotPrivateOrMalformedAreNotUsed) {
    const std::string path = m_Folder + "/UserSecretKey.bin";
    Tw::SetUserSecretKeyFile(path.c_str());
    const std::string bytes(Tw::kUserSecretKeySize, 'k');
    struct SCase {
        std::string content;
        mode_t mode;
    };
    // Readable by others, writable by the group, one byte short, one byte too long: each case
    // breaks a single rule and is right otherwise.
    for (const SCase& c : {SCase{bytes, 0644}, SCase{bytes, 0620}, SCase{bytes.substr(1), 0600},
                           SCase{bytes + "x", 0600}}) {
        std::filesystem::remove(path);
        WriteKeyFile(path, c.content, c.mode);
        Tw::SUserSecretKey key{};
        Tw::CStr error;
        EXPECT_FALSE(Tw::GetUserSecretKey(key, error)) << c.mode;
        EXPECT_NE(strstr(error.c_str(), "not used"), nullptr) << error.c_str();
        // The file the user has is left as it is.
        EXPECT_EQ(ModeOf(path), c.mode);
    }
    // A link is not followed, even to a private key file.
    std::filesystem::remove(path);
    WriteKeyFile(m_Folder + "/elsewhere", bytes, 0600);
    // The target is private and of the right size, so the link itself is the only reason to
    // refuse.
    std::filesystem::create_symlink(m_Folder + "/elsewhere", path);
    Tw::SUserSecretKey key{};
    Tw::CStr error;
    EXPECT_FALSE(Tw::GetUserSecretKey(key, error));

    // A private file of the right size is the key.
    std::filesystem::remove(path);
    WriteKeyFile(path, bytes, 0600);
    // The same path was refused just before; the refusal must not stick once the file is in order.
    ASSERT_TRUE(Tw::GetUserSecretKey(key, error)) << error.c_str();
    EXPECT_EQ(memcmp(key.Bytes, bytes.data(), bytes.size()), 0);
}

TEST_F(UserSecretKeyTest, DefaultFileLivesInTheUsersConfigurationFolder) {
    const char* old = getenv("XDG_CONFIG_HOME");
    // Copied, because setenv may invalidate the text old points to. Afterwards old only tells
    // whether the variable was set.
    const std::string saved = old != nullptr ? old : "";
    setenv("XDG_CONFIG_HOME", m_Folder.c_str(), 1);
    EXPECT_EQ(std::string(Tw::GetUserSecretKeyFile().c_str()), m_Folder + "/tw-registry/UserSecretKey.bin");
    // Relative configuration folders are not used; the home folder's is.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    const char* home = getenv("HOME");
    // Without an absolute home folder there is no expected path to compare with.
    if (home != nullptr && home[0] == '/') {
        EXPECT_EQ(std::string(Tw::GetUserSecretKeyFile().c_str()),
                  std::string(home) + "/.config/tw-registry/UserSecretKey.bin");
    }
    // Being unset and being set to an empty text are different states, so each is restored in its
    // own way.
    if (old != nullptr) {
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

}  // namespace
