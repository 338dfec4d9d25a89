// The entity property dialogs on the sample map's logic, driven headless:
// each kind's dialog shows the entity's values, OK makes the entity anew
// from them in one undo group (the history following the new ID), Cancel
// changes nothing, and a re-creation that is refused gives the entity back.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "EGameLogic/Editing/EntitiesEditing.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/EntitySound.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "MapEditor/Dialogs/EntityProperties/EntityPropertyDialogs.h"
#include "MapEditor/Dialogs/tests/SampleMapDialogTest.h"
#include "MapEditor/Document/tests/MapWorldTestSupport.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/SupportSelectionMark.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/PropertyList/PropertyList.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Strings/Utf.h"

namespace MapWorldTest {
namespace {

using namespace Platform::Win;
namespace Drive = Platform::Win::Drive;

// The ambient sound entities of the sample data name a class the logic
// does not have yet: the tests give them one.
class CDialogTestAmbientSound final : public EGL::CEntity, public EGL::IEntitySound {
public:
    uint32_t GetClassIdentifier() const override { return EGL::kAmbientSoundEntityClassId; }
    // The level comes from Health, the same field in which the sound dialog keeps its volume.
    void GetSoundData(EGL::SEntitySoundData& data) const override { data.Level = Health; }
};
// An object at namespace scope, so the class is registered before the first test asks for such an
// entity.
const Tw::TClassRegistration<CDialogTestAmbientSound> g_DialogTestAmbientSound(EGL::kAmbientSoundEntityClassId,
                                                                                "EGL::CAmbientSoundEntity");

// Takes the place of the editor's selection and writes down what the dialogs tell it. Calls keeps
// removals and additions in their order, Added just the new IDs, the latest at the end.
class CRecordingSelection final : public Editor::IEntitySelectionMark {
public:
    void RemoveEntity(uint32_t id) override { Calls.push_back("remove " + std::to_string(id)); }
    void AddEntity(uint32_t id) override {
        Calls.push_back("add " + std::to_string(id));
        Added.push_back(id);
    }
    std::vector<std::string> Calls;
    std::vector<uint32_t> Added;
};

// What the dialogs change of an entity.
struct SShown {
    std::string Type;
    float X = 0, Y = 0, Orientation = 0, Scale = 0;
    int32_t Player = 0, Health = 0;
    std::string Name, Command;
    bool operator==(const SShown&) const = default;
};

// Runs each test on the sample map with an empty undo history and a recording selection. Tests
// create entities with Make, drive a dialog through Edit, then look at m_Items for what the dialog
// showed and at Recreated for what OK made.
class EntityPropertyDialogsTest : public CSampleMapDialogTest {
protected:
    void SetUp() override {
        CSampleMapDialogTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // steps below would run on a world that was not set up.
        if (HasFatalFailure()) return;
        // With an empty history, CanUndo and CanRedo speak only of the steps the test itself
        // makes.
        ClearUndoHistory();
        Editor::SetEntitySelectionMark(&m_Selection);
    }
    void TearDown() override {
        // The dialogs hold a pointer to a member of this fixture, so it is withdrawn before the
        // fixture is destroyed.
        Editor::SetEntitySelectionMark(nullptr);
        ClearUndoHistory();
        CSampleMapDialogTest::TearDown();
    }

