// The "Logic" functions over stocks, merchants, entertainers, tax
// collectors, farm animals and good types, on a running logic over the
// sample data.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Settlers/TaxCollectorBehavior.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestFakes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"
#include "TwLib/Core/ClassFactory.h"

namespace GGlue::SampleData {
namespace {

// Registering the fake under its class ID is what lets the entertainer test put nothing but that
// ID into a props entry and get a CFakeEntertainer on the entity the script creates.
TW_REGISTER_CLASS(CFakeEntertainer, CFakeEntertainer::kClassId);

// The helpers put numbers into script text and read them back, so each test can run a script call
// and compare its answer with the C++ objects behind it.
class StockAndMerchantScriptTest : public CScriptFunctionsTest {
protected:
    // Used for entity IDs, good types and amounts alike, wherever a number has to be spliced into
    // a script call or an expected answer.
    static std::string Id(uint32_t id) { return std::to_string(id); }
    // Asks the script's own Goods table, so the number is the one that scripts see. std::stoul
    // throws on text that is not a number, so an unknown name cannot pass as good 0.
    uint32_t Good(const char* name) { return static_cast<uint32_t>(std::stoul(Eval(std::string("Goods.") + name))); }
};

TEST_F(StockAndMerchantScriptTest, FunctionsAreRegisteredInTheirStates) {
    // The flag is false for the functions that change the world (adding, removing, hiring, making
    // ill, stealing) and true for those that only read it. Names are compared as scripts call
    // them, IsResoureMerchant included.
    ExpectStates({{"GetMaxAmountOnStock", true},
                  {"GetMaxAmountOnStockByGoodType", true},
                  {"GetSumOfGoodsOnStock", true},
                  {"AddGoodToStock", false},
                  {"RemoveGoodFromStock", false},
                  {"GetAmountOnOutStockByGoodType", true},
                  {"GetAmountOnInStockByGoodType", true},
                  {"GetNumberOfGoodTypesOnOutStock", true},
                  {"GetNumberOfGoodTypesOnInStock", true},
                  {"GetGoodTypeOnOutStockByIndex", true},
                  {"GetGoodTypeOnInStockByIndex", true},
                  {"GetAmountOnOutStockByIndex", true},
                  {"GetAmountOnInStockByIndex", true},
                  {"GetIndexOnOutStockByGoodType", true},
                  {"GetIndexOnInStockByGoodType", true},
                  {"HireMerchant", false},
                  {"HireEntertainer", false},
                  {"IsGoodMerchant", true},
                  {"IsResoureMerchant", true},
                  {"GetMerchantCargo", true},
                  {"GetMerchantCartSender", true},
                  {"IsTaxCollector", true},
                  {"GetCarriedTaxAmount", true},
                  {"IsFarmAnimalIll", true},
                  {"MakeFarmAnimalIll", false},
                  {"IsFarmAnimalInPasture", true},
                  {"StealFarmAnimal", false},
                  {"GetGoodCategoryForGoodType", true},
                  {"GetRequiredResourcesForGoodType", true},
                  {"GetGoodTypesRequiringResource", true}});
}

// Script answers are checked against the storehouse's live stock behavior. The cases build on each
// other: gems get an entry, are read by index and by type, and are then partly removed, so their
// order matters.
TEST_F(StockAndMerchantScriptTest, StocksAreReadAndChangedThroughTheirEntries) {
    const uint32_t storehouse = Make("B_StoreHouse", 3000, 3000);
    const uint32_t woodcutter = Make("B_Woodcutter", 6000, 6000);
    // A settler has no stock to ask for, so its maximum is expected to be 0, just as for entity 0.
    const uint32_t settler = Make("U_Woodcutter", 2000, 2000);
    const EGL::CStockBehavior* store = EGL::GetOutStockBehavior(*Entity(storehouse));
    ASSERT_NE(store, nullptr);
    const std::string s = Id(storehouse);
    const std::string w = Id(woodcutter);
    // Taken before any gems are added, because it serves as the index of the new entry. With 6
    // entries the used indexes are 0 to 5, gems get 6, and the count becomes 7.
    const uint32_t entries = store->GetEntryCount();
    // The trailing true goes with calls that cannot be served, such as a missing entity, a bad
    // index or a negative amount. In GetMaxAmountOnStockByGoodType the script's flag is the
    // reverse of GetMaxAmount's argument: false is compared with GetMaxAmount(true). The last flag
    // of AddGoodToStock decides whether a missing entry is created.
    ExpectCases({
        {"Logic.GetMaxAmountOnStock(" + s + ", false, true)", Number(store->GetMaxAmount(true))},
        {"Logic.GetMaxAmountOnStock(" + s + ", true, false)", Number(store->GetMaxAmount(false))},
        {"Logic.GetMaxAmountOnStockByGoodType(" + s + ", Goods.G_Gold, false)", Number(store->GetMaxAmount(true))},
        {"Logic.GetMaxAmountOnStockByGoodType(" + s + ", Goods.G_Iron, true)", Number(store->GetMaxAmount(false))},
        {"Logic.GetMaxAmountOnStock(" + Id(settler) + ", false, false)", "0", true},
        {"Logic.GetMaxAmountOnStock(0, false, false)", "0", true},
        // No entry for gems: without the flag nothing is stocked.
        {"Logic.AddGoodToStock(" + s + ", Goods.G_Gems, 5, false, false)", ""},
        {"Logic.GetIndexOnOutStockByGoodType(" + s + ", Goods.G_Gems)", "-1"},
        {"Logic.AddGoodToStock(" + s + ", Goods.G_Gems, 5, false, true)", ""},
        {"Logic.GetIndexOnOutStockByGoodType(" + s + ", Goods.G_Gems)", Number(entries)},
    });
    // The entry appended last has the highest index.
    const std::string last = Number(entries);
    // The first index past the end once gems are in. An amount asked for there is -1, while a good
    // type is 0.
    const std::string beyond = Number(entries + 1);
    // The gems' amount proves that refused calls change nothing: 5 are stocked, adding -5 and 0 is
    // refused, and removing 2 leaves 3. The reads expecting 5 must therefore stay ahead of the
    // removal.
    ExpectCases({
        {"Logic.GetGoodTypeOnOutStockByIndex(" + s + ", " + last + ")", Eval("Goods.G_Gems")},
        {"Logic.GetAmountOnOutStockByIndex(" + s + ", " + last + ")", "5"},
        {"Logic.GetAmountOnOutStockByIndex(" + s + ", " + beyond + ")", "-1", true},
        {"Logic.GetGoodTypeOnOutStockByIndex(" + s + ", " + beyond + ")", "0", true},
        {"Logic.GetAmountOnOutStockByIndex(" + s + ", -1)", "-1", true},
        {"Logic.GetNumberOfGoodTypesOnOutStock(" + s + ")", Number(entries + 1)},
        {"Logic.GetNumberOfGoodTypesOnInStock(" + s + ")", Number(entries + 1)},
        {"Logic.GetAmountOnOutStockByGoodType(" + s + ", Goods.G_Gems)", "5"},
        {"Logic.GetAmountOnInStockByGoodType(" + s + ", Goods.G_Gems)", "5"},
        {"Logic.GetAmountOnOutStockByGoodType(" + s + ", 0)", "0", true},
        {"Logic.AddGoodToStock(" + s + ", Goods.G_Gems, -5, false, true)", "", true},
        {"Logic.AddGoodToStock(" + s + ", Goods.G_Gems, 0, false, true)", "", true},
        {"Logic.RemoveGoodFromStock(" + s + ", Goods.G_Gems, 2, false)", ""},
        {"Logic.GetAmountOnOutStockByGoodType(" + s + ", Goods.G_Gems)", "3"},
        {"Logic.RemoveGoodFromStock(" + s + ", Goods.G_Gems, -2, false)", "", true},
        // The woodcutter has an out-stock and no in-stock.
        {"Logic.GetNumberOfGoodTypesOnInStock(" + w + ")", "", true},
        {"Logic.GetAmountOnInStockByGoodType(" + w + ", Goods.G_Wood)", "", true},
        {"Logic.AddGoodToStock(" + w + ", Goods.G_Wood, 2, true, true)", "", true},
        {"Logic.GetIndexOnInStockByGoodType(" + w + ", Goods.G_Wood)", "-1", true},
        {"Logic.GetAmountOnOutStockByGoodType('nobody', Goods.G_Wood)", "", true},
    });
    // Both sides are read after all the changes, so the total needs no fixed number and does not
    // depend on what the sample storehouse starts with.
    EXPECT_EQ(Eval("Logic.GetSumOfGoodsOnStock(" + s + ", false)"), Number(store->GetTotalAmount()));
}

// Hiring is checked by the events that reach the merchant. The queries are then checked the other
// way round, with the recorder supplying the answers.
TEST_F(StockAndMerchantScriptTest, MerchantsHearTheirOrdersInOrderAndAnswerFromTheirBehaviors) {
    const uint32_t merchant = Make("U_ResourceMerchant", 2000, 2000, 1);
    const uint32_t building = Make("B_Woodcutter", 5000, 5000, 1);
    // Only the listed events matter to this test: the first six belong to hiring, the last four
    // are the queries answered further down. The raw pointer is kept to read Events and set
    // Answers, so the merchant has to stay alive throughout.
    auto* recorder = new CEventRecorder({0x2003A, 0x20036, 0x2003F, 0x20107, 0x200F8, 0x2011E, 0x20039, 0x20040,
                                         0x20042, 0x20043});
    Entity(merchant)->AddBehavior(recorder);
    const std::string m = Id(merchant);
    ExpectCases({{"Logic.HireMerchant(" + m + ", 2, Goods.G_Wood, 10, 1, false)", ""}});
    // The string fixes both order and values. 2003a carries the good and the amount 10, 20036 and
    // 20107 carry the second argument, and 2003f the fifth. The closing 2011e comes only when the
    // last argument is false, as the second hiring shows.
    EXPECT_EQ(recorder->Joined(), "2003a:2,10 20036:2 2003f:1 20107:2 200f8:0 2011e");
    // Without clearing, the next comparison would still contain the events of the first hiring.
    recorder->Events.clear();
    // A good given as the text 'wood' is taken as good 0 and the hiring still goes through. Player
    // 9, amount -4 and entity 0 are refused.
    ExpectCases({{"Logic.HireMerchant(" + m + ", 3, 'wood', 4, 1, true)", ""},
                 {"Logic.HireMerchant(" + m + ", 9, Goods.G_Wood, 4, 1, true)", "", true},
                 {"Logic.HireMerchant(" + m + ", 3, Goods.G_Wood, -4, 1, true)", "", true},
                 {"Logic.HireMerchant(0, 3, Goods.G_Wood, 4, 1, true)", "", true}});
    // One sequence only, so the three refused calls sent none of the recorded events.
    EXPECT_EQ(recorder->Joined(), "2003a:0,4 20036:3 2003f:1 20107:3 200f8:0");

    // These values come back through the script: 12 as the amount in the cargo and 55 as the cart
    // sender, while the two 1s make the merchant checks succeed.
    recorder->Answers = {{0x20042, 1}, {0x20039, 12}, {0x20040, 55}, {0x20043, 1}};
    // The building has no recorder to answer, so it gives plain zeros. Entity 0 is a bad call
    // instead, answered with 0 by some functions and with nothing by others.
    ExpectCases({
        {"Logic.IsGoodMerchant(" + m + ")", "1"},
        {"Logic.IsGoodMerchant(" + Id(building) + ")", "0"},
        {"Logic.IsGoodMerchant(0)", "0", true},
        {"Logic.IsResoureMerchant(" + m + ")", "1"},
        {"Logic.IsResoureMerchant(" + Id(building) + ")", "0"},
        {"Logic.IsResoureMerchant(0)", "", true},
        {"Logic.GetMerchantCargo(" + m + ")", "7,12"},
        {"Logic.GetMerchantCargo(" + Id(building) + ")", "0,0"},
        {"Logic.GetMerchantCargo(0)", "", true},
        {"Logic.GetMerchantCartSender(" + m + ")", "55"},
        {"Logic.GetMerchantCartSender(" + Id(building) + ")", "0"},
        {"Logic.GetMerchantCartSender(0)", "0", true},
    });
}

TEST_F(StockAndMerchantScriptTest, TaxCollectorsAndFarmAnimals) {
    const uint32_t collector = Make("U_TaxCollector", 2000, 2000, 1);
    const uint32_t settler = Make("U_Woodcutter", 2200, 2000, 1);
    const uint32_t sheep = Make("A_X_Sheep01", 3000, 3000, 1);
    const uint32_t grazing = Make("A_X_Sheep01", 6000, 3000, 1);
    const uint32_t pasture = Make("B_SheepPasture", 6000, 6000, 1);
    // The deer is an animal without being a farm animal, so it tests the refusals that a settler
    // or building would not.
    const uint32_t deer = Make("A_Deer", 3500, 3000, 0);
    // Set directly, so that no tax round has to be played before the script can report 40.
    Entity(collector)->GetBehavior<EGL::CTaxCollectorBehavior>()->CollectedGold = 40;
    // The sample sheep's own farm-animal behaviour answers; one sheep
    // stands in a pasture.
    Entity(grazing)->AttachEntity(EGL::ATTACHMENT_FARMANIMAL_ENTERED_PASTURE, pasture, 0, 0);
    const std::string a = Id(sheep);
    // Order matters for the first sheep: it is healthy, is made ill, and is stolen last because
    // the theft removes its entity. Player 1 already owns it and gets a plain false, whereas
    // player 9 is a bad argument.
    ExpectCases({
        {"Logic.IsTaxCollector(" + Id(collector) + ")", "true"},
        {"Logic.IsTaxCollector(" + Id(settler) + ")", "false"},
        {"Logic.IsTaxCollector(0)", "", true},
        {"Logic.GetCarriedTaxAmount(" + Id(collector) + ")", "40"},
        {"Logic.GetCarriedTaxAmount(" + Id(settler) + ")", "", true},
        {"Logic.IsFarmAnimalIll(" + a + ")", "false"},
        {"Logic.MakeFarmAnimalIll(" + a + ")", ""},
        {"Logic.IsFarmAnimalIll(" + a + ")", "true"},
        {"Logic.IsFarmAnimalIll(" + Id(deer) + ")", "false", true},
        {"Logic.MakeFarmAnimalIll(" + Id(deer) + ")", "", true},
        {"Logic.IsFarmAnimalInPasture(" + a + ")", "false"},
        {"Logic.IsFarmAnimalInPasture(" + Id(grazing) + ")", "true"},
        {"Logic.StealFarmAnimal(1, " + a + ")", "false"},
        {"Logic.StealFarmAnimal(9, " + a + ")", "false", true},
        {"Logic.StealFarmAnimal(2, " + Id(deer) + ")", "false", true},
        {"Logic.StealFarmAnimal(2, " + a + ")", "true"},
    });
    // The stolen sheep is a new, still ill sheep of the thief.
    EXPECT_EQ(Entity(sheep), nullptr);
    // The new sheep has an ID the test does not know, so it is found by type and owner. The
    // grazing sheep still belongs to player 1 and is not counted.
    int32_t stolen = 0;
    for (const uint32_t id : AllOf("A_X_Sheep01")) {
        if (Entity(id)->PlayerID == 2) {
            ++stolen;
            EXPECT_EQ(Eval("Logic.IsFarmAnimalIll(" + Id(id) + ")"), "true");
        }
    }
    EXPECT_EQ(stolen, 1);
}

TEST_F(StockAndMerchantScriptTest, EntertainersAreHiredForThePlayersMarketplaceOnly) {
    const uint32_t marketplace = Make("B_Marketplace", 5000, 5000, 1);
    ASSERT_NE(marketplace, 0u);
    // These props are shared by the whole entity type, so a behavior added here reaches each
    // entity of the type created while it is in the list.
    EGL::CEntityProps* props = EGL::GetLogicPointers().EntitiesProps->GetProps(TypeOf("X_TheatreEntertainment"));
    ASSERT_NE(props, nullptr);
    EGL::CBehaviorProps entertainer;
    entertainer.Class = CFakeEntertainer::kClassId;
    props->Behaviors.push_back(&entertainer);
    const std::string type = "Entities.X_TheatreEntertainment";
    // The answer is the new entity's ID as text, with "0" meaning that nobody was hired.
    const std::string hired = Eval("Logic.HireEntertainer(" + type + ", 1, 4000, 4000)");
    ASSERT_NE(hired, "0");
    const uint32_t id = static_cast<uint32_t>(std::stoul(hired));
    const auto* behavior = Entity(id)->GetBehavior<CFakeEntertainer>();
    ASSERT_NE(behavior, nullptr);
    EXPECT_TRUE(behavior->Started);
    EXPECT_EQ(behavior->Player, 1);
    // Compared with where the entity really stands, not with the 4000 asked for, so the check
    // holds even if placement moves it.
    EXPECT_FLOAT_EQ(behavior->Position.X, Entity(id)->Position.X);
    EXPECT_TRUE(Entity(id)->ObservesEntity(EGL::ATTACHMENT_MARKETPLACE_ENTERTAINER, marketplace));
    // The list holds the address of a local object, so the entry is taken out while that object
    // still lives. pop_back relies on it still being the last one.
    props->Behaviors.pop_back();

    // A type that makes no entertainer leaves nothing behind.
    ExpectCases({
        {"Logic.HireEntertainer(Entities.D_Rock, 1, 4000, 4000)", "0", true},
        {"Logic.GetNumberOfEntitiesOfType(Entities.D_Rock)", "0"},
        {"Logic.HireEntertainer(" + type + ", 2, 4000, 4000)", "0", true},
        {"Logic.HireEntertainer(" + type + ", 9, 4000, 4000)", "0", true},
        {"Logic.HireEntertainer(" + type + ", 1, 4000, -4000)", "0", true},
        {"Logic.HireEntertainer(0, 1, 4000, 4000)", "0", true},
    });
}

TEST_F(StockAndMerchantScriptTest, GoodTypesTellTheirCategoryAndResources) {
    const EGL::CGoodsProps& goods = *EGL::GetLogicPointers().GoodsProps;
    const uint32_t bread = Good("G_Bread");
    const uint32_t grain = Good("G_Grain");
    // Builds the expected answer from the props in the script's own form, a flat list of good and
    // amount pairs. If goods 5 and 9 needed 1 and 2 grain, it would read "5,1,9,2".
    std::string requiring;
    // Starts at 1 because 0 is no valid good type. The ascending order is part of the expected
    // text.
    for (uint32_t good = 1; good < goods.GetGoodCount(); ++good) {
        for (const EGL::SRequiredResource& entry : goods.GetGoodProps(good).RequiredResources) {
            if (entry.GoodAmount.GoodType != grain) continue;
            requiring += (requiring.empty() ? "" : ",") + Id(good) + "," + Id(entry.GoodAmount.Amount);
        }
    }
    // Makes sure the list is not empty, since otherwise the comparison below could pass with
    // nothing found on either side.
    ASSERT_NE(requiring.find(Id(bread) + ",1"), std::string::npos);
    // Grain needs no resources and gives an empty answer as a valid result. Good type 0 also gives
    // an empty one, but as a bad call.
    ExpectCases({
        {"Logic.GetGoodCategoryForGoodType(Goods.G_Bread)", Number(goods.GetGoodProps(bread).GoodCategory)},
        {"Logic.GetGoodCategoryForGoodType(0)", "", true},
        {"Logic.GetGoodCategoryForGoodType(100000)", "", true},
        {"Logic.GetRequiredResourcesForGoodType(Goods.G_Bread)", Id(grain) + ",1"},
        {"Logic.GetRequiredResourcesForGoodType(Goods.G_Grain)", ""},
        {"Logic.GetRequiredResourcesForGoodType(0)", "", true},
        {"Logic.GetGoodTypesRequiringResource(Goods.G_Grain)", requiring},
        {"Logic.GetGoodTypesRequiringResource(0)", "", true},
    });
}

}  // namespace
}  // namespace GGlue::SampleData
