// The stock behaviors on entities of the logic test world: amounts and
// maxima, ranked reservations and their cancellation events, the player's
// global stock, the in-out stock's shared capacity, the market slot's
// running-out event, storing and loading, and the building's stock queries.

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "EGameLogic/Civil/StockBehaviorProps.h"
#include "EGameLogic/Civil/StockBehaviors.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/SettlerProps.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Testing/LogicTestWorld.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using namespace EGL;

// The values double as positions in m_GoodProps and in the name table of SetUp, so the numbers
// must stay contiguous and Bread must stay last. Gold is the one good here that the stocks measure
// against a separate maximum.
enum EGood : uint32_t { Gold = 1, Wood = 2, Stone = 3, Iron = 4, Bread = 5 };
constexpr uint32_t kFood = 7;  // the goods category of bread and iron
// The same id is given to AddReservation, as the event to send on cancellation, and used to
// register the recorders, so both sides must agree for a notice to be heard.
constexpr int32_t kCancelled = CStockBehavior::kEventReservationCancelled;

// Gives player 1 a real status that collects the global stock totals. Other players get null, and
// so does player 1 while it is listed as missing, which lets a test take the player away without
// touching the status.
class CPlayersWithStatus : public LogicTest::CPlayersFake {
public:
    CPlayerStatus* GetStatusOfPlayer(int32_t player) const override {
        return player == 1 && PlayerExists(1) ? Status.get() : nullptr;
    }
    // Held by pointer so that a test can replace it and start again from zero totals.
    std::unique_ptr<CPlayerStatus> Status = std::make_unique<CPlayerStatus>();
};

// Keeps script calls as text, the name followed by its arguments with spaces between, so that one
// string comparison checks both. Adding 8 wood gives "GameCallback_ResourceAddedToPlayerStock 0 2
// 8".
class CScriptRecorder : public IPlayerServices {
public:
    void CallGlobalScript(const char* name, std::span<const int32_t> arguments) override {
        std::string text = name;
        for (int32_t a : arguments) text += " " + std::to_string(a);
        Calls.push_back(text);
    }
    std::vector<std::string> Calls;
};

// Records the event ids and cancelled goods an entity hears.
class CCancelRecorder : public IEventHandler {
public:
    // The log is only referenced, so it must stay at its address while the handler can be called.
    explicit CCancelRecorder(std::vector<std::string>& log) : m_Log(log) {}
    void Handle(Tw::CEvent& event) override {
        std::string text = std::to_string(event.GetEventId());
        // A cancellation adds the good, carried in ReservationToken, and the id of the stock's
        // entity. Other events leave only their id, which is how the running-out event of the
        // market slot appears in the log.
        if (auto* cancel = dynamic_cast<CEventReservationCancelled*>(&event)) {
            text += " good " + std::to_string(cancel->ReservationToken) + " from " + std::to_string(cancel->EntityID);
        }
        m_Log.push_back(text);
    }

private:
    std::vector<std::string>& m_Log;
};

// Sets up five goods, a player with a global stock and a recorder for script calls. MakeStock
// builds an entity around stock props given as XML, Reserver builds settlers that log what they
// are told, and Heard and Total read back the two outward effects of a stock: notices to reservers
// and changes to the player's totals.
class StockTest : public LogicTest::CLogicWorld {
protected:
    void SetUp() override {
        LogicTest::CLogicWorld::SetUp();
        Tw::CIDManager* goods = Tw::GetIDManagerByKey(kGoodsIDManagerKey);
        const char* names[] = {"", "G_Gold", "G_Wood", "G_Stone", "G_Iron", "G_Bread"};
        // Position 0 gets props without a name, so that a good's id equals its position in the
        // list. The manager is looked up by key and not owned by the fixture, so a name is
        // registered only if it has no id yet.
        for (uint32_t good = 0; good <= Bread; ++good) {
            if (good != 0 && goods->GetIDByName(names[good]) == 0) goods->RegisterID(names[good], good);
            m_GoodProps.push_back(std::make_unique<CGoodProps>());
            m_Goods.AppendGoodProps(m_GoodProps.back().get());
        }
        // Iron and bread share a category but differ in value, 5 against 2, which the search for
        // the best good relies on.
        m_GoodProps[Iron]->GoodCategory = kFood;
        m_GoodProps[Iron]->Value = 5.0f;
        m_GoodProps[Bread]->GoodCategory = kFood;
        m_GoodProps[Bread]->Value = 2.0f;
        m_Goods.SetGoodTypeIDManager(goods);
        m_Goods.IndexGoods();
        // The whole set of pointers is copied before one is changed, so that TearDown can restore
        // it in a single assignment.
        m_SavedPointers = GetLogicPointers();
        GetMutableLogicPointers().GoodsProps = &m_Goods;
        m_PreviousScript = SetPlayerServices(&m_Script);
        // Only the player service is replaced. The current services are copied first so that the
        // others stay as the base fixture installed them.
        SEntityServices services = GetEntityServices();
        services.Players = &m_StatusPlayers;
        SetEntityServices(services);
    }
    void TearDown() override {
        // The list holds raw pointers into m_StockProps, so it is emptied first. The script
        // recorder and goods props stay installed until the world is torn down, because removing
        // entities empties their stocks, which uses these services.
        m_Props[LogicTest::TypeBuilding]->Behaviors.clear();
        LogicTest::CLogicWorld::TearDown();
        SetPlayerServices(m_PreviousScript);
        GetMutableLogicPointers() = m_SavedPointers;
    }

    // Props read from their XML form.
    static std::unique_ptr<CStockBehaviorProps> ReadProps(const std::string& xml) {
        auto props = std::make_unique<CStockBehaviorProps>();
        Tw::CMemoryStream stream;
        // The fragment becomes the content of the root block that is opened below. Elements left
        // out keep the defaults of the props, so a test names only the values it cares about.
        const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>" + xml + "</root>\n";
        stream.Write(text.data(), static_cast<uint32_t>(text.size()));
        // Writing leaves the position at the end, so the stream must be rewound before the reader
        // is made from it.
        stream.SetPosition(0);
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        reader->BeginOfBlock("root", 1, 1, 0);
        props->Serialize(reader.get(), 1);
        reader->EndOfBlock();
        return props;
    }