    static uint32_t TypeOf(const char* name) { return Tw::GetIDManagerByKey(0x68D5322Du)->GetIDByName(name); }
    // An entity made as a map makes it (no undo).
    uint32_t Make(const char* type, float x, float y, int32_t player = 1, const char* name = "",
                  const char* command = "") {
        EGL::CEntityCreator creator;
        creator.EntityType = TypeOf(type);
        creator.Position = EGL::C2DVector(x, y);
        creator.PlayerID = player;
        creator.Name = name;
        creator.ScriptCommandLine = command;
        const uint32_t id = EditedEntities()->CreateEntity(creator);
        // ASSERT_NE cannot be used in a function that returns a value, so a failed creation is
        // reported here and the test goes on with ID 0.
        EXPECT_NE(id, 0u) << type;
        return id;
    }
    // Reads the entity through the creator filled from it. An ID without an entity gives a default
    // SShown, so a comparison fails with a readable difference instead of crashing.
    static SShown Shown(uint32_t id) {
        EGL::CEntityCreator creator;
        if (!FillCreatorFromEntity(creator, id)) return {};
        return SShown{Tw::GetIDManagerByKey(0x68D5322Du)->GetName(creator.EntityType).c_str(),
                      creator.Position.X, creator.Position.Y, creator.Orientation, creator.Scale, creator.PlayerID,
                      creator.Health, creator.Name.c_str(), creator.ScriptCommandLine.c_str()};
    }
    // The live entities of the type.
    static std::vector<uint32_t> OfType(const char* type) {
        std::vector<uint32_t> ids;
        EGL::CEntityManager* entities = EGL::GetEntityManager();
        // Slots count from 1 and the highest used one is included. A slot in between may be empty
        // or hold an entity already marked as removed, so both are checked.
        for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
            const EGL::CEntity* entity = entities->GetSlot(slot).Item;
            if (entity != nullptr && !entity->IsRemoved() && entity->EntityType == TypeOf(type)) ids.push_back(entity->GetID());
        }
        return ids;
    }
    // The entity the last OK made.
    uint32_t Recreated() const { return m_Selection.Added.empty() ? 0 : m_Selection.Added.back(); }
    // The dialog's item texts as "category/name=value".
    static std::vector<std::string> Items(HWND dialog) {
        // Needs the open dialog, since the texts are read from its live list control. Category
        // rows are skipped and appear only as the prefix of their items. A category name may
        // itself contain a slash: in "Upgrades/Improvements/Upgrades=0" the item is only the last
        // "Upgrades".
        CPropertyListCtrl list(::Platform::Win::GetDlgItem(dialog, Editor::kEntityPropertyListId));
        std::vector<std::string> items;
        for (int i = 0; i < list.GetCount(); ++i) {
            const HPROPERTY item = list.GetProperty(i);
            if (list.GetItemKind(item) == PROPKIND_CATEGORY) continue;
            const HPROPERTY category = list.GetItemCategory(item);
            items.push_back(Tw::Utf16ToUtf8(list.GetItemName(category)) + "/" + Tw::Utf16ToUtf8(list.GetItemName(item)) +
                            "=" + Tw::Utf16ToUtf8(list.GetItemValue(item, 256)) +
                            (list.IsItemEnabled(item) ? "" : " (disabled)"));
        }
        return items;
    }
    // Opens the entity's dialog; the script edits it and presses a button.
    void Edit(uint32_t id, std::function<void(Drive::Target list)> edits, int button = IDOK) {
        // The script must be registered before the dialog opens, because the modal call does not
        // return until a button has ended it.
        Drive::OnModal(Editor::kEntityPropertiesDialogId, [&](HWND dialog) {
            // Taken before the edits, so m_Items holds the values the dialog opened with, not the
            // ones the test typed.
            m_Items = Items(dialog);
            edits(Drive::Control(dialog, Editor::kEntityPropertyListId));
            Drive::Click(Drive::Control(dialog, button));
        });
        Editor::OpenEntityProperties(id);
    }

