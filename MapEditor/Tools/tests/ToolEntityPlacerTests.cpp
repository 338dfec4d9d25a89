// The entity placer over the sample map: scripted wheel, key and button
// input against the real logic, the undo history and the types' editor
// data, the dialog's tree for the map's climate and the height edit, and
// the dialog as a window driven as a user drives it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "MapEditor/Shell/ShellServices.h"
#include "MapEditor/Tools/EntityPlacer/ToolEntityPlacer.h"
#include "MapEditor/Tools/tests/EntityToolFixture.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"

namespace {

namespace W = Platform::Win;

constexpr float kPlacerTestPi = 3.14159265f;

class EntityPlacerTool : public EntityToolTest::CEntityToolTest {
protected:
    void SetUp() override {
        CEntityToolTest::SetUp();
        m_Tool = std::make_unique<CTool_EntityPlacer>();
        m_Tool->Activate();
    }
    void TearDown() override {
        m_Tool.reset();
        CEntityToolTest::TearDown();
    }
    bool Wheel(int32_t keyData, int32_t delta) {
        return m_Tool->HandleInput(Tw::CMouseEvent(Tw::EventMouseWheel, keyData, 0, 0, 0, delta));
    }
    bool ButtonUp(int32_t keyData) {
        return m_Tool->HandleInput(Tw::CMouseEvent(Tw::EventMouseButtonUp, keyData, 1, 0, 0, 0));
    }
    bool Key(uint32_t id, int32_t code) { return m_Tool->HandleInput(Tw::CKeyEvent(id, code)); }
    // The type chosen, the mouse over the point, one frame, a left click.
    uint32_t PlaceAt(const char* type, float x, float y) {
        m_Tool->GetPlacerDialog().SelectType(Type(type));
        Over(x, y);
        m_Tool->Update(0.1f);
        const std::vector<uint32_t> before = OfType(type);
        EXPECT_TRUE(ButtonUp(Tw::kMouseButtonLeft));
        const std::vector<uint32_t> after = OfType(type);
        return after.size() == before.size() + 1 ? after.back() : 0;
    }

