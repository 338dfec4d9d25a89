#pragma once
// A map world over the build's sample data: the type data loaded once per
// process (the data mounted as the editor mounts it), the world's start-up
// scripts from a folder of the test, and a folder of the test on the disk
// for the maps written.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MapEditor/Document/MapWorld.h"
#include "TwLib/Errors/UserNotify.h"

namespace EGL {
class CGameLogic;
class CLandscape;
}  // namespace EGL

namespace GGlue {
class CGluePropsMgr;
}  // namespace GGlue

namespace MapWorldTest {

// Message boxes of the code under test, recorded.
struct SRecordingNotify : Tw::IUserNotifySink {
    void ShowMessageBox(const char* caption, const char* text, uint32_t) override {
        Boxes.push_back(std::string(caption) + ": " + text);
    }
    void SetClipboardText(const char*) override {}
    void DebugOutput(const char*) override {}
    std::vector<std::string> Boxes;
};

class CMapWorldTest : public ::testing::Test {
public:
    // The sample data's build folder.
    static std::string DataRoot();
    // The type data's init record, and the folder of the start-up scripts.
    static const EGL::SGameLogicInit& TypeDataInit();
    // The type data itself (the display's terrain types among them).
    static GGlue::CGluePropsMgr& TypeDataProps();
    static std::string ScriptsFolder();
    // Only the tests' scripts folder mounted (no data behind it), and the
    // data with the scripts in front of it again.
    static void MountOnlyScripts();
    static void MountDataAndScripts();

protected:
    void SetUp() override;
    void TearDown() override;

    // A world of the add-on (0: the base game).
    MapWorld& World(uint32_t addOn = 0);
    EGL::CGameLogic& Logic();
    EGL::CLandscape& Landscape();
    // A new, empty folder of the test and a path below the test's root.
    std::string Folder(const std::string& name);
    // An entity of the type (by name) at the position; its ID.
    uint32_t Place(const char* type, float x, float y);
    // One territory of the player over the whole map.
    void GiveTheMapTo(int32_t player);
    // The name of a sound-point entity type (its props have a tag).
    static std::string SoundPointType();
    // The entities of the logic as "type@x,y" texts, sorted.
    static std::vector<std::string> Entities();
    std::unique_ptr<MapWorld> m_World;
    SRecordingNotify m_Notify;
    Tw::IUserNotifySink* m_PreviousNotify = nullptr;
    std::string m_Root;
};

}  // namespace MapWorldTest
