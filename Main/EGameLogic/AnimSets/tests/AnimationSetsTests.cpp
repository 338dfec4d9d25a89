// Animation sets: reading the set files, finding categories and the
// weighted random choice with and without city reputation.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/AnimSets/AnimationSets.h"
#include "EGameLogic/Core/RandomSource.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/IDManager/IDManagerFiles.h"
#include "TwLib/Serialization/tests/InMemoryFileSystem.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using namespace EGL;

// Writes all three elements every time; a test that needs one missing or malformed spells out its
// XML by hand.
std::string RandomAnim(const char* animation, int rank, int minIndex) {
    return std::string("<RandomAnim><Animation>") + animation + "</Animation><Rank>" + std::to_string(rank) +
           "</Rank><MinCityReputationIndex>" + std::to_string(minIndex) + "</MinCityReputationIndex></RandomAnim>";
}

// An empty randoms string still writes the RandomAnims element, which then reads as a collection
// of no entries.
std::string Category(const char* name, const char* animation, const std::string& randoms) {
    return std::string("<Category><Name>") + name + "</Name><Animation>" + animation + "</Animation><RandomAnims>" +
           randoms + "</RandomAnims></Category>";
}

std::string SetFile(const std::string& categories) {
    return "<?xml version=\"1.0\"?><AnimSet><Categories>" + categories + "</Categories></AnimSet>";
}

// Gives each test its own ID managers, in-memory files and empty set table. SetUp does not load
// the sets, so a test can change the files before it calls LoadAll.
class AnimationSetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These managers use the keys named in the member tables, so names read from the XML get
        // the IDs that Anim and Cat look up.
        m_Animations = std::make_unique<Tw::CIDManager>(CAnimCategory::kAnimationsKey, "Test");
        m_Categories = std::make_unique<Tw::CIDManager>(CAnimCategory::kAnimCategoriesKey, "Test");
        // Number 3 has no name.
        m_Files.files["Config\\AnimSets.xml"] =
            "<?xml version=\"1.0\"?><root><AnimSet>AS_Worker</AnimSet><AnimSet>AS_Plain</AnimSet></root>";
        m_Files.files["Config\\AnimSetsEx.xml"] =
            "<?xml version=\"1.0\"?><root><AnimSet Value=\"4\">AS_Nameless</AnimSet></root>";
        // The first list numbers its names 1 and 2, and the second puts its name at 4, leaving the
        // gap at 3. LoadAll goes through all four IDs, so each needs a file below or every test
        // that loads would throw.
        m_SetNames = std::make_unique<Tw::CIDManager>(0u, "AnimSets");
        Tw::LoadIDManagerFile(m_SetNames.get(), m_Files, "Config\\AnimSets.xml", "AnimSet");
        Tw::LoadIDManagerFile(m_SetNames.get(), m_Files, "Config\\AnimSetsEx.xml", "AnimSet");
        // The four categories cover different cases: no random entries, a rank of 0 between two
        // others, gates from 0 to 3 with a distinct rank each, and a single entry that is gated.
        m_Files.files["Config\\AnimSets\\AS_Worker.xml"] = SetFile(
            Category("Walk", "U_Walk", "") +
            Category("Idle", "U_Idle", RandomAnim("U_Idle1", 1, 0) + RandomAnim("U_Idle2", 0, 0) + RandomAnim("U_Idle3", 3, 0)) +
            Category("Cheer", "U_Cheer", RandomAnim("U_Cheer0", 1, 0) + RandomAnim("U_Cheer1", 2, 1) +
                                             RandomAnim("U_Cheer2", 4, 2) + RandomAnim("U_Cheer3", 8, 3)) +
            Category("Proud", "U_Proud", RandomAnim("U_Proud1", 5, 1)));
        m_Files.files["Config\\AnimSets\\AS_Plain.xml"] = SetFile("");
        m_Files.files["Config\\AnimSets\\.xml"] = SetFile(Category("Walk", "U_Walk", ""));
        m_Files.files["Config\\AnimSets\\AS_Nameless.xml"] = SetFile("");
    }

    uint32_t Anim(const char* name) { return m_Animations->GetIDByName(name); }
    uint32_t Cat(const char* name) { return m_Categories->GetIDByName(name); }
    // Every call reads all sets again, so a category pointer from an earlier call must not be used
    // after the next one.
    const CAnimCategory* Load(const char* category) {
        m_Sets.LoadAll(m_SetNames.get(), m_Files);
        const SAnimSet* set = m_Sets.GetAnimSet(1);
        return set != nullptr ? CAnimationSets::FindCategory(*set, Cat(category)) : nullptr;
    }

    std::unique_ptr<Tw::CIDManager> m_Animations;
    std::unique_ptr<Tw::CIDManager> m_Categories;
    std::unique_ptr<Tw::CIDManager> m_SetNames;
    TwTest::CInMemoryFileSystem m_Files;
    CAnimationSets m_Sets;
};