    // An entity of the building type carrying a stock of the class.
    template <class T>
    T* MakeStock(const std::string& xml = "<MaxAmountOnStock>10</MaxAmountOnStock>", int32_t player = 1) {
        // Props are appended, not replaced, because entities made by earlier calls may still use
        // theirs. The type's behavior list is overwritten, however, so a call decides only what
        // entities created from then on carry. This allows two different stocks side by side.
        m_StockProps.push_back(ReadProps(xml));
        m_StockProps.back()->Class = T::kClassId;
        m_Props[LogicTest::TypeBuilding]->Behaviors = {m_StockProps.back().get()};
        CEntity* entity = Create(LogicTest::TypeBuilding, C2DVector(500, 500), player);
        // Null comes back if the entity was not created or does not carry the behavior.
        return entity != nullptr ? entity->GetBehavior<T>() : nullptr;
    }
    CEntity* Reserver(uint32_t classId = 0) {
        CEntity* entity = Create(LogicTest::TypeSettler, C2DVector(700, 700), 1, 0, classId);
        // Both kinds of event go into one list per entity, so its length is the number of notices
        // heard. The default class id of 0 gives whatever entity the world makes for the type; the
        // market test asks for a real settler.
        for (uint32_t id : {static_cast<uint32_t>(kCancelled), CMarketslotBehavior::kEventGoodRanOut}) {
            entity->AddEventHandler(id, new CCancelRecorder(m_Heard[entity->GetID()]));
        }
        return entity;
    }
    std::vector<std::string>& Heard(const CEntity* entity) { return m_Heard[entity->GetID()]; }
    static int32_t Id(const CEntity* entity) { return static_cast<int32_t>(entity->GetID()); }
    uint32_t Total(uint32_t good) const { return m_StatusPlayers.Status->GetTotalGoodAmount(good); }

    CPlayersWithStatus m_StatusPlayers;
    CScriptRecorder m_Script;
    IPlayerServices* m_PreviousScript = nullptr;
    CGoodsProps m_Goods;
    std::vector<std::unique_ptr<CGoodProps>> m_GoodProps;
    SLogicPointers m_SavedPointers;
    std::vector<std::unique_ptr<CStockBehaviorProps>> m_StockProps;  // kept while their stocks live
    // The recorders hold references to these lists. A std::map keeps its elements in place when
    // others are inserted, so creating more reservers does not invalidate them.
    std::map<uint32_t, std::vector<std::string>> m_Heard;
};

TEST_F(StockTest, PropsReadTheirDefaultsMaximaAndStartingGoods) {
    const auto defaults = ReadProps("");
    EXPECT_EQ(defaults->MaxAmountOnStock, 10u);
    EXPECT_EQ(defaults->MaxAmountOnStockGold, 10u);
    EXPECT_FLOAT_EQ(defaults->ValueFactor, 1.0f);
    EXPECT_TRUE(defaults->AddsToGlobalPlayerStock);
    EXPECT_TRUE(defaults->GoodTypes.empty());

    // Starting goods become entries in the order listed, stone at 0 and gold at 1, with nothing
    // stored. An index past the end gives good 0, a good without an entry gives index -1, and the
    // available amount at a bad index is -1, which differs from an empty entry.
    CStockOutBehavior* stock = MakeStock<CStockOutBehavior>(
        "<MaxAmountOnStock>4</MaxAmountOnStock><MaxAmountOnStockGold>9</MaxAmountOnStockGold>"
        "<GoodTypes><GoodType>G_Stone</GoodType><GoodType>G_Gold</GoodType></GoodTypes>");
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->GetEntryCount(), 2u);
    EXPECT_EQ(stock->GetGoodTypeByIndex(0), Stone);
    EXPECT_EQ(stock->GetGoodTypeByIndex(1), Gold);
    EXPECT_EQ(stock->GetGoodTypeByIndex(2), 0u);
    EXPECT_EQ(stock->GetIndexOfGoodType(Wood), -1);
    EXPECT_EQ(stock->GetMaxAmountOfGood(Stone), 4u);
    EXPECT_EQ(stock->GetMaxAmountOfGood(Gold), 9u);
    EXPECT_EQ(stock->GetAvailableAmountByIndex(5), -1);
}

TEST_F(StockTest, PropsOfAnotherClassOrWithoutMaximumDeleteTheEntity) {
    // The entity carries either stock props with a maximum of 0 or plain behavior props that
    // merely bear the stock's class id. Both must be refused when the entity is created.
    for (const char* xml : {"<MaxAmountOnStock>0</MaxAmountOnStock>", ""}) {
        auto props = ReadProps(xml);
        props->Class = CStockOutBehavior::kClassId;
        CBehaviorProps other;
        other.Class = CStockOutBehavior::kClassId;
        m_Props[LogicTest::TypeBuilding]->Behaviors = {*xml != 0 ? static_cast<CBehaviorProps*>(props.get()) : &other};
        CEntity* entity = Create(LogicTest::TypeBuilding);
        // Create still returns the entity, but it is no longer registered. It is queued for
        // deletion, so the pointer can be read until DeleteQueued runs, which happens here while
        // the local props still exist.
        ASSERT_NE(entity, nullptr);
        EXPECT_FALSE(entity->IsRegistered()) << xml;
        DeleteQueued();
    }
}

