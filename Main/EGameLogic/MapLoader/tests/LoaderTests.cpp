/*
 * Tests how map data is written and read, and what the loader then asks of its world. The fixture
 * is itself that world: it hands its own address to each loader, makes entities in the test logic
 * and passes wall and road work to two recorders. Most tests build a document as text, read it,
 * and compare the recorded creators, plans and calls with what the text says. Reading makes the
 * entities at once, while walls and roads wait as lists until BuildWalls and BuildRoads are
 * called.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "EGameLogic/MapLoader/Loader.h"
#include "EGameLogic/MapLoader/LoaderWorld.h"
#include "EGameLogic/Testing/LogicTestWorld.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using namespace LogicTest;
using namespace EGL;

// Documents hold angles in degrees and the creators in radians, so expected angles are given as
// multiples of this.
constexpr float kPi = 3.14159265f;

// Records what the loader builds; walls and roads succeed unless told.
class CRecordingWalls : public IMapWallBuilder {
public:
    uint32_t BuildWallGateFromPlan(CWallGatePlan& plan, bool force) override {
        // The plan is copied as it arrives, so a test can check the values the loader set just
        // before the call.
        Gates.push_back(plan);
        Forced.push_back(force);
        Order.push_back("gate");
        // A result of 0 stands for a gate that was not built; the other id is arbitrary.
        return FailGates ? 0 : 77;
    }
    bool BuildWallFromPlan(CWallPlan& plan, std::vector<uint32_t>& created) override {
        Walls.push_back(plan);
        Order.push_back("wall");
        // The fog of war state is sampled while the build is running, because the loader restores
        // it before a test could look.
        FoWDuringBuild.push_back(FoW != nullptr && *FoW);
        // An entity is reported even when the build is then said to have failed.
        created.push_back(5);
        return !FailWalls;
    }
    void ExportWallPlans(std::vector<CWallPlan>& walls, std::vector<CWallGatePlan>& gates) override {
        // Plans are appended, so whatever the caller's lists already hold stays.
        walls.insert(walls.end(), ExportedWalls.begin(), ExportedWalls.end());
        gates.insert(gates.end(), ExportedGates.begin(), ExportedGates.end());
    }
    bool IsWrittenAsPlan(uint32_t entityId) const override { return Pieces.count(entityId) != 0; }

    std::set<uint32_t> Pieces;  // the entities the plans stand for
    std::vector<CWallGatePlan> Gates;
    std::vector<bool> Forced;
    std::vector<CWallPlan> Walls;
    std::vector<std::string> Order;
    std::vector<bool> FoWDuringBuild;
    std::vector<CWallPlan> ExportedWalls;
    std::vector<CWallGatePlan> ExportedGates;
    bool FailGates = false;
    bool FailWalls = false;
    // Points to the fixture's flag and is not owned. Assigning a new recorder sets it back to
    // null, and the samples then read false until it is set again.
    const bool* FoW = nullptr;
};

// Keeps the creators and, in one list, the order of all calls, so that a test can see how
// creating, splitting and assigning owners interleave.
class CRecordingRoads : public IMapRoadBuilder {
public:
    uint32_t CreateRoad(const CRoadCreator& creator) override {
        Created.push_back(creator);
        Calls.push_back("create");
        // A road without length is refused, but only after it was recorded.
        if (creator.Start == creator.End) return 0;
        // The id is the number of attempts so far, refused ones included. If the second road is
        // refused, the third still gets the id 3.
        return static_cast<uint32_t>(Created.size());
    }
    void SplitRoadAtTerritoryBorders(uint32_t roadId) override { Calls.push_back("split " + std::to_string(roadId)); }
    void AssignRoadOwnersFromTerritories() override { Calls.push_back("owners"); }
    void ExportRoads(std::vector<SMapRoad>& roads) override {
        roads.insert(roads.end(), Exported.begin(), Exported.end());
    }

    std::vector<CRoadCreator> Created;
    std::vector<std::string> Calls;
    std::vector<SMapRoad> Exported;
};

// Acts as the logic world and as the loader's world at once, so a loader given this object creates
// real entities whose number and values can be checked.
class MapLoader : public CLogicWorld, public IMapLoaderWorld {
protected:
    void SetUp() override {
        CLogicWorld::SetUp();
        // The recorder needs the address of the flag before the first wall is built.
        m_Walls.FoW = &m_FoW;
    }

    // --- IMapLoaderWorld ----------------------------------------------------------
    uint32_t CreateEntity(const CEntityCreator& creator) override {
        // Recorded before any refusal, so Created counts the requests and the entity manager the
        // successes.
        Created.push_back(creator);
        // There are three ways to get 0: the type a test refuses, a type without properties, and a
        // class that cannot be made.
        if (creator.EntityType == m_Refused) return 0;
        const CEntityProps* props = m_EntitiesProps.GetProps(creator.EntityType);
        if (props == nullptr) return 0;
        CEntity* entity = NewEntityOfClass(props->Class);
        if (entity == nullptr) return 0;
        entity->InitFromCreator(creator);
        return entity->GetID();
    }
    const CEntitiesProps* GetEntitiesProps() const override { return &m_EntitiesProps; }
    bool IsFoWActive() const override { return m_FoW; }
    void SetFoWActive(bool active) override { m_FoW = active; }
    // Null plays a world without a wall manager.
    IMapWallBuilder* GetWallBuilder() override { return m_HasWalls ? &m_Walls : nullptr; }
    IMapRoadBuilder* GetRoadBuilder() override { return m_HasRoads ? &m_Roads : nullptr; }
    void SerializeTerritories(Tw::ISerializer* serializer) override {
        ++m_TerritoryCalls;
        // One call serves both directions: reading fills the value and writing puts it out, so a
        // value read earlier turns up in a later document.
        serializer->SerializeInt32(m_TerritoryValue, "Value", 0);
    }

    // --- helpers -------------------------------------------------------------------
    std::string Write(int32_t version, CMapProps* props) {
        // A null props pointer is allowed and gives a document without map properties.
        CLoader loader(version, this);
        loader.SetMapProps(props);
        Tw::CMemoryStream stream;
        WriteMapData(loader, stream);
        return Tw::Testing::StreamText(stream);
    }

    // Reads a document; the loader is kept for its flags and lists.
    std::unique_ptr<CLoader> Read(const std::string& xml, int32_t version) {
        // The loader lives on the heap so that its flags and lists outlast this call. Exceptions
        // from the read reach the test.
        auto loader = std::make_unique<CLoader>(version, this);
        auto stream = Tw::Testing::StreamWith(xml);
        ReadMapData(*loader, *stream, "MapData.xml");
        return loader;
    }

    // Builds a whole document around the part a test cares about. The default rest has an empty
    // road collection, as "Roads" is required, and no "Walls".
    static std::string Doc(const std::string& entities, const std::string& rest = "<Roads><RoadsCollection/></Roads>",
                           const std::string& props = "<MapProps classname=\"EGL::CMapProps\"/>") {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>" + props + "<Entities><EntityCollection>" +
               entities + "</EntityCollection></Entities>" + rest + "</root>";
    }

    void DeleteAllEntities() {
        // Works down from the highest used slot. Delete is followed by DeleteQueued in each round,
        // and the loop relies on the highest slot dropping until it reaches 0.
        while (m_Manager->GetHighestUsedSlot() > 0) {
            m_Manager->GetSlot(m_Manager->GetHighestUsedSlot()).Item->Delete(false);
            DeleteQueued();
        }
    }

    std::vector<CEntityCreator> Created;
    // CreateEntity returns 0 for this type; a test sets it to make one entity fail.
    uint32_t m_Refused = 0xFFFFFFFFu;
    bool m_FoW = true;
    bool m_HasWalls = true;
    bool m_HasRoads = true;
    int32_t m_TerritoryCalls = 0;
    int32_t m_TerritoryValue = 0;
    CRecordingWalls m_Walls;
    CRecordingRoads m_Roads;
};

bool SameCreator(const CEntityCreator& a, const CEntityCreator& b) {
    // The angle gets a tolerance because it goes from radians to degrees, into text and back. The
    // other values, the scale among them, must come back exactly.
    return a.EntityType == b.EntityType && a.Position == b.Position && std::fabs(a.Orientation - b.Orientation) < 1e-5f &&
           a.Flags == b.Flags && a.PlayerID == b.PlayerID && a.Health == b.Health && a.Name == b.Name &&
           a.ScriptCommandLine == b.ScriptCommandLine && a.Scale == b.Scale && a.AIBuildingOrder == b.AIBuildingOrder &&
           a.FB == b.FB;
}

// A type file's "Logic" part with MapFileDontSave set, as the camera
// entity of the sample data has it.
std::unique_ptr<CEntityProps> ReadDontSaveType() {
    // The ID managers the type's member table names.
    std::vector<std::unique_ptr<Tw::CIDManager>> managers;
    for (uint32_t key : {kOnScreenIconsIDManagerKey, kLogicSoundsIDManagerKey, kSoundImpactTypesIDManagerKey,
                         kSoundProjectileTypesIDManagerKey}) {
        // Just the managers that are missing are made, so one that already exists under a key
        // stays in use. The made ones last until the function returns, which covers the reading
        // below.
        if (Tw::GetIDManagerByKey(key) == nullptr) managers.push_back(std::make_unique<Tw::CIDManager>(key, "Test"));
    }
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>\r\n<Logic classname=\"EGL::CEntityProps\">\r\n"
        "<Class>EGL::CEntity</Class>\r\n<Visible>false</Visible>\r\n<AccessCategory>AccessCategoryNone</AccessCategory>\r\n<MapFileDontSave>true</MapFileDontSave>\r\n</Logic>\r\n</root>\r\n";
    auto stream = Tw::Testing::StreamWith(xml);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(*stream, false));
    auto props = std::make_unique<CEntityProps>();
    reader->BeginOfBlock("root", 1, 1, 0);
    // The object exists already and is filled from the "Logic" element inside the root block.
    reader->ReadIntoObject(props.get(), "Logic", 0);
    reader->EndOfBlock();
    return props;
}

// A written map: "E", "R", "WallGate" and "Wall" elements, no territories,
// the attributes of an entity in their fixed order; reading it back gives
// the same creators, roads and plans in the same order.  Types that a map
// file does not keep, wall pieces and roads that may not be split are not
// written.
TEST_F(MapLoader, AWrittenMapReadsBackTheSameObjectsInTheSameOrder) {
    std::unique_ptr<CEntityProps> camera = ReadDontSaveType();
    ASSERT_TRUE(camera->MapFileDontSave);
    // The ornament type borrows these properties for this test; the last line of the test puts the
    // fixture's own back.
    m_EntitiesProps.SetProps(TypeOrnament, camera.get());

    CEntity* soldier = Create(TypeSoldier, C2DVector(1250.5f, 300.0f), 3);
    // Quotes, the ampersand and angle brackets must be escaped in an attribute for this name to
    // survive.
    soldier->Name = "Guard \"one\" & <two>";
    // XML readers turn a raw line break in an attribute into a blank, so the break has to be
    // written in escaped form to come back.
    soldier->ScriptCommandLine = "Logic.Foo()\nLogic.Bar(1)";
    soldier->Orientation = 0.5f * kPi;
    soldier->Scale = 1.25f;
    soldier->Health = 75;
    Create(TypeOrnament, C2DVector(800, 800), 0);
    Create(TypeBuilding, C2DVector(2000, 100), 1)->Orientation = 1.5f * kPi;
    // A wall piece goes with its plan only, whatever its type says.
    m_Walls.Pieces.insert(Create(TypeBuilding, C2DVector(3000, 100), 2)->GetID());

    CWallGatePlan gate;
    gate.PlayerId = 2;
    gate.GateType = TypeBuilding;
    gate.Pivot = C2DVector(1000, 1500);
    gate.Orientation = kPi;
    gate.BuildImmediately = true;
    m_Walls.ExportedGates = {gate};
    CWallPlan wall;
    wall.PlayerId = 2;
    wall.TurretType = TypeBuilding;
    wall.SegmentType = TypeSettler;
    wall.ForceFliped = true;
    wall.Points = {C2DVector(0, 0), C2DVector(500, 0), C2DVector(1000, 10)};
    // The second wall differs in its player and one flag, so a swapped order or a lost flag would
    // show.
    CWallPlan second = wall;
    second.PlayerId = 4;
    second.UseOldFlipping = true;
    m_Walls.ExportedWalls = {wall, second};
    SMapRoad road;
    road.Creator.Start = C2DVector(100, 200);
    road.Creator.End = C2DVector(900, 200);
    road.Creator.PlayerID = 1;
    SMapRoad fixed = road;
    // Equal to the first road except that it may not be split. Three roads are exported, and two
    // are expected back.
    fixed.CanBeSplit = false;
    SMapRoad trail = road;
    trail.Creator.Trail = true;
    trail.Creator.PlayerID = 0;
    m_Roads.Exported = {road, fixed, trail};

    CMapProps props;
    props.NumberOfPlayer = 3;
    props.CityLevels = {1, 2, 3};
    const std::string xml = Write(2, &props);

    // The blank after a name matters: "<E " does not match "<Entity " or "<EntityCollection>".
    for (const char* present : {"<E ", "<R ", "<WallGate ", "<Wall ", "<Segmentation>", "<Segment X=",
                                "classname=\"EGL::CMapProps\"", "NumberOfPlayer=\"3\"", "<Height>2</Height>"}) {
        EXPECT_NE(xml.find(present), std::string::npos) << present << "\n" << xml;
    }
    // Form 2 uses short names for entities and roads but long ones for walls, so the long and the
    // short variants listed here must both be missing.
    for (const char* absent : {"Territories", "<Entity ", "<RoadCreator", "<WG ", "<W ", "XD_Ornament"}) {
        EXPECT_EQ(xml.find(absent), std::string::npos) << absent << "\n" << xml;
    }
    // The soldier's element: attributes in their order, the position a child.
    const size_t start = xml.find("<E T=\"U_Soldier\"");
    ASSERT_NE(start, std::string::npos) << xml;
    // The position is a child element, so this element has a closing tag to cut at.
    const std::string element = xml.substr(start, xml.find("</E>", start) - start);
    size_t last = 0;
    // Each name is searched from the start of the element and must lie behind the one before it. A
    // quarter turn, 0.5 pi, appears as 90 degrees in exponent form.
    for (const char* name : {" T=", " Pl=", " H=", " S=", " N=", " SC=", " O=\"9.000000e+01\"", "<P X="}) {
        const size_t at = element.find(name);
        ASSERT_NE(at, std::string::npos) << name << "\n" << element;
        EXPECT_GT(at, last) << name << "\n" << element;
        last = at;
    }
    EXPECT_EQ(element.find(" F="), std::string::npos) << "zero values are left out\n" << element;
    EXPECT_EQ(element.find(" A="), std::string::npos) << element;
    EXPECT_EQ(element.find(" FB="), std::string::npos) << element;

    // The creators written, in slot order, without the ornament and the
    // wall piece.
    std::vector<CEntityCreator> written;
    // The expected list is taken from the living entities before they are deleted. Four were made;
    // the ornament and the wall piece are passed over, which leaves the soldier and the building.
    for (int32_t slot = 1; slot <= m_Manager->GetHighestUsedSlot(); ++slot) {
        const CEntity* entity = m_Manager->GetSlot(slot).Item;
        if (entity == nullptr || entity->EntityType == TypeOrnament || m_Walls.Pieces.count(entity->GetID()) != 0) {
            continue;
        }
        written.emplace_back();
        entity->FillEntityCreator(written.back());
    }
    ASSERT_EQ(written.size(), 2u);
    // The world is emptied first, so the entity count after reading comes from the document alone.
    DeleteAllEntities();

    std::unique_ptr<CLoader> loader = Read(xml, 2);
    EXPECT_TRUE(loader->GetEntitiesSucceeded());
    ASSERT_EQ(Created.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) EXPECT_TRUE(SameCreator(Created[i], written[i])) << i;
    EXPECT_STREQ(Created[0].Name.c_str(), "Guard \"one\" & <two>");
    EXPECT_STREQ(Created[0].ScriptCommandLine.c_str(), "Logic.Foo()\nLogic.Bar(1)");
    EXPECT_EQ(m_Manager->GetNumberOfItems(), 2u);

    ASSERT_EQ(loader->GetRoadCreators().size(), 2u);
    EXPECT_TRUE(loader->GetRoadCreators()[0] == road.Creator);
    EXPECT_TRUE(loader->GetRoadCreators()[1] == trail.Creator);
    ASSERT_EQ(loader->GetWallGatePlans().size(), 1u);
    EXPECT_TRUE(loader->GetWallGatePlans()[0].HasSameStoredValues(gate));
    ASSERT_EQ(loader->GetWallPlans().size(), 2u);
    EXPECT_TRUE(loader->GetWallPlans()[0].HasSameStoredValues(wall));
    EXPECT_TRUE(loader->GetWallPlans()[1].HasSameStoredValues(second));
    ASSERT_NE(loader->GetMapProps(), nullptr);
    EXPECT_EQ(loader->GetMapProps()->CityLevels, (std::vector<int32_t>{1, 2, 3}));
    // The territories are neither written nor read in form 2, so the world is not asked for them
    // in either direction.
    EXPECT_EQ(m_TerritoryCalls, 0);
    m_EntitiesProps.SetProps(TypeOrnament, m_Props[TypeOrnament].get());
}

TEST_F(MapLoader, EmptyCollectionsLoadWithBothFlagsSet) {
    const std::string xml =
        Doc("", "<Roads><RoadsCollection/></Roads><Walls><WallGateCollection/><WallCollection/></Walls>");
    std::unique_ptr<CLoader> loader = Read(xml, 2);
    loader->BuildWalls();
    loader->BuildRoads();
    EXPECT_TRUE(loader->GetEntitiesSucceeded());
    EXPECT_TRUE(loader->GetWallsSucceeded());
    EXPECT_FALSE(loader->HasRoadCreators());
    EXPECT_TRUE(m_Walls.Order.empty());
    // The owners are assigned even when there was no road to create.
    EXPECT_EQ(m_Roads.Calls, std::vector<std::string>{"owners"});
    // "Walls" may be missing; "Entities", "Roads" and "MapProps" may not.
    EXPECT_NO_THROW(Read(Doc(""), 2));
    // Each of these three documents leaves out one required block: first the entities, then the
    // roads, then the map properties.
    EXPECT_THROW(Read("<root><MapProps/><Roads><RoadsCollection/></Roads></root>", 2), Tw::CException);
    EXPECT_THROW(Read("<root><MapProps/><Entities><EntityCollection/></Entities></root>", 2), Tw::CException);
    EXPECT_THROW(Read("<root><Entities><EntityCollection/></Entities><Roads><RoadsCollection/></Roads></root>", 2),
                 Tw::CException);
}

// "O" is required; a scale that is missing, 0 or negative is 1.
TEST_F(MapLoader, TheOrientationIsRequiredAndTheScaleDefaultsToOne) {
    // The element is complete but for its orientation, so nothing else can cause the exception.
    EXPECT_THROW(Read(Doc("<E T=\"U_Soldier\"><P X=\"100\" Y=\"100\"/></E>"), 2), Tw::CException);
    const struct {
        const char* Attribute;
        float Scale;
    } cases[] = {{"", 1.0f}, {" S=\"0\"", 1.0f}, {" S=\"-2\"", 1.0f}, {" S=\"2.5\"", 2.5f}};
    for (const auto& c : cases) {
        Created.clear();
        // There is no position in these elements and they still load, so that child is optional.
        Read(Doc(std::string("<E T=\"U_Soldier\" O=\"0\"") + c.Attribute + "/>"), 2);
        ASSERT_EQ(Created.size(), 1u) << c.Attribute;
        EXPECT_EQ(Created[0].Scale, c.Scale) << c.Attribute;
        // -1 is the health of a creator whose element names none.
        EXPECT_EQ(Created[0].Health, -1);
    }
}

// Degrees in the file: "-90" is 270 degrees, "400" is 0.
TEST_F(MapLoader, OrientationsAreDegreesInTheFile) {
    const struct {
        const char* Text;
        float Radians;
    } cases[] = {{"-90", 1.5f * kPi}, {"400", 0.0f}, {"90", 0.5f * kPi}, {"-400", 0.0f}};
    for (const auto& c : cases) {
        Created.clear();
        Read(Doc(std::string("<E T=\"U_Soldier\" O=\"") + c.Text + "\"/>"), 2);
        ASSERT_EQ(Created.size(), 1u);
        EXPECT_NEAR(Created[0].Orientation, c.Radians, 1e-5f) << c.Text;
    }
}

// Malformed values raise out of the load; an entity that cannot be made is
// skipped, clears the flag, and the rest is made.
TEST_F(MapLoader, BadInputRaisesAndAnEntityThatCannotBeMadeIsSkipped) {
    // In turn: an unknown type, a player that is no number, an orientation in words, a boolean
    // that is neither true nor false, a coordinate too large for a float, and a health above the
    // 32 bit limit of 2147483647.
    for (const char* entity : {"<E T=\"U_Nobody\" O=\"0\"/>", "<E T=\"U_Soldier\" O=\"0\" Pl=\"abc\"/>",
                               "<E T=\"U_Soldier\" O=\"ninety\"/>", "<E T=\"U_Soldier\" O=\"0\" FB=\"yes\"/>",
                               "<E T=\"U_Soldier\" O=\"0\"><P X=\"1e99999\"/></E>",
                               "<E T=\"U_Soldier\" O=\"0\" H=\"99999999999\"/>"}) {
        EXPECT_THROW(Read(Doc(entity), 2), Tw::CException) << entity;
    }
    // The first element lacks a type, which the reader accepts, so the message must come from the
    // second one. It names the unknown type and the path of elements down to it.
    const std::string message =
        Tw::Testing::MessageOf([&] { Read(Doc("<E O=\"0\"/><E T=\"U_Nobody\" O=\"0\"/>"), 2); });
    EXPECT_NE(message.find("U_Nobody"), std::string::npos) << message;
    EXPECT_NE(message.find("<root><Entities><EntityCollection><E>"), std::string::npos) << message;

    Created.clear();
    m_Refused = TypeSettler;
    std::unique_ptr<CLoader> loader =
        Read(Doc("<E T=\"U_Soldier\" O=\"0\"/><E T=\"U_Settler\" O=\"0\"/><E O=\"0\"/><E T=\"B_Building\" O=\"0\"/>"), 2);
    EXPECT_FALSE(loader->GetEntitiesSucceeded());
    // Four creators were handed over but two entities exist: the refused settler and the element
    // without a type gave none, and the building after them was still made.
    ASSERT_EQ(Created.size(), 4u);
    EXPECT_EQ(m_Manager->GetNumberOfItems(), 2u);
    // Entities and walls have separate flags, so the failure above leaves this one set.
    EXPECT_TRUE(loader->GetWallsSucceeded());
}

// The oldest form: long element and member names and the territories in
// the map data.  The form number alone decides which names are read.
TEST_F(MapLoader, TheOldestFormReadsLongNamesAndTheTerritories) {
    const std::string rest =
        "<Roads><RoadsCollection><RoadCreator PlayerID=\"2\" Trail=\"true\"><Start X=\"1\" Y=\"2\"/>"
        "<End X=\"3\" Y=\"4\"/></RoadCreator></RoadsCollection></Roads>"
        "<Territories Value=\"42\"/>";
    const std::string entity =
        "<Entity Type=\"U_Soldier\" Flags=\"1\" PlayerID=\"3\" Health=\"75\" Scale=\"-2\" AIBuildingOrder=\"4\" "
        "Name=\"Guard\" Orientation=\"180\"><Position X=\"10\" Y=\"20\"/></Entity>";
    // Nothing in the document tells the form; the 0 passed here does.
    std::unique_ptr<CLoader> loader = Read(Doc(entity, rest), 0);
    ASSERT_EQ(Created.size(), 1u);
    EXPECT_EQ(Created[0].EntityType, TypeSoldier);
    EXPECT_EQ(Created[0].Flags, 1);
    EXPECT_EQ(Created[0].PlayerID, 3);
    EXPECT_EQ(Created[0].Health, 75);
    EXPECT_EQ(Created[0].Scale, -2.0f);  // the long form keeps what it reads
    EXPECT_EQ(Created[0].AIBuildingOrder, 4);
    EXPECT_EQ(Created[0].Position, C2DVector(10, 20));
    EXPECT_NEAR(Created[0].Orientation, kPi, 1e-5f);
    ASSERT_EQ(loader->GetRoadCreators().size(), 1u);
    EXPECT_EQ(loader->GetRoadCreators()[0].PlayerID, 2);
    EXPECT_TRUE(loader->GetRoadCreators()[0].Trail);
    EXPECT_EQ(loader->GetRoadCreators()[0].End, C2DVector(3, 4));
    EXPECT_EQ(m_TerritoryCalls, 1);
    // Exactly one call, with the value from the document; the fixture keeps it for the write at
    // the end of this test.
    EXPECT_EQ(m_TerritoryValue, 42);

    // In form 2 the same elements are read with the short names: no "O".
    EXPECT_THROW(Read(Doc(entity), 2), Tw::CException);
    // Form 0 writes long wall names, form 1 short ones.
    CWallGatePlan gate;
    gate.GateType = TypeBuilding;
    m_Walls.ExportedGates = {gate};
    m_Walls.ExportedWalls = {CWallPlan()};
    // The types of the gate and the wall are set to known ones so that their names can be written.
    m_Walls.ExportedWalls[0].TurretType = TypeBuilding;
    m_Walls.ExportedWalls[0].SegmentType = TypeBuilding;
    const std::string form1 = Write(1, nullptr);
    EXPECT_NE(form1.find("<WG "), std::string::npos) << form1;
    EXPECT_NE(form1.find("<W "), std::string::npos) << form1;
    EXPECT_EQ(form1.find("<WallGate "), std::string::npos) << form1;
    // The 42 read at the start of the test is still held by the fixture and comes out again.
    EXPECT_NE(Write(0, nullptr).find("<Territories Value=\"42\""), std::string::npos);
}

// Gates before walls with fog of war off, each failure clearing the flag
// without stopping the rest; fog of war is as it was afterwards.
TEST_F(MapLoader, WallsAreBuiltWithFogOfWarOffAndFailuresGoOn) {
    const std::string walls =
        "<Roads><RoadsCollection/></Roads><Walls><WallGateCollection>"
        "<WallGate PlayerId=\"1\" GateType=\"B_Building\" Orientation=\"90\" BuildImmediately=\"false\">"
        "<Pivot X=\"100\" Y=\"200\"/></WallGate></WallGateCollection><WallCollection>"
        "<Wall PlayerId=\"1\" TurretType=\"B_Building\" SegmentType=\"U_Settler\" IgnoreCost=\"false\" "
        "ForceFliped=\"false\" BuildImmediately=\"false\"><Segmentation><Segment X=\"0\" Y=\"0\"/>"
        "<Segment X=\"100\" Y=\"0\"/><Segment X=\"300\" Y=\"0\"/></Segmentation></Wall>"
        "</WallCollection></Walls>";
    // Run with fog of war on and off, so that restoring the old state can be told from always
    // switching it on.
    for (bool fogOfWar : {true, false}) {
        // A new recorder drops the calls of the previous round. The assignment also clears its
        // pointer to the flag, so the next line sets it again.
        m_Walls = CRecordingWalls();
        m_Walls.FoW = &m_FoW;
        m_Walls.FailGates = true;
        m_FoW = fogOfWar;
        std::unique_ptr<CLoader> loader = Read(Doc("", walls), 2);
        ASSERT_EQ(loader->GetWallPlans().size(), 1u);
        EXPECT_EQ(loader->GetWallPlans()[0].Points.size(), 3u);
        loader->BuildWalls();
        EXPECT_FALSE(loader->GetWallsSucceeded());
        // The gate fails in this test, and the wall is built all the same.
        EXPECT_EQ(m_Walls.Order, (std::vector<std::string>{"gate", "wall"}));
        EXPECT_EQ(m_Walls.FoWDuringBuild, std::vector<bool>{false});
        EXPECT_EQ(m_FoW, fogOfWar);
        EXPECT_TRUE(m_Walls.Forced[0]);
        EXPECT_TRUE(m_Walls.Gates[0].IgnoreGateCost);
        // The document says false. The loader raises this flag and the cost flag itself before it
        // builds, so a loaded gate is complete at once.
        EXPECT_TRUE(m_Walls.Gates[0].BuildImmediately);
        EXPECT_NEAR(m_Walls.Gates[0].Orientation, 0.5f * kPi, 1e-5f);
        EXPECT_TRUE(m_Walls.Walls[0].IgnoreCost && m_Walls.Walls[0].BuildImmediately && m_Walls.Walls[0].ForceValid);
        // Building uses up both lists, unlike the road creators, which stay after BuildRoads.
        EXPECT_TRUE(loader->GetWallPlans().empty());
        EXPECT_TRUE(loader->GetWallGatePlans().empty());
    }
    // Required members of a plan, and types that must be known.
    for (const char* broken : {"PlayerId=\"1\"", "GateType=\"B_Building\"", "BuildImmediately=\"false\""}) {
        std::string text = walls;
        // The first match is erased, and for all three texts it lies in the gate element, so this
        // loop checks the gate's required members.
        text.erase(text.find(broken), strlen(broken));
        EXPECT_THROW(Read(Doc("", text), 2), Tw::CException) << broken;
    }
    std::string unknown = walls;
    // 9 is the length of "U_Settler", the segment type of the wall.
    unknown.replace(unknown.find("U_Settler"), 9, "U_Unknown");
    EXPECT_THROW(Read(Doc("", unknown), 2), Tw::CException);
    // Without a wall manager nothing can be built.
    m_HasWalls = false;
    std::unique_ptr<CLoader> loader = Read(Doc("", walls), 2);
    // The document still reads without an exception; the missing builder shows only when the walls
    // are to be built.
    loader->BuildWalls();
    EXPECT_FALSE(loader->GetWallsSucceeded());
}

TEST_F(MapLoader, RoadsAreMadeInOrderSplitAndGivenOwners) {
    // A normal road, one that starts where it ends, and a trail with no start element.
    const std::string roads =
        "<Roads><RoadsCollection><R P=\"1\"><S X=\"0\" Y=\"0\"/><E X=\"500\" Y=\"0\"/></R>"
        "<R><S X=\"7\" Y=\"7\"/><E X=\"7\" Y=\"7\"/></R><R T=\"true\"><E X=\"1\" Y=\"1\"/></R></RoadsCollection></Roads>";
    std::unique_ptr<CLoader> loader = Read(Doc("", roads), 2);
    ASSERT_TRUE(loader->HasRoadCreators());
    loader->BuildRoads();
    // Each road is split right after it is made, under the id it got. The second has no length and
    // got 0, so no split follows it. The owners come last, once for all roads.
    EXPECT_EQ(m_Roads.Calls, (std::vector<std::string>{"create", "split 1", "create", "create", "split 3", "owners"}));
    EXPECT_EQ(loader->GetRoadCreators().size(), 3u);
    EXPECT_TRUE(m_Roads.Created[2].Trail);
    EXPECT_EQ(m_Roads.Created[0].PlayerID, 1);
}

// The file names the class of the map properties: only map properties are
// made; another class of the factory is refused; none gives none.  The
// number of players sizes the levels and is held in 0 to 8.
TEST_F(MapLoader, MapPropertiesAreOnlyEverMapProperties) {
    const struct {
        const char* Props;
        std::vector<int32_t> Levels;
    } cases[] = {
        {"<MapProps classname=\"EGL::CMapProps\" NumberOfPlayer=\"4\"><CityLevels><Height>3</Height>"
         "<Height>5</Height></CityLevels></MapProps>",
         {3, 5, -1, -1}},
        {"<MapProps classname=\"EGL::CMapProps\" NumberOfPlayer=\"2\"><CityLevels><Height>1</Height>"
         "<Height>2</Height><Height>3</Height></CityLevels></MapProps>",
         {1, 2}},
        {"<MapProps classname=\"EGL::CMapProps\" NumberOfPlayer=\"-5\"/>", {}},
        {"<MapProps classname=\"EGL::CMapProps\" NumberOfPlayer=\"2000000000\"/>", {-1, -1, -1, -1, -1, -1, -1, -1}},
        {"<MapProps classname=\"EGL::CMapProps\"/>", {-1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CLoader> loader = Read(Doc("", "<Roads><RoadsCollection/></Roads>", c.Props), 2);
        // Ownership moves to the caller, so the loader has no properties afterwards, as the last
        // check of the loop shows.
        std::unique_ptr<CMapProps> props = loader->TakeReadMapProps();
        ASSERT_NE(props, nullptr) << c.Props;
        EXPECT_EQ(props->CityLevels, c.Levels) << c.Props;
        EXPECT_EQ(props->NumberOfPlayer, static_cast<int32_t>(c.Levels.size()));
        EXPECT_EQ(loader->GetMapProps(), nullptr);
    }
    // This class has valid attributes of its own, so the exception is due to its being the wrong
    // class for this block.
    EXPECT_THROW(Read(Doc("", "<Roads><RoadsCollection/></Roads>",
                          "<MapProps classname=\"EGL::CEntityCreator\" T=\"U_Soldier\" O=\"0\"/>"),
                      2),
                 Tw::CException);
    EXPECT_THROW(Read(Doc("", "<Roads><RoadsCollection/></Roads>",
                          "<MapProps classname=\"EGL::CMapProps\" NumberOfPlayer=\"x\"/>"),
                      2),
                 Tw::CException);
    std::unique_ptr<CLoader> loader = Read(Doc("", "<Roads><RoadsCollection/></Roads>", "<MapProps classname=\"\"/>"), 2);
    EXPECT_EQ(loader->GetMapProps(), nullptr);
    // None written: an empty block.
    const std::string xml = Write(2, nullptr);
    EXPECT_NE(xml.find("<MapProps classname=\"\" />"), std::string::npos) << xml;
}

}  // namespace
