/*
 * Builds the small world the building tests run in and takes it down again. SetUp fills gaps among
 * the global ID managers, adds the task lists, registers the test types and, last, points the
 * entity services at the recording landscape, the recording turn and the territory manager. From
 * then on Build and Settler create entities whose effects can be read from those recorders.
 * m_Props owns the type properties, while m_EntitiesProps holds plain pointers to them. TearDown
 * deletes the entities before the base world goes.
 */
#include "EGameLogic/Buildings/tests/BuildingTestWorld.h"

#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Testing/TypePropsFromXml.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace BuildingTest {

// A flat run of elements without a root, so a variant type is made by appending its own elements
// to the end. Expected positions in the tests come from these numbers: a house at (5000, 5000) has
// its approach at (5000, 4580).
const char* const CBuildingWorld::kHouseXml = R"(
<AccessCategory>AccessCategoryBuilding</AccessCategory>
<MaxHealth>1000</MaxHealth>
<ApproachPos><X>0</X><Y>-420</Y></ApproachPos>
<BlockingAreas><BlockingArea><Blocked1><X>-200</X><Y>-200</Y></Blocked1><Blocked2><X>200</X><Y>200</Y></Blocked2>
</BlockingArea></BlockingAreas>
<BuildBlockingAreas><BuildBlockingArea><Blocked1><X>-300</X><Y>-300</Y></Blocked1>
<Blocked2><X>300</X><Y>300</Y></Blocked2></BuildBlockingArea></BuildBlockingAreas>
<MaxWorkers>2</MaxWorkers>
<Worker>U_Settler</Worker>
<CanBeKnockedDown>true</CanBeKnockedDown>
<IdlePos><X>150</X><Y>-450</Y></IdlePos>
<ConstructionInfo>
  <Time>30</Time>
  <BuilderSlots>
    <BuilderSlot><Position><X>0</X><Y>-300</Y></Position><Orientation>450</Orientation></BuilderSlot>
    <BuilderSlot><Position><X>300</X><Y>0</Y></Position><Orientation>-90</Orientation></BuilderSlot>
  </BuilderSlots>
</ConstructionInfo>
<WorkTaskLists><WorkTaskList>TL_101</WorkTaskList><WorkTaskList>TL_102</WorkTaskList></WorkTaskLists>
)";

void CBuildingWorld::SetUp() {
    CLogicWorld::SetUp();
    // ID managers are found through a global lookup by key, so one is created only where none
    // exists. Those made here belong to the fixture and go with it.
    for (uint32_t key : {kArmorClassIDManagerKey, kLootTypesIDManagerKey, kDamageClassesIDManagerKey,
                         kUpgradeCategoriesIDManagerKey, kEntityCategoriesIDManagerKey, kOnScreenIconsIDManagerKey,
                         kLogicSoundsIDManagerKey, kSoundImpactTypesIDManagerKey, kSoundProjectileTypesIDManagerKey,
                         kModelsIDManagerKey, kTreeModelsIDManagerKey, kClimateZonesIDManagerKey}) {
        if (Tw::GetIDManagerByKey(key) == nullptr) {
            m_MoreIDManagers.push_back(std::make_unique<Tw::CIDManager>(key, "BuildingTest"));
        }
    }
    Tw::GetIDManagerByKey(kArmorClassIDManagerKey)->RegisterID("ArmorClassNone", 1);
    Tw::GetIDManagerByKey(kLootTypesIDManagerKey)->RegisterID("Gold", 4);
    m_TaskLists.Create();
    // The house XML names TL_101 and TL_102, so both lists are added before the types are read.
    m_TaskLists.Add(101, 0);
    m_TaskLists.Add(102, 0);

    AddBuildingType(TypeHouse, "B_House", kHouseXml);
    AddBuildingType(TypeShed, "B_Shed", kHouseXml);
    AddBuildingType(TypeClaimer, "B_Claimer", std::string(kHouseXml) +
                        "<PlacementAcquiresTerritoryOwnership>true</PlacementAcquiresTerritoryOwnership>");
    AddBuildingType(TypeRemover, "B_Remover", std::string(kHouseXml) + "<MayRemoveEntities>true</MayRemoveEntities>");
    // Added before B_OnBase because that type's BuildOn refers to the base by name, and
    // AddEntityType is what registers the name.
    AddEntityType(TypeBase, "XD_BuildingBase", AccessCategoryStatic);
    AddBuildingType(TypeOnBase, "B_OnBase", std::string(kHouseXml) +
                        "<HideBase>true</HideBase><BuildOns><BuildOn>XD_BuildingBase</BuildOn></BuildOns>");
    CEntityProps& doodad = AddEntityType(TypeDoodad, "XD_Removable", AccessCategoryOrnamental);
    doodad.RemovableBlocking = true;
    doodad.DeleteWhenBuiltOn = true;
    doodad.BlockingAreas.resize(1);
    doodad.BlockingAreas[0].Blocked1 = C2DVector(-50, -50);
    doodad.BlockingAreas[0].Blocked2 = C2DVector(50, 50);
    CEntityProps& firm = AddEntityType(TypeFirmDoodad, "XD_Firm", AccessCategoryOrnamental);
    // The doodad reference is still valid here although adding a type may resize m_Props: the
    // vector holds unique_ptrs, and the properties themselves do not move.
    firm.BlockingAreas = doodad.BlockingAreas;

    m_Territories.Reset(256, 256);
    // Changes a copy of the current services, so the entries set by the base world stay in place.
    SEntityServices services = GetEntityServices();
    services.Landscape = &m_Recorder;
    services.Logic = &m_Calls;
    services.Territory = &m_Territories;
    services.TaskLists = m_TaskLists.Get();
    SetEntityServices(services);
}

