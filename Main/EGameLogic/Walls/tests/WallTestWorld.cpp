/*
 * Builds the small world that the wall tests run in: wall, gate and rubble types are written as
 * XML snippets, read into props and registered, and a wall manager and test services are put in
 * place of the normal ones. SetUp has to run first, and InstallEconomy adds a stock of goods and
 * construction-site types only for tests that ask for them. The helpers then create turrets and
 * segments through the wall manager and walk the entity slots to count pieces or check their
 * links. TearDown deletes what is left before the managers go and puts the saved pointers back.
 */
#include "EGameLogic/Walls/tests/WallTestWorld.h"

#include <algorithm>
#include <cstring>

#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/WallSegmentCreators.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/SettlerProps.h"
#include "EGameLogic/Walls/WallConstructionSiteCreators.h"
#include "TwLib/Core/ClassFactory.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Testing/LogicPropertyOverride.h"
#include "TwLib/Reflection/MemberTable.h"

namespace WallTest {

namespace {

// The parts of a type file, in the order of the member tables.
std::string EntityPart(const char* className, const char* extra = "") {
    // Callers append the remaining elements after the extra text, so the extra text must belong
    // right behind MaxHealth. The 500 is also the health that the building test expects of a piece
    // built at once.
    return std::string("<Class>") + className + "</Class><MaxHealth>500</MaxHealth>" + extra;
}

// A square of 100 x 100 around the entity's position. The larger corner comes first here, while
// kBuildBlocking below gives the smaller one first, so both corner orders occur in the test types.
const char* const kBlocking = R"(
<BlockingAreas><BlockingArea><Blocked1><X>50</X><Y>50</Y></Blocked1><Blocked2><X>-50</X><Y>-50</Y></Blocked2>
</BlockingArea></BlockingAreas>
<AccessCategory>AccessCategoryBuilding</AccessCategory>
)";

// This box yields the plan's sizes: its diagonal is about 141.4, and the segmentation test expects
// twice that, about 282.8, as turret clearance and snap radius. Changing it shifts the expected
// split points there.
const char* const kBuildBlocking = R"(
<BuildBlockingAreas><BuildBlockingArea><Blocked1><X>-50</X><Y>-50</Y></Blocked1>
<Blocked2><X>50</X><Y>50</Y></Blocked2></BuildBlockingArea></BuildBlockingAreas>
<CanBeKnockedDown>true</CanBeKnockedDown>
)";

// Finds the member's descriptor by name and writes the value at its byte offset inside the
// properties object. The kind must match as well, because the raw write is right only for a 32-bit
// integer member.
bool SetLogicPropertyInt(CLogicProperties& properties, const char* name, int32_t value) {
    Tw::CMemberTable& table = CLogicProperties::GetMemberTable();
    // The search starts one descriptor after the table's beginning, so index 0 here is the table's
    // second entry.
    Tw::SMemberDescriptor* entries = table.GetTable() + 1;
    const uint32_t count = Tw::CountMemberEntries(table.GetTable());
    for (uint32_t i = 0; i < count; ++i) {
        if (entries[i].name != nullptr && std::strcmp(entries[i].name, name) == 0 &&
            entries[i].kind == Tw::MemberKindInt32) {
            *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(&properties) + entries[i].offset) = value;
            return true;
        }
    }
    // No integer member has that name: nothing was written, and the caller's assertion stops the
    // set-up.
    return false;
}

}  // namespace

// Appended last in the type text, behind the general building elements. MaxLength sets the spacing
// of planned turrets: a line of 3000 without turrets at its ends becomes three segments with four
// points. Only turret A is named, so a plan ending at a turret B is refused with a type mismatch.
const char* const CWallWorld::kSegmentXml = R"(
<WallHeight>300</WallHeight>
<IsMountable>true</IsMountable>
<MaxHeightDelta>40</MaxHeightDelta>
<SoldierSlotCount>3</SoldierSlotCount>
<CollapseEffectID>FX_Test1</CollapseEffectID>
<TurretType>XW_TurretA</TurretType>
<MaxLength>1000</MaxLength>
<MinMountableLength>500</MinMountableLength>
)";

