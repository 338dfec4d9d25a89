/*
 * Builds the world that the upgrade tests run in: it reads each building type from XML snippets,
 * registers it under its number and gives it its categories. SetUp extends the base world and
 * swaps in the test's player services; TearDown empties the world first and puts the previous
 * services back last. The props belong to the fixture while the entities' props table holds bare
 * pointers to them, so both must change together.
 */
#include "EGameLogic/Buildings/tests/UpgradeTestWorld.h"

#include "EGameLogic/Buildings/BarracksBuilding.h"
#include "EGameLogic/Buildings/FarmerGathererBuildingProps.h"
#include "EGameLogic/Buildings/Marketplace.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Testing/TypePropsFromXml.h"

namespace BuildingTest {

namespace {

// Two upgrades but only two entries for costs and capacities, indexed from level 0. Costs are thus
// complete, while level 2 has no capacity of its own, which lets the tests see the clamping to the
// last entry.
const std::string kUpgradeXml =
    "<MaxNumberOfUpgrades>2</MaxNumberOfUpgrades><SecondsToUpgrade>10</SecondsToUpgrade>"
    "<UpgradeCosts>"
    "<UpgradeCost><GoodAmount><GoodType>G_Gold</GoodType><Amount>100</Amount></GoodAmount>"
    "<GoodAmount><GoodType>G_Wood</GoodType><Amount>10</Amount></GoodAmount></UpgradeCost>"
    "<UpgradeCost><GoodAmount><GoodType>G_Stone</GoodType><Amount>20</Amount></GoodAmount></UpgradeCost>"
    "</UpgradeCosts>"
    "<OutStockCapacities><OutStockCapacity>5</OutStockCapacity><OutStockCapacity>8</OutStockCapacity>"
    "</OutStockCapacities>";

}  // namespace

// Registers props read from XML, replacing those the type had. The assignment frees the old props,
// so SetProps has to follow at once or the table would keep a dangling pointer. A later resize
// moves only the owning pointers, so the returned reference stays good until the type is added
// again.
template <class TProps>
TProps& CUpgradeWorld::AddTyped(uint32_t type, const std::string& name, const std::string& xml) {
    auto props = EGL::Testing::ReadTypePropsFromXml<TProps>(type, name, xml);
    TProps& result = *props;
    if (m_Props.size() <= type) m_Props.resize(type + 1);
    m_Props[type] = std::move(props);
    m_EntitiesProps.SetProps(type, m_Props[type].get());
    return result;
}

// The types the marketplace tests add.
template CMarketplaceProps& CUpgradeWorld::AddTyped<CMarketplaceProps>(uint32_t, const std::string&, const std::string&);
template CSettlerProps& CUpgradeWorld::AddTyped<CSettlerProps>(uint32_t, const std::string&, const std::string&);
template CBarracksBuildingProps& CUpgradeWorld::AddTyped<CBarracksBuildingProps>(uint32_t, const std::string&,
                                                                           const std::string&);
// The template's body is in this source file, so a type used by tests elsewhere must be
// instantiated here or linking fails. The upgradable building tests use this one.
template CGathererBuildingProperties& CUpgradeWorld::AddTyped<CGathererBuildingProperties>(uint32_t, const std::string&,
                                                                                     const std::string&);

// Takes the turn from the buildings' own clock, so both sides agree on the time.
uint32_t CRulesPlayerServices::GetCurrentTurn() const { return CBuilding::GetCurrentTurnOfLogic(); }

void CUpgradeWorld::SetUp() {
    CBuildingLifeWorld::SetUp();
    m_PreviousPlayerServices = SetPlayerServices(&m_PlayerServices);
    // The house with MaxHealth 100 and the worker type.
    const auto Workshop = [](const std::string& worker) {
        std::string xml = kHouseXml;
        // The 27 here and the 26 below are the lengths of the searched texts and must change with
        // them. If the house XML no longer holds a text, find returns npos and replace throws.
        xml.replace(xml.find("<MaxHealth>1000</MaxHealth>"), 27, "<MaxHealth>100</MaxHealth>");
        // An empty worker name removes the whole element, which makes the type worker-less.
        xml.replace(xml.find("<Worker>U_Settler</Worker>"), 26, worker.empty() ? "" : "<Worker>" + worker + "</Worker>");
        return xml;
    };
    auto& settler = AddTyped<CSettlerProps>(TypeWorkerSettler, "U_Worker",
                                            "<AccessCategory>AccessCategorySettler</AccessCategory><MaxHealth>100</MaxHealth>");
    settler.Class = CSettler::kClassId;
    m_WorkerProps = std::make_unique<CWorkerBehaviorProps>();
    m_WorkerProps->Class = CWorkerBehavior::kClassId;
    m_WorkerProps->FrameworkTaskList = 101;
    // The settler's props keep a bare pointer, so the fixture's m_WorkerProps must live as long as
    // they do.
    settler.Behaviors = {m_WorkerProps.get()};

    AddTyped<CUpgradableBuildingProps>(TypeWorkshop, "B_Workshop", Workshop("U_Worker") + kUpgradeXml);
    // Neither a duration nor costs are given: tests rely on this well upgrading in 0 seconds and
    // for free.
    AddTyped<CUpgradableBuildingProps>(TypeWell, "B_Well",
                                       Workshop("") + "<MaxNumberOfUpgrades>1</MaxNumberOfUpgrades>");
    AddTyped<CCathedralProps>(TypeChapel, "B_Chapel",
                              Workshop("U_Worker") + kUpgradeXml +
                                  "<SermonSettlerLimits><SermonSettlerLimit>10</SermonSettlerLimit>"
                                  "<SermonSettlerLimit>20</SermonSettlerLimit></SermonSettlerLimits>");
    // Way point 7 is out of range on purpose, as only two are listed.
    AddTyped<CCastleProps>(TypeKeep, "B_Keep",
                           Workshop("") + kUpgradeXml +
                               "<TreasuryWaypointForTaxCollectorSpawn>7</TreasuryWaypointForTaxCollectorSpawn>"
                               "<DepotStorageCapacities><DepotStorageCapacity>200</DepotStorageCapacity>"
                               "<DepotStorageCapacity>400</DepotStorageCapacity></DepotStorageCapacities>"
                               "<TreasuryStorageCapacities><TreasuryStorageCapacity>1000</TreasuryStorageCapacity>"
                               "</TreasuryStorageCapacities>"
                               "<SoldierLimits><Limit>25</Limit><Limit>50</Limit></SoldierLimits>"
                               "<MaxHitpoints><MaxHitpoint>5000</MaxHitpoint><MaxHitpoint>7000</MaxHitpoint>"
                               "</MaxHitpoints>"
                               "<TreasuryWayPoints><WayPoint><X>0</X><Y>-300</Y></WayPoint>"
                               "<WayPoint><X>100</X><Y>-300</Y></WayPoint></TreasuryWayPoints>");
    AddTyped<CStoreHouseProperties>(TypeStore, "B_Store",
                                    Workshop("U_Worker") + kUpgradeXml +
                                        "<WayPoints><WayPoint><X>0</X><Y>0</Y></WayPoint>"
                                        "<WayPoint><X>0</X><Y>0</Y></WayPoint>"
                                        "<WayPoint><X>0</X><Y>-400</Y></WayPoint>"
                                        "<WayPoint><X>100</X><Y>-400</Y></WayPoint></WayPoints>");
    AddTyped<CSpecialUpgradableBuildingProps>(
        TypeTower, "B_Tower",
        Workshop("") + kUpgradeXml +
            "<PrestigePointsForUpgrade><PrestigePoints>5</PrestigePoints><PrestigePoints>12</PrestigePoints>"
            "</PrestigePointsForUpgrade>");
    SetCategories(TypeKeep, {CEntityManager::kCategoryHeadquarters});
    SetCategories(TypeStore, {CEntityManager::kCategoryStorehouse});
    SetCategories(TypeWorkshop, {3, 12});  // CityBuilding, ProsperBuilding
    // Built from the registered types, so it comes after the last of them and after the
    // categories; the storehouse is found by its category.
    m_Manager->BuildEntityTypesByCategory(m_EntitiesProps);
}

void CUpgradeWorld::TearDown() {
    // As the logic ends a map: every entity leaves the world in slot order
    // first (a building that is gone asks for no more workers).
    if (m_Manager != nullptr) {
        // Slots count from 1. Deleting one entity may affect others, so the upper bound and the
        // removed state are read anew on each pass.
        for (int32_t i = 1; i <= m_Manager->GetHighestUsedSlot(); ++i) {
            if (CEntity* entity = m_Manager->GetSlot(i).Item; entity != nullptr && !entity->IsRemoved()) entity->Delete(false);
        }
    }
    CBuildingLifeWorld::TearDown();
    // Comes after the base teardown, which may still ask the services. It must not be left out:
    // m_PlayerServices dies with the fixture, and the global pointer would outlive it.
    SetPlayerServices(m_PreviousPlayerServices);
}

// The settler observes the building, so the link shows in its ObservedEntities and in the
// building's ObserverEntities. It counts from the next turn, with no walk to the site.
CEntity* CUpgradeWorld::LinkedSettler(CEntity& building, int32_t type) {
    CEntity* settler = Settler(building.Position - C2DVector(0, 600));
    settler->AttachEntity(type, building.GetID(), 0, 0);
    return settler;
}

}  // namespace BuildingTest
