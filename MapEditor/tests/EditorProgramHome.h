#pragma once
// The on-screen tests' home for one run of the editor (header only, for
// test programs): the user's documents, settings and registry inside a
// fresh folder, the rest of the environment as the test has it.  The
// program's own leak check is off (LeakSanitizer's tracer can crash at exit
// on a loaded machine); the unit tests keep theirs.  The pictures the tests
// keep go to the build tree's artefacts.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Gfx/Image/Image.h"
#include "Platform/Gfx/Image/Png.h"
#include "Platform/TestSupport/X11Program.h"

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
    // The machine of this home is a development machine (its Internal menu
    // opens and saves map folders).
    void MakeDevelopmentMachine() const {
        std::filesystem::create_directories(Home / "machine/tw-registry");
        std::ofstream(Home / "machine/tw-registry/LocalMachine.reg")
            << "[Software\\Varnel\\Kelmarsh\\Development]\n\"DevelopmentMachine\"=dword:00000001\n";
    }
    SProgramHome(const SProgramHome&) = delete;
    SProgramHome& operator=(const SProgramHome&) = delete;
};

// The whole picture of a shot as <folder>/<name>; false (with the reason)
// when it cannot be encoded.
inline bool KeepPicture(const TwX11Test::SShot& shot, const std::string& folder, const std::string& name,
                        std::string* error) {
    Platform::Gfx::Image picture;
    picture.width = shot.Width;
    picture.height = shot.Height;
    picture.pixels = shot.Rgba;
    std::vector<uint8_t> png;
    if (Platform::Gfx::EncodePng(picture, &png, error) != Platform::S_OK) return false;
    std::filesystem::create_directories(folder);
    std::ofstream(std::filesystem::path(folder) / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return true;
}

// A whole file's bytes; empty when it cannot be read.
inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Windows come and go while a test looks for one by name: a window that
// went between the listing and the question is no error.
inline int IgnoreVanishedWindows(Display*, XErrorEvent* error) {
    if (error->error_code != BadWindow && error->error_code != BadMatch && error->error_code != BadDrawable) {
        ADD_FAILURE() << "X error " << static_cast<int>(error->error_code);
    }
    return 0;
}

// The test's X server, which must offer XTest; windows that vanish while
// a test asks after them are forgiven.  A fatal failure when either is
// missing.
inline void OpenTestDisplay(Display** display) {
    *display = XOpenDisplay(nullptr);
    ASSERT_NE(*display, nullptr) << "no X server (the test command starts one)";
    XSetErrorHandler(IgnoreVanishedWindows);
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(*display, &event, &error, &major, &minor)) << "the X server has no XTest";
}

}  // namespace TwEditorTest
