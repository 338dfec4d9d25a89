/*
 * Checks that XML type files fill the properties of bridge, farm and gatherer buildings, that a
 * bridge area with a far-off corner is refused, and that a workplace lookup keeps its cached
 * building ID only while that building is usable. The property tests append kind-specific elements
 * to the fixture's house XML, so shared and added values are read together. The workplace test
 * uses live entities and passes one ID variable through successive lookups.
 */
#include <gtest/gtest.h>

#include "EGameLogic/Buildings/BridgeEntity.h"
#include "EGameLogic/Buildings/FarmerGathererBuildingProps.h"
#include "EGameLogic/Buildings/tests/BuildingTestWorld.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/Resources/PositionAtResourceFinder.h"
#include "EGameLogic/Testing/TypePropsFromXml.h"
#include "TwLib/Errors/Exception.h"

namespace BuildingTest {
namespace {

class BuildingKindProps : public CBuildingWorld {};

TEST_F(BuildingKindProps, BridgeFarmAndGathererTypeFilesAreRead) {
    Tw::CIDManager* models = Tw::GetIDManagerByKey(kModelsIDManagerKey);
    // Registered before any XML is read, so that names in the text can resolve to IDs known here.
    const uint32_t stage = models->RegisterID("B_Bridge_Build1");
    Tw::CIDManager* categories = Tw::GetIDManagerByKey(kEntityCategoriesIDManagerKey);
    const uint32_t pasture = categories->RegisterID("Pasture");
    const uint32_t game = categories->RegisterID("Game");

    auto bridge = Testing::ReadTypePropsFromXml<CBridgeProperties>(
        60, "B_TestBridge",
        std::string(kHouseXml) +
            "<BridgeAreas><BridgeArea><Blocked1><X>-600</X><Y>-100</Y></Blocked1><Blocked2><X>600</X><Y>100</Y>"
            "</Blocked2></BridgeArea><BridgeArea><Blocked1><X>0</X><Y>0</Y></Blocked1></BridgeArea></BridgeAreas>"
            "<Height>150</Height><ConstructionModel0>B_Bridge_Build1</ConstructionModel0>");
    ASSERT_EQ(bridge->BridgeAreas.size(), 2u);
    EXPECT_EQ(bridge->BridgeAreas[0].Blocked2, C2DVector(600, 100));
    // The second area gives only Blocked1, so its other corner stays at the origin.
    EXPECT_EQ(bridge->BridgeAreas[1].Blocked2, C2DVector(0, 0));
    EXPECT_EQ(bridge->Height, 150);
    EXPECT_EQ(bridge->ConstructionModel0, stage);
    EXPECT_EQ(bridge->ConstructionModel1, 0u);
    EXPECT_EQ(bridge->MaxWorkers, 2);  // the building part

    auto farm = Testing::ReadTypePropsFromXml<CFarmerBuildingProperties>(
        61, "B_TestFarm",
        std::string(kHouseXml) + "<PastureType>B_House</PastureType><HarvestableCategory>Pasture</HarvestableCategory>");
    // The XML holds a type name, the property its numeric ID.
    EXPECT_EQ(farm->PastureType, static_cast<uint32_t>(TypeHouse));
    EXPECT_EQ(farm->HarvestableCategory, pasture);
    EXPECT_EQ(farm->MaxEffectRange, 4000.0f);  // the default

    auto hunter = Testing::ReadTypePropsFromXml<CGathererBuildingProperties>(
        62, "B_TestHunter", std::string(kHouseXml) + "<HuntablesCategory>Game</HuntablesCategory>"
                                                     "<MaxEffectRange>2500</MaxEffectRange>");
    EXPECT_EQ(hunter->HuntablesCategory, game);
    EXPECT_EQ(hunter->OptionalHuntableCategory1, 0u);
    EXPECT_EQ(hunter->MaxEffectRange, 2500.0f);
}

TEST_F(BuildingKindProps, ABridgeAreaFarFromTheBridgeIsRefused) {
    // Takes the coordinate as text so that it reaches the reader exactly as written, including the
    // exponent form 1e9.
    const auto area = [](const char* x) {
        return std::string(kHouseXml) + "<BridgeAreas><BridgeArea><Blocked1><X>" + x +
               "</X><Y>0</Y></Blocked1></BridgeArea></BridgeAreas>";
    };
    // This distance is still accepted, and a float holds -409600 exactly, so comparing for
    // equality works.
    auto edge = Testing::ReadTypePropsFromXml<CBridgeProperties>(60, "B_TestBridge", area("-409600"));
    ASSERT_EQ(edge->BridgeAreas.size(), 1u);
    EXPECT_EQ(edge->BridgeAreas[0].Blocked1.X, -409600.0f);
    EXPECT_THROW(Testing::ReadTypePropsFromXml<CBridgeProperties>(60, "B_TestBridge", area("1e9")), Tw::CException);
}

TEST_F(BuildingKindProps, TheWorkplaceIsRememberedUntilItBurnsOut) {
    CBuilding* house = Build(TypeHouse);
    CEntity* settler = Settler();
    uint32_t cached = 0;
    EXPECT_EQ(GetWorkplaceBuilding(*settler, cached), nullptr);  // no civil behavior: no workplace
    EXPECT_EQ(cached, 0u);
    // Set by hand: the lookup above found no workplace for this settler, so the house returned
    // next must come from the cached ID.
    cached = house->GetID();
    EXPECT_EQ(GetWorkplaceBuilding(*settler, cached), house);
    EXPECT_EQ(cached, house->GetID());
    // At zero health the house no longer counts: the lookup returns null and also resets the ID to
    // 0.
    house->SetHealth(0);
    EXPECT_EQ(GetWorkplaceBuilding(*settler, cached), nullptr);
    EXPECT_EQ(cached, 0u);
    cached = settler->GetID();  // no building
    EXPECT_EQ(GetWorkplaceBuilding(*settler, cached), nullptr);
    EXPECT_EQ(cached, 0u);
}

}  // namespace
}  // namespace BuildingTest