TEST_F(StockTest, AddingRespectsTheMaximumUnlessToldOtherwise) {
    // The three flags of AddGood are, in order: make a missing entry, accept an amount that does
    // not fit, and cut such an amount to the maximum. The last matters only together with the
    // second.
    CStockOutBehavior* stock = MakeStock<CStockOutBehavior>("<GoodTypes><GoodType>G_Wood</GoodType></GoodTypes>");
    EXPECT_FALSE(stock->AddGood(CGoodAmount(Stone, 1), false, false, false));  // no entry, none made
    EXPECT_FALSE(stock->AddGood(CGoodAmount(Stone, 11), true, false, false));  // too much: the new entry goes again
    EXPECT_EQ(stock->GetIndexOfGoodType(Stone), -1);
    EXPECT_TRUE(stock->AddGood(CGoodAmount(Wood, 8), false, false, false));
    EXPECT_TRUE(stock->HasRoomFor(CGoodAmount(Wood, 2), false));
    EXPECT_FALSE(stock->HasRoomFor(CGoodAmount(Wood, 3), true));
    EXPECT_TRUE(stock->HasRoomFor(CGoodAmount(Iron, 99), true));  // no entry: the caller's default
    EXPECT_FALSE(stock->HasRoomFor(CGoodAmount(Iron, 1), false));
    // With 8 stored and a maximum of 10, adding 3 is refused as a whole; the 2 that would fit are
    // not added.
    EXPECT_FALSE(stock->AddGood(CGoodAmount(Wood, 3), false, false, false));
    EXPECT_TRUE(stock->AddGood(CGoodAmount(Wood, 3), false, true, true));  // clamped to the maximum
    EXPECT_EQ(stock->GetStoredAmount(Wood), 10u);
    EXPECT_TRUE(stock->AddGood(CGoodAmount(Wood, 3), false, true, false));  // beyond it
    EXPECT_EQ(stock->GetStoredAmount(Wood), 13u);
    EXPECT_TRUE(stock->AddGood(CGoodAmount(Stone, 2), true, false, false));
    // The 13 wood, left above the maximum, and the 2 stone.
    EXPECT_EQ(stock->GetTotalAmount(), 15);
}

TEST_F(StockTest, RemovingTakesOnlyWhatReservationsOfTheRankLeave) {
    // The flag of RemoveGood allows a partial take: when less is stored than asked for, what is
    // there is removed. Without it the call fails and leaves the stock as it was.
    CStockOutBehavior* stock = MakeStock<CStockOutBehavior>();
    CEntity* high = Reserver();
    stock->AddGood(CGoodAmount(Wood, 3), true, false, false);
    stock->AddGood(CGoodAmount(Stone, 0), true, false, false);
    EXPECT_FALSE(stock->RemoveGood(CGoodAmount(Iron, 1), true));  // no entry
    EXPECT_TRUE(stock->RemoveGood(CGoodAmount(Stone, 4), true));   // empty entry: true, nothing changes
    EXPECT_FALSE(stock->RemoveGood(CGoodAmount(Wood, 5), false));
    ASSERT_TRUE(stock->AddReservation(Id(high), CStockBehavior::kHighestRank, CGoodAmount(Wood, 1), kCancelled));
    // Asking for 5 of 3 would take all 3, but one is held at the highest rank. RemoveGood acts at
    // that same rank, and a reservation of equal rank is respected, so nothing is removed, not
    // even the 2 free units.
    EXPECT_FALSE(stock->RemoveGood(CGoodAmount(Wood, 5), true));  // the partial take would reach the reserved unit
    EXPECT_EQ(stock->GetAvailableAmount(Wood), 2u);
    EXPECT_TRUE(stock->RemoveGood(CGoodAmount(Wood, 2), false));
    EXPECT_EQ(stock->GetStoredAmount(Wood), 1u);
    // Giving up the whole reserved amount also ends the attachment through which the reserver
    // observes the stock's entity.
    stock->RemoveReservation(Id(high), CGoodAmount(Wood, 1));
    EXPECT_TRUE(stock->GetReservations().empty());
    EXPECT_FALSE(high->ObservesEntity(ATTACHMENT_OUTSTOCK_GOOD_RESERVATION, stock->GetEntity()->GetID()));
    EXPECT_TRUE(stock->RemoveGood(CGoodAmount(Wood, 5), true));
    EXPECT_EQ(stock->GetStoredAmount(Wood), 0u);
    EXPECT_TRUE(Heard(high).empty());  // a reservation given up is not cancelled
}

TEST_F(StockTest, HigherRanksTakeGoodsAndCancelTheLowestRankedFirst) {
    CStockOutBehavior* stock = MakeStock<CStockOutBehavior>();
    stock->AddGood(CGoodAmount(Wood, 6), true, false, false);
    CEntity* low = Reserver();
    CEntity* middle = Reserver();
    CEntity* top = Reserver();
    CEntity* late = Reserver();
    // The reservations are made out of rank order, so the later checks depend on rank and not on
    // the order of arrival. Together they hold all 6 units.
    ASSERT_TRUE(stock->AddReservation(Id(middle), 5, CGoodAmount(Wood, 2), kCancelled));
    ASSERT_TRUE(stock->AddReservation(Id(low), -3, CGoodAmount(Wood, 2), kCancelled));
    ASSERT_TRUE(stock->AddReservation(Id(top), CStockBehavior::kHighestRank, CGoodAmount(Wood, 2), kCancelled));
    EXPECT_FALSE(stock->AddReservation(Id(low), 9, CGoodAmount(Stone, 1), kCancelled));  // one per stock
    EXPECT_FALSE(stock->AddReservation(Id(late), 0, CGoodAmount(Wood, 3), kCancelled));  // 4 of 6 held at rank 0
    // Reservations at or above the asking rank count as held. Rank 0 sees the 2 units of rank 5
    // and the 2 of the highest rank, which leaves 2 and explains the refusal of 3. Rank 6 sees
    // only the highest, so 4 are available to it.
    EXPECT_EQ(stock->GetReservedAmountAtRank(0, Wood), 4u);
    EXPECT_EQ(stock->GetAvailableAmountAtRank(6, Wood), 4u);

    // Rank 0 may take what rank -3 holds.
    ASSERT_TRUE(stock->AddReservation(Id(late), 0, CGoodAmount(Wood, 1), kCancelled));
    const std::string from = " from " + std::to_string(stock->GetEntity()->GetID());
    EXPECT_EQ(Heard(low), std::vector<std::string>{std::to_string(kCancelled) + " good 2" + from});
    EXPECT_FALSE(low->ObservesEntity(ATTACHMENT_OUTSTOCK_GOOD_RESERVATION, stock->GetEntity()->GetID()));

    // Removing at the highest rank takes the rest and cancels below it only.
    EXPECT_TRUE(stock->RemoveGood(CGoodAmount(Wood, 4), false));
    EXPECT_EQ(Heard(late).size(), 1u);    // rank 0 goes first
    EXPECT_EQ(Heard(middle).size(), 1u);  // then rank 5, covering the 4 taken
    EXPECT_TRUE(Heard(top).empty());
    ASSERT_EQ(stock->GetReservations().size(), 1u);
    EXPECT_EQ(stock->GetReservations()[0].EntityID, Id(top));
    std::vector<int32_t> ids;
    stock->CollectReserverIDs(ids);
    EXPECT_EQ(ids, std::vector<int32_t>{Id(top)});
    // An entity id of 0 and a good of 0 are both refused as reservations.
    EXPECT_FALSE(stock->AddReservation(0, 0, CGoodAmount(Wood, 1), kCancelled));
    EXPECT_FALSE(stock->AddReservation(Id(low), 0, CGoodAmount(0, 1), kCancelled));
}

