/*
 * Drives the entities props manager from XML files on disk to the props it hands out. The fixture
 * mounts a temporary folder as game data and supplies the ID managers that type files refer to. A
 * test writes its type files, makes a manager, calls LoadIDLists and then LoadEntityTypes, and
 * checks what it finds under the type IDs. The checkpoint and editor hooks are process-wide
 * function pointers, so their callbacks leave results in globals, and whatever a test installs has
 * to be taken out again.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "EDisplay/Props/BehaviorProps.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "GGlue/Entities/tests/EntitiesTestEnvironment.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/FileSystem/tests/TempFolder.h"
#include "GGlue/Loading/TypedListReader.h"
#include "TwLib/IDManager/IDGroups.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/System/InitCheckpoint.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using GGlue::CEntitiesPropsMgr;
using Tw::Testing::MessageOf;

// Display behaviors with the priorities of the movement, animation and
// other families.
template <int32_t Priority>
class CTestDisplayBehavior : public ED::IBehavior {
public:
    // Must give the number the class is registered under below, which is built from the same sum:
    // priority 25 gives 0x7E57D019 in both places.
    uint32_t GetClassIdentifier() const override { return 0x7E57D000u + static_cast<uint32_t>(Priority); }
    int32_t GetPriority() const override { return Priority; }
    void Init(ED::CEntity*, const ED::CBehaviorProps*) override {}
    void UpdateWithinTurn(uint32_t, float) override {}
};
// The quoted names are what type files put in their Class elements, so renaming one here means
// changing the XML in the tests too.
const Tw::TClassRegistration<CTestDisplayBehavior<25>> s_Move(0x7E57D000u + 25, "TestMovement");
const Tw::TClassRegistration<CTestDisplayBehavior<50>> s_Anim(0x7E57D000u + 50, "TestAnimation");
const Tw::TClassRegistration<CTestDisplayBehavior<100>> s_Other(0x7E57D000u + 100, "TestOther");
// A registered class that is no display behavior.
class CNotABehavior : public Tw::IObject {
public:
    uint32_t GetClassIdentifier() const override { return 0x7E57D999u; }
};
// Lets a type file name a class that the factory knows but that has no priority to sort by.
const Tw::TClassRegistration<CNotABehavior> s_NotABehavior(0x7E57D999u, "TestNotABehavior");

const char* const kHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// Writes one element per line in the order given, and that order decides the IDs: List("TaskList",
// {"TL_IDLE", "TL_WORK"}) makes TL_WORK number 2. Names go in unescaped, so they must not contain
// XML markup characters.
std::string List(const char* item, const std::vector<std::string>& names) {
    std::string text = std::string(kHead) + "<root>\n";
    for (const std::string& name : names) text += "<" + std::string(item) + ">" + name + "</" + item + ">\n";
    return text + "</root>\n";
}

// Gives an entry with a display half only, so it counts as a behavior of the type but adds nothing
// to the logic list.
std::string DisplayBehavior(const char* className) {
    return std::string("<Behavior><Display classname=\"ED::CBehaviorProps\"><Class>") + className +
           "</Class></Display></Behavior>";
}

class EntitiesPropsMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Mounted while the folder is still being filled: the tests add and replace files later
        // and expect the loader to see them. If mounting fails, GoogleTest skips the test body.
        ASSERT_TRUE(m_Files.MountDirectory((m_Disk / "data").c_str(), false, {}));
        Write("Config/EntityCategories.xml", std::string(kHead) +
                                                 "<EntityCategories><ID>Thief</ID><ID>Tree</ID></EntityCategories>\n");
        Write("Config/Climates.xml", List("Climate", {"Generic", "Asia"}));
        Write("Config/Sound/LogicSounds.xml", List("SoundID", {"SOUND_ONE", "SOUND_TWO"}));
        Write("Config/TLList.xml", List("TaskList", {"TL_IDLE", "TL_WORK"}));
        Write("Config/AnimSets.xml", List("AnimSet", {"AS_Settler"}));
        Write("Config/BuildingBanners.xml",
              std::string(kHead) + "<root><group id=\"Small\"><Index id=\"BuildingBannerStatusFull\" "
                                   "value=\"Banner_Small_Full\"/></group></root>\n");
        // Has to follow the writing of Climates.xml, because LoadClimates skips a file that does
        // not exist and the zones would stay without IDs.
        m_Others.LoadClimates();
    }
    // RecordCheckpoint reads a manager that is local to one test, so the hook must not outlast
    // that test. Done here, it is cleared even when an assertion ends the test early.
    void TearDown() override { Tw::SetInitCheckpointHook(nullptr); }

public:
    // Public, like the rest of this part, because the lambdas in LoadingErrors reach the fixture
    // through a base class reference, which protected members would not allow.
    void Write(const std::string& path, const std::string& text) { m_Disk.Write("data/" + path, text); }
    void WriteType(const std::string& name, const std::string& body) {
        Write("Config/Entities/" + name + ".xml", std::string(kHead) + "<root>\n" + body + "</root>\n");
    }
    // Entities.xml with an optional Logic block, and the listed type files
    // (those without a body of their own get an empty file).
    void WriteTypes(const std::vector<std::string>& names, const std::string& logic = "") {
        std::string text = std::string(kHead) + "<root>\n" + logic;
        for (const std::string& name : names) text += "<Entity>" + name + "</Entity>\n";
        Write("Config/Entities.xml", text + "</root>\n");
        for (const std::string& name : names) {
            // A body written earlier with WriteType is kept, so tests write the bodies first and
            // the list afterwards.
            if (!std::filesystem::exists(m_Disk / ("data/Config/Entities/" + name + ".xml"))) WriteType(name, "");
        }
    }

    // The members are destroyed in reverse order, so the ID managers and the mounted file system
    // go before the folder they were filled from.
    Tw::Testing::CTempFolder m_Disk;
    Tw::CFileSystemMgr m_Files;
    GGlue::Testing::COtherManagers m_Others;
};

// Its values differ from the defaults (250 against 100 health, no shadow against a shadow), so a
// part that was not read shows up. The three behavior entries have both halves, a display half
// only, and a logic half only.
const char* const kFullType =
    "<Logic classname=\"EGL::CEntityProps\">\n"
    " <MaxHealth>250</MaxHealth><SoundLoopID>SOUND_TWO</SoundLoopID><NumBlockedPoints>3</NumBlockedPoints>\n"
    " <EntityCategories><EntityCategory>Tree</EntityCategory></EntityCategories>\n"
    " <AccessCategory>AccessCategoryBuilding</AccessCategory>\n"
    " <Cost><GoodAmount><GoodType>G_Wood</GoodType><Amount>3</Amount></GoodAmount></Cost>\n"
    "</Logic>\n"
    "<Display classname=\"ED::CEntityProps\"><Model>M_Full</Model><CastShadow>false</CastShadow></Display>\n"
    "<Behaviors>\n"
    " <Behavior><Logic classname=\"EGL::CBehaviorProps\"><Class>TestOther</Class></Logic>\n"
    "  <Display classname=\"ED::CBehaviorProps\"><Class>TestOther</Class></Display></Behavior>\n"
    " <Behavior><Display classname=\"ED::CBehaviorProps\"><Class>TestMovement</Class></Display></Behavior>\n"
    " <Behavior><Logic classname=\"EGL::CBehaviorProps\"/></Behavior>\n"
    "</Behaviors>\n";

TEST_F(EntitiesPropsMgrTest, LoadsTypesInListOrderWithDefaultsForMissingParts) {
    WriteType("B_Full", kFullType);
    // The health of 5 sits in a part whose class cannot be made, so it must not appear in the
    // loaded props.
    WriteType("U_Unknown", "<Logic classname=\"EGL::CNoSuchProps\"><MaxHealth>5</MaxHealth></Logic>"
                           "<Display classname=\"ED::CNoSuchProps\"/>"
                           "<Behaviors><Behavior><Logic classname=\"EGL::CNoSuchBehaviorProps\"/></Behavior>"
                           "</Behaviors>");
    WriteTypes({"U_Empty", "B_Full", "U_Unknown"},
               "<Logic><DefaultWalkSpeed>300</DefaultWalkSpeed></Logic>\n");
    // B_Full is in both lists and keeps the ID from the first one. Entities.xml uses up 1 to 3, so
    // X_Extra, the only new name here, gets 4.
    Write("Config/EntitiesEx.xml", List("Entity", {"B_Full", "X_Extra"}));
    WriteType("X_Extra", "");

    std::unique_ptr<GGlue::IEntitiesPropsMgr> manager(GGlue::CreateEntitiesPropsMgr());
    ASSERT_NE(manager, nullptr);
    manager->LoadIDLists(false);
    Tw::CIDManager* types = manager->GetEntityTypeIDManager();
    EXPECT_EQ(types->GetIDByName("U_Empty"), 1u);
    EXPECT_EQ(types->GetIDByName("B_Full"), 2u);
    EXPECT_EQ(types->GetIDByName("U_Unknown"), 3u);
    EXPECT_EQ(types->GetIDByName("X_Extra"), 4u);
    EXPECT_TRUE(types->IsLocked());
    EXPECT_EQ(manager->GetTaskListIDManager()->GetIDByName("TL_WORK"), 2u);
    EXPECT_EQ(manager->GetAnimSetIDManager()->GetIDByName("AS_Settler"), 1u);
    EXPECT_EQ(GGlue::GetLogicSoundIDManager()->GetIDByName("SOUND_TWO"), 2u);

    ASSERT_TRUE(manager->LoadEntityTypes());
    EXPECT_EQ(manager->GetLogicEntitiesProps()->DefaultWalkSpeed, 300.0f);
    ASSERT_NE(manager->GetBuildingBannerGroups(), nullptr);
    // The banner's value is a model name and is stored as a model ID. Group 1 is the only group in
    // the fixture's file, and its single entry is looked up at index 3.
    EXPECT_EQ(manager->GetModelIDManager()->GetIDByName("Banner_Small_Full"),
              manager->GetBuildingBannerGroups()->GetValue(1, 3));
    EXPECT_EQ(Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(GGlue::kBuildingBannerGroupsIDManagerKey)),
              &manager->GetBuildingBannerGroups()->GetGroupManager());

    // A type without parts gets default props and no behaviors.
    for (const uint32_t id : {1u, 4u}) {
        ASSERT_TRUE(manager->HasLogicProps(id));
        const EGL::CEntityProps* logic = manager->GetLogicProps(id);
        EXPECT_EQ(logic->MaxHealth, 100);
        EXPECT_EQ(logic->BehaviorCount, 0);
        EXPECT_EQ(logic->BlockingRadius, 0.0f);  // derived values computed
        const ED::CEntityProps* display = manager->GetDisplayEntitiesProps()->GetProps(id);
        ASSERT_NE(display, nullptr);
        EXPECT_TRUE(display->CastShadow);
        EXPECT_FLOAT_EQ(display->SnowFactor, 1.85f);
    }
    // An unknown class name gives the same defaults; the behavior half stays empty.
    const EGL::CEntityProps* unknown = manager->GetLogicProps(3);
    EXPECT_EQ(unknown->MaxHealth, 100);
    // The count covers the entries in the file, while the list holds only the halves that could be
    // made, so the two may differ.
    EXPECT_EQ(unknown->BehaviorCount, 1);
    EXPECT_TRUE(unknown->Behaviors.empty());

    const EGL::CEntityProps* full = manager->GetLogicProps(2);
    EXPECT_EQ(full->MaxHealth, 250);
    // The type file has no such element, so this is worked out after reading. The value is 150
    // times the square root of 2, which has no exact float, hence the tolerance.
    EXPECT_NEAR(full->BlockingRadius, 212.13203f, 1e-3f);
    // Tree is the second name in the fixture's category file and still has number 34, so a
    // category's number is not its place in that file.
    EXPECT_TRUE(full->HasCategory(34));  // "Tree"
    EXPECT_EQ(full->SoundLoopID, 2u);
    EXPECT_EQ(full->Cost.GetAt(0).GoodType, m_Others.m_Goods.GetIDByName("G_Wood"));
    // Three entries: logic halves at 0 and 2, display halves at 0 and 1.
    EXPECT_EQ(full->BehaviorCount, 3);
    // The list has no gaps for missing halves. Each element carries its entry's position in
    // BehaviorIndex, which is the only way to match a logic half with its display half.
    ASSERT_EQ(full->Behaviors.size(), 2u);
    EXPECT_EQ(full->Behaviors[0]->BehaviorIndex, 0);
    EXPECT_EQ(full->Behaviors[0]->Class, 0x7E57D000u + 100);
    EXPECT_EQ(full->Behaviors[1]->BehaviorIndex, 2);
    const ED::CEntityProps* fullDisplay = manager->GetDisplayEntitiesProps()->GetProps(2);
    EXPECT_FALSE(fullDisplay->CastShadow);
    ASSERT_EQ(fullDisplay->Behaviors.size(), 2u);
    // Display halves are ordered by priority and not by entry: entry 1 with 25 comes before entry
    // 0 with 100.
    EXPECT_EQ(fullDisplay->Behaviors[0]->Priority, 25);  // the movement comes first
    EXPECT_EQ(fullDisplay->Behaviors[0]->BehaviorIndex, 1);
    EXPECT_EQ(fullDisplay->Behaviors[1]->Priority, 100);
    EXPECT_EQ(fullDisplay->Behaviors[1]->BehaviorIndex, 0);

    // Index accessors never fail.
    EXPECT_FALSE(manager->HasLogicProps(0));
    // With four types loaded, 5 is the first ID past the end, and 0 never belongs to a type.
    EXPECT_FALSE(manager->HasLogicProps(5));
    EXPECT_FALSE(manager->HasLogicProps(0xFFFFFFFFu));
    ASSERT_NE(manager->GetLogicProps(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(manager->GetLogicProps(5)->MaxHealth, 100);
    // Both IDs lead to the same object, so a caller can read the result without a null check but
    // has to ask HasLogicProps whether the type really exists.
    EXPECT_EQ(manager->GetLogicProps(0), manager->GetLogicProps(77));
    // The shared default is read-only and complete like every loaded type.
    static_assert(std::is_const_v<std::remove_pointer_t<decltype(manager->GetLogicProps(0))>>);
    EXPECT_EQ(manager->GetLogicProps(77)->BlockingRadius, 0.0f);

    // The managers are published under their keys while the manager lives.
    EXPECT_EQ(GGlue::GetEntityTypeIDManager(), types);
    EXPECT_EQ(Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(GGlue::kEntityTypesIDManagerKey)), types);
    EXPECT_EQ(manager->GetEntityCategoryIDManager(), EGL::GetEntityCategoriesManager());
    EXPECT_EQ(manager->GetArmorClassIDManager()->GetIDByName("ArmorClassFur"), 7u);
    // After this, types points to a destroyed object. The lookups below must give null so that
    // nobody picks up that pointer through a global getter or the table.
    manager.reset();
    EXPECT_EQ(GGlue::GetEntityTypeIDManager(), nullptr);
    EXPECT_EQ(GGlue::GetArmorClassIDManager(), nullptr);
    EXPECT_EQ(EGL::GetEntityCategoriesManager(), nullptr);
    EXPECT_EQ(Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(GGlue::kEntityTypesIDManagerKey)), nullptr);
}

// Makes a manager, ends the process with 0 when its ID managers took their
// places in the global table in the fixed order, 1 otherwise.
[[noreturn]] void ExitWithTheRegistrationOrder() {
    // The constructor alone has to register the managers; neither LoadIDLists nor a mounted folder
    // is involved in this check.
    CEntitiesPropsMgr manager;
    // The sequence is the expectation itself: each key must sit exactly one place after the key
    // before it.
    const uint32_t keys[] = {
        GGlue::kAnimationCategoriesIDManagerKey, GGlue::kAnimationSetsIDManagerKey, GGlue::kEntityTypesIDManagerKey,
        GGlue::kAnimationsIDManagerKey,          GGlue::kModelsIDManagerKey,        GGlue::kDisplayEntitiesIDManagerKey,
        GGlue::kTaskListsIDManagerKey,           GGlue::kUpgradeCategoriesIDManagerKey, EGL::kArmorClassIDManagerKey,
        GGlue::kTreeModelsIDManagerKey,          GGlue::kLogicSoundsIDManagerKey,   GGlue::kSoundImpactTypesIDManagerKey,
        GGlue::kSoundProjectileTypesIDManagerKey};
    // The armor classes must already have their names at this point, before any list has been
    // loaded.
    bool inOrder = manager.GetArmorClassIDManager()->GetIDByName("ArmorClassFur") == 7;
    uint32_t previous = 0;
    for (const uint32_t key : keys) {
        const uint32_t index = Tw::FindIDManagerIndex(key);
        fprintf(stderr, "%08x at %u\n", key, index);
        // The first key may sit anywhere but at 0, and each later one must follow directly: 5, 6,
        // 7 passes and 5, 7 fails. Once false, inOrder stays false, so a later good index cannot
        // hide an earlier bad one.
        inOrder = inOrder && index != 0 && (previous == 0 || index == previous + 1) &&
                  Tw::GetIDManagerByIndex(index) != nullptr;
        previous = index;
    }
    // The static-ID list, registered by its maker, comes before them.
    inOrder = inOrder && Tw::FindIDManagerIndex(EGL::kEmptyStaticIDListManagerKey) <
                             Tw::FindIDManagerIndex(GGlue::kAnimationCategoriesIDManagerKey);
    // Leaves at once, without running static destructors, exit handlers or the manager's own
    // destructor, so the exit code depends on nothing but the check. The table printed above is
    // not lost, since stderr is unbuffered.
    _exit(inOrder ? 0 : 1);
}

TEST_F(EntitiesPropsMgrTest, IDManagersTakeTheirPlacesInTheGlobalTableInTheirFixedOrder) {
    // In a process of its own, where none of these keys has a place yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWithTheRegistrationOrder(), ::testing::ExitedWithCode(0), "");
}

TEST_F(EntitiesPropsMgrTest, DisplayBehaviorsSortByPriorityAndKeepFileOrderOnTies) {
    // The entries count from 0 in file order: priorities 100, 25, 100, 50, one without a class,
    // 25, one that is no behavior, and 100.
    WriteType("U_Sorted", "<Behaviors>" + DisplayBehavior("TestOther") + DisplayBehavior("TestMovement") +
                              DisplayBehavior("TestOther") + DisplayBehavior("TestAnimation") +
                              "<Behavior><Display classname=\"ED::CBehaviorProps\"/></Behavior>" +
                              DisplayBehavior("TestMovement") + DisplayBehavior("TestNotABehavior") +
                              DisplayBehavior("TestOther") + "</Behaviors>");
    WriteTypes({"U_Sorted"});
    CEntitiesPropsMgr manager;
    manager.LoadIDLists(false);
    manager.LoadEntityTypes();
    const ED::CEntityProps* display = manager.GetDisplayEntitiesProps()->GetProps(1);
    std::vector<int32_t> indices;
    for (const ED::CBehaviorProps* props : display->Behaviors) indices.push_back(props->BehaviorIndex);
    // 25: entries 1 and 5; 50: entry 3; 100: entries 0, 2, then the class-0
    // entry 4 and the non-behavior 6 (appended where they came), then 7.
    EXPECT_EQ(indices, (std::vector<int32_t>{1, 5, 3, 0, 2, 4, 6, 7}));
    EXPECT_EQ(manager.GetLogicProps(1)->BehaviorCount, 8);
    EXPECT_TRUE(manager.GetLogicProps(1)->Behaviors.empty());
}

// Pairs of the reported line and the number of types loaded at that moment. They are global
// because the hook is a plain function pointer and cannot carry any context.
std::vector<std::pair<int32_t, uint32_t>> g_Checkpoints;
// Has to be set before the hook is installed, as RecordCheckpoint uses it without a null check.
const CEntitiesPropsMgr* g_Watched = nullptr;

// Counts the records that have logic props at the time of the call, which shows how far loading
// has come and not merely that a checkpoint was reached.
void RecordCheckpoint(const char* source, int32_t line, int32_t value) {
    EXPECT_STREQ(source, "Main/GGlue/Src/GGlue_EntitiesPropsMgr");
    EXPECT_EQ(value, 0);
    uint32_t loaded = 0;
    // Slot 0 belongs to no type, so the walk starts at 1 and the table is one larger than the
    // number of types: 121 for 120.
    for (uint32_t id = 1; id < g_Watched->GetTypeTableSize(); ++id) {
        if (g_Watched->GetTypeRecord(id).Logic != nullptr) ++loaded;
    }
    g_Checkpoints.emplace_back(line, loaded);
}

TEST_F(EntitiesPropsMgrTest, CheckpointsBeforeEveryFiftyTypes) {
    std::vector<std::string> names;
    for (int i = 1; i <= 120; ++i) names.push_back("U_Type" + std::to_string(i));
    WriteTypes(names);
    CEntitiesPropsMgr manager;
    g_Watched = &manager;
    g_Checkpoints.clear();
    Tw::SetInitCheckpointHook(&RecordCheckpoint);
    manager.LoadIDLists(false);
    manager.LoadEntityTypes();
    // With 120 types the loop reports before types 1, 51 and 101, when 0, 50 and 100 are done. The
    // last report comes from another line, after all 120.
    const std::vector<std::pair<int32_t, uint32_t>> expected = {{404, 0}, {404, 50}, {404, 100}, {411, 120}};
    EXPECT_EQ(g_Checkpoints, expected);
    EXPECT_EQ(manager.GetEntityTypeIDManager()->GetIDByName("U_Type120"), 120u);
    EXPECT_EQ(manager.GetTypeTableSize(), 121u);
}

TEST_F(EntitiesPropsMgrTest, OpenEntityIDsAcceptLaterTypesAndLockedOnesRefuse) {
    WriteTypes({"U_First"});
    Write("Later/U_Later.xml", std::string(kHead) + "<root><Logic classname=\"EGL::CEntityProps\"><MaxHealth>9"
                                                     "</MaxHealth><AccessCategory>AccessCategoryAnimal"
                                                     "</AccessCategory></Logic></root>\n");
    // The argument decides whether the type IDs stay open after the lists are read. Each round has
    // its own manager, so the type added in the first round is unknown in the second.
    for (const bool keepOpen : {true, false}) {
        CEntitiesPropsMgr manager;
        manager.LoadIDLists(keepOpen);
        manager.LoadEntityTypes();
        if (keepOpen) {
            // The file lies outside Config\Entities, so the caller passes the path and the type
            // name separately. U_First has 1, and the new name gets the next free ID.
            const uint32_t id = manager.LoadEntityTypeFile("Later\\U_Later.xml", "U_Later");
            EXPECT_EQ(id, 2u);
            EXPECT_EQ(manager.GetLogicProps(id)->MaxHealth, 9);
            // Two types plus the unused slot 0.
            EXPECT_EQ(manager.GetDisplayEntitiesProps()->GetCount(), 3u);
            // Reading a known type again replaces its props.
            EXPECT_EQ(manager.LoadEntityTypeFile("Later\\U_Later.xml", "U_First"), 1u);
            EXPECT_EQ(manager.GetLogicProps(1)->MaxHealth, 9);
        } else {
            // A locked manager cannot number a new name. The refusal must also leave no half-added
            // type behind, which the next line checks.
            EXPECT_THROW(manager.LoadEntityTypeFile("Later\\U_Later.xml", "U_Later"), Tw::CIDManagerLockedException);
            EXPECT_FALSE(manager.HasLogicProps(2));
        }
    }
}

TEST_F(EntitiesPropsMgrTest, LoadingErrors) {
    struct Case {
        const char* name;
        std::function<void(EntitiesPropsMgrTest&)> prepare;
        // Compared in lower case on both sides, so these strings match whatever case the loader
        // uses for the path in its message.
        const char* part;  // expected in the message
    };
    const Case cases[] = {
        {"missing type file",
         [](EntitiesPropsMgrTest& t) {
             t.WriteTypes({"U_Here"});
             // Written directly and not through WriteTypes, which would create the very file that
             // has to be missing.
             t.Write("Config/EntitiesEx.xml", List("Entity", {"U_Missing"}));
         },
         "u_missing.xml"},
        {"unknown category",
         [](EntitiesPropsMgrTest& t) {
             t.WriteType("U_Bad", "<Logic classname=\"EGL::CEntityProps\"><EntityCategories><EntityCategory>"
                                  "Dragon</EntityCategory></EntityCategories><AccessCategory>AccessCategoryAnimal"
                                  "</AccessCategory></Logic>");
             t.WriteTypes({"U_Bad"});
         },
         "EntityCategories"},
        {"malformed XML",
         [](EntitiesPropsMgrTest& t) {
             t.Write("Config/Entities/U_Broken.xml", std::string(kHead) + "<root><Logic></root>");
             t.WriteTypes({"U_Broken"});
         },
         "u_broken.xml"},
        // A type name cannot leave the data folder: the file beside the
        // mounted root is never reached.
        {"escaping type name",
         [](EntitiesPropsMgrTest& t) {
             // From Config\Entities three steps up lead to the folder that holds data, so the name
             // points exactly at this file. It is well-formed, so reaching it would not produce
             // the expected error.
             t.m_Disk.Write("Secret.xml", std::string(kHead) + "<root/>\n");
             // Written directly, because WriteTypes would also create a type file under this name.
             t.Write("Config/Entities.xml", List("Entity", {"..\\..\\..\\Secret"}));
         },
         "secret"},
        // The bound is checked before the file is read.
        {"oversized type file",
         [](EntitiesPropsMgrTest& t) {
             // The dashes alone fill the limit, and the comment marks and root element push the
             // file past it. A run of dashes is not allowed inside an XML comment, so a loader
             // that parsed first would report a different error.
             t.WriteType("U_Huge", "<!--" + std::string(GGlue::kMaxEntityTypeFileSize, '-') + "-->");
             t.WriteTypes({"U_Huge"});
         },
         "u_huge.xml is too large"},
        {"missing banner groups",
         [](EntitiesPropsMgrTest& t) {
             t.WriteTypes({"U_Here"});
             // Nothing puts this file back, so this case has to stay the last one; any case after
             // it would run without the banner groups.
             std::filesystem::remove(t.m_Disk / "data/Config/BuildingBanners.xml");
         },
         "buildingbanners.xml"},
    };
    for (const Case& c : cases) {
        // All cases share one folder. Type files left from an earlier case would be kept by
        // WriteTypes, and a left EntitiesEx.xml would bring U_Missing into every later case.
        std::filesystem::remove_all(m_Disk / "data/Config/Entities");
        std::filesystem::remove(m_Disk / "data/Config/EntitiesEx.xml");
        c.prepare(*this);
        CEntitiesPropsMgr manager;
        manager.LoadIDLists(false);
        // Only the loading of the types is captured. LoadIDLists runs outside, so an exception
        // from it would fail the test instead of counting as the expected error.
        std::string message = MessageOf([&] { manager.LoadEntityTypes(); });
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char can hold.
        for (char& ch : message) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        std::string part = c.part;
        for (char& ch : part) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        EXPECT_NE(message.find(part), std::string::npos) << c.name << ": " << message;
        // MessageOf returns this marker when nothing was thrown, so a case that loads without
        // complaint is reported as such.
        EXPECT_EQ(message.find("<no exception>"), std::string::npos) << c.name;
    }
}

TEST_F(EntitiesPropsMgrTest, LoadEntityTypeReadsAKnownTypeAgainAndFailsForUnknownNames) {
    WriteType("U_Again", "<Logic classname=\"EGL::CEntityProps\"><MaxHealth>10</MaxHealth><AccessCategory>"
                         "AccessCategoryAnimal</AccessCategory></Logic>");
    WriteTypes({"U_Again"});
    CEntitiesPropsMgr manager;
    manager.LoadIDLists(false);
    manager.LoadEntityTypes();
    // Held across the second read to show that reading again makes a new props object and leaves
    // this one unchanged.
    const EGL::CEntityProps* before = manager.GetLogicProps(1);
    WriteType("U_Again", "<Logic classname=\"EGL::CEntityProps\"><MaxHealth>20</MaxHealth><AccessCategory>"
                         "AccessCategoryAnimal</AccessCategory></Logic>");
    // Works although the IDs were locked by LoadIDLists(false): the name already has its number,
    // so no new one is needed.
    EXPECT_EQ(manager.LoadEntityType("U_Again"), 1u);
    EXPECT_EQ(manager.GetLogicProps(1)->MaxHealth, 20);
    EXPECT_EQ(before->MaxHealth, 10);  // the earlier props stay valid for whoever holds them
    EXPECT_NE(MessageOf([&] { manager.LoadEntityType("U_Nobody"); }).find("not found"), std::string::npos);
    EXPECT_FALSE(manager.HasLogicProps(0));
}

TEST_F(EntitiesPropsMgrTest, AnimationsAreNumberedInTheManagersAnimationIDs) {
    Write("Config/animations.xml",
          std::string(kHead) + "<Root><Animation><FileName>U_Walk</FileName><Timestamp>5</Timestamp>"
                               "<FileLength>12</FileLength>"
                               "<AnimationDuration>2.5</AnimationDuration></Animation></Root>\n");
    CEntitiesPropsMgr manager;
    GGlue::CAnimCache cache;
    manager.LoadAnimations(cache);
    ASSERT_EQ(manager.GetAnimationIDManager()->GetIDByName("U_Walk"), 1u);
    // One animation gives two elements, because the cache is indexed by animation ID and slot 0
    // stays unused.
    ASSERT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache[1].AnimationDuration, 2.5f);
}

// ---------------------------------------------------------------------------
// The editor's per-type hook

struct SEditorRecord {
    // The fields keep what one hook call received. The name is copied into a string, so the record
    // does not depend on how long the caller's pointer stays valid.
    uint32_t typeId;
    std::string name;
    uint32_t version;
    std::string note;
};
std::vector<SEditorRecord> g_EditorRecords;

// Opens and closes its own block on the serializer it is given, and has to leave that balanced for
// the reading that follows. Block and note are both optional, so a type without them still adds a
// record, with an empty note.
void EditorHook(uint32_t typeId, Tw::ISerializer* serializer, const char* name, uint32_t version) {
    SEditorRecord record{typeId, name, version, ""};
    Tw::CStr note;
    serializer->BeginOfBlock("MapEditor", 1, 1, Tw::SerializationFlagOptional);
    serializer->SerializeStr(note, "Note", Tw::SerializationFlagOptional);
    serializer->EndOfBlock();
    record.note = note.c_str();
    g_EditorRecords.push_back(record);
}

TEST_F(EntitiesPropsMgrTest, TheMapEditorBlockReachesTheInstalledHookOnly) {
    WriteType("U_Edited", "<MapEditor><Note>place near water</Note></MapEditor>");
    WriteTypes({"U_Plain", "U_Edited"});
    g_EditorRecords.clear();
    {
        CEntitiesPropsMgr manager;
        manager.LoadIDLists(false);
        manager.LoadEntityTypes();
        EXPECT_TRUE(g_EditorRecords.empty());  // no hook: the block is ignored
    }
    // Installing returns the hook that was there before, so null here also shows that no earlier
    // test left one behind.
    EXPECT_EQ(GGlue::SetEditorPropsHook(&EditorHook), nullptr);
    {
        CEntitiesPropsMgr manager;
        manager.LoadIDLists(false);
        manager.LoadEntityTypes();
    }
    // Has to be removed by hand, since TearDown clears only the checkpoint hook and later tests
    // would go on adding records.
    EXPECT_EQ(GGlue::SetEditorPropsHook(nullptr), &EditorHook);
    // One record per type, including U_Plain, which has no MapEditor block.
    ASSERT_EQ(g_EditorRecords.size(), 2u);
    EXPECT_EQ(g_EditorRecords[0].typeId, 1u);
    EXPECT_EQ(g_EditorRecords[0].note, "");
    EXPECT_EQ(g_EditorRecords[1].typeId, 2u);
    // This name comes from the manager and differs from the block name MapEditor, which the hook
    // chooses itself.
    EXPECT_EQ(g_EditorRecords[1].name, "MapEditorProps");
    EXPECT_EQ(g_EditorRecords[1].version, 1u);
    EXPECT_EQ(g_EditorRecords[1].note, "place near water");
}

// ---------------------------------------------------------------------------
// The type record

TEST_F(EntitiesPropsMgrTest, TypeRecordWritesWhatItReads) {
    WriteType("B_Full", kFullType);
    WriteTypes({"B_Full"});
    CEntitiesPropsMgr manager;
    manager.LoadIDLists(false);
    manager.LoadEntityTypes();
    // The copy shares its props with the manager. It is declared after the manager and so
    // destroyed first, which keeps the shared pointers valid for its whole life.
    GGlue::CGlueEntityProps record = manager.GetTypeRecord(1);  // a shallow copy
    EXPECT_EQ(record.GetClassIdentifier(), 0x0D397707u);
    EXPECT_EQ(record.TypeID, 1u);
    EXPECT_EQ(record.Logic, manager.GetLogicProps(1));
    ASSERT_EQ(record.Behaviors.size(), 3u);
    // Unlike the two props lists, the record keeps one element per file entry and leaves a missing
    // half null, so positions survive writing: entry 1 has no logic half and entry 2 no display
    // half.
    EXPECT_EQ(record.Behaviors[1].Logic, nullptr);
    EXPECT_EQ(record.Behaviors[2].Display, nullptr);

    Tw::CMemoryStream stream;
    {
        // The inner scope destroys the writer before the stream's bytes are taken below.
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(0, &stream, false));
        // Serialize writes only the contents of the record, so the root element that a type file
        // needs is added around it here.
        writer->BeginOfBlock("root", 1, 1, 0);
        record.Serialize(writer.get(), 1);
        writer->EndOfBlock();
    }
    const std::string written(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
    Write("Config/Entities/B_Copy.xml", written);
    // Both files already exist, so only the list is written anew. B_Copy is second and gets ID 2.
    WriteTypes({"B_Full", "B_Copy"});
    CEntitiesPropsMgr again;
    again.LoadIDLists(false);
    again.LoadEntityTypes();
    const EGL::CEntityProps* copy = again.GetLogicProps(2);
    EXPECT_EQ(copy->MaxHealth, 250);
    EXPECT_EQ(copy->BehaviorCount, 3);
    EXPECT_EQ(copy->Behaviors.size(), 2u);
    EXPECT_EQ(again.GetDisplayEntitiesProps()->GetProps(2)->Behaviors.size(), 2u);
    // The file order of the entries and the priority order both survive the round trip, so the
    // movement entry leads again.
    EXPECT_EQ(again.GetDisplayEntitiesProps()->GetProps(2)->Behaviors[0]->Priority, 25);
}

TEST_F(EntitiesPropsMgrTest, UnknownElementsOfATypeFileLeaveOneWarningEach) {
    // A misspelt member inside the logic part, a stray top-level block with
    // children of its own (one warning for the block), a part of a class the
    // factory does not make (passed over whole, no warning), and a full type
    // whose every element is read.
    WriteType("U_Typo", "<Logic classname=\"EGL::CEntityProps\"><MaxHealht>5</MaxHealht>"
                        "<AccessCategory>AccessCategoryAnimal</AccessCategory></Logic>\n"
                        "<Extras><A>1</A><B>2</B></Extras>\n"
                        "<Display classname=\"ED::CNoSuchProps\"><Anything>1</Anything></Display>\n");
    WriteType("B_Full", kFullType);
    WriteTypes({"U_Typo", "B_Full"});
    // The log goes into the temporary folder and is read only after CloseLog, when the manager is
    // gone as well.
    const std::string logPath = m_Disk / "load.log";
    ASSERT_TRUE(Tw::OpenLogFile(logPath.c_str(), 0));
    {
        CEntitiesPropsMgr manager;
        manager.LoadIDLists(false);
        manager.LoadEntityTypes();
        // The misspelt element costs only its own value: health stays at the default of 100, and
        // the access category after it is still read.
        EXPECT_EQ(manager.GetLogicProps(1)->MaxHealth, 100);  // (the misspelt value is not taken)
        EXPECT_EQ(manager.GetLogicProps(1)->AccessCategory, uint32_t{EGL::AccessCategoryAnimal});
    }
    Tw::CloseLog();
    const std::string log = Tw::Testing::ReadFileBytes(logPath);
    // Counts every occurrence of a text in the log, so that a repeated warning fails the test just
    // as a missing one does.
    const auto count = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("Warning: unknown element <MaxHealht> in line 3 of \"Config\\Entities\\U_Typo.xml\""), 1u) << log;
    EXPECT_EQ(count("Warning: unknown element <Extras> in line 4 of \"Config\\Entities\\U_Typo.xml\""), 1u) << log;
    // The total shows that neither the part with the unknown class nor the whole of B_Full added a
    // warning.
    EXPECT_EQ(count("Warning:"), 2u) << log;
}

}  // namespace
