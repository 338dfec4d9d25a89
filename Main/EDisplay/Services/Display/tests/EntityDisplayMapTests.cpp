// The entity display over a loaded map: with the entity display's setup
// installed, the visible-entity manager makes static display entities for
// the entities of the visible cells; each clones its model from the models
// table into the display's world, stands where its logic entity stands and
// leaves the world with it.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <utility>
#include <fstream>

#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/Display.h"
#include "EDisplay/Services/Display/GameLogicDisplay.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Display/tests/DisplayTestSupport.h"
#include "EDisplay/Services/DisplayEntities/DisplayStaticEntity.h"
#include "EDisplay/Services/DisplayEntities/EntityDisplaySetup.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EDisplay/Services/Script/DisplayScriptBindings.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/tests/GameLogicMapTestSupport.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/World.h"
#include "Platform/Kit/Testing/SampleModels.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwRwExt/Engine/AtomData.h"

namespace {

namespace fs = std::filesystem;

// Creates the missing parent folders first, because an output stream does not. Binary mode keeps
// the model's bytes unchanged on platforms that translate line ends.
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs the map fixture on a newly started kit with the two plugins that display models need.
class CEntityDisplayMapTest : public MapTest::CMapTest {
protected:
    void SetUp() override {
        CMapTest::SetUp();
        // The restart gives the test a kit of its own, and the plugins are registered before the
        // test makes its first clump.
        Platform::Kit::Testing::ShutKitDown();
        ASSERT_TRUE(Platform::Kit::Testing::StartKit());
        // Registration returns the plugin's offset, where 0 is a valid result and a negative
        // number means failure.
        ASSERT_GE(TwRw::RegisterAtomDataPlugin(), 0);
        ASSERT_TRUE(ED::RegisterClumpDisplayDataPlugin());
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the kit goes first, then the map fixture.
        Platform::Kit::Testing::ShutKitDown();
        CMapTest::TearDown();
    }
};

// Follows two towers from the map file to clumps in the kit's world: the map is loaded, the
// display attached, one cell marked visible and one update run. The clumps are then traced back to
// their entities and compared with the logic's positions.
TEST_F(CEntityDisplayMapTest, TheEntitiesOfALoadedMapGetTheirModelsInTheDisplaysWorld) {
    const std::string root = TestFolder();
    // With 100 units to a square and 32 squares to a cell, the tower at 2000 stands on square 20
    // in cell (0, 0), the one at 5000 on square 50 in cell (1, 1).
    WriteMapFolder(root + "/fixture", "<E T=\"B_Tower\" Pl=\"1\" O=\"0\"><P X=\"2000\" Y=\"2000\"/></E>"
                                      "<E T=\"B_Tower\" Pl=\"1\" O=\"0\"><P X=\"5000\" Y=\"5000\"/></E>");
    // The models table of the display's own files, and the model file.
    const std::string models = root + "/models";
    // The radius of 120 is what the selection circle is expected to return further down.
    WriteFile(fs::path(models) / "config" / "models.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><Models>"
              "<Model id=\"T_TowerBox\"><SelectionRadius>120</SelectionRadius></Model></Models></root>\n");
    const std::vector<uint8_t> bytes = Platform::Kit::Testing::SampleModelBytes();
    // The model file lies below root, which MountFolder mounts, while the models table is reached
    // through the separate manager modelFiles.
    WriteFile(fs::path(root) / "graphics" / "models" / "t_towerbox.dff", std::string(bytes.begin(), bytes.end()));
    MountFolder(root);
    Tw::CFileSystemMgr modelFiles;
    ASSERT_TRUE(modelFiles.MountDirectory(models.c_str(), false, {}));
    Create();
    ASSERT_TRUE(m_Logic->LoadMap("fixture", MapInfo()));
    ED::CGameLogicDisplay logic(m_Logic);

    Tw::CIDManager* modelIDs = Tw::GetIDManagerByKey(ED::kModelsIDManagerKey);
    ED::CEntityProps tower;
    // The class ID makes the tower type a static display entity, which the dynamic_cast below
    // confirms.
    tower.Class = ED::CDisplayStaticEntity::kClassId;
    ED::CEntitiesProps types;
    types.SetProps(kTowerType, &tower);
    EDTest::CFakeEngine engine;
    ED::SDisplayOptions options;
    options.Engine = &engine;
    options.EntityTypes = ED::MakeEntityTypeDisplayFlags(types);
    {
        // The inner block ends the setup first and the display after it, so that the state they
        // leave behind can be checked. The props, file manager and logic are declared outside
        // because they have to live longer.
        ED::CDisplay display(options);
        ED::SEntityDisplaySetupInit init{&modelFiles, modelIDs, &types, nullptr};
        ED::CEntityDisplaySetup setup(init);
        // The name is looked up once the setup exists, and the ID is filled in before the logic is
        // attached, so it is there before the first display entity is made. An ID of 0 would mean
        // an unknown name.
        tower.Model = modelIDs->GetIDByName("T_TowerBox");
        ASSERT_NE(tower.Model, 0u);
        setup.Install();
        display.AttachLogic(&logic);
        ED::CGlobalsLogicEx* globals = ED::GetGlobalsLogic();
        ASSERT_NE(globals, nullptr);
        ASSERT_NE(globals->VisibleEntities, nullptr);
        ED::CGlobalsBaseEx& base = *ED::GetGlobalsBase();
        Platform::Kit::World* world = base.World->GetKitWorld();
        // BeginFrame drops the cells of the previous frame, so it has to come before Mark.
        base.MainVisibleCells->BeginFrame();
        // Marks cell (0, 0) with its squares 0 to 32 in both directions.
        base.MainVisibleCells->Mark(0, 0, {0, 0, 32, 32}, 0);
        base.RenderSettings->SetFlag(ED::RenderFlagFogOfWar, true);  // no fog of war
        display.Update(1, 0.1f, 0.1, true);

        ED::CVisibleEntityManager& entities = *globals->VisibleEntities;
        // Two objects although only one cell is marked: the tower in cell (1, 1) counts as a large
        // entity of a neighbouring cell.
        ASSERT_EQ(entities.GetObjectCount(), 2u);
        ASSERT_EQ(world->Clumps().size(), 2u);
        for (Platform::Kit::Clump* clump : world->Clumps()) {
            // The way back from a clump to its entity goes through the plugin data. The stored
            // pointer is first taken as the view interface, then the dynamic_cast gives null if
            // the entity is of another class.
            auto* entity = dynamic_cast<ED::CDisplayStaticEntity*>(
                static_cast<ED::IDisplayEntityView*>(ED::GetClumpDisplayData(clump)->DisplayEntity));
            ASSERT_NE(entity, nullptr);
            EXPECT_EQ(entities.GetDisplayEntity(entity->GetEntityID()), entity);
            EXPECT_STREQ(entity->GetModelName(), "T_TowerBox");
            float x = 0, y = 0, lx = 0, ly = 0;
            EXPECT_TRUE(entities.GetDisplayPosition(entity->GetEntityID(), x, y));
            entities.GetEntityPosition(entity->GetEntityID(), lx, ly);
            EXPECT_FLOAT_EQ(x, lx);
            EXPECT_FLOAT_EQ(y, ly);
            // The order of the clumps in the world is not assumed, so each may be either tower.
            // Both values are exact in a float.
            EXPECT_TRUE(x == 2000.0f || x == 5000.0f) << x;
            ED::SSelectionCircle circle;
            ASSERT_TRUE(entity->GetSelectionCircle(circle));
            EXPECT_FLOAT_EQ(circle.Radius, 120.0f);
        }
        // The script's distance from the camera to an entity's display object.
        EScr::CLuaState* state = EScr::CreateLuaState(nullptr, 0);
        // The bindings go into the table through which the script below calls
        // Display.GetDistanceToCamera.
        EScr::RegisterScriptBindings(ED::GetDisplayScriptBindingList(), state, ED::kDisplayScriptTable);
        auto* first = dynamic_cast<ED::CEntity*>(static_cast<ED::IDisplayEntityView*>(
            ED::GetClumpDisplayData(world->Clumps()[0])->DisplayEntity));
        float ex = 0, ey = 0, ez = 0, cx = 0, cy = 0, cz = 0;
        ASSERT_TRUE(first->GetClumpPosition(ex, ey, ez));
        display.GetCameraPosition(cx, cy, cz);
        // The straight-line distance in three dimensions; differences of 3, 4 and 0 would give 5.
        const double expected = std::sqrt(double(ex - cx) * (ex - cx) + double(ey - cy) * (ey - cy) +
                                          double(ez - cz) * (ez - cz));
        // A real distance above zero keeps the 0.0 of the failing cases below from passing for a
        // correct answer.
        EXPECT_GT(expected, 0.0);
        // One real entity and three arguments that name none: an unused ID, a negative number and
        // 0/0, which Lua evaluates to NaN. These three must give 0 and raise no script error.
        for (const auto& [argument, distance] : std::vector<std::pair<std::string, double>>{
                 {std::to_string(first->GetEntityID()), expected}, {"12345", 0.0}, {"-1", 0.0}, {"0/0", 0.0}}) {
            ASSERT_EQ(luaL_dostring(state->GetLua(), ("return Display.GetDistanceToCamera(" + argument + ")").c_str()), 0);
            EXPECT_NEAR(lua_tonumber(state->GetLua(), -1), distance, 1e-3) << argument;
            // Empties the stack so that results do not pile up from one call to the next.
            lua_settop(state->GetLua(), 0);
        }
        EScr::CloseLuaState(state);

        // Once the logic goes, its display entities leave the world.
        display.AttachLogic(nullptr);
        EXPECT_TRUE(world->Clumps().empty());
    }
    // No factory may stay registered once the setup is gone, or a later display would call a
    // destroyed object.
    EXPECT_EQ(ED::GetDisplayEntityFactory(), nullptr);
}

}  // namespace