// A reserver that, told of a cancellation, reserves a smaller amount of the
// same good at once, as a settler going back to its work does.
class CReserveAgain : public IEventHandler {
public:
    // The handler calls back into the stock from within a cancellation, so it tests whether the
    // stock can be changed while it is sending notices. The count is logged before reserving
    // again, so it shows the state the reserver finds.
    CReserveAgain(CStockBehavior& stock, int32_t self, int32_t rank, std::vector<size_t>& seen)
        : m_Stock(stock), m_Self(self), m_Rank(rank), m_Seen(seen) {}
    void Handle(Tw::CEvent& /*event*/) override {
        m_Seen.push_back(m_Stock.GetReservations().size());
        m_Stock.AddReservation(m_Self, m_Rank, CGoodAmount(Wood, 1), kCancelled);
    }

private:
    CStockBehavior& m_Stock;
    int32_t m_Self;
    int32_t m_Rank;
    std::vector<size_t>& m_Seen;
};

TEST_F(StockTest, ReserversHearOfCancellationsOnceTheStockIsConsistent) {
    CStockOutBehavior* stock = MakeStock<CStockOutBehavior>();
    stock->AddGood(CGoodAmount(Wood, 10), true, false, false);
    CEntity* eager = Create(LogicTest::TypeSettler, C2DVector(700, 700), 1);
    std::vector<size_t> seen;  // the reservations standing whenever the eager reserver is told
    eager->AddEventHandler(kCancelled, new CReserveAgain(*stock, Id(eager), 1, seen));
    CEntity* other = Reserver();
    ASSERT_TRUE(stock->AddReservation(Id(eager), 1, CGoodAmount(Wood, 2), kCancelled));
    ASSERT_TRUE(stock->AddReservation(Id(other), 2, CGoodAmount(Wood, 1), kCancelled));

    // Taking 8 releases both; the eager reserver then finds the 2 left free
    // and holds 1 of them again, without being cancelled over and over.
    ASSERT_TRUE(stock->RemoveGood(CGoodAmount(Wood, 8), false));
    // One element of value 0: a single notice, sent when neither reservation was standing any
    // more. If the notices went out while reservations were still being removed, the eager
    // reserver could have counted the other one, or been cancelled again after its new
    // reservation.
    EXPECT_EQ(seen, std::vector<size_t>{0});
    EXPECT_EQ(Heard(other).size(), 1u);
    ASSERT_EQ(stock->GetReservations().size(), 1u);
    EXPECT_EQ(stock->GetReservations()[0].EntityID, Id(eager));
    EXPECT_EQ(stock->GetReservations()[0].GoodAmount.Amount, 1u);
    // The attachment belongs to the new reservation, so clearing up the cancelled one must not
    // remove it afterwards.
    EXPECT_TRUE(eager->ObservesEntity(ATTACHMENT_OUTSTOCK_GOOD_RESERVATION, stock->GetEntity()->GetID()));
}

TEST_F(StockTest, LoweringTheMaximumCutsAmountsAndReportsTheDrops) {
    CStockOutBehavior* stock = MakeStock<CStockOutBehavior>();
    stock->AddGood(CGoodAmount(Wood, 8), true, false, false);
    stock->AddGood(CGoodAmount(Gold, 8), true, false, false);
    EXPECT_EQ(Total(Wood), 8u);
    EXPECT_EQ(m_Script.Calls.front(), "GameCallback_ResourceAddedToPlayerStock 0 2 8");
    CEntity* low = Reserver();
    CEntity* top = Reserver();
    // Rank 0 and the highest rank hold 3 wood each out of 8. Cutting to 4 leaves enough for one of
    // them, and the lower one gives way.
    ASSERT_TRUE(stock->AddReservation(Id(low), 0, CGoodAmount(Wood, 3), kCancelled));
    ASSERT_TRUE(stock->AddReservation(Id(top), CStockBehavior::kHighestRank, CGoodAmount(Wood, 3), kCancelled));
    // The first argument selects gold or the other goods. Raising the maximum changes no amount.
    stock->SetMaxAmount(false, 20);
    EXPECT_EQ(stock->GetStoredAmount(Wood), 8u);
    stock->SetMaxAmount(false, 4);
    EXPECT_EQ(stock->GetStoredAmount(Wood), 4u);
    EXPECT_EQ(stock->GetStoredAmount(Gold), 8u);  // gold has its own maximum
    // The dropped units leave the player's total as well, so that it keeps matching what the stock
    // holds.
    EXPECT_EQ(Total(Wood), 4u);
    EXPECT_EQ(Heard(low).size(), 1u);
    EXPECT_TRUE(Heard(top).empty());
    stock->SetMaxAmountOfGood(Gold, 5);
    EXPECT_EQ(stock->GetStoredAmount(Gold), 5u);
    // The two calls are the first additions of wood and of gold.
    EXPECT_EQ(m_Script.Calls.size(), 2u);  // drops call nothing
}

