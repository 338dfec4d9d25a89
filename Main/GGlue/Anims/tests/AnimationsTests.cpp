/*
 * Checks the path from the XML files through the animation cache to the finished props, using real
 * files in a temporary data setup. The fixture holds the ID manager and the cache that the loaders
 * share, so a test calls LoadAnimations first and then hands both to LoadAnimProps. One test
 * leaves the cache out and registers its names by hand to look at the reading of AnimProps.xml
 * alone. The last test calls the two helper functions directly, without files.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EGameLogic/Props/AnimProps.h"
#include "GGlue/Anims/AnimationCache.h"
#include "GGlue/Anims/GlueAnimsPropsMgr.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

using namespace GGlue;
using GGlue::Testing::CDataFolder;
using GGlue::Testing::MessageOf;

// The duration is passed as text so that it reaches the file exactly as the test wrote it.
std::string Animation(const std::string& name, uint64_t time, uint32_t length, const char* duration) {
    return "<Animation><FileName>" + name + "</FileName><Timestamp>" + std::to_string(time) +
           "</Timestamp><FileLength>" + std::to_string(length) + "</FileLength><AnimationDuration>" + duration +
           "</AnimationDuration></Animation>";
}

std::string Root(const std::string& items) { return "<Root>" + items + "</Root>"; }

class AnimationsTest : public ::testing::Test {
protected:
    // A fake animation file and its information as the file system reports it.
    Tw::SFileInfo WriteAnm(const std::string& name, const std::string& bytes) {
        m_Data.Write("Graphics\\Animations\\" + name + ".anm", bytes);
        return Tw::GetFileSystemMgr()->GetFileInfo(("Graphics\\Animations\\" + name + ".anm").c_str(), 0, nullptr);
    }

    CDataFolder m_Data;
    // Starts empty for each test, so the first name registered gets number 1 and the expected IDs
    // can be written as plain numbers.
    Tw::CIDManager m_Animations;
    CAnimCache m_Cache;
};

TEST_F(AnimationsTest, TheFirstItemOfANameStaysAndTheExtensionOnlyAdds) {
    // Of these four items two are kept: the second U_Walk repeats a name and the last has no name,
    // so neither takes a number.
    m_Data.WriteXml("Config\\animations.xml",
                    Root(Animation("U_Walk", 10, 100, "1.5") + Animation("U_Idle", 20, 200, "2") +
                         Animation("U_Walk", 30, 300, "9") + Animation("", 1, 1, "1")));
    // U_Idle is known from the base file by now, so its values 40, 400 and 7 must not show up;
    // U_Ride is new and gets the next number, 3.
    m_Data.WriteXml("Config\\AnimationsEx1.xml", Root(Animation("U_Idle", 40, 400, "7") + Animation("U_Ride", 50, 500, "3")));
    m_Cache.resize(9);  // cleared first
    LoadAnimations(m_Cache, m_Animations);

    EXPECT_EQ(m_Animations.GetIDByName("U_Walk"), 1u);
    EXPECT_EQ(m_Animations.GetIDByName("U_Idle"), 2u);
    EXPECT_EQ(m_Animations.GetIDByName("U_Ride"), 3u);
    EXPECT_FALSE(m_Animations.IsLocked());
    // Three animations at 1 to 3 and the unused slot 0, which holds a default item. The nine items
    // from before the load are gone.
    ASSERT_EQ(m_Cache.size(), 4u);
    EXPECT_TRUE(m_Cache[0].FileName.IsEmpty());
    EXPECT_FLOAT_EQ(m_Cache[0].AnimationDuration, 1.0f);
    EXPECT_EQ(m_Cache[1].Timestamp, 10u);
    EXPECT_EQ(m_Cache[1].FileLength, 100u);
    EXPECT_FLOAT_EQ(m_Cache[1].AnimationDuration, 1.5f);
    EXPECT_EQ(m_Cache[2].Timestamp, 20u);
    EXPECT_EQ(m_Cache[3].FileName, "U_Ride");
}

TEST_F(AnimationsTest, AnimationFilesNeedTheirCollection) {
    // The lower-case name shows that the top element is matched by case: "root" does not count as
    // "Root".
    m_Data.WriteXml("Config\\animations.xml", "<root/>");
    EXPECT_NE(MessageOf([&] { LoadAnimations(m_Cache, m_Animations); }).find("Element not found: Root"),
              std::string::npos);
    // An item that has a FileName but lacks its other members is refused as well; the test leaves
    // the wording of the error open.
    m_Data.WriteXml("Config\\animations.xml", Root("<Animation><FileName>A</FileName></Animation>"));
    EXPECT_NE(MessageOf([&] { LoadAnimations(m_Cache, m_Animations); }), "<no exception>");
}

TEST_F(AnimationsTest, DurationsComeFromCurrentCacheItemsAndMovementFromTheName) {
    // The real time and size of each file are needed because the records below are made to match
    // them or to miss them by a chosen amount.
    const Tw::SFileInfo walk = WriteAnm("U_Walk", "walk-bytes");
    const Tw::SFileInfo idle = WriteAnm("U_Idle", "idle");
    const Tw::SFileInfo old = WriteAnm("U_Old", "old");
    WriteAnm("U_Short", "short");
    ASSERT_TRUE(walk.Exists);
    // Each record differs from its file in one chosen way. U_Short, for example, claims 4 bytes
    // while its file holds the 5 bytes of "short". The last three have no file at all, so they
    // test the names without a usable duration.
    m_Data.WriteXml("Config\\animations.xml",
                    Root(Animation("U_Walk", walk.Time, walk.Size, "2.55") +         // current
                         Animation("U_Idle", idle.Time + 5000, idle.Size, "4") +    // newer record: current
                         Animation("U_Old", old.Time - 1, old.Size, "4") +          // older than the file
                         Animation("U_Short", walk.Time, 4, "4") +                  // another length
                         Animation("U_Gone", walk.Time, 4, "4") +                   // no file
                         Animation("Settler_RUN_fast", 0, 0, "4") +
                         Animation("Horse_Ride", 0, 0, "4") + Animation("Walker", 0, 0, "4")));
    LoadAnimations(m_Cache, m_Animations);
    m_Data.WriteXml("Config\\AnimProps.xml", "<root><Anims/></root>");

    CGlueAnimsPropsMgr manager;
    manager.LoadAnimProps(g_AnimPropsFileName, &m_Cache, &m_Animations);
    const EGL::CAnimsProps& props = *manager.GetAnimsProps();
    struct SCase {
        const char* name;
        int32_t turns;
        bool movement;
    };
    // 2.55 seconds are 25.5 turns and are cut to 25, and 4 seconds are 40. The 10 turns elsewhere
    // are the one-second fallback, so a 40 there would mean that an outdated record was used.
    // Walker is no movement animation because its name lacks the underscore.
    const SCase cases[] = {{"U_Walk", 25, true},         {"U_Idle", 40, false},     {"U_Old", 10, false},
                           {"U_Short", 10, false},       {"U_Gone", 10, false},     {"Settler_RUN_fast", 10, true},
                           {"Horse_Ride", 10, true},     {"Walker", 10, false}};
    for (const SCase& c : cases) {
        const uint32_t id = m_Animations.GetIDByName(c.name);
        EXPECT_EQ(props.GetDuration(id), c.turns) << c.name;
        ASSERT_NE(props.GetAnimProps(id), nullptr) << c.name;
        EXPECT_EQ(props.GetAnimProps(id)->IsMovement, c.movement) << c.name;
    }
    EXPECT_EQ(props.GetAnimList().size(), m_Animations.GetNumberOfIDs() + 1);
    // An ID beyond the list is answered with 0 turns and a null pointer.
    EXPECT_EQ(props.GetDuration(1000), 0);
    EXPECT_EQ(props.GetAnimProps(1000), nullptr);
    EXPECT_EQ(props.GetIDManager(), nullptr);  // linked only while reading
}

TEST_F(AnimationsTest, WalkSpeedCarriesOverToItemsWithoutOne) {
    // The order of registration fixes the numbers 1 to 4 that are used as IDs below.
    for (const char* name : {"A_Walk", "B_Walk", "C_Walk", "D_Walk"}) m_Animations.RegisterID(name);
    // C_Walk is left out and Unknown is not registered, so the file has both a name without an
    // item and an item without a name in the manager.
    m_Data.WriteXml("Config\\AnimProps.xml",
                    "<root><Anims>"
                    "<Anim id=\"A_Walk\"><WalkSpeed>300</WalkSpeed></Anim>"
                    "<Anim id=\"B_Walk\"/>"
                    "<Anim id=\"Unknown\"><WalkSpeed>700</WalkSpeed></Anim>"
                    "<Anim id=\"D_Walk\"/>"
                    "</Anims></root>");
    CGlueAnimsPropsMgr manager;
    manager.LoadAnimProps(g_AnimPropsFileName, nullptr, &m_Animations);
    const EGL::CAnimsProps& props = *manager.GetAnimsProps();
    EXPECT_EQ(props.GetAnimProps(1)->WalkSpeed, 300);
    EXPECT_EQ(props.GetAnimProps(2)->WalkSpeed, 300);  // the item before it
    EXPECT_EQ(props.GetAnimProps(3)->WalkSpeed, 0);    // not in the file
    EXPECT_EQ(props.GetAnimProps(4)->WalkSpeed, 700);  // the skipped unknown item's value
    // Without a cache: neither durations nor movement flags.
    EXPECT_EQ(props.GetDuration(1), 0);
    EXPECT_FALSE(props.GetAnimProps(1)->IsMovement);
    // The manager's count takes in the unused 0 beside the four names, which makes 5, and the list
    // gets one entry more.
    ASSERT_EQ(props.GetAnimList().size(), 6u);

    struct SCase {
        const char* body;
        const char* message;
    };
    const SCase cases[] = {{"<root/>", "Element not found: Anims"},
                           {"<root><Anims><Anim><WalkSpeed>1</WalkSpeed></Anim></Anims></root>",
                            "Attribute not found: id"}};
    for (const SCase& c : cases) {
        m_Data.WriteXml("Config\\AnimProps.xml", c.body);
        EXPECT_NE(MessageOf([&] { manager.LoadAnimProps(g_AnimPropsFileName, nullptr, &m_Animations); }).find(c.message),
                  std::string::npos);
        // The link to the ID manager must be gone after a failed read too. The same props manager
        // goes through both cases, so a link left by the first would still be there in the second.
        EXPECT_EQ(manager.GetAnimsProps()->GetIDManager(), nullptr);
    }
}

TEST(AnimationHelpersTest, TurnsAndMovementNames) {
    EXPECT_EQ(AnimationDurationInTurns(1.0f), 10);
    EXPECT_EQ(AnimationDurationInTurns(2.55f), 25);
    // 0.9 of a turn is cut to 0, so a very short animation has no duration in turns.
    EXPECT_EQ(AnimationDurationInTurns(0.09f), 0);
    // -3.5 turns become -3 and not -4, as the cut goes toward zero.
    EXPECT_EQ(AnimationDurationInTurns(-0.35f), -3);
    EXPECT_EQ(AnimationDurationInTurns(1e30f), 2147483647);
    EXPECT_TRUE(IsMovementAnimationName("X_WALK"));
    EXPECT_TRUE(IsMovementAnimationName("x_rUn2"));
    EXPECT_FALSE(IsMovementAnimationName("Ride"));
    // Only the first 255 characters count.
    EXPECT_TRUE(IsMovementAnimationName((std::string(250, 'a') + "_walk").c_str()));
    // With 250 letters the name is exactly 255 long and fits; with 251 the cut leaves "_wal" at
    // the end.
    EXPECT_FALSE(IsMovementAnimationName((std::string(251, 'a') + "_walk").c_str()));
}

}  // namespace