// Holds only what both turret types share; SetUp appends the replacement priority and, for turret
// A, the end pieces.
const char* const CWallWorld::kTurretXml = R"(
<WallHeight>300</WallHeight>
<IsMountable>true</IsMountable>
)";

// The two ends take different turret types, so a swapped first and second turret would show.
// Opening and closing use the same animation and differ only in the sub-animation index, 0 and 1.
// The gate area is 200 wide and 40 deep around the pivot.
const char* const CWallWorld::kGateXml = R"(
<WallHeight>300</WallHeight>
<IsMountable>false</IsMountable>
<MaxHeightDelta>10</MaxHeightDelta>
<FirstTurretType>XW_TurretA</FirstTurretType>
<SecondTurretType>XW_TurretB</SecondTurretType>
<OpenGateAnimID>A_GateOpen</OpenGateAnimID>
<OpenGateSubAnimIdx>0</OpenGateSubAnimIdx>
<CloseGateAnimID>A_GateOpen</CloseGateAnimID>
<CloseGateSubAnimIdx>1</CloseGateSubAnimIdx>
<GateAreas><GateArea><Blocked1><X>-100</X><Y>-20</Y></Blocked1><Blocked2><X>100</X><Y>20</Y></Blocked2></GateArea>
</GateAreas>
)";