    std::unique_ptr<CTool_EntityPlacer> m_Tool;
};

TEST_F(EntityPlacerTool, ShiftAndTheWheelTurnThePreviewAndTheRemainderKeepsTheSign) {
    struct SCase {
        bool Align;
        int Notches;
        int32_t Delta;
        float Degrees;
    };
    const SCase cases[] = {{false, 4, -120, -20.0f}, {false, 73, 120, 5.0f}, {true, 3, 120, 90.0f}, {true, 13, -120, -30.0f}};
    for (const SCase& c : cases) {
        GetConfigManager().Set(ConfigAlignToGrid, c.Align ? 1 : 0);
        m_Tool->Activate();
        m_Tool->GetPlacerDialog().SelectType(Type("D_Rock"));
        m_Tool->Update(0.1f);  // a new type starts unturned
        for (int i = 0; i < c.Notches; ++i) EXPECT_TRUE(Wheel(Tw::kKeyDataShift, c.Delta));
        EXPECT_FLOAT_EQ(m_Tool->GetRotation(), c.Degrees) << c.Notches << (c.Align ? " aligned" : "");
        m_Tool->GetPlacerDialog().SelectType(0);
        m_Tool->Update(0.1f);
    }
    // Without Shift the wheel is the camera's.
    EXPECT_FALSE(Wheel(0, 120));
    EXPECT_FLOAT_EQ(m_Tool->GetRotation(), 0.0f);

    // The turn is the placed entity's.
    GetConfigManager().Set(ConfigAlignToGrid, 0);
    m_Tool->GetPlacerDialog().SelectType(Type("D_Rock"));
    m_Tool->Update(0.1f);
    for (int i = 0; i < 6; ++i) Wheel(Tw::kKeyDataShift, 120);
    const uint32_t rock = PlaceAt("D_Rock", 4000.0f, 4000.0f);
    ASSERT_NE(rock, 0u);
    EXPECT_NEAR(Describe(rock).Orientation, 30.0f * kPlacerTestPi / 180.0f, 1e-4);
}

TEST_F(EntityPlacerTool, ALeftClickPlacesTheTypeWhereThePreviewStandsAsOneUndoGroup) {
    const UndoMapTest::SSavedMap before = Save();
    const uint32_t rock = PlaceAt("D_Rock", 4000.0f, 3000.0f);
    ASSERT_NE(rock, 0u);
    ASSERT_EQ(m_Tool->GetPreviews().size(), 1u);
    EXPECT_TRUE(m_Tool->GetPreviews()[0].Valid);
    const EGL::CEntityCreator placed = Describe(rock);
    EXPECT_FLOAT_EQ(placed.Position.X, 4000.0f);
    EXPECT_FLOAT_EQ(placed.Position.Y, 3000.0f);
    EXPECT_FLOAT_EQ(placed.Scale, 1.0f);
    EXPECT_EQ(m_Modified, 1);
    UndoActionGroup();
    EXPECT_FALSE(IsValidEntity(rock));
    EXPECT_EQ(Save(), before) << UndoMapTest::DifferingFiles(Save(), before);

    // Escape lets the type go: no preview, and a click places nothing.
    m_Tool->GetPlacerDialog().SelectType(Type("D_Rock"));
    EXPECT_TRUE(Key(Tw::EventKeyUp, 27));
    EXPECT_EQ(m_Tool->GetPlacerDialog().GetSelectedType(), 0u);
    m_Tool->Update(0.1f);
    EXPECT_TRUE(m_Tool->GetPreviews().empty());
    const size_t entries = GetUndoHistory().GetUndoList().size();
    EXPECT_TRUE(ButtonUp(Tw::kMouseButtonLeft));
    EXPECT_EQ(GetUndoHistory().GetUndoList().size(), entries);
    EXPECT_EQ(m_Modified, 1);
    // Nor without a hit on the map.
    m_Tool->GetPlacerDialog().SelectType(Type("D_Rock"));
    SurfacePick.Hit = false;
    m_Tool->Update(0.1f);
    EXPECT_TRUE(m_Tool->GetPreviews().empty());
}

TEST_F(EntityPlacerTool, RandomScaleLeavesTypesThatMayNotBeScaledAtOne) {
    Editor::SeedRandom(11);
    CTool_EntityPlacerDialog& dialog = m_Tool->GetPlacerDialog();
    dialog.SetRandomScale(true);
    dialog.SetRandomRotation(true);
    ASSERT_FALSE(GetEntityTypeEditorData(Type("D_Campfire")).Scalable);
    ASSERT_TRUE(GetEntityTypeEditorData(Type("D_Rock")).Scalable);
    std::vector<float> scales, angles;
    for (int i = 0; i < 4; ++i) {
        const uint32_t campfire = PlaceAt("D_Campfire", 3800.0f + 500.0f * static_cast<float>(i), 5600.0f);
        ASSERT_NE(campfire, 0u) << i;
        EXPECT_FLOAT_EQ(Describe(campfire).Scale, 1.0f);
        const uint32_t rock = PlaceAt("D_Rock", 3800.0f + 500.0f * static_cast<float>(i), 6000.0f);
        ASSERT_NE(rock, 0u) << i;
        const EGL::CEntityCreator placed = Describe(rock);
        EXPECT_GE(placed.Scale, 0.8f);
        EXPECT_LE(placed.Scale, 1.2f);
        EXPECT_GE(placed.Orientation, 0.0f);
        EXPECT_LE(placed.Orientation, 2.0f * kPlacerTestPi);
        scales.push_back(placed.Scale);
        angles.push_back(placed.Orientation);
    }
    // At random: not all the same.
    EXPECT_NE(scales.front(), scales.back());
    EXPECT_NE(angles.front(), angles.back());
}

TEST_F(EntityPlacerTool, CtrlAndARightClickSetTheEmbeddedHeightWhichTheEditShows) {
    CTool_EntityPlacerDialog& dialog = m_Tool->GetPlacerDialog();
    SetPlacementHeightOverride(500);
    dialog.RefreshHeightEdit();
    EXPECT_EQ(dialog.GetHeightText(), u"500");
    // Nothing (or nothing embedded) under the mouse: the terrain decides.
    Over(100.0f, 100.0f);
    EXPECT_TRUE(ButtonUp(Tw::kMouseButtonRight | Tw::kKeyDataCtrl));
    EXPECT_EQ(GetPlacementHeightOverride(), -1);
    EXPECT_EQ(dialog.GetHeightText(), u"Terrain");
    // A right click without Ctrl picks the type under the mouse: none here.
    dialog.SelectType(Type("D_Rock"));
    EXPECT_TRUE(ButtonUp(Tw::kMouseButtonRight));
    EXPECT_EQ(dialog.GetSelectedType(), 0u);

    // The user's text: a number sets the height, anything else takes it away.
    dialog.OnHeightEdited(u"750");
    EXPECT_EQ(GetPlacementHeightOverride(), 750);
    dialog.OnHeightEdited(u"");
    EXPECT_EQ(GetPlacementHeightOverride(), -1);
    dialog.RefreshHeightEdit();
    EXPECT_EQ(dialog.GetHeightText(), u"Terrain");
}

TEST_F(EntityPlacerTool, TheTreeFollowsTheMapsClimate) {
    const Tw::CIDManager* zones = Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey);
    const uint32_t nordic = zones->GetIDByName("Nordic"), asia = zones->GetIDByName("Asia");
    ASSERT_NE(nordic, 0u);
    ASSERT_NE(asia, 0u);
    const uint32_t generic = GetGenericClimateZoneID();
    const IEntityTypeTreeSource& source = GetLogicEntityTypeTreeSource();
    const auto find = [](const SEntityTypeTreeNode& root, std::initializer_list<std::u16string_view> path) {
        const SEntityTypeTreeNode* node = &root;
        for (std::u16string_view part : path) {
            node = node != nullptr ? node->Child(part) : nullptr;
        }
        return node;
    };
    struct SCase {
        uint32_t Climate;
        bool Palisade;
    };
    for (const SCase& c : {SCase{generic, true}, SCase{nordic, true}, SCase{asia, false}}) {
        const SEntityTypeTreeNode root = BuildEntityTypeTree(source, c.Climate, generic, nullptr);
        EXPECT_EQ(root.Name, u"root");
        const SEntityTypeTreeNode* rock = find(root, {u"Decoration", u"Rocks", u"D_Rock"});
        ASSERT_NE(rock, nullptr) << c.Climate;
        EXPECT_EQ(rock->Type, Type("D_Rock"));
        // A type of no climate stands under "_generic", and only on a map of
        // the generic climate.
        const SEntityTypeTreeNode* tavern = find(root, {u"_generic", u"B_Tavern"});
        EXPECT_EQ(tavern != nullptr, c.Climate == generic) << c.Climate;
        if (tavern != nullptr) EXPECT_EQ(tavern->Type, Type("B_Tavern"));
        // The Nordic palisade only where the map is Nordic or generic.
        EXPECT_EQ(find(root, {u"Walls", u"Palisade", u"B_PalisadeSegment_ME"}) != nullptr, c.Palisade) << c.Climate;
        // Types that are not listed are not in the tree.
        EXPECT_EQ(root.Find(Type("B_WallConstructionSite")), nullptr);
    }
}