TEST_F(AnimationSetsTest, SetsAreReadFromTheirFilesWithTheirDerivedValues) {
    m_Sets.LoadAll(m_SetNames.get(), m_Files);
    const SAnimSet* worker = m_Sets.GetAnimSet(1);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->ID, 1);
    ASSERT_EQ(worker->Categories.size(), 4u);
    // Compares addresses, not contents: the lookup has to return the element inside the set and
    // not a copy.
    EXPECT_EQ(CAnimationSets::GetFirstCategory(*worker), &worker->Categories[0]);
    const CAnimCategory* walk = CAnimationSets::FindCategory(*worker, Cat("Walk"));
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->Animation, Anim("U_Walk"));
    EXPECT_FALSE(walk->HasRandomAnims);
    const CAnimCategory* cheer = CAnimationSets::FindCategory(*worker, Cat("Cheer"));
    ASSERT_NE(cheer, nullptr);
    EXPECT_TRUE(cheer->HasRandomAnims);
    EXPECT_TRUE(cheer->UsesCityReputation);
    EXPECT_EQ(cheer->TotalRank, 1u);  // only the animation open to everybody
    const CAnimCategory* proud = CAnimationSets::FindCategory(*worker, Cat("Proud"));
    // The only entry has rank 5 but gate 1, so it counts for the flag and adds nothing to the
    // total.
    EXPECT_EQ(proud->TotalRank, 0u);
    EXPECT_TRUE(proud->UsesCityReputation);
    std::vector<uint32_t> animations;
    CAnimationSets::CollectAnimations(*cheer, animations);
    // The fixed animation comes first, then the random ones in file order, whatever their ranks
    // and gates.
    EXPECT_EQ(animations, (std::vector<uint32_t>{Anim("U_Cheer"), Anim("U_Cheer0"), Anim("U_Cheer1"), Anim("U_Cheer2"),
                                                 Anim("U_Cheer3")}));

    const SAnimSet* plain = m_Sets.GetAnimSet(2);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(CAnimationSets::GetFirstCategory(*plain), nullptr);
    // Number 3 has no name: its set comes from "Config\AnimSets\.xml".
    ASSERT_NE(m_Sets.GetAnimSet(3), nullptr);
    EXPECT_EQ(m_Sets.GetAnimSet(3)->Categories.size(), 1u);
    EXPECT_EQ(m_Sets.GetAnimSet(0), nullptr);
    // The names end at 4, so the table has slots 0 to 4 and 5 is the first ID beyond it.
    EXPECT_EQ(m_Sets.GetAnimSet(5), nullptr);
    EXPECT_EQ(CAnimationSets::FindCategory(*worker, 999), nullptr);
}

TEST_F(AnimationSetsTest, BadOrMissingSetFilesThrow) {
    const std::string missing = "<Category><Animation>U_Walk</Animation></Category>";
    // Each case breaks one thing: a category without Name, a wrong root element, a random entry
    // without Animation, and a negative rank for an unsigned member. Only a part of the message is
    // compared, so the rest of its wording may change.
    const std::pair<std::string, const char*> cases[] = {
        {SetFile(missing), "Element not found: Name"},
        {"<?xml version=\"1.0\"?><Other/>", "Element not found: AnimSet"},
        {SetFile(Category("Walk", "U_Walk", "<RandomAnim><Rank>2</Rank></RandomAnim>")), "Element not found: Animation"},
        {SetFile(Category("Walk", "U_Walk", "<RandomAnim><Animation>A</Animation><Rank>-1</Rank></RandomAnim>")),
         "Rank"},
    };
    for (const auto& [file, expected] : cases) {
        // Replaces the file of set 2 only; set 1 is read before it and stays valid, so the failure
        // comes from the changed file.
        m_Files.files["Config\\AnimSets\\AS_Plain.xml"] = file;
        const std::string message = Tw::Testing::MessageOf([this] { m_Sets.LoadAll(m_SetNames.get(), m_Files); });
        EXPECT_NE(message.find(expected), std::string::npos) << message;
    }
    m_Files.files.erase("Config\\AnimSets\\AS_Plain.xml");
    EXPECT_THROW(m_Sets.LoadAll(m_SetNames.get(), m_Files), Tw::CException);
}

