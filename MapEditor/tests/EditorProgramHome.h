#pragma once
// The on-screen tests' home for one run of the editor (header only, for
// test programs): the user's documents, settings and registry inside a
// fresh folder, the rest of the environment as the test has it.  The
// program's own leak check is off (LeakSanitizer's tracer can crash at exit
// on a loaded machine); the unit tests keep theirs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace TwEditorTest {

struct SProgramHome {
    std::filesystem::path Home;
    std::vector<std::string> Variables;
    std::vector<char*> Environment;

    explicit SProgramHome(const std::string& name, std::vector<std::string> extra = {}) {
        namespace fs = std::filesystem;
        Home = fs::path(::testing::TempDir()) / (name + "-" + std::to_string(getpid()));
        fs::remove_all(Home);
        fs::create_directories(Home);
        Variables = {"XDG_DOCUMENTS_DIR=" + (Home / "Documents").string(),
                     "XDG_CONFIG_HOME=" + (Home / "config").string(),
                     "XDG_CONFIG_DIRS=" + (Home / "machine").string()};
        Variables.insert(Variables.end(), extra.begin(), extra.end());
        std::string asan;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (std::strncmp(*entry, "ASAN_OPTIONS=", 13) == 0) {
                asan = *entry + 13;
                continue;
            }
            Environment.push_back(*entry);
        }
        Variables.push_back("ASAN_OPTIONS=" + (asan.empty() ? asan : asan + ":") + "detect_leaks=0");
        for (std::string& variable : Variables) Environment.push_back(variable.data());
        Environment.push_back(nullptr);
    }
    ~SProgramHome() {
        std::error_code ignored;
        std::filesystem::remove_all(Home, ignored);
    }
    SProgramHome(const SProgramHome&) = delete;
    SProgramHome& operator=(const SProgramHome&) = delete;
};

}  // namespace TwEditorTest