    Drive::Session m_Session;
    CRecordingSelection m_Selection;
    std::vector<std::string> m_Items;
};

TEST_F(EntityPropertyDialogsTest, EachEntityIsClassifiedInTheOrderOfItsKinds) {
    // One entity of each kind, plus an ID that belongs to no entity.
    const std::pair<uint32_t, Editor::EEntityDialogKind> cases[] = {
        {Make("D_Rock", 3000, 2000), Editor::EntityDialogStandard},
        {Make("XS_Ambient", 3100, 2000), Editor::EntityDialogSound},
        {Make("R_StoneMine", 2500, 5000), Editor::EntityDialogResource},
        {Make("B_Bakery", 900, 2400), Editor::EntityDialogUpgradable},
        {Make("S_AIAreaDefinition", 3300, 2000), Editor::EntityDialogAIArea},
        {0x7FFFFFu, Editor::EntityDialogNoEntity},
    };
    for (const auto& [id, kind] : cases) EXPECT_EQ(Editor::ClassifyEntityForDialog(id), kind) << id;
    // No dialog for an ID without entity.
    EXPECT_EQ(Editor::OpenEntityProperties(0x7FFFFFu), 0);
}

TEST_F(EntityPropertyDialogsTest, OkMakesTheEntityAnewWithTheValuesInOneUndoGroup) {
    // A settler: a standard entity that keeps its player.
    const uint32_t rock = Make("U_Baker", 3000, 2000, 1, "Boulder");
    const SShown before = Shown(rock);
    Edit(rock, [](Drive::Target list) {
        Drive::SetProperty(list, u"Properties", u"PlayerID", u"2");
        Drive::SetProperty(list, u"Properties", u"Script name", u"BigBoulder");
        Drive::SetProperty(list, u"Properties", u"Position X", u"3150.5");
        Drive::SetProperty(list, u"Properties", u"Orientation", u"90");
    });
    // These are the values from before the edits, with the two decimals the dialog uses for
    // positions and angles. The ID is shown but disabled.
    EXPECT_EQ(m_Items, (std::vector<std::string>{"Options/Type=U_Baker", "Options/ID=" + std::to_string(rock) + " (disabled)",
                                                 "Properties/PlayerID=1", "Properties/Script name=Boulder",
                                                 "Properties/Position X=3000.00", "Properties/Position Y=2000.00",
                                                 "Properties/Orientation=0.00"}));
    const uint32_t made = Recreated();
    ASSERT_NE(made, 0u);
    EXPECT_NE(made, rock);
    EXPECT_FALSE(IsValidEntity(rock));
    // The old ID has to leave the selection before the new one joins it, and each happens once.
    EXPECT_EQ(m_Selection.Calls, (std::vector<std::string>{"remove " + std::to_string(rock), "add " + std::to_string(made)}));
    // Only the four edited fields are changed in the expected state, so the comparison also checks
    // that type, Y, scale, health and command line came through the re-creation unchanged.
    SShown after = before;
    after.Player = 2;
    after.Name = "BigBoulder";
    after.X = 3150.5f;
    // The dialog takes degrees and the entity stores radians in single precision: 90 becomes
    // 1.5707964.
    after.Orientation = 1.5707964f;
    EXPECT_EQ(Shown(made), after);

    // One Undo takes it all back, the baker under the identifier the
    // history took over; Redo follows it.
    UndoActionGroup();
    EXPECT_EQ(Shown(made), before);
    // Counting in the list of all entities shows more than a look at one ID: the baker stands once
    // at the old place and nothing is left at the new one.
    const std::vector<std::string> restored = Entities();
    EXPECT_EQ(std::count(restored.begin(), restored.end(), "U_Baker@3000.0,2000.0"), 1) << "the baker is back";
    EXPECT_EQ(std::count(restored.begin(), restored.end(), "U_Baker@3150.5,2000.0"), 0);
    RedoActionGroup();
    const std::vector<std::string> redone = Entities();
    EXPECT_EQ(std::count(redone.begin(), redone.end(), "U_Baker@3150.5,2000.0"), 1);
    // One Redo used up everything there was to redo, so deletion and creation lie in the same
    // group.
    EXPECT_FALSE(GetUndoHistory().CanRedo());
}

TEST_F(EntityPropertyDialogsTest, OkWithoutChangesStillChangesTheIDAndCancelChangesNothing) {
    const uint32_t rock = Make("D_Rock", 3000, 2000, 1, "Boulder");
    const SShown before = Shown(rock);
    // Cancel comes first because it leaves the entity alone, so the same ID can serve for the OK
    // below.
    Edit(rock, [](Drive::Target) {}, IDCANCEL);
    EXPECT_TRUE(IsValidEntity(rock));
    EXPECT_TRUE(m_Selection.Calls.empty());
    EXPECT_FALSE(GetUndoHistory().CanUndo());

    Edit(rock, [](Drive::Target) {});
    // OK makes the entity anew even when no value was touched: the old ID dies, yet the new entity
    // equals the old one in every compared field.
    EXPECT_FALSE(IsValidEntity(rock));
    EXPECT_EQ(Shown(Recreated()), before);
    EXPECT_TRUE(GetUndoHistory().CanUndo());
}

// Without a selection of their own the dialogs keep the process's: the
// edited rock leaves it and its new self joins it.
TEST_F(EntityPropertyDialogsTest, TheProcesssSelectionHoldsTheRecreatedEntity) {
    // Withdraws the recording mark that SetUp installed, so the dialogs turn to the selection of
    // the process.
    Editor::SetEntitySelectionMark(nullptr);
    CSupport_SelectionMark& selection = GetSelectionMark();
    // The filter is shared by the whole process; it is kept here and put back at the end together
    // with an empty selection.
    const uint32_t filter = selection.GetCategoryFilter();
    selection.SetCategoryFilter(0xBFFFEu);
    const uint32_t rock = Make("D_Rock", 3000, 2000, 1, "Boulder");
    ASSERT_TRUE(selection.Add(rock));
    Edit(rock, [](Drive::Target list) { Drive::SetProperty(list, u"Properties", u"Script name", u"Pebble"); });
    // Still one entry: the old ID has gone and the new one has come. A missed removal would leave
    // two.
    EXPECT_EQ(selection.GetCount(), 1u);
    const uint32_t made = selection.GetAt(0);
    EXPECT_NE(made, rock);
    EXPECT_EQ(Shown(made).Name, "Pebble");
    selection.Clear();
    selection.SetCategoryFilter(filter);
}

TEST_F(EntityPropertyDialogsTest, ARefusedRecreationGivesTheEntityBackAndSaysSo) {
    const uint32_t rock = Make("D_Rock", 3000, 2000, 1, "Boulder");
    const uint32_t earlier = Make("D_Rock", 1000, 2000);
    // The deletion of another rock gets a group of its own. It stands for the user's earlier work,
    // which the failed edit must leave in the history.
    BeginUndoGroup();
    DeleteEntityWithUndo(earlier);
    const SShown before = Shown(rock);
    // Has to be registered before the edit, since the box appears while OK is being handled.
    Drive::ExpectMessageBox(u"cannot stand there", IDOK);
    // X = -900000 lies far outside the map, so the new entity cannot be created there after the
    // old one has been deleted.
    Edit(rock, [](Drive::Target list) { Drive::SetProperty(list, u"Properties", u"Position X", u"-900000"); });
    // The rock stands where it stood, the failed edit cannot be redone, and
    // the earlier deletion can still be undone.
    std::vector<std::string> rocks = Entities();
    EXPECT_EQ(std::count(rocks.begin(), rocks.end(), "D_Rock@3000.0,2000.0"), 1);
    // Fatal, because the next line reads the last element. Exactly one addition is expected: the
    // rock that was given back, not the refused one.
    ASSERT_EQ(m_Selection.Added.size(), 1u);
    EXPECT_EQ(Shown(m_Selection.Added.back()), before) << "back in the selection";
    // Undoing the failed edit would normally leave it ready for Redo, which would only run into
    // the refusal again.
    EXPECT_FALSE(GetUndoHistory().CanRedo());
    while (GetUndoHistory().CanUndo()) UndoActionGroup();
    // After all steps are undone the rock deleted at the start stands at its old place, so its
    // group survived the failed edit.
    rocks = Entities();
    EXPECT_EQ(std::count(rocks.begin(), rocks.end(), "D_Rock@1000.0,2000.0"), 1);
}

TEST_F(EntityPropertyDialogsTest, ADoodadShowsItsAmountAndCarriesTheNewOneInItsCommandLine) {
    const uint32_t live = Make("R_StoneMine", 2500, 5000);
    // This doodad has an empty command line, so the dialog should show the live amount; it is
    // asked from the logic instead of written down as a number.
    const int32_t amount = EGL::CGameLogic::Get()->GetGUIInterface()->GetResourceDoodadAmount(live);
    Edit(live, [](Drive::Target list) { Drive::SetProperty(list, u"Properties", u"Amount", u"750"); });
    EXPECT_EQ(m_Items, (std::vector<std::string>{"Options/Type=R_StoneMine",
                                                 "Options/ID=" + std::to_string(live) + " (disabled)",
                                                 "Properties/Script name=", "Properties/Amount=" + std::to_string(amount),
                                                 "Properties/Position X=2500.00 (disabled)",
                                                 "Properties/Position Y=5000.00 (disabled)"}));
    // The new amount is not compared on the entity but in its command line, where the dialog puts
    // it as script text.
    EXPECT_EQ(Shown(Recreated()).Command, "Logic.SetResourceDoodadGoodAmount(__LOGIC_CREATE_CURRENT_ENTITY_ID,750);");

    // Another command line shows 10000; the amount command its own number.
    const uint32_t scripted = Make("R_StoneMine", 4000, 5000, 0, "", "Message('x')");
    Edit(scripted, [](Drive::Target) {}, IDCANCEL);
    // Item 3 is the amount, after type, ID and script name.
    EXPECT_EQ(m_Items[3], "Properties/Amount=10000");
    // Recreated still names the doodad from the first OK, because the Cancel in between added
    // nothing to the selection. Its command line carries 750, so that is shown in place of the
    // live amount.
    Edit(Recreated(), [](Drive::Target) {}, IDCANCEL);
    EXPECT_EQ(m_Items[3], "Properties/Amount=750");
}

TEST_F(EntityPropertyDialogsTest, AnUpgradableBuildingOffersItsLevelsAndOkReplacesItsCommandLine) {
    // The command line holds a script call that has nothing to do with upgrades, to see what the
    // dialog shows for it and what OK does with it.
    const uint32_t bakery = Make("B_Bakery", 900, 2400, 1, "", "Message('kept?')");
    Edit(bakery, [](Drive::Target list) {
        Drive::SetProperty(list, u"Upgrades/Improvements", u"Upgrades", u"2");
        Drive::SetProperty(list, u"Properties", u"AIBuildingOrder", u"4");
    });
    EXPECT_EQ(m_Items.back(), "Upgrades/Improvements/Upgrades=0") << "other script text shows level 0";
    const uint32_t made = Recreated();
    ASSERT_NE(made, 0u);
    // The earlier script text is gone altogether: OK writes the upgrade command over it and does
    // not append. The chosen level 2 is the first number after the ID.
    EXPECT_EQ(Shown(made).Command, "Logic.SetUpgradableBuildingState(__LOGIC_CREATE_CURRENT_ENTITY_ID,2,0);");
    // The bakery has two upgrades: the list offers 0 to 2.
    std::vector<std::u16string> choices;
    // The choices are copied out while the dialog is open, since the list control is gone after
    // Cancel; they are compared once the modal call has returned.
    Drive::OnModal(Editor::kEntityPropertiesDialogId, [&](HWND dialog) {
        CPropertyListCtrl list(::Platform::Win::GetDlgItem(dialog, Editor::kEntityPropertyListId));
        const HPROPERTY upgrades = list.FindProperty(u"Upgrades");
        choices = list.GetItemChoices(upgrades);
        // The level is read back from the command line that the first OK wrote.
        EXPECT_EQ(list.GetItemValue(upgrades, 256), u"2");
        Drive::Click(Drive::Control(dialog, IDCANCEL));
    });
    Editor::OpenEntityProperties(made);
    EXPECT_EQ(choices, (std::vector<std::u16string>{u"0", u"1", u"2"}));
}

TEST_F(EntityPropertyDialogsTest, AnAIAreaPacksItsCountsAndUndoGivesTheOldOnesBack) {
    const uint32_t area = Make("S_AIAreaDefinition", 3300, 2000);
    // The sample map's areas and this one.
    const size_t areas = OfType("S_AIAreaDefinition").size();
    EGL::CEntity* entity = EditedEntities()->GetEntity(area);
    // An AI area packs two counts into Health: bowmen in the low 16 bits, swordsmen in the high
    // 16. Here 3 and 5 make 3 + 5 * 65536 = 327683. The fields are written directly, so this
    // leaves no undo step.
    entity->Health = 3 | (5 << 16);
    entity->Scale = 1.5f;
    Edit(area, [](Drive::Target list) {
        // 70000 needs 17 bits; 70000 - 65536 leaves 4464, and nothing spills into the swordsmen's
        // half.
        Drive::SetProperty(list, u"Properties", u"Bowman", u"70000");  // cut to 16 bits: 4464
        Drive::SetProperty(list, u"Properties", u"Swordsman", u"9");
        Drive::SetProperty(list, u"Properties", u"Radius", u"2500");
    });
    EXPECT_EQ(m_Items, (std::vector<std::string>{"Options/Type=S_AIAreaDefinition",
                                                 "Options/ID=" + std::to_string(area) + " (disabled)",
                                                 "Properties/PlayerID=0", "Properties/Bowman=3",
                                                 "Properties/Swordsman=5", "Properties/Radius=1500.00"}));
    const SShown made = Shown(Recreated());
    // 4464 + 9 * 65536 = 594288, so both edited counts arrive in their own halves.
    EXPECT_EQ(made.Health, 4464 | (9 << 16));
    // The dialog shows the radius as a thousand times the scale: 1.5 appears as 1500.00, and 2500
    // is stored as 2.5.
    EXPECT_FLOAT_EQ(made.Scale, 2.5f);
    // The edit never touched the entity itself: its deletion's undo brings
    // the old counts back (under the identifier the history took over).
    UndoActionGroup();
    // The same number of areas as before the edit, so the old one is back and the new one is gone,
    // with no double left behind.
    EXPECT_EQ(OfType("S_AIAreaDefinition").size(), areas);
    // Recreated gives the ID that OK made, and after Undo the old area answers under it.
    EXPECT_EQ(Shown(Recreated()).Health, 3 | (5 << 16));
    EXPECT_FLOAT_EQ(Shown(Recreated()).Scale, 1.5f);
}

TEST_F(EntityPropertyDialogsTest, ASoundKeepsItsVolumeAsHealthAndItsRadiusAsScale) {
    const uint32_t sound = Make("XS_Ambient", 3100, 2000, 1, "Forest");
    // Volume and radius are set directly on the entity, with values that differ from each other
    // and from the edited ones, so a mix-up of the two fields would show.
    EditedEntities()->GetEntity(sound)->Health = 80;
    EditedEntities()->GetEntity(sound)->Scale = 12.5f;
    Edit(sound, [](Drive::Target list) {
        Drive::SetProperty(list, u"Properties", u"Volume", u"60");
        Drive::SetProperty(list, u"Properties", u"Radius", u"30.25");
    });
    // Without a sound ID manager the type list is empty, and nothing fails.
    EXPECT_EQ(m_Items, (std::vector<std::string>{"Options/Type=XS_Ambient",
                                                 "Options/ID=" + std::to_string(sound) + " (disabled)",
                                                 "Properties/Script name=Forest", "Properties/Type=",
                                                 "Properties/Volume=80", "Properties/Radius=12.50",
                                                 "Properties/Position X=3100.00", "Properties/Position Y=2000.00"}));
    const SShown made = Shown(Recreated());
    EXPECT_EQ(made.Health, 60);
    // Unlike the AI area's radius, this one is stored as typed, without a factor: 30.25 stays
    // 30.25, and 12.5 was shown as 12.50.
    EXPECT_FLOAT_EQ(made.Scale, 30.25f);
}

TEST_F(EntityPropertyDialogsTest, SelectionsOpenTheMultiDialogOfTheirCommonKind) {
    const uint32_t baker = Make("U_Baker", 3000, 2000, 1);
    const uint32_t mine = Make("R_StoneMine", 2500, 5000, 1);
    const uint32_t sound = Make("XS_Ambient", 3100, 2000, 1);
    const uint32_t area1 = Make("S_AIAreaDefinition", 3300, 2000);
    const uint32_t area2 = Make("S_AIAreaDefinition", 3500, 2000);
    // A mixed selection: the standard dialog, which only sets the player.
    Drive::OnModal(Editor::kEntityPropertiesDialogId, [&](HWND dialog) {
        m_Items = Items(dialog);
        // The property is named without its category here; the list of a mixed selection has only
        // one PlayerID.
        Drive::SetProperty(Drive::Control(dialog, Editor::kEntityPropertyListId), u"PlayerID", u"2");
        Drive::Click(Drive::Control(dialog, IDOK));
    });
    const std::vector<uint32_t> mixed = {baker, mine, sound};
    Editor::OpenEntityPropertiesMulti(mixed);
    // The player starts at 0 although all three entities were made for player 1, so the value does
    // not come from the selection.
    EXPECT_EQ(m_Items, (std::vector<std::string>{"Options/Number of Entities=3 (disabled)", "Properties/PlayerID=0"}));
    // Fatal, because the next lines index the three entries, which follow the order of the IDs
    // passed in.
    ASSERT_EQ(m_Selection.Added.size(), 3u);
    EXPECT_EQ(Shown(m_Selection.Added[0]).Player, 2);
    EXPECT_EQ(Shown(m_Selection.Added[1]).Type, "R_StoneMine");
    EXPECT_EQ(Shown(m_Selection.Added[2]).Type, "XS_Ambient");
    // One group for all three.
    UndoActionGroup();
    // Make records no undo and SetUp emptied the history, so one Undo that leaves nothing behind
    // proves that all three re-creations share a group.
    EXPECT_FALSE(GetUndoHistory().CanUndo());

    // Doodads alone: the standard dialog as well; AI areas: none at all.
    Drive::OnModal(Editor::kEntityPropertiesDialogId, [&](HWND dialog) {
        m_Items = Items(dialog);
        Drive::Click(Drive::Control(dialog, IDCANCEL));
    });
    Editor::OpenEntityPropertiesMulti({Make("R_StoneMine", 4000, 5000), Make("R_StoneMine", 4000, 4000)});
    // Two items, the number of entities and the player: doodads have no multi dialog with an
    // amount.
    EXPECT_EQ(m_Items.size(), 2u);
    // As no modal script is waiting, a dialog opened for the AI areas or for the empty selection
    // would have nothing to close it; both calls must return 0 straight away.
    EXPECT_EQ(Editor::OpenEntityPropertiesMulti({area1, area2}), 0);
    EXPECT_EQ(Editor::OpenEntityPropertiesMulti({}), 0);
}

TEST_F(EntityPropertyDialogsTest, TheSoundAndBuildingSelectionsSetTheirOwnValues) {
    const uint32_t sounds[] = {Make("XS_Ambient", 3100, 2000), Make("XS_Ambient", 3100, 2200)};
    Drive::OnModal(Editor::kEntityPropertiesDialogId, [&](HWND dialog) {
        m_Items = Items(dialog);
        // Only the volume is edited; the radius stays as the dialog offered it, which matters for
        // the check below.
        Drive::SetProperty(Drive::Control(dialog, Editor::kEntityPropertyListId), u"Volume", u"40");
        Drive::Click(Drive::Control(dialog, IDOK));
    });
    Editor::OpenEntityPropertiesMulti({sounds[0], sounds[1]});
    // The dialog starts with volume 100 and radius 20, the latter without the two decimals of the
    // single-sound dialog.
    EXPECT_EQ(m_Items, (std::vector<std::string>{"Options/Number of Entities=2 (disabled)", "Sound-Properties/Type=",
                                                 "Sound-Properties/Volume=100", "Sound-Properties/Radius=20"}));
    for (uint32_t id : m_Selection.Added) {
        EXPECT_EQ(Shown(id).Health, 40);
        // The radius was never touched, yet both sounds get the 20 that was shown: OK writes the
        // dialog's values to the whole selection, not only the edited ones.
        EXPECT_EQ(Shown(id).Scale, 20.0f);
    }

    // Emptied so that the count and the loop below see only the bakeries.
    m_Selection.Added.clear();
    // The two belong to different players, 2 and 1, so the player shown tells which bakery it was
    // taken from.
    const uint32_t bakeries[] = {Make("B_Bakery", 900, 2400, 2), Make("B_Bakery", 900, 3400, 1)};
    Drive::OnModal(Editor::kEntityPropertiesDialogId, [&](HWND dialog) {
        m_Items = Items(dialog);
        // The dialog for several buildings takes level 3, while the list for a single bakery ends
        // at 2.
        Drive::SetProperty(Drive::Control(dialog, Editor::kEntityPropertyListId), u"Upgrades", u"3");
        Drive::Click(Drive::Control(dialog, IDOK));
    });
    Editor::OpenEntityPropertiesMulti({bakeries[0], bakeries[1]});
    EXPECT_EQ(m_Items, (std::vector<std::string>{"Options/Number of Entities=2 (disabled)", "Properties/PlayerID=2",
                                                 "Upgrades/Improvements/Upgrades=0"}));
    ASSERT_EQ(m_Selection.Added.size(), 2u);
    for (uint32_t id : m_Selection.Added) {
        EXPECT_EQ(Shown(id).Command, "Logic.SetUpgradableBuildingState(__LOGIC_CREATE_CURRENT_ENTITY_ID,3,0);");
        // The second bakery changes from player 1 to 2 although PlayerID was not edited, for the
        // value shown is applied to each building.
        EXPECT_EQ(Shown(id).Player, 2) << "the first one's player for all";
    }
}

}  // namespace
}  // namespace MapWorldTest