TEST_F(StockTest, BestGoodOfCategoryPrefersMoreFreeGoodsAtNoLowerValue) {
    CStockOutBehavior* stock = MakeStock<CStockOutBehavior>("<ValueFactor>2</ValueFactor>");
    float value = -1.0f;
    EXPECT_EQ(stock->FindBestGoodOfCategory(0, kFood, value), 0u);
    // The value is reset to 0 when no good is found, so the caller's old -1 does not survive.
    EXPECT_EQ(value, 0.0f);
    stock->AddGood(CGoodAmount(Bread, 5), true, false, false);
    stock->AddGood(CGoodAmount(Iron, 2), true, false, false);
    stock->AddGood(CGoodAmount(Wood, 9), true, false, false);
    // Iron is worth more but has fewer free units: bread, scanned first, stays.
    EXPECT_EQ(stock->FindBestGoodOfCategory(0, kFood, value), Bread);
    // The search reports the plain value of the good, 2 for bread. GetBestGoodValueOfCategory
    // multiplies it by the stock's ValueFactor of 2, which gives 4.
    EXPECT_FLOAT_EQ(value, 2.0f);
    EXPECT_FLOAT_EQ(stock->GetBestGoodValueOfCategory(0, kFood), 4.0f);
    EXPECT_EQ(stock->FindGoodOfCategory(kFood, 0), Bread);
    // Goods in the last argument are skipped, which leaves iron as the only other good of the
    // category.
    EXPECT_EQ(stock->FindBestGoodOfCategory(0, kFood, value, {Bread}), Iron);
    CEntity* reserver = Reserver();
    ASSERT_TRUE(stock->AddReservation(Id(reserver), 3, CGoodAmount(Bread, 5), kCancelled));
    EXPECT_EQ(stock->FindBestGoodOfCategory(0, kFood, value), Iron);  // bread is held above rank 0
    // At rank 4 the reservation of rank 3 no longer counts, so the 5 bread are free again and win
    // over the 2 iron.
    EXPECT_EQ(stock->FindBestGoodOfCategory(4, kFood, value), Bread);
}

TEST_F(StockTest, OnlyStocksThatAddToTheGlobalStockReachThePlayer) {
    const struct {
        bool In;
        const char* Xml;
        uint32_t Total;
    } cases[] = {
        {false, "", 6},
        {false, "<AddsToGlobalPlayerStock>false</AddsToGlobalPlayerStock>", 0},
        {true, "", 0},
    };
    for (const auto& c : cases) {
        // A fresh status for each case, so a total cannot carry over from the one before.
        m_StatusPlayers.Status = std::make_unique<CPlayerStatus>();
        CStockBehavior* stock = c.In ? static_cast<CStockBehavior*>(MakeStock<CStockInBehavior>(c.Xml))
                                     : MakeStock<CStockOutBehavior>(c.Xml);
        stock->AddGood(CGoodAmount(Stone, 6), true, false, false);
        EXPECT_EQ(Total(Stone), c.Total) << c.In << c.Xml;
        // Leaving the world clears the stock and takes its goods out of the player's total, but
        // the entity is only queued. The stock pointer therefore stays readable until
        // DeleteQueued.
        stock->GetEntity()->Delete(false);  // leaving the world empties the stock
        EXPECT_EQ(Total(Stone), 0u);
        EXPECT_EQ(stock->GetStoredAmount(Stone), 0u);
        DeleteQueued();
    }
    // A player that does not exist has no global stock to change.
    m_StatusPlayers.Missing.insert(1);
    MakeStock<CStockOutBehavior>()->AddGood(CGoodAmount(Stone, 6), true, false, false);
    m_StatusPlayers.Missing.clear();
    EXPECT_EQ(Total(Stone), 0u);
}

TEST_F(StockTest, DestroyingTheEntityClearsTheStockAndTellsEveryReserver) {
    CStockOutBehavior* stock = MakeStock<CStockOutBehavior>();
    stock->AddGood(CGoodAmount(Wood, 4), true, false, false);
    stock->AddGood(CGoodAmount(Stone, 4), true, false, false);
    CEntity* a = Reserver();
    CEntity* b = Reserver();
    ASSERT_TRUE(stock->AddReservation(Id(a), 1, CGoodAmount(Wood, 2), kCancelled));
    ASSERT_TRUE(stock->AddReservation(Id(b), CStockBehavior::kHighestRank, CGoodAmount(Stone, 4), kCancelled));
    // The event is handed straight to the entity, without deleting it, so the stock can still be
    // inspected afterwards.
    Tw::CEvent killed(0x20010);
    stock->GetEntity()->HandleEvent(killed);
    EXPECT_EQ(stock->GetTotalAmount(), 0);
    EXPECT_TRUE(stock->GetReservations().empty());
    EXPECT_EQ(Heard(a).size(), 1u);
    // The reserver at the highest rank is told too: clearing the stock does not spare reservations
    // by rank, unlike removing goods or lowering the maximum.
    EXPECT_EQ(Heard(b).size(), 1u);
    EXPECT_EQ(Total(Wood) + Total(Stone), 0u);
}

TEST_F(StockTest, AReserverThatLeavesLosesItsReservationsExceptAtAMarketSlot) {
    for (bool market : {false, true}) {
        CStockOutBehavior* stock = market ? MakeStock<CMarketslotBehavior>() : MakeStock<CStockOutBehavior>();
        stock->AddGood(CGoodAmount(Wood, 4), true, false, false);
        CEntity* reserver = Reserver();
        ASSERT_TRUE(stock->AddReservation(Id(reserver), 1, CGoodAmount(Wood, 2), kCancelled));
        reserver->Delete(false);
        // An ordinary stock drops the reservation with its reserver, while the market slot keeps
        // it. Both run through the same steps, since the market slot is itself an out-stock.
        EXPECT_EQ(stock->GetReservations().size(), market ? 1u : 0u) << market;
        stock->GetEntity()->Delete(false);
        DeleteQueued();
    }
}