void CBuildingWorld::TearDown() {
    // An entity deleted here may delete others (a construction site goes
    // with its building); those leave their slots and are queued.
    const auto deleteQueued = [this] {
        for (CEntity* entity : m_Calls.Queued) delete entity;
        m_Calls.Queued.clear();
    };
    deleteQueued();
    // The highest used slot is asked for anew on each pass, since one deletion can empty several
    // slots.
    while (m_Manager != nullptr && m_Manager->GetHighestUsedSlot() > 0) {
        delete m_Manager->GetSlot(m_Manager->GetHighestUsedSlot()).Item;
        deleteQueued();
    }
    CLogicWorld::TearDown();
    m_TaskLists.Destroy();
}

CBuildingProps& CBuildingWorld::AddBuildingType(uint32_t type, const std::string& name, const std::string& xml) {
    auto props = EGL::Testing::ReadTypePropsFromXml<CBuildingProps>(type, name, xml);
    // Refers to the heap object, so it outlives the move of the unique_ptr below. It ends when the
    // same type number is added again.
    CBuildingProps& result = *props;
    if (m_Props.size() <= type) m_Props.resize(type + 1);
    m_Props[type] = std::move(props);
    m_EntitiesProps.SetProps(type, m_Props[type].get());
    return result;
}

CEntityProps& CBuildingWorld::AddEntityType(uint32_t type, const std::string& name, uint32_t accessCategory) {
    Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
    if (types->GetIDByName(name.c_str()) == 0) types->RegisterID(name.c_str(), type);
    if (m_Props.size() <= type) m_Props.resize(type + 1);
    // A plain CEntityProps, so Props(), which casts to CBuildingProps without a check, must not be
    // used for types added here.
    m_Props[type] = std::make_unique<CEntityProps>();
    m_Props[type]->ForceNoPlayer = false;
    m_Props[type]->AccessCategory = accessCategory;
    m_EntitiesProps.SetProps(type, m_Props[type].get());
    return *m_Props[type];
}

CBuilding* CBuildingWorld::Build(uint32_t type, C2DVector position, int32_t player, uint32_t creatorFlags) {
    auto* building = dynamic_cast<CBuilding*>(NewEntityOfClass(CBuilding::kClassId));
    if (building == nullptr) return nullptr;
    CEntityCreator creator;
    creator.EntityType = type;
    creator.Position = position;
    creator.PlayerID = player;
    creator.Flags = static_cast<int32_t>(creatorFlags);
    building->InitFromCreator(creator);
    building->InitEntityFromProperties();
    return building;
}

CEntity* CBuildingWorld::Settler(C2DVector position) {
    CEntity* settler = Create(LogicTest::TypeSettler, position);
    // The handlers keep a reference into m_Events. A std::map leaves its elements in place, so
    // settlers added later do not disturb it.
    for (uint32_t id : {0x13002u, 0x13003u, 0x20024u}) {
        settler->AddEventHandler(id, new CEventRecorder(m_Events[settler->GetID()]));
    }
    return settler;
}

}  // namespace BuildingTest
