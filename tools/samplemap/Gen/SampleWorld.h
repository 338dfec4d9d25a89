#pragma once
// What stands on the sample map's land (SampleLand.h): a settlement for each
// player (headquarters, storehouse, the baths with their bath
// attendant, city buildings, a broom maker who makes brooms of the wood in
// the storehouse, a marketplace) joined by streets and a road over the river,
// the east's town wall with its turrets and a gate, a woodcutter beside
// each town's road to the river (the west's with a cistern), forests, stone and iron
// deposits, herbs and fish, rocks, flowers, fences, rock barriers under the
// cliff, a row of the static entities with a pit cut into the ground, a
// campfire, the east's AI markers, ambient sound points, a place to fetch
// water on the river's bank, herds of
// animals in their territories, a grain farm with its fields and a
// beekeeper with his hive north of the west town, a trade post of the east
// with offers for the other players, and a good merchant on his way to the
// west's marketplace.  Everything is made
// through the game logic as the editor's tools make it.

#include <cstdint>

#include "SampleLand.h"

namespace EGL {
class CGameLogic;
}

namespace SampleMap {

// The number of an entity type of the loaded type data; throws
// Tw::CException for a name the type data does not know.
uint32_t SampleType(const char* name);

// The land (heights, types, water, flow) and the territories must be made.
// Throws Tw::CException when a part that must stand cannot be made.
void PlaceSampleWorld(EGL::CGameLogic& logic);

// Script names of entities the quest, the cutscene and the tests use.
constexpr const char* kWestCastleName = "WestCastle";
constexpr const char* kEastCastleName = "EastCastle";
constexpr const char* kWestBathsName = "WestBaths";
constexpr const char* kEastBathsName = "EastBaths";
constexpr const char* kCliffRockName = "CliffRock";
constexpr const char* kPitName = "SamplePit";
// Where the pit lies.
constexpr float kPitX = 8400.0f, kPitY = 5200.0f;
constexpr const char* kCampfireName = "SampleCampfire";
constexpr const char* kAIHomeName = "SampleAIHome";
constexpr const char* kTalkingHeadName = "SampleTalkingHead";
constexpr SPoint kTalkingHead{5800.0f, 5900.0f};
// The upgrade levels the towns' bakeries and taverns stand at.
constexpr int32_t kSampleBakeryLevel = 1;
constexpr int32_t kSampleTavernLevel = 2;
// The woodcutters of the outer rim, where they stand and their levels.
constexpr const char* kWestWoodcutterName = "WestWoodcutter";
constexpr const char* kEastWoodcutterName = "EastWoodcutter";
constexpr SPoint kWestWoodcutter{10800.0f, 8950.0f};
constexpr SPoint kEastWoodcutter{14840.0f, 9480.0f};
constexpr int32_t kSampleWestWoodcutterLevel = 2;
constexpr int32_t kSampleEastWoodcutterLevel = 1;
// The west's cistern beside its woodcutter.
constexpr const char* kWestCisternName = "WestCistern";
// The west's outpost, which a battalion can man.
constexpr const char* kWestOutpostName = "WestOutpost";
// The east's watchtower with its ballista and the rockfall trap beside it.
constexpr const char* kEastWatchTowerName = "EastWatchTower";
constexpr const char* kEastRockfallTrapName = "EastRockfallTrap";
// The towns' broom makers' workshops beside their storehouses.
constexpr const char* kWestBroomMakerName = "WestBroomMaker";
constexpr const char* kEastBroomMakerName = "EastBroomMaker";
// The towns' marketplaces south of their streets.
constexpr const char* kWestMarketplaceName = "WestMarketplace";
constexpr const char* kEastMarketplaceName = "EastMarketplace";
// The west's soap maker's workshop and its water reservoir.
constexpr const char* kWestSoapmakerName = "WestSoapmaker";
constexpr const char* kWestReservoirName = "WestReservoir";
// The flag west of the talking head (its pole), flying east.
constexpr const char* kSampleFlagName = "SampleFlag";
constexpr SPoint kSampleFlag{4900.0f, 5900.0f};
// An east thief beside the west's woodcutter.
constexpr const char* kSampleThiefName = "SampleThief";
// The waterfall where the river falls over one of its weirs.
constexpr const char* kSampleWaterfallName = "SampleWaterfall";
// The place to fetch water on the river's bank up towards its spring.
constexpr const char* kSampleShallowWaterName = "SampleShallowWater";
// North of the west town a grain farm with its fields and a beekeeper's
// house with a bee hive; their workers come from the storehouse.
constexpr const char* kWestGrainFarmName = "WestGrainFarm";
constexpr const char* kWestBeekeeperName = "WestBeekeeper";
constexpr const char* kWestBeeHiveName = "WestBeeHive";
constexpr int kWestGrainFields = 3;
// The east's trade post south of its town, and what it offers every other
// player: wood (delivered, or sold at the buyer's marketplace by a good
// merchant) and a troop of swordsmen, for gold.
constexpr const char* kEastTradePostName = "EastTradePost";
constexpr int32_t kTradePostWoodOffers = 3;
constexpr uint32_t kTradePostWoodAmount = 5;
constexpr uint32_t kTradePostWoodPrice = 20;
constexpr uint32_t kTradePostSwordsmen = 3;
constexpr uint32_t kTradePostSwordsmenPrice = 80;
// A good merchant of the east, hired by the west, on the road from the
// bridge with wood for the west's marketplace.
constexpr const char* kSampleGoodMerchantName = "SampleGoodMerchant";
constexpr uint32_t kSampleGoodMerchantWood = 6;

// The meadows beside the towns, territories of their own: the west's north
// of the west's land up to the highland's cliff, the east's south of the
// east's land, both ending at the circle of the territories of the map's
// border (which leaves the east's a small corner between the east's land
// and the lake's valley).  Each holds its town's outpost site: an outpost of the town
// marked as what the town's computer player builds, sought round the place
// given here.  The site holds the meadow for the town until a computer
// player takes it off the map; then the meadow is free to claim.
constexpr float kWestMeadowWest = 1600.0f;
constexpr float kWestMeadowSouth = 13400.0f;
constexpr float kEastMeadowWest = 15300.0f;
constexpr float kEastMeadowNorth = 6600.0f;
constexpr SPoint kWestOutpostSite{4400.0f, 16000.0f};
constexpr SPoint kEastOutpostSite{18000.0f, 4000.0f};
constexpr const char* kWestOutpostSiteName = "WestOutpostSite";
constexpr const char* kEastOutpostSiteName = "EastOutpostSite";

}  // namespace SampleMap