// A type table with a type that has no properties.
class CMissingPropsSource final : public IEntityTypeTreeSource {
public:
    uint32_t GetTypeCount() const override { return 3; }
    bool HasProps(uint32_t type) const override { return type != 1; }
    std::string GetTypeName(uint32_t type) const override { return type == 1 ? "X_Broken" : "X_Fine"; }
    const CEntityTypeEditorData& GetEditorData(uint32_t) const override { return m_Fine; }
    CEntityTypeEditorData m_Fine = [] {
        CEntityTypeEditorData data;
        data.Type = 2;
        data.Name = Tw::CWStr("X_Fine");
        data.TreePosition = Tw::CWStr("Tests");
        return data;
    }();
};

TEST_F(EntityPlacerTool, TheDialogsTreeIsBuiltOnOpeningAndPicksTheType) {
    W::Drive::Session session;
    const W::HWND owner = W::CreateWindowEx(0, "TwWindow", u"view", W::WS_POPUP | W::WS_VISIBLE, 0, 0, 800, 600, nullptr);
    CTool_EntityPlacerDialog& dialog = m_Tool->GetPlacerDialog();
    ASSERT_TRUE(dialog.CreateWindowFor(owner));
    dialog.Show(true);
    const W::Drive::Target tree = W::Drive::Control(dialog.m_hWnd, CTool_EntityPlacerDialog::kTreeControl);
    W::Drive::SelectTreeItem(tree, {u"Decoration", u"Rocks", u"D_Rock"});
    EXPECT_EQ(dialog.GetSelectedType(), Type("D_Rock"));
    // The preview follows the tree; Escape clears the tree's selection.
    m_Tool->Update(0.1f);
    EXPECT_EQ(m_Tool->GetPreviewType(), Type("D_Rock"));
    m_Tool->HandleInput(Tw::CKeyEvent(Tw::EventKeyUp, 27));
    EXPECT_EQ(W::CTreeViewCtrl(tree).GetSelectedItem(), nullptr);
    m_Tool->Update(0.1f);
    EXPECT_EQ(m_Tool->GetPreviewType(), 0u);
    dialog.SelectType(Type("B_Tavern"));
    EXPECT_EQ(W::CTreeViewCtrl(tree).GetItemText(W::CTreeViewCtrl(tree).GetSelectedItem()), u"B_Tavern");

    // The check boxes as a user clicks them.
    EXPECT_FALSE(dialog.IsRandomScale());
    W::Drive::Click(W::Drive::Control(dialog.m_hWnd, CTool_EntityPlacerDialog::kRandomScaleControl));
    EXPECT_TRUE(dialog.IsRandomScale());

    // Emptying the height edit takes the height away; leaving it shows "Terrain".
    const W::Drive::Target edit = W::Drive::Control(dialog.m_hWnd, CTool_EntityPlacerDialog::kHeightControl);
    W::Drive::SetText(edit, u"1234");
    EXPECT_EQ(GetPlacementHeightOverride(), 1234);
    W::Drive::SetText(edit, u"", true);
    EXPECT_EQ(GetPlacementHeightOverride(), -1);
    EXPECT_EQ(W::GetWindowText(edit), u"Terrain");
    W::DestroyWindow(dialog.m_hWnd);
    W::DestroyWindow(owner);
}

TEST_F(EntityPlacerTool, ATypeWithoutPropertiesIsReportedAndLeftOut) {
    W::Drive::Session session;
    CMissingPropsSource source;
    CTool_EntityPlacer tool(&source);
    W::Drive::ExpectMessageBox(u"EntityType X_Broken has no property file", W::IDOK);
    tool.GetPlacerDialog().BuildTree();
    const SEntityTypeTreeNode& root = tool.GetPlacerDialog().GetTree();
    ASSERT_NE(root.Child(u"_generic"), nullptr);
    ASSERT_NE(root.Child(u"_generic")->Child(u"Tests"), nullptr);
    EXPECT_EQ(root.Find(2) != nullptr, true);
    EXPECT_EQ(root.Find(1), nullptr);
}

}  // namespace