TEST_F(StockTest, ReservationsAtEveryStockOfAnEntityAreDroppedWithoutNotice) {
    CStockOutBehavior* out = MakeStock<CStockOutBehavior>();
    // This call changes the behavior list of the type, but the entity made before keeps its
    // out-stock, so the reserver holds goods at two entities.
    CStockInOutBehavior* store = MakeStock<CStockInOutBehavior>();
    out->AddGood(CGoodAmount(Wood, 4), true, false, false);
    store->AddGood(CGoodAmount(Wood, 4), true, false, false);
    CEntity* reserver = Reserver();
    ASSERT_TRUE(out->AddReservation(Id(reserver), 1, CGoodAmount(Wood, 2), kCancelled));
    ASSERT_TRUE(store->AddReservation(Id(reserver), 1, CGoodAmount(Wood, 2), kCancelled));
    DropAllEntityReservations(*reserver);
    EXPECT_TRUE(out->GetReservations().empty());
    EXPECT_TRUE(store->GetReservations().empty());
    // The observations must go together with the reservations, or the reserver would stay attached
    // to stocks where it holds nothing. The silence checked next distinguishes this from a
    // cancellation.
    EXPECT_TRUE(reserver->ObservedEntities.IsEmpty());
    EXPECT_TRUE(Heard(reserver).empty());
}

TEST_F(StockTest, InOutStockBoundsTheSumOfAllGoods) {
    CStockInOutBehavior* store = MakeStock<CStockInOutBehavior>();
    EXPECT_EQ(store->MaxAmount, 10u);
    // Wood and gold share the 10 units, so 6 and 4 fill the store. Gold has no maximum of its own
    // here, unlike in the plain out-stock.
    ASSERT_TRUE(store->AddGood(CGoodAmount(Wood, 6), true, false, false));
    ASSERT_TRUE(store->AddGood(CGoodAmount(Gold, 4), true, false, false));
    EXPECT_FALSE(store->AddGood(CGoodAmount(Wood, 1), false, false, false));
    EXPECT_FALSE(store->AddGood(CGoodAmount(Gold, 1), false, false, false));
    EXPECT_FALSE(store->AddGood(CGoodAmount(Stone, 1), true, false, false));
    EXPECT_EQ(store->GetIndexOfGoodType(Stone), -1);
    EXPECT_FALSE(store->HasRoomFor(CGoodAmount(Stone, 1), true));
    // The result is true although there is no room: with clamping, an add counts as done even when
    // nothing of it is stored.
    EXPECT_TRUE(store->AddGood(CGoodAmount(Stone, 3), true, true, true));  // clamped: nothing stays
    EXPECT_EQ(store->GetStoredAmount(Stone), 0u);
    EXPECT_EQ(store->GetTotalAmount(), 10);
    EXPECT_EQ(static_cast<const IGoodStockQueries*>(store)->GetCapacity(Gold), 10);
    // As a building's stock (the storehouse's depot), every good has the one
    // capacity and the sum stored under it; each good's own amount is its
    // entry's.
    const IBuildingOutStock& depot = *store;
    for (uint32_t good : {Wood, Gold, Stone}) {
        EXPECT_EQ(depot.GetCapacity(good), 10u) << good;
        EXPECT_EQ(depot.GetStoredTotal(good), 10u) << good;
    }
    EXPECT_EQ(store->GetStoredAmount(Wood), 6u);
    EXPECT_EQ(store->GetStoredAmount(Gold), 4u);

    // Lowering 10 to 7 takes units from the entries in turn.
    ASSERT_TRUE(store->RemoveGood(CGoodAmount(Gold, 4), false));
    ASSERT_TRUE(store->AddGood(CGoodAmount(Wood, 1), false, false, false));
    ASSERT_TRUE(store->RemoveGood(CGoodAmount(Wood, 2), false));
    ASSERT_TRUE(store->AddGood(CGoodAmount(Gold, 5), false, false, false));
    EXPECT_EQ(store->GetStoredAmount(Wood), 5u);
    EXPECT_EQ(store->Amount, 10u);
    // Three units must go from 5 wood and 5 gold. Taking one from each in turn gives wood, gold,
    // wood, and so 3 and 4.
    store->SetMaxAmount(false, 7);
    EXPECT_EQ(store->GetStoredAmount(Wood), 3u);
    EXPECT_EQ(store->GetStoredAmount(Gold), 4u);
    EXPECT_EQ(store->Amount, 7u);

    // Units held at the highest rank are not taken.
    CEntity* a = Reserver();
    CEntity* b = Reserver();
    ASSERT_TRUE(store->AddReservation(Id(a), CStockBehavior::kHighestRank, CGoodAmount(Wood, 3), kCancelled));
    ASSERT_TRUE(store->AddReservation(Id(b), CStockBehavior::kHighestRank, CGoodAmount(Gold, 4), kCancelled));
    // The good named does not matter: the maximum of this store is shared, so it becomes 0 for all
    // goods. The 7 units are held at the highest rank and stay, so the amount may exceed the
    // maximum.
    store->SetMaxAmountOfGood(Stone, 0);
    EXPECT_EQ(store->Amount, 7u);
    EXPECT_EQ(store->MaxAmount, 0u);
    // Clearing a good ignores its reservations, unlike lowering the maximum: the 3 wood go, then
    // the 4 gold, and both reservers are told. The shared Amount must follow either way of
    // emptying an entry.
    EXPECT_TRUE(store->ClearGood(Wood));
    EXPECT_EQ(store->Amount, 4u);
    store->RemoveGoodEntry(Gold);
    EXPECT_EQ(store->Amount, 0u);
    EXPECT_EQ(Heard(a).size() + Heard(b).size(), 2u);
}

