/*
 * Holds two fixed tables of static type identifiers and hands out their names as UTF-16 lists.
 * Each list is converted on the first request and then returned by reference from the same vector,
 * so callers share it and pay for the conversion once. The table order is the list order, so
 * inserting an entry moves the positions of all entries after it.
 */
#include "MapEditor/Dialogs/StaticTypeLists.h"

#include <iterator>

#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/Strings/Utf.h"

namespace Editor {
namespace {

using EGL::CStaticEntityTypeID;
using EGL::CStaticGoodTypeID;

CStaticGoodTypeID g_ListGoods[] = {
    CStaticGoodTypeID("G_Gold"),  CStaticGoodTypeID("G_Wood"),   CStaticGoodTypeID("G_Stone"),
    CStaticGoodTypeID("G_Iron"),  CStaticGoodTypeID("G_Carcass"), CStaticGoodTypeID("G_RawFish"),
    CStaticGoodTypeID("G_Grain"), CStaticGoodTypeID("G_Milk"),   CStaticGoodTypeID("G_Herb"),
    CStaticGoodTypeID("G_Wool"),  CStaticGoodTypeID("G_Honeycomb"),
};

// Positions count from 0, from B_Bakery at 0 to B_SheepPasture at 37.
CStaticEntityTypeID g_ListBuildings[] = {
    CStaticEntityTypeID("B_Bakery"),          CStaticEntityTypeID("B_Dairy"),
    CStaticEntityTypeID("B_Butcher"),         CStaticEntityTypeID("B_SmokeHouse"),
    CStaticEntityTypeID("B_Soapmaker"),       CStaticEntityTypeID("B_Pharmacy"),
    CStaticEntityTypeID("B_BroomMaker"),      CStaticEntityTypeID("B_Baths"),
    CStaticEntityTypeID("B_Tavern"),          CStaticEntityTypeID("B_Theatre"),
    CStaticEntityTypeID("B_Weaver"),          CStaticEntityTypeID("B_Tanner"),
    CStaticEntityTypeID("B_Blacksmith"),      CStaticEntityTypeID("B_CandleMaker"),
    CStaticEntityTypeID("B_Carpenter"),       CStaticEntityTypeID("B_BannerMaker"),
    CStaticEntityTypeID("B_SwordSmith"),      CStaticEntityTypeID("B_BowMaker"),
    CStaticEntityTypeID("B_Barracks"),        CStaticEntityTypeID("B_BarracksArchers"),
    CStaticEntityTypeID("B_SiegeEngineWorkshop"), CStaticEntityTypeID("B_CattleFarm"),
    CStaticEntityTypeID("B_GrainFarm"),       CStaticEntityTypeID("B_GrainField_ME"),
    CStaticEntityTypeID("B_GrainField_NE"),   CStaticEntityTypeID("B_GrainField_SE"),
    CStaticEntityTypeID("B_GrainField_NA"),   CStaticEntityTypeID("B_SheepFarm"),
    CStaticEntityTypeID("B_Beekeeper"),       CStaticEntityTypeID("B_Beehive"),
    CStaticEntityTypeID("B_HerbGatherer"),    CStaticEntityTypeID("B_Woodcutter"),
    CStaticEntityTypeID("B_StoneQuarry"),     CStaticEntityTypeID("B_IronMine"),
    CStaticEntityTypeID("B_HuntersHut"),      CStaticEntityTypeID("B_FishingHut"),
    CStaticEntityTypeID("B_CattlePasture"),   CStaticEntityTypeID("B_SheepPasture"),
};

// A template because the two tables differ in element type and length; taking the array by
// reference keeps its length for the loop.
template <typename TStatics>
std::vector<std::u16string> StaticListNames(const TStatics& statics) {
    std::vector<std::u16string> names;
    for (const auto& entry : statics) names.push_back(Tw::Utf8ToUtf16(entry.GetName().c_str()));
    return names;
}

}  // namespace

const std::vector<std::u16string>& StartGoodNames() {
    // Built by the first call and never refreshed. That call must come after this file's tables
    // are constructed, so it must not come from the initialiser of a global object in another
    // source file.
    static const std::vector<std::u16string> names = StaticListNames(g_ListGoods);
    return names;
}

const std::vector<std::u16string>& QuestBuildingNames() {
    static const std::vector<std::u16string> names = StaticListNames(g_ListBuildings);
    return names;
}

}  // namespace Editor