// The order matters: ID managers and names come first, then the types whose XML refers to those
// names, and last the rules and services that point at members of this fixture.
void CWallWorld::SetUp() {
    CLogicWorld::SetUp();
    for (uint32_t key : {kArmorClassIDManagerKey, kLootTypesIDManagerKey, kDamageClassesIDManagerKey,
                         kUpgradeCategoriesIDManagerKey, kEntityCategoriesIDManagerKey, kOnScreenIconsIDManagerKey,
                         kLogicSoundsIDManagerKey, kSoundImpactTypesIDManagerKey, kSoundProjectileTypesIDManagerKey,
                         kModelsIDManagerKey, kTreeModelsIDManagerKey, kClimateZonesIDManagerKey,
                         CLogicProperties::kAnimationsKey}) {
        // Only missing managers are created, so one that already exists under the key keeps its
        // registered IDs. The fixture owns the ones it adds.
        if (Tw::GetIDManagerByKey(key) == nullptr) {
            m_MoreIDManagers.push_back(std::make_unique<Tw::CIDManager>(key, "WallTest"));
        }
    }
    Tw::GetIDManagerByKey(kArmorClassIDManagerKey)->RegisterID("ArmorClassNone", 1);
    Tw::GetIDManagerByKey(kLootTypesIDManagerKey)->RegisterID("Gold", 4);
    Tw::CIDManager* goods = Tw::GetIDManagerByKey(kGoodsIDManagerKey);
    // A lookup result of 0 counts as not registered. A good that already has another number keeps
    // it, which is why Stone looks the ID up by name.
    if (goods->GetIDByName("G_Stone") == 0) goods->RegisterID("G_Stone", 3);
    Tw::CIDManager* animations = Tw::GetIDManagerByKey(CLogicProperties::kAnimationsKey);
    if (animations->GetIDByName("A_GateOpen") == 0) animations->RegisterID("A_GateOpen", 7);
    AddEffectType(0, 1.0f);
    Tw::CIDManager* types = Tw::GetIDManagerByKey(kEntityTypesIDManagerKey);
    const char* names[] = {"XW_TurretA", "XW_TurretB", "XW_Segment", "XW_Gate", "XW_Rubble",
                           "XW_EndWater", "XW_EndTerrain", "XW_PlainSegment"};
    // All names are registered before the first type is read, since turret A already refers to the
    // rubble and end pieces that are added further down. The list must follow the order of the
    // type constants, because the index is the distance from TypeTurretA; TypeLastWall itself is
    // excluded.
    for (uint32_t type = TypeTurretA; type < TypeLastWall; ++type) {
        if (types->GetIDByName(names[type - TypeTurretA]) == 0) types->RegisterID(names[type - TypeTurretA], type);
    }

    m_Walls = std::make_unique<CWallManager>();
    const std::string turret = EntityPart("EGL::CWallTurret", "<ApproachPos><X>100</X><Y>0</Y></ApproachPos>") +
                               kBlocking + kBuildBlocking + "<CanLeaveImmediately>false</CanLeaveImmediately>";
    AddType<CWallTurretProps>(TypeTurretA, "XW_TurretA",
                              turret + "<RubbleDoodad>XW_Rubble</RubbleDoodad>" + kTurretXml +
                                  "<ReplacementPriority>1</ReplacementPriority>"
                                  "<EndSegmentTerrainType>XW_EndTerrain</EndSegmentTerrainType>"
                                  "<EndSegmentWaterType>XW_EndWater</EndSegmentWaterType>"
                                  "<CollapseEffectID>FX_Test1</CollapseEffectID>");
    // Priority 5 against turret A's 1 lets a plan with this type replace a standing turret A,
    // while a turret of the same type is reused.
    AddType<CWallTurretProps>(TypeTurretB, "XW_TurretB",
                              turret + kTurretXml + "<ReplacementPriority>5</ReplacementPriority>");
    const std::string stoneCost = "<Cost><GoodAmount><GoodType>G_Stone</GoodType><Amount>2</Amount></GoodAmount></Cost>";
    AddType<CWallSegmentProps>(TypeSegment, "XW_Segment",
                               EntityPart("EGL::CWallSegment") + kBlocking + stoneCost + kBuildBlocking +
                                   "<RubbleDoodad>XW_Rubble</RubbleDoodad>" + kSegmentXml);
    AddType<CWallGateProps>(TypeGate, "XW_Gate",
                            EntityPart("EGL::CWallGate") + kBlocking +
                                "<Cost><GoodAmount><GoodType>G_Stone</GoodType><Amount>9</Amount></GoodAmount></Cost>" +
                                kBuildBlocking + kGateXml);
    AddType<CBuildingProps>(TypeRubble, "XW_Rubble", "<Class>EGL::CWallSegmentRubble</Class><AccessCategory>AccessCategoryStatic</AccessCategory>");
    AddType<CBuildingProps>(TypeEndWater, "XW_EndWater", "<Class>EGL::CBuilding</Class><AccessCategory>AccessCategoryStatic</AccessCategory>");
    AddType<CBuildingProps>(TypeEndTerrain, "XW_EndTerrain", "<Class>EGL::CBuilding</Class><AccessCategory>AccessCategoryStatic</AccessCategory>");
    // Differs from the normal segment in having no cost and no rubble, a shorter MaxLength of 800,
    // and turret B in its list of acceptable turret types.
    AddType<CWallSegmentProps>(TypePlainSegment, "XW_PlainSegment",
                               EntityPart("EGL::CWallSegment") + kBlocking + kBuildBlocking +
                                   R"(<WallHeight>0</WallHeight><IsMountable>true</IsMountable>
<MaxHeightDelta>1</MaxHeightDelta><SoldierSlotCount>2</SoldierSlotCount><CollapseEffectID>FX_Test1</CollapseEffectID>
<AcceptableTurretTypes><TurretType>XW_TurretB</TurretType></AcceptableTurretTypes>
<TurretType>XW_TurretA</TurretType><MaxLength>800</MaxLength>)");

    ASSERT_TRUE(LogicTest::SetLogicPropertyFloat(m_Rules, "WallMetersPerWallUnit", 3.0f));
    ASSERT_TRUE(SetLogicPropertyInt(m_Rules, "CompensationOnBuildingSale", 50));
    // Saved before the rules are redirected, so that TearDown can put back pointers that do not
    // lead into this fixture.
    m_SavedPointers = GetLogicPointers();
    GetMutableLogicPointers().LogicProperties = &m_Rules;

    // The current set is read, changed in two places and written back, which keeps the other
    // services that are already installed.
    SEntityServices services = GetEntityServices();
    services.Landscape = &m_WallLandscape;
    services.Logic = &m_CountingTurn;
    SetEntityServices(services);
}