// Lowering an in-out capacity takes what passes of one available unit per
// entry would take, however many entries and units there are.
TEST_F(StockTest, LoweringAnInOutCapacityTakesWhatPassesWouldTake) {
    // Amounts, with the units of the first entry held at the highest rank.
    const std::vector<uint32_t> amounts = {4, 7, 1, 3, 7, 2};
    const uint32_t held = 2;
    // The amounts add up to 24, so the last maximum removes nothing. The first one, 0, cannot be
    // reached, because 2 units are held.
    for (uint32_t maximum : {0u, 3u, 9u, 13u, 17u, 21u, 24u}) {
        CStockInOutBehavior* store = MakeStock<CStockInOutBehavior>("<MaxAmountOnStock>100</MaxAmountOnStock>");
        std::vector<uint32_t> expected = amounts;
        uint32_t total = 0;
        for (size_t i = 0; i < amounts.size(); ++i) {
            ASSERT_TRUE(store->AddGood(CGoodAmount(static_cast<uint32_t>(10 + i), amounts[i]), true, false, false));
            total += amounts[i];
        }
        CEntity* holder = Reserver();
        ASSERT_TRUE(store->AddReservation(Id(holder), CStockBehavior::kHighestRank, CGoodAmount(10, held), kCancelled));
        // The passes, unit by unit.
        for (bool removed = true; removed && total > maximum;) {
            removed = false;
            for (size_t i = 0; i < expected.size() && total > maximum; ++i) {
                if (expected[i] > (i == 0 ? held : 0u)) {
                    --expected[i];
                    --total;
                    removed = true;
                }
            }
        }
        store->SetMaxAmount(false, maximum);
        for (size_t i = 0; i < amounts.size(); ++i) {
            EXPECT_EQ(store->GetStoredAmount(static_cast<uint32_t>(10 + i)), expected[i]) << maximum << " entry " << i;
        }
        EXPECT_EQ(store->Amount, total) << maximum;
        store->GetEntity()->Delete(false);
        DeleteQueued();
    }

    // Thousands of goods with large, different amounts: one sweep.
    CStockInOutBehavior* big = MakeStock<CStockInOutBehavior>(
        "<MaxAmountOnStock>4000000000</MaxAmountOnStock><AddsToGlobalPlayerStock>false</AddsToGlobalPlayerStock>");
    // The sum is 100 * 3000 * 3001 / 2 = 450150000, which fits the maximum. Cut down to 3000, only
    // the eight largest entries keep anything, from 725 down to 25 in steps of 100. That would
    // take over 299000 single passes, so the result must be computed without them.
    for (uint32_t i = 1; i <= 3000; ++i) ASSERT_TRUE(big->AddGood(CGoodAmount(100 + i, i * 100), true, false, false));
    big->SetMaxAmount(false, 3000);
    EXPECT_EQ(big->Amount, 3000u);
    // The qualified call bypasses any override and asks the base class, so the sum of the entries
    // is checked against the separately kept Amount.
    EXPECT_EQ(big->CStockBehavior::GetTotalAmount(), 3000);  // the entries agree
    EXPECT_EQ(big->GetStoredAmount(101), 0u);
}

// A clamped add drops what does not fit; goods already above the maximum
// stay, and reserved ones are never taken away by an add.
TEST_F(StockTest, AClampedAddNeverLowersTheStock) {
    CStockOutBehavior* out = MakeStock<CStockOutBehavior>();
    // The second flag without the third stores all 13, which is 3 above the maximum and is the
    // starting point needed here.
    ASSERT_TRUE(out->AddGood(CGoodAmount(Wood, 13), true, true, false));
    IGoodStock& players = *out;
    // Adding through the player's interface clamps. Cutting the entry to the maximum after the add
    // would lower 13 to 10, whereas here only the 3 new units are dropped.
    players.AddAmount(Wood, 3);
    EXPECT_EQ(out->GetStoredAmount(Wood), 13u);
    EXPECT_EQ(Total(Wood), 13u);

    CStockInOutBehavior* store = MakeStock<CStockInOutBehavior>();
    ASSERT_TRUE(store->AddGood(CGoodAmount(Wood, 6), true, false, false));
    ASSERT_TRUE(store->AddGood(CGoodAmount(Gold, 4), true, false, false));
    CEntity* holder = Reserver();
    ASSERT_TRUE(store->AddReservation(Id(holder), CStockBehavior::kHighestRank, CGoodAmount(Wood, 6), kCancelled));
    store->SetMaxAmount(false, 0);  // the reserved wood stays
    ASSERT_EQ(store->Amount, 6u);
    // With 6 stored against a maximum of 0, the room left must count as none. An unsigned
    // difference would wrap around to a huge amount.
    static_cast<IGoodStock&>(*store).AddAmount(Wood, 2);
    EXPECT_EQ(store->GetStoredAmount(Wood), 6u);
    EXPECT_EQ(store->Amount, 6u);
    EXPECT_EQ(store->GetReservations().size(), 1u);
    EXPECT_TRUE(Heard(holder).empty());
}

TEST_F(StockTest, MarketSlotTellsTheSettlerInsideWhenAGoodRunsOut) {
    CMarketslotBehavior* slot = MakeStock<CMarketslotBehavior>();
    // Settlers need settler props.
    m_Props[LogicTest::TypeSettler] = std::make_unique<CSettlerProps>();
    m_EntitiesProps.SetProps(LogicTest::TypeSettler, m_Props[LogicTest::TypeSettler].get());
    CEntity* merchant = Reserver(CSettler::kClassId);
    ASSERT_NE(dynamic_cast<CSettler*>(merchant), nullptr);
    ASSERT_TRUE(merchant->IsRegistered());
    // The slot tells whoever is attached as having entered its building. The merchant holds no
    // reservation, so the notice does not depend on one.
    merchant->AttachEntity(ATTACHMENT_SETTLER_ENTERED_BUILDING, slot->GetEntity()->GetID(), 0, 0);
    slot->AddGood(CGoodAmount(Bread, 3), true, false, false);
    EXPECT_TRUE(slot->RemoveGood(CGoodAmount(Bread, 2), false));
    EXPECT_TRUE(Heard(merchant).empty());
    // The first removal left one bread and stayed silent. This one takes the last and triggers the
    // event, here through the call with a rank.
    EXPECT_TRUE(slot->RemoveGoodAtRank(0, CGoodAmount(Bread, 1), false));
    EXPECT_EQ(Heard(merchant), std::vector<std::string>{std::to_string(CMarketslotBehavior::kEventGoodRanOut)});
    // The entry is already empty. A partial removal still returns true and sends the event again,
    // so a listener can hear it more than once for the same shortage.
    EXPECT_TRUE(slot->RemoveGood(CGoodAmount(Bread, 1), true));
    EXPECT_EQ(Heard(merchant).size(), 2u);
}

