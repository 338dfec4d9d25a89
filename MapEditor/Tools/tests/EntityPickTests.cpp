// In a kit scene: the entity whose model lies under a screen point, picked
// with the one picker the editor keeps, else the display's building, else
// its tree there; the height marker's line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Sorting/DisplayEntityView.h"
#include "EDisplay/Services/Trees/SpeedTreeRenderer.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "EGameLogic/Search/EntityDisplayIterator.h"
#include "Platform/Trees/TreeShapes.h"
#include "TwLib/FileSystem/FileSystem.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "Platform/Common/Trace.h"
#include "Tools/RwTools/Picker.h"
#include "Tools/RwTools/RwToolsClasses.h"
#include "Tools/Testing/ToolSceneTest.h"

namespace {

// Only the id matters to picking here. The other answers are fixed values that complete the
// interface.
class CEntityView final : public ED::IDisplayEntityView {
public:
    explicit CEntityView(uint32_t id) : m_ID(id) {}
    uint32_t GetEntityID() const override { return m_ID; }
    float GetDisplayHeight() const override { return 0.0f; }
    void SetCloseUpHidden(bool) override {}
    bool IsVisibleInFoW() const override { return true; }

private:
    uint32_t m_ID;
};

class EntityPick : public ToolsTest::CToolSceneTest {
protected:
    void SetUp() override {
        ToolsTest::CToolSceneTest::SetUp();
        ERwTools::InitRwTools();
    }
    void TearDown() override {
        // The picker is kept between calls, so it is released explicitly, and before the base
        // class takes the scene down.
        ReleaseEntityPicker();
        ToolsTest::CToolSceneTest::TearDown();
    }
    // Links a box in the scene to an entity view, which is how a hit on the model can lead to an
    // entity id. The clump keeps the view's address and does not own it, so the view must live as
    // long as picks are made.
    Platform::Kit::Clump* AddEntityBox(const Platform::Kit::Vec3& centre, CEntityView& view) {
        Platform::Kit::Clump* clump = AddBox({centre});
        ED::GetClumpDisplayData(clump)->DisplayEntity = static_cast<ED::IDisplayEntityView*>(&view);
        return clump;
    }
};

TEST_F(EntityPick, TheNearestModelUnderThePointNamesItsEntity) {
    CEntityView near(77), far(78);
    AddEntityBox({2000, 1000, 50}, near);
    AddEntityBox({2000, 2600, 50}, far);
    // The pixels are projected from the box centres, so the test holds no screen coordinates that
    // depend on how the camera is set up.
    const Platform::Kit::Vec2 nearPixel = PixelOf({2000, 1000, 50});
    const Platform::Kit::Vec2 farPixel = PixelOf({2000, 2600, 50});
    // Many picks, one picker (a picker made for each pick and never deleted
    // shows as a leak when the test ends).
    for (int i = 0; i < 20; ++i) {
        // Near and far alternate, so an answer left over in the shared picker from the previous
        // pick would come out as the wrong id.
        EXPECT_EQ(PickEntityAt(Camera, static_cast<int32_t>(nearPixel.x), static_cast<int32_t>(nearPixel.y)), 77u);
        EXPECT_EQ(PickEntityAt(Camera, static_cast<int32_t>(farPixel.x), static_cast<int32_t>(farPixel.y)), 78u);
    }
    EXPECT_EQ(PickEntityAt(Camera, 2, 2), 0u);  // nothing there
    // The pixel does show a model, so the 0 comes from the missing camera alone.
    EXPECT_EQ(PickEntityAt(nullptr, static_cast<int32_t>(nearPixel.x), static_cast<int32_t>(nearPixel.y)), 0u);
    // Without a main view there is nothing under the mouse.
    EXPECT_EQ(PickEntityUnderMouse(), 0u);
}

// The display's pickers, answering fixed entities and noting the points.
class CScreenPickers final : public IEntityScreenPickers {
public:
    // The comma operator notes the call first and then returns the fixed id, so a picker that
    // finds nothing is recorded as well.
    uint32_t PickBuilding(int32_t x, int32_t y) override { return Note("building", x, y), Building; }
    uint32_t PickTree(int32_t x, int32_t y) override { return Note("tree", x, y), Tree; }
    void Note(const char* what, int32_t x, int32_t y) {
        Asked.push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    // Zero stands for no entity, so a picker left at its defaults finds nothing.
    uint32_t Building = 0, Tree = 0;
    std::vector<std::string> Asked;
};

TEST_F(EntityPick, WhereNoModelNamesAnEntityTheBuildingThenTheTreeThereAre) {
    CEntityView model(77);
    AddEntityBox({2000, 1000, 50}, model);
    const Platform::Kit::Vec2 pixel = PixelOf({2000, 1000, 50});
    const auto px = static_cast<int32_t>(pixel.x), py = static_cast<int32_t>(pixel.y);
    CScreenPickers pickers;
    // Registers the address of a local, which must be taken out again before the test returns.
    SetEntityScreenPickers(&pickers);
    struct SCase {
        uint32_t Building, Tree;
        int32_t X, Y;
        uint32_t Expected;
        std::vector<std::string> Asked;
    };
    // Asked lists the exact calls in order. In the first row both pickers have an answer ready,
    // yet neither may be called, and in the second the tree picker is left alone because the
    // building picker answered 31.
    const SCase cases[] = {
        {31, 32, px, py, 77, {}},                                // the model comes first
        {31, 32, 2, 3, 31, {"building 2,3"}},                    // no model there: the building
        {0, 32, 2, 3, 32, {"building 2,3", "tree 2,3"}},         // nor a building: the tree
        {0, 0, 2, 3, 0, {"building 2,3", "tree 2,3"}},           // nothing at all
    };
    for (const SCase& c : cases) {
        pickers.Building = c.Building, pickers.Tree = c.Tree;
        // Cleared for each case, since the calls would otherwise pile up from one row to the next.
        pickers.Asked.clear();
        EXPECT_EQ(PickEntityAt(Camera, c.X, c.Y), c.Expected) << c.X << "," << c.Y;
        EXPECT_EQ(pickers.Asked, c.Asked) << c.X << "," << c.Y;
    }
    // Without a camera nobody is asked.
    pickers.Asked.clear();
    EXPECT_EQ(PickEntityAt(nullptr, 2, 3), 0u);
    EXPECT_TRUE(pickers.Asked.empty());
    SetEntityScreenPickers(nullptr);
    // The object would now answer 31 if it were still asked, so the 0 that follows proves it is
    // disconnected.
    pickers.Building = 31;
    EXPECT_EQ(PickEntityAt(Camera, 2, 3), 0u);
}

// One tree file in memory.
class CTreeFiles final : public Tw::IFileSystem {
public:
    // Name is the full path and is compared exactly, so a request for another path finds no file.
    std::string Name, Bytes;
    void Enumerate(Tw::FileNameSet&, const Tw::CStr&, uint32_t) override {}
    Tw::SFileInfo GetFileInfo(const Tw::CStr& path, uint32_t, Tw::CStr*) override {
        Tw::SFileInfo info;
        info.Exists = Name == path.c_str();
        info.Size = info.Exists ? static_cast<uint32_t>(Bytes.size()) : 0;
        return info;
    }
    std::unique_ptr<Tw::IStream> OpenFile(const Tw::CStr&, uint32_t) override { return nullptr; }
    // Opening fails here and in OpenFile, which leaves ReadWholeFile as the one way to get at the
    // bytes.
    bool OpenRaw(const Tw::CStr&, Tw::RawFileHandle& handle, uint32_t& size) override {
        handle = Tw::kInvalidRawFileHandle, size = 0;
        return false;
    }
    bool ReadWholeFile(Tw::CMemoryStream& output, const Tw::CStr& path, uint32_t) override {
        if (Name != path.c_str()) return false;
        output.Write(Bytes.data(), static_cast<uint32_t>(Bytes.size()));
        // Writing leaves the position at the end, so it is set back for the caller to read from
        // the first byte.
        output.SetPosition(0);
        return true;
    }
};

class CTreeEntity final : public EGL::IEntityDisplay {
public:
    EGL::ISlot* GetTypeSlotValue(uint32_t) const override { return nullptr; }
    // The id comes before the type here but after it in GetIdentity. Both are uint32_t, so a swap
    // would compile without complaint.
    void GetIDs(uint32_t& id, uint32_t& type, uint32_t& model, float& x, float& y) const override {
        id = 91, type = 5, model = 0, x = 2000, y = 1800;
    }
    void GetIdentity(uint32_t& type, uint32_t& id, int32_t& player, uint32_t& model) const override {
        type = 5, id = 91, player = 0, model = 0;
    }
    void GetPlacement(float& x, float& y, float& z, float& angle, float& scale, uint8_t& flags) override {
        x = 2000, y = 1800, z = 0, angle = 0, scale = 1, flags = 0;
    }
    bool IsDoNotExecute() const override { return false; }
    uint32_t GetAccessCategoryMask() const override { return 1u << 14; }
    bool IsVisible() const override { return true; }
};

class COneTree final : public EGL::IEntityDisplayIterator {
public:
    // The position starts at -1, before the tree, so there is no current entity until Next is
    // called. The first Next moves to 0 and returns true, the second moves to 1 and returns false.
    EGL::IEntityDisplay* Current() override { return m_At == 0 ? &m_Tree : nullptr; }
    bool Next() override { return ++m_At == 0; }
    void Reset() override { m_At = -1; }
    // The iterator is a local of the test, so releasing it must not delete it.
    void Release() override {}

private:
    CTreeEntity m_Tree;
    int m_At = -1;
};

// Without pickers of its own, the editor asks the display's trees: a
// click on a tree's trunk or crown selects its entity.
TEST_F(EntityPick, WhereNoModelStandsTheDisplaysTreeIsPicked) {
    CTreeFiles files;
    // Must match the path built from the tree folder and the model name returned below, or the
    // tree has no file.
    files.Name = std::string(ED::kTreeModelFolder) + "Oak.spt";
    const std::vector<uint8_t> oak = Platform::Trees::WriteTreeModel(Platform::Trees::MakeTreeShape({}));
    files.Bytes.assign(oak.begin(), oak.end());
    ED::SSpeedTreeRendererParams params;
    params.FileSystem = &files;
    params.ModelName = [](uint32_t model) { return std::string(model == 1 ? "Oak" : ""); };
    // The entity reports model 0, so its tree is found through its type: type 5 gives model 1,
    // model 1 gives the name Oak, and that names the file in memory. Other types return false and
    // have no tree.
    params.TypeTree = [](uint32_t type, uint32_t& model, uint32_t& colorSet) {
        model = type == 5 ? 1 : 0, colorSet = 0;
        return type == 5;
    };
    ED::CGlobalsLogicEx logic(nullptr);
    logic.Trees = std::make_unique<ED::CSpeedTreeRenderer>(params);
    COneTree iterator;
    // This brings entity 91 into the renderer, at the place its GetPlacement reports, before the
    // first pick.
    logic.Trees->FillRegionCell(0, 0, &iterator, 1);

    CEntityView model(77);
    AddEntityBox({2000, 1000, 50}, model);
    const Platform::Kit::Vec2 box = PixelOf({2000, 1000, 50});
    // Aims 100 above the tree's base, which stands at height 0, so that the point lies on the
    // trunk.
    const Platform::Kit::Vec2 trunk = PixelOf({2000, 1800, 100});
    EXPECT_EQ(PickEntityAt(Camera, static_cast<int32_t>(box.x), static_cast<int32_t>(box.y)), 77u);
    EXPECT_EQ(PickEntityAt(Camera, static_cast<int32_t>(trunk.x), static_cast<int32_t>(trunk.y)), 91u);
    EXPECT_EQ(PickEntityAt(Camera, 2, 2), 0u);
    // Pickers of the editor's own come first.
    CScreenPickers pickers;
    SetEntityScreenPickers(&pickers);
    // The same pixel gave 91 a moment ago. These pickers find nothing and the result is 0, so once
    // registered they replace the display's trees and the pick does not fall back to them.
    EXPECT_EQ(PickEntityAt(Camera, static_cast<int32_t>(trunk.x), static_cast<int32_t>(trunk.y)), 0u);
    SetEntityScreenPickers(nullptr);
}

TEST_F(EntityPick, TheHeightMarkerRunsFromTheGroundInItsColour) {
    // The markers are drawn between BeginUpdate and EndUpdate, so the test stops here if the
    // camera cannot start.
    ASSERT_NE(Camera->BeginUpdate(), nullptr);
    // Drops whatever was traced before, so that the count below covers the three markers alone.
    DeviceTrace().Clear();
    // Without a map the ground is at 2000.
    EXPECT_EQ(DrawHeightMarker(2000, 1000, 1000), 0xFFFF0000u);
    // A height of 2500 is above the ground at 2000 and gives 0xFF0000FF, while 1000 is below it
    // and gave 0xFFFF0000.
    EXPECT_EQ(DrawHeightMarker(2000, 1000, 2500), 0xFF0000FFu);
    const uint32_t green = 0xFF00FF00;
    // A colour passed in wins over the one chosen by height, shown with the same 2500 as before.
    EXPECT_EQ(DrawHeightMarker(2000, 1000, 2500, &green), green);
    // Three markers make three draw calls, one for each.
    EXPECT_EQ(Platform::Count(DeviceTrace(), "Draw*"), 3u);
    Camera->EndUpdate();
}

}  // namespace