void CWallWorld::TearDown() {
    // m_Economy is set only by InstallEconomy, so it tells whether there are previous player
    // services to restore.
    if (m_Economy != nullptr) SetPlayerServices(m_PreviousServices);
    // An entity deleted here may delete others (a construction site goes
    // with its pieces); those leave their slots and are queued.
    const auto deleteQueued = [this] {
        for (CEntity* entity : m_CountingTurn.Queued) delete entity;
        m_CountingTurn.Queued.clear();
    };
    deleteQueued();
    // The highest slot is read again on each pass, because one deletion can empty several slots.
    // The queue is emptied after each deletion too, so entities removed along with a piece are
    // freed as well.
    while (m_Manager != nullptr && m_Manager->GetHighestUsedSlot() > 0) {
        delete m_Manager->GetSlot(m_Manager->GetHighestUsedSlot()).Item;
        deleteQueued();
    }
    CLogicWorld::TearDown();
    // The wall manager goes only after the entities and the base world.
    m_Walls.reset();
    GetMutableLogicPointers() = m_SavedPointers;
}

// Call it after SetUp, as it changes the segment and gate props registered there, and once per
// test, since a second call would replace the saved previous services.
void CWallWorld::InstallEconomy() {
    m_Economy = std::make_unique<CStockServices>();
    m_PreviousServices = SetPlayerServices(m_Economy.get());
    AddType<CBuildingProps>(kSiteType, "XW_Site",
                            "<Class>EGL::CWallConstructionSite</Class><AccessCategory>AccessCategoryBuilding</AccessCategory>")
        .Class = CWallConstructionSite::kClassId;
    AddType<CBuildingProps>(kGateSiteType, "XW_GateSite",
                            "<Class>EGL::CWallGateConstructionSite</Class><AccessCategory>AccessCategoryBuilding</AccessCategory>")
        .Class = CWallGateConstructionSite::kClassId;
    SegmentProps(TypeSegment).ConstructionInfo.ConstructionSite = kSiteType;
    SegmentProps(TypeGate).ConstructionInfo.ConstructionSite = kGateSiteType;
}

// The caller picks the class of the storehouse; these props are filled in code instead of being
// read from XML. Only the normal segment type gets the worker.
void CWallWorld::AddStoreAndWorkerTypes(uint32_t storeClass) {
    auto store = std::make_unique<CBuildingProps>();
    store->Class = storeClass;
    store->AccessCategory = 7;
    Register(kStoreType, "B_Store", std::move(store));
    SetCategories(kStoreType, {CEntityManager::kCategoryStorehouse});
    // The lists by category are built from the registered props, so this has to follow
    // SetCategories.
    m_Manager->BuildEntityTypesByCategory(m_EntitiesProps);
    auto worker = std::make_unique<CSettlerProps>();
    worker->Class = CSettler::kClassId;
    worker->AccessCategory = 3;
    Register(kWorkerType, "U_Worker", std::move(worker));
    SegmentProps(TypeSegment).Worker = kWorkerType;
}

// Returns a reference into the stock, so a test can both read and set the amount. InstallEconomy
// must have run before.
uint32_t& CWallWorld::Stone() {
    return m_Economy->Stock.Amounts[Tw::GetIDManagerByKey(kGoodsIDManagerKey)->GetIDByName("G_Stone")];
}

std::vector<CWallConstructionSiteBase*> CWallWorld::Sites() const {
    std::vector<CWallConstructionSiteBase*> sites;
    for (int32_t i = 1; i <= m_Manager->GetHighestUsedSlot(); ++i) {
        auto* site = dynamic_cast<CWallConstructionSiteBase*>(m_Manager->GetSlot(i).Item);
        // An empty slot fails the cast and drops out; a site already removed but still in its slot
        // is skipped here.
        if (site != nullptr && !site->IsRemoved()) sites.push_back(site);
    }
    return sites;
}

// The fixture owns the props, and the entity props table gets only a raw pointer. Growing m_Props
// moves the owning pointers, not the objects, so earlier references stay valid until the same type
// is registered again.
CEntityProps& CWallWorld::Register(uint32_t type, const std::string& /*name*/, std::unique_ptr<CEntityProps> props) {
    props->ComputeDerivedValues();
    // Set after the derived values, so it overrides whatever that step left here.
    props->ForceNoPlayer = false;
    if (m_Props.size() <= type) m_Props.resize(type + 1);
    m_Props[type] = std::move(props);
    m_EntitiesProps.SetProps(type, m_Props[type].get());
    return *m_Props[type];
}

CWallTurret* CWallWorld::Turret(C2DVector position, uint32_t type, uint32_t flags) {
    CEntityCreator creator;
    creator.EntityType = type;
    creator.Position = position;
    creator.PlayerID = 1;
    creator.Flags = static_cast<int32_t>(flags);
    return CWallManager::GetWallTurretByID(CWallManager::CreateEntity(creator));
}