TEST_F(StockTest, StoredStocksReadBackTheirAmountsAndReservations) {
    CStockInOutBehavior* store = MakeStock<CStockInOutBehavior>();
    store->AddGood(CGoodAmount(Wood, 3), true, false, false);
    store->AddGood(CGoodAmount(Gold, 2), true, false, false);
    store->ModelIndex = 4;
    CEntity* reserver = Reserver();
    ASSERT_TRUE(store->AddReservation(Id(reserver), -7, CGoodAmount(Gold, 2), kCancelled));
    // Both writer modes must give the same result. The reader is made from the stream alone and is
    // not told which mode was used.
    for (uint32_t mode : {0u, 1u}) {
        Tw::CMemoryStream stream;
        {
            // The writer lives in its own scope, so it is finished and gone before the stream is
            // rewound for reading.
            std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
            writer->BeginOfBlock("Stock", 1, 1, 0);
            store->Serialize(writer.get(), 1);
            writer->EndOfBlock();
            writer->Finish();
        }
        stream.SetPosition(0);
        // The copy has neither props nor an entity, so the maxima and amounts compared below can
        // only have come from the stream.
        CStockInOutBehavior copy;
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        reader->BeginOfBlock("Stock", 1, 1, 0);
        copy.Serialize(reader.get(), 1);
        reader->EndOfBlock();
        EXPECT_EQ(copy.GetStock(), store->GetStock()) << mode;
        // A failed check here ends the test, because the next lines read the first element.
        ASSERT_EQ(copy.GetReservations().size(), 1u);
        EXPECT_EQ(copy.GetReservations()[0].Rank, -7);
        EXPECT_EQ(copy.GetReservations()[0].EntityID, Id(reserver));
        EXPECT_EQ(copy.GetReservations()[0].GoodAmount, CGoodAmount(Gold, 2));
        EXPECT_EQ(copy.Amount, 5u);
        EXPECT_EQ(copy.MaxAmount, 10u);
        EXPECT_EQ(copy.ModelIndex, 4u);
        EXPECT_EQ(copy.CurrentMaxAmountOnStock, 10u);
    }
}

TEST_F(StockTest, TheEntityFindsItsStocksThroughTheQueries) {
    CStockOutBehavior* out = MakeStock<CStockOutBehavior>("<MaxAmountOnStock>5</MaxAmountOnStock>");
    CEntity* entity = out->GetEntity();
    // The casts pick the interface within the object: with several base classes, its address can
    // differ from that of the stock itself.
    EXPECT_EQ(GetOutStockQueries(*entity), static_cast<const IGoodStockQueries*>(out));
    EXPECT_EQ(GetInStockQueries(*entity), nullptr);
    EXPECT_EQ(GetBuildingOutStock(*entity), static_cast<IBuildingOutStock*>(out));
    IBuildingOutStock& building = *out;
    // The depot capacity covers ordinary goods and the treasury capacity covers gold, matching the
    // two maxima of the props.
    building.SetDepotCapacity(6);
    building.SetTreasuryCapacity(2);
    EXPECT_EQ(building.GetCapacity(Wood), 6u);
    EXPECT_EQ(building.GetCapacity(Gold), 2u);
    EXPECT_FALSE(building.CanStore(Gold, 3));
    building.Store(Gold, 3, true);  // filled up to the treasury's capacity
    EXPECT_EQ(building.GetAvailable(Gold), 2u);
    // Setting one capacity for the building reaches gold too: the 2 stored units are cut to 1.
    building.SetCapacity(1);
    EXPECT_EQ(building.GetStoredTotal(Gold), 1u);

    SSlotArgsOutStock args;
    out->FillSlotArgs(args);
    // The arguments point at the stock's own list and do not copy it, so they must not be used
    // after the stock is gone.
    EXPECT_EQ(args.Stock, &out->GetStock());
    // The maximum from the props stays at 5 while the current one follows the last capacity set,
    // so a display can tell the two apart.
    EXPECT_EQ(args.MaxAmountOnStock, 5u);
    EXPECT_EQ(args.CurrentMaxAmountOnStock, 1u);
    EXPECT_EQ(args.GrowFraction, 0.0f);
}

}  // namespace

// The display reads a stock through the slot it registers under its entry.
TEST_F(StockTest, EachStockOffersTheDisplayItsSlotUnderItsEntry) {
    m_Props[LogicTest::TypeBuilding]->TypeSlotCount = 3;
    for (const bool market : {false, true}) {
        SCOPED_TRACE(market);
        m_StockProps.push_back(ReadProps("<MaxAmountOnStock>10</MaxAmountOnStock>"));
        m_StockProps.back()->Class = market ? CMarketslotBehavior::kClassId : CStockOutBehavior::kClassId;
        // BehaviorIndex names the type slot, not the position in the behavior list. The stock is
        // therefore behavior 0 but answers under slot 2, and slot 0 stays empty. The slot count of
        // 3 makes index 2 the last one available.
        m_StockProps.back()->BehaviorIndex = 2;
        m_Props[LogicTest::TypeBuilding]->Behaviors = {m_StockProps.back().get()};
        CEntity* entity = Create(LogicTest::TypeBuilding, C2DVector(500, 500), 1);
        ASSERT_NE(entity, nullptr);
        auto* stock = dynamic_cast<CStockBehavior*>(entity->GetBehavior(0));
        ASSERT_NE(stock, nullptr);
        stock->AddGood(CGoodAmount(Wood, 4), true, false, false);
        auto* slot = dynamic_cast<COutStockSlot*>(entity->GetTypeSlotValue(2));
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(entity->GetTypeSlotValue(0), nullptr);
        SSlotArgsOutStock args;
        slot->CopyArgs(args);
        ASSERT_NE(args.Stock, nullptr);
        ASSERT_EQ(args.Stock->size(), 1u);
        EXPECT_EQ((*args.Stock)[0].Amount, 4u);
        EXPECT_EQ(args.MaxAmountOnStock, 10u);
    }
}
