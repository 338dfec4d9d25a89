// The mover, the placer and the painter with recording hosts over a kit
// scene, the ground projection they share, and the class factory's copies
// of the five scene tools.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Tools/Renderables/Renderable.h"
#include "Tools/Runtime/ToolRuntimeClass.h"
#include "Tools/RwTools/Mover.h"
#include "Tools/RwTools/Painter.h"
#include "Tools/RwTools/Placer.h"
#include "Tools/RwTools/RwToolsClasses.h"
#include "Tools/Testing/ToolSceneTest.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Events/InputEvents.h"

namespace {

using namespace ERwTools;
using namespace ToolsTest;

using Log = std::vector<std::string>;

// The button and the modifiers share keyData, so a press with Ctrl is written kLeft |
// Tw::kKeyDataCtrl. The other two fields are the same for every event in these tests.
Tw::CMouseEvent MouseAt(uint32_t id, int32_t keyData, int32_t x, int32_t y) { return {id, keyData, 1, x, y, 0}; }
constexpr int32_t kLeft = Tw::kMouseButtonLeft, kRight = Tw::kMouseButtonRight;

std::string Point(const Kit::Vec3& p) {
    char text[64];
    snprintf(text, sizeof text, "%.0f,%.0f,%.0f", p.x, p.y, p.z);
    return text;
}

// Records what the tools ask of it; points west of x = 2000 are valid, and
// only grabbing a pick is allowed.
class CHost final : public Tw::IObject, public IMoverHost, public IPlacerHost, public IPainterHost {
public:
    // Neither the camera nor the log is owned. The log is held by reference, so it must outlive
    // the host.
    CHost(Kit::Camera* camera, Log& log) : m_Camera(camera), m_Log(log) {}
    uint32_t GetClassIdentifier() const override { return 0x52; }
    // Each interface is a separate base with its own address inside the object, and the void*
    // result drops the type. The static_cast picks the right base; returning plain this would give
    // callers a wrong pointer.
    void* CastToIdentifier(uint32_t id) override {
        if (id == kMoverHostId) return static_cast<IMoverHost*>(this);
        if (id == kPlacerHostId) return static_cast<IPlacerHost*>(this);
        if (id == kPainterHostId) return static_cast<IPainterHost*>(this);
        return nullptr;
    }
    Kit::Camera* GetCamera() override { return m_Camera; }
    void BeginMove() override { m_Log.push_back("begin"); }
    void EndMove() override { m_Log.push_back("end"); }
    // The question is logged before it is answered, so a press that picked nothing still leaves a
    // line, and a test can tell it from a press that never asked.
    bool MayGrab(const SPickRecord* record) override {
        m_Log.push_back(record != nullptr ? "may grab" : "may grab nothing");
        return record != nullptr;
    }
    // The movement has no height, so its log text ends in ",0".
    void MoveBy(float dx, float dy) override { m_Log.push_back("move " + Point({dx, dy, 0})); }
    void RotateBy(float delta) override { m_Log.push_back("rotate " + std::to_string(int(delta))); }
    // The limit is exclusive: x = 2000 itself is invalid. The camera also stands at x = 2000, so
    // the left half of the raster is valid ground and the right half is not. Calls are not logged,
    // so the expected logs need not count them.
    bool IsValidPoint(const Kit::Vec3& point) override { return point.x < 2000.0f; }
    void Place(const Kit::Vec3& point, uint32_t modifiers) override {
        m_Log.push_back("place " + Point(point) + " " + std::to_string(modifiers));
    }
    // The key data is logged whole, button bits included, so the tests can see exactly what the
    // painter passes on.
    bool PaintMove(float x, float y, uint32_t keyData) override {
        m_Log.push_back("paint move " + Point({x, y, 0}) + " " + std::to_string(keyData));
        return true;
    }
    bool PaintButtonDown(float x, float y, uint32_t keyData) override {
        m_Log.push_back("paint down " + Point({x, y, 0}) + " " + std::to_string(keyData));
        return true;
    }

private:
    Kit::Camera* m_Camera;
    Log& m_Log;
};

// Stands in for the placer's preview and the painter's cursor, keeping just the last state and
// position it was given. It draws nothing and has no frame.
class CFakeRenderable final : public IRenderable {
public:
    void SetVisible(uint32_t state) override { State = state; }
    uint32_t IsVisible() const override { return State; }
    bool Render() override { return false; }
    Kit::Frame* GetFrame() const override { return nullptr; }
    void SetPosition(float x, float y, float z) override { At = {x, y, z}; }
    uint32_t State = 7;
    Kit::Vec3 At{0, 0, 0};
};

// Googletest builds a new fixture for each test, so every log starts empty. Hosts are locals of
// the test body and are gone before the log they refer to.
class SceneTools : public CToolSceneTest {
protected:
    // The ground point under a pixel (the tools' plane).
    Kit::Vec3 Ground(int32_t x, int32_t y) {
        Kit::Vec3 point{};
        // An ASSERT macro cannot be used in a function that returns a value. A miss is therefore
        // recorded as a failure, but the test carries on with whatever the point holds.
        EXPECT_TRUE(CDefCoordTransformer().ScreenToWorld(Camera, float(x), float(y), point, kToolPlaneHeight));
        return point;
    }
    Log log;
};

TEST_F(SceneTools, TheGroundPointLiesOnThePlaneUnderThePixelAndTheSkyHasNone) {
    CDefCoordTransformer transformer;
    Kit::Vec3 point{};
    ASSERT_TRUE(transformer.ScreenToWorld(Camera, 80, 60, point, -1.0f));
    EXPECT_FLOAT_EQ(point.z, -1.0f);
    // PixelOf rounds down, so this holds for any projection from 80 up to, but not including, 81.
    EXPECT_EQ(PixelOf(point).x, 80);
    EXPECT_EQ(PixelOf(point).y, 60);
    // A higher plane is met nearer to the camera (south of the point).
    Kit::Vec3 higher{};
    // The middle ray falls at 50 degrees from 1,500 units up. It meets height -1 about 1,260 units
    // north of the camera, near y = 760, but height 500 after only about 840, near y = 340.
    ASSERT_TRUE(transformer.ScreenToWorld(Camera, 80, 60, higher, 500.0f));
    EXPECT_LT(higher.y, point.y);
    EXPECT_FALSE(transformer.ScreenToWorld(nullptr, 80, 60, point, -1.0f));
    LookAtSky();
    EXPECT_FALSE(transformer.ScreenToWorld(Camera, 80, 60, point, -1.0f));
}

TEST_F(SceneTools, TheMoverDragsWithTheLeftButtonAndTurnsWithTheRight) {
    const Kit::Vec3 centre{1500.0f, 1300.0f, 0.0f};
    AddBox({centre, {80, 80, 80}, 0.0f, true});
    CHost host(Camera, log);
    CRwMover mover;
    // The host has to be attached before any input, since it supplies the camera and receives the
    // calls. It only logs, so the box never moves and the same pixel can be grabbed again in each
    // part below.
    ASSERT_TRUE(mover.GetSimpleTool().Attach(&host));
    const Kit::Vec2 on = PixelOf(centre);
    const int32_t x = int32_t(on.x), y = int32_t(on.y);

    // A press on nothing grabs nothing.
    EXPECT_FALSE(mover.HandleInput(MouseAt(Tw::EventMouseButtonDown, kLeft, 1, 1), nullptr));
    EXPECT_FALSE(mover.HandleInput(MouseAt(Tw::EventMouseMove, kLeft, 5, 5), nullptr));
    EXPECT_EQ(log, (Log{"may grab nothing"}));
    log.clear();

    EXPECT_TRUE(mover.HandleInput(MouseAt(Tw::EventMouseButtonDown, kLeft, x, y), nullptr));
    EXPECT_TRUE(mover.HandleInput(MouseAt(Tw::EventMouseMove, kLeft, x + 10, y), nullptr));
    // The expected drag is the difference between two points on the tool plane, not a pixel count:
    // ten pixels cover more ground the farther away they are.
    const Kit::Vec3 from = Ground(x, y), to = Ground(x + 10, y);
    // The release is reported as not handled even though it ends the grab and logs "end".
    EXPECT_TRUE(mover.HandleInput(MouseAt(Tw::EventMouseButtonUp, kLeft, x + 10, y), nullptr) == false);
    EXPECT_EQ(log, (Log{"may grab", "begin", "move " + Point({to.x - from.x, to.y - from.y, 0}), "end"}));
    EXPECT_FALSE(mover.IsGrabbed());

    // The right button turns by the vertical movement in pixels.
    log.clear();
    EXPECT_TRUE(mover.HandleInput(MouseAt(Tw::EventMouseButtonDown, kRight, x, y), nullptr));
    // Each turn is measured from the previous event, not from the press: y to y - 7 gives -7, then
    // y - 7 to y - 4 gives 3. The 30 pixels sideways count for nothing, and neither does the
    // release back at y.
    EXPECT_TRUE(mover.HandleInput(MouseAt(Tw::EventMouseMove, kRight, x + 30, y - 7), nullptr));
    EXPECT_TRUE(mover.HandleInput(MouseAt(Tw::EventMouseMove, kRight, x + 30, y - 4), nullptr));
    mover.HandleInput(MouseAt(Tw::EventMouseButtonUp, kRight, x, y), nullptr);
    EXPECT_EQ(log, (Log{"may grab", "begin", "rotate -7", "rotate 3", "end"}));

    // A grab released without a move ends without EndMove; a move with no
    // button held ends the grab.
    log.clear();
    EXPECT_TRUE(mover.HandleInput(MouseAt(Tw::EventMouseButtonDown, kLeft, x, y), nullptr));
    EXPECT_FALSE(mover.HandleInput(MouseAt(Tw::EventMouseMove, 0, x + 4, y), nullptr));
    EXPECT_FALSE(mover.IsGrabbed());
    // Holding the button again does not revive the ended grab; a new press is needed. That is why
    // the log stops at "begin".
    EXPECT_FALSE(mover.HandleInput(MouseAt(Tw::EventMouseMove, kLeft, x + 8, y), nullptr));
    mover.HandleInput(MouseAt(Tw::EventMouseButtonUp, kLeft, x, y), nullptr);
    EXPECT_EQ(log, (Log{"may grab", "begin"}));
}

TEST_F(SceneTools, ThePlacerTintsInvalidPointsHidesOffTheGroundAndPlacesWhileShown) {
    CHost host(Camera, log);
    CRwPlacer placer;
    CFakeRenderable preview;
    // Without a preview nothing happens.
    EXPECT_FALSE(placer.HandleInput(MouseAt(Tw::EventMouseMove, 0, 10, 60), nullptr));
    placer.SetRenderable(&preview);
    // The preview is hidden as soon as it is set, before a host is attached or the mouse has
    // moved.
    EXPECT_EQ(preview.State, RenderableHidden);
    ASSERT_TRUE(placer.GetSimpleTool().Attach(&host));

    struct SCase {
        const char* name;
        int32_t x;
        uint32_t state;  // west of x = 2000 is valid
        bool places;
    };
    // Pixel 10 lies west (the camera looks north, so east is on the right).
    const SCase cases[] = {{"valid", 10, RenderableShown, true}, {"invalid", 150, RenderableTinted, true}};
    for (const SCase& c : cases) {
        log.clear();
        EXPECT_FALSE(placer.HandleInput(MouseAt(Tw::EventMouseMove, 0, c.x, 60), nullptr)) << c.name;
        EXPECT_EQ(preview.State, c.state) << c.name;
        EXPECT_EQ(Point(preview.At), Point(Ground(c.x, 60))) << c.name;
        EXPECT_FALSE(placer.HandleInput(MouseAt(Tw::EventMouseButtonDown, kLeft, c.x, 60), nullptr));
        // Ctrl is down only at the release, and the host receives Ctrl without the button bit. The
        // modifiers thus come from the release, not from the press.
        EXPECT_FALSE(placer.HandleInput(MouseAt(Tw::EventMouseButtonUp, kLeft | Tw::kKeyDataCtrl, c.x, 60), nullptr));
        EXPECT_EQ(log, (Log{"place " + Point(Ground(c.x, 60)) + " " + std::to_string(Tw::kKeyDataCtrl)})) << c.name;
    }
    // A release without a press, and a right click, place nothing.
    log.clear();
    placer.HandleInput(MouseAt(Tw::EventMouseButtonUp, kLeft, 10, 60), nullptr);
    placer.HandleInput(MouseAt(Tw::EventMouseButtonDown, kRight, 10, 60), nullptr);
    placer.HandleInput(MouseAt(Tw::EventMouseButtonUp, kRight, 10, 60), nullptr);
    EXPECT_TRUE(log.empty());
    // Where the mouse meets no ground the preview hides and a click places
    // nothing.
    LookAtSky();
    placer.HandleInput(MouseAt(Tw::EventMouseMove, 0, 10, 60), nullptr);
    EXPECT_EQ(preview.State, RenderableHidden);
    placer.HandleInput(MouseAt(Tw::EventMouseButtonDown, kLeft, 10, 60), nullptr);
    placer.HandleInput(MouseAt(Tw::EventMouseButtonUp, kLeft, 10, 60), nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(SceneTools, ThePainterPaintsOnValidGroundWithAButtonHeld) {
    CHost host(Camera, log);
    CRwPainter painter;
    CFakeRenderable cursor;
    painter.SetCursorRenderable(&cursor);
    // No host: nothing.
    EXPECT_FALSE(painter.HandleInput(MouseAt(Tw::EventMouseButtonDown, kLeft, 10, 60), nullptr));
    EXPECT_FALSE(painter.PaintAt(1, 2, kLeft));
    ASSERT_TRUE(painter.GetSimpleTool().Attach(&host));

    const std::string west = Point(Ground(10, 60));
    // With no button held the cursor follows the mouse, but the host is not asked to paint, so the
    // log checked below starts with the press.
    EXPECT_FALSE(painter.HandleInput(MouseAt(Tw::EventMouseMove, 0, 10, 60), nullptr));
    EXPECT_EQ(cursor.State, RenderableShown);
    EXPECT_EQ(Point(cursor.At), west);
    EXPECT_TRUE(painter.HandleInput(MouseAt(Tw::EventMouseButtonDown, kLeft, 10, 60), nullptr));
    // The right button paints too, and the host gets the button and Shift together, whereas the
    // placer strips the button.
    EXPECT_TRUE(painter.HandleInput(MouseAt(Tw::EventMouseMove, kRight | Tw::kKeyDataShift, 10, 60), nullptr));
    // Invalid ground hides the cursor and paints nothing.
    EXPECT_FALSE(painter.HandleInput(MouseAt(Tw::EventMouseMove, kLeft, 150, 60), nullptr));
    EXPECT_EQ(cursor.State, RenderableHidden);
    EXPECT_FALSE(painter.HandleInput(MouseAt(Tw::EventMouseButtonUp, kLeft, 10, 60), nullptr));
    // A direct call needs no mouse event and arrives at the host as a paint move with the
    // coordinates unchanged.
    EXPECT_TRUE(painter.PaintAt(5, 6, kLeft));
    // The host logs paint positions with height 0, while west ends in the plane's height. The last
    // part is swapped, so "900,700,-1" would become "900,700,0".
    const std::string west2d = west.substr(0, west.rfind(',')) + ",0";
    const std::string shifted = std::to_string(kRight | Tw::kKeyDataShift);
    EXPECT_EQ(log, (Log{"paint down " + west2d + " 1", "paint move " + west2d + " " + shifted, "paint move 5,6,0 1"}));
    LookAtSky();
    EXPECT_FALSE(painter.HandleInput(MouseAt(Tw::EventMouseMove, kLeft, 10, 60), nullptr));
    EXPECT_EQ(cursor.State, RenderableHidden);
}

// A transformer that counts its deletion.
class CCountedTransformer final : public ICoordTransformer {
public:
    explicit CCountedTransformer(int& deleted) : m_Deleted(deleted) {}
    ~CCountedTransformer() override { ++m_Deleted; }
    bool ScreenToWorld(Kit::Camera*, float, float, Kit::Vec3&, float) override { return false; }

private:
    int& m_Deleted;
};

TEST(SceneToolTransformers, AnOwnedTransformerGoesWhenReplacedOrWithTheTool) {
    int deleted = 0;
    // Lives on the stack, so a tool deleting it would be an error. Its own destructor also raises
    // the count, but only after the last check, because it is declared after the counter and goes
    // first.
    CCountedTransformer kept(deleted);
    {
        CRwPlacer placer;
        placer.SetCoordTransformer(new CCountedTransformer(deleted), true);
        placer.SetCoordTransformer(&kept, false);
        EXPECT_EQ(deleted, 1);
        CRwPainter painter;
        painter.SetCoordTransformer(new CCountedTransformer(deleted), true);
        // Without one set, the default is made on first use.
        CRwMover mover;
        mover.SetCoordTransformer(nullptr, false);
    }
    // One deletion came from the replacement and one from the painter's end. A third would mean
    // that the placer had deleted the transformer it was only lent.
    EXPECT_EQ(deleted, 2);
}

TEST(SceneToolClasses, TheFactoryKeepsOnePlacerAndMakesTheOthersAnew) {
    InitRwTools();
    // The second call checks that repeated registration leaves the factory working.
    InitRwTools();
    Tw::IClassFactory* factory = Tw::GetClassFactory();
    for (const uint32_t id : {CRwMover::kClassId, CRwPlacer_NoSingelton::kClassId, CRwPicker::kClassId,
                              CRwPainter::kClassId}) {
        // Both objects are alive together, so different addresses prove that they are different
        // objects. Had the first been freed, the second could have taken its address.
        std::unique_ptr<Tw::IObject> a(factory->CreateObject(id)), b(factory->CreateObject(id));
        ASSERT_NE(a, nullptr) << std::hex << id;
        EXPECT_NE(a.get(), b.get()) << std::hex << id;
        EXPECT_EQ(a->GetClassIdentifier(), id);
        EXPECT_EQ(a->CastToIdentifier(EToolsManager::kSingletonId), nullptr);
        EXPECT_EQ(a->CastToIdentifier(EToolsManager::kRuntimeClassId), GetRwToolsRuntimeClass(id));
        EXPECT_NE(a->CastToIdentifier(EToolsManager::kInputDrivenId), nullptr);
        EXPECT_NE(a->CastToIdentifier(kSimpleToolPartId), nullptr);
    }
    // Held as a plain pointer because repeated requests return this same object; an owner for each
    // result would delete it twice.
    Tw::IObject* placer = factory->CreateObject(CRwPlacer::kClassId);
    ASSERT_NE(placer, nullptr);
    EXPECT_EQ(factory->CreateObject(CRwPlacer::kClassId), placer);
    EXPECT_NE(placer->CastToIdentifier(EToolsManager::kSingletonId), nullptr);
    EXPECT_NE(placer->CastToIdentifier(kPlacerId), nullptr);
    EXPECT_EQ(placer->CastToIdentifier(kPainterId), nullptr);
    EXPECT_STREQ(factory->GetClassName(CRwPlacer::kClassId), "ERwTools::CRwPlacer");
    EXPECT_STREQ(factory->GetClassName(CRwPlacer_NoSingelton::kClassId), "ERwTools::CRwPlacer_NoSingelton");
    // The process's placer deleted: the next request makes a new one.
    delete placer;
    std::unique_ptr<Tw::IObject> again(factory->CreateObject(CRwPlacer::kClassId));
    ASSERT_NE(again, nullptr);
    // The result is only compared, never owned, so the unique_ptr above stays the sole owner.
    EXPECT_EQ(factory->CreateObject(CRwPlacer::kClassId), again.get());
    // A host must answer the tool's host interface.
    auto* tool = static_cast<EToolsManager::ITool*>(again->CastToIdentifier(kSimpleToolPartId));
    // Answers no host interface of its own, so the placer must refuse to attach to it.
    class CPlain final : public Tw::IObject {
    public:
        uint32_t GetClassIdentifier() const override { return 1; }
    } plain;
    EXPECT_FALSE(tool->Attach(&plain));
}

}  // namespace