// Turrets at (4000, 5000) and (6000, 5000) give a segment centred on (5000, 5000) with half length
// 1000. The type's MaxLength is not consulted here. The turrets are linked only after creation,
// and a failed creation returns null with both turrets unlinked.
CWallSegmentBase* CWallWorld::Segment(CWallTurret* first, CWallTurret* second, uint32_t type) {
    CWallSegmentCreator creator;
    creator.EntityType = type;
    creator.Position = (first->Position + second->Position) * 0.5f;
    creator.Orientation = first->Position.GetAngleTo(second->Position);
    creator.HalfLength = first->Position.GetDistance(second->Position) * 0.5f;
    creator.PlayerID = 1;
    CWallSegmentBase* segment = CWallManager::GetWallSegmentBaseByID(CWallManager::CreateEntity(creator));
    if (segment != nullptr) {
        segment->SetFirstTurret(first->GetID());
        segment->SetSecondTurret(second->GetID());
    }
    return segment;
}

uint32_t CWallWorld::CountEntitiesOfType(uint32_t type) const {
    uint32_t count = 0;
    for (int32_t i = 1; i <= m_Manager->GetHighestUsedSlot(); ++i) {
        const CEntity* entity = m_Manager->GetSlot(i).Item;
        // Removed entities can still occupy a slot until they are deleted, so they are not
        // counted.
        if (entity != nullptr && !entity->IsRemoved() && entity->EntityType == type) ++count;
    }
    return count;
}

// Checks the links from both sides, then compares the manager's lists with what the slots hold. A
// turret without segments fails, so call it only when every standing turret belongs to a wall.
void CWallWorld::ExpectLinksConsistent() {
    std::vector<uint32_t> segments;
    std::vector<uint32_t> turrets;
    for (int32_t i = 1; i <= m_Manager->GetHighestUsedSlot(); ++i) {
        CEntity* entity = m_Manager->GetSlot(i).Item;
        if (entity == nullptr || entity->IsRemoved()) continue;
        if (CWallBase* wall = CWallManager::DynamicCastToWallBase(entity)) {
            if (CWallSegmentBase* segment = wall->AsWallSegmentBase()) {
                segments.push_back(segment->GetID());
                for (const uint32_t end : {segment->FirstTurret, segment->SecondTurret}) {
                    CWallTurret* turret = CWallManager::GetWallTurretByID(end);
                    // A missing turret ends the whole check at this point, since the lines below
                    // use the pointer.
                    ASSERT_NE(turret, nullptr) << "segment " << segment->GetID() << " names a missing turret";
                    EXPECT_FALSE(turret->IsRemoved());
                    EXPECT_NE(std::find(turret->Segments.begin(), turret->Segments.end(),
                                        static_cast<int32_t>(segment->GetID())),
                              turret->Segments.end());
                }
            } else if (CWallTurret* turret = wall->AsWallTurret()) {
                turrets.push_back(turret->GetID());
                EXPECT_GT(turret->GetSegmentCount(), 0u) << "a turret outlived its segments";
                for (const int32_t id : turret->Segments) {
                    CWallSegmentBase* segment = CWallManager::GetWallSegmentBaseByID(static_cast<uint32_t>(id));
                    ASSERT_NE(segment, nullptr);
                    EXPECT_TRUE(segment->FirstTurret == turret->GetID() || segment->SecondTurret == turret->GetID());
                }
            }
        }
    }
    // The IDs were collected in slot order, while the manager's lists are expected in ascending
    // order.
    std::sort(segments.begin(), segments.end());
    std::sort(turrets.begin(), turrets.end());
    EXPECT_EQ(m_Walls->GetSegments(), segments);
    EXPECT_EQ(m_Walls->GetTurrets(), turrets);
    // One orientation per segment end, at the turret positions.
    size_t angles = 0;
    for (const SSegmentOrientations& record : m_Walls->GetOrientationRecords()) angles += record.Orientations.size();
    // Two segments in a row must give four orientations in total, however they are spread over the
    // records.
    EXPECT_EQ(angles, 2 * segments.size());
}

}  // namespace WallTest