TEST_F(AnimationSetsTest, RanksChooseTheAnimationAndRankZeroIsNeverChosen) {
    const CAnimCategory* idle = Load("Idle");
    ASSERT_NE(idle, nullptr);
    // The ranks 1, 0 and 3 add up to 4, so the draws to cover are 0 to 3.
    EXPECT_EQ(idle->TotalRank, 4u);
    EXPECT_EQ(idle->PickAnimation(0, 0, false), Anim("U_Idle1"));
    // The first entry takes away 1, which leaves 0 to 2, all below the rank 3 of the last entry.
    for (uint32_t r : {1u, 2u, 3u}) EXPECT_EQ(idle->PickAnimation(r, 0, false), Anim("U_Idle3")) << r;
    // Through the random source: one draw per call, never the second.
    Tw::CRandom16& random = GetLogicRandom16("test");
    for (int i = 0; i < 50; ++i) {
        // The copy makes the same draw without moving the shared generator. Equal seeds afterwards
        // show that the call drew exactly once, and r tells which animation it must have chosen.
        Tw::CRandom16 expected = random;
        const uint32_t r = expected.Random(4);
        EXPECT_EQ(idle->GetRandomAnim(1), r == 0 ? Anim("U_Idle1") : Anim("U_Idle3"));
        EXPECT_EQ(random.Seed, expected.Seed);
    }
}

float g_Reputation = 0.0f;
// Knows player 2 only, so the other players take the path where the source has no answer.
bool TestReputation(int32_t player, float& reputation) {
    if (player != 2) return false;
    reputation = g_Reputation;
    return true;
}

TEST(CityReputation, IndexCountsTheThresholdsAtOrBelowTheReputation) {
    const std::vector<float> thresholds = {10.0f, 20.0f, 40.0f};
    EXPECT_EQ(GetCityReputationIndex(thresholds, 20.0f), 2u);
    EXPECT_EQ(GetCityReputationIndex(thresholds, 5.0f), 0u);
    EXPECT_EQ(GetCityReputationIndex(thresholds, 40.0f), 3u);
    EXPECT_EQ(GetCityReputationIndex(thresholds, NAN), 0u);
    // Counting stops at the NaN: 10 is counted, and 5 is not reached although it lies below 50.
    EXPECT_EQ(GetCityReputationIndex({10.0f, NAN, 5.0f}, 50.0f), 1u);
    EXPECT_EQ(GetCityReputationIndex({}, 50.0f), 0u);
}

// Without the logic's properties (no thresholds) every player has index 0;
// the draw still happens once, and a weight of 0 open to the player gives
// the first animation.
TEST_F(AnimationSetsTest, ReputationChoiceDrawsOnceAlsoWithNothingOpen) {
    CityReputationSource previous = SetCityReputationSource(&TestReputation);
    const CAnimCategory* proud = Load("Proud");
    ASSERT_NE(proud, nullptr);
    Tw::CRandom16& random = GetLogicRandom16("test");
    // Players 0 and 9 lie outside the range 1 to 8 and player 2 inside it; all three must behave
    // alike here.
    for (int32_t player : {0, 2, 9}) {
        Tw::CRandom16 expected = random;
        // One step of the copy stands for the single draw expected even though the sum of open
        // ranks is 0.
        expected.Step();
        EXPECT_EQ(proud->GetRandomAnim(player), Anim("U_Proud1"));
        EXPECT_EQ(random.Seed, expected.Seed);
    }
    // This loads the sets again, so proud must not be used from here on.
    const CAnimCategory* cheer = Load("Cheer");
    // Index 2 opens the animations gated at 0, 1 and 2: ranks 1, 2, 4.
    EXPECT_EQ(cheer->PickAnimation(0, 2, true), Anim("U_Cheer0"));
    EXPECT_EQ(cheer->PickAnimation(2, 2, true), Anim("U_Cheer1"));
    EXPECT_EQ(cheer->PickAnimation(3, 2, true), Anim("U_Cheer2"));
    EXPECT_EQ(cheer->PickAnimation(6, 2, true), Anim("U_Cheer2"));
    EXPECT_EQ(cheer->PickAnimation(7, 2, true), Anim("U_Cheer0"));  // beyond the sum: the first
    EXPECT_EQ(cheer->PickAnimation(0, 0, true), Anim("U_Cheer0"));
    // With index 0 only the first entry is open. r = 1 passes it, finds nothing else and falls
    // back to that same entry.
    EXPECT_EQ(cheer->PickAnimation(1, 0, true), Anim("U_Cheer0"));
    // The source is shared by the whole process, so it is put back for the tests that follow.
    SetCityReputationSource(previous);
}

}  // namespace
