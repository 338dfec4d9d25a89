// The barracks: costs, recruiting single units and battalions, the rally
// point, automatic production and the barracks behavior's events, in the
// building world with a real castle and real out-stocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Attachments/LimitedAttachmentBehavior.h"
#include "EGameLogic/Attachments/LimitedAttachmentBehaviorProps.h"
#include "EGameLogic/Buildings/BarracksBuilding.h"
#include "EGameLogic/Buildings/tests/UpgradeTestWorld.h"
#include "EGameLogic/Civil/StockBehaviorProps.h"
#include "EGameLogic/Civil/StockBehaviors.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Military/MilitaryBarracksBehavior.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "EGameLogic/Settlers/SettlerProps.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Testing/AttachmentTypeNames.h"
#include "EGameLogic/Testing/SerializedObject.h"
#include "TwLib/Errors/Exception.h"

namespace BuildingTest {
namespace {

enum EBarracksType : uint32_t {
    TypeBarracks = TypeWorkerSettler + 40,
    TypeSwordsman,  // a soldier: 10 gold and 2 wood, costs modifiable by the knight
    TypeCaptain,    // a leader: 10 gold and 1 wood
    TypeEmptyBarracks,
    TypeBattalionBarracks,
    TypeBadBarracks,
};

constexpr uint32_t kKnightId = 77;

// Two sectors of the military for every player: west and east of a column;
// no sector at all while NoSectors is set.
class CSectorLandscape final : public CRecordingLandscape {
public:
    int32_t GetPlayerSectorAt(int32_t player, int32_t, int32_t column, int32_t row, int32_t) const override {
        if (NoSectors || IsSquareBlocked(column, row)) return 0;
        return player * 10 + (column < SplitColumn ? 1 : 2);
    }
    int32_t SplitColumn = 70;
    bool NoSectors = false;
};

// The rules' player services with a primary knight whose military
// parameter the tests set.
class CKnightServices final : public IPlayerServices {
public:
    const CLogicProperties& GetLogicProperties() const override { return GetLogicPropertiesOrDefaults(); }
    uint32_t GetCurrentTurn() const override { return 0; }
    uint32_t GetGoldGoodType() const override { return GoodGold; }
    uint32_t GetPrimaryKnightIDOfPlayer(int32_t player) const override { return player == 1 ? kKnightId : 0; }
    bool GetHeroParameters(uint32_t id, SHeroParameters& parameters) const override {
        if (id != kKnightId) return false;
        parameters.Values[6] = MilitaryParameter;
        return true;
    }
    float MilitaryParameter = 0.0f;
};

// The logic's battalions: a real leader given the asked number of real
// soldiers, each made from its class and added as the logic adds them
// (0x14004); every order the leader hears is kept.
class CBattalionTurn final : public CRecordingTurn {
public:
    uint32_t CreateBattalion(uint32_t soldierType, const C2DVector& position, float, int32_t player, int32_t count,
                             bool testPlacement) override {
        Asked.push_back({soldierType, count, testPlacement});
        if (WhileMaking) WhileMaking();
        if (Refuse) return 0;
        auto* leader = MakeOfClass(TypeCaptain, CMilitaryLeader::kClassId, position, player);
        if (leader == nullptr) return 0;
        for (int32_t i = 0; i < count; ++i) {
            CEntity* soldier = MakeOfClass(soldierType, CMilitarySoldier::kClassId, position, player);
            if (soldier == nullptr) continue;
            CEventAddSoldier add(CMilitaryLeader::kEventAddSoldier, static_cast<int32_t>(soldier->GetID()), 3);
            leader->HandleEvent(add);
        }
        leader->AddEventHandler(CBarracksBuilding::kOrderBattalionMove,
                                NewHandler<Tw::CEvent>(this, &CBattalionTurn::KeepOrder));
        return leader->GetID();
    }
    void KeepOrder(Tw::CEvent& event) {
        if (auto* move = dynamic_cast<CQueuedEventMove*>(&event)) Moves.push_back(move->Position);
    }
    struct SAsked {
        uint32_t Type;
        int32_t Count;
        bool TestPlacement;
    };
    std::vector<SAsked> Asked;
    std::vector<C2DVector> Moves;
    std::function<void()> WhileMaking;  // runs while the battalion is made
    bool Refuse = false;                 // the battalion cannot be placed

private:
    static CEntity* MakeOfClass(uint32_t type, uint32_t classId, const C2DVector& position, int32_t player) {
        CEntity* entity = NewEntityOfClass(classId);
        if (entity == nullptr) return nullptr;
        CEntityCreator creator;
        creator.EntityType = type;
        creator.Position = position;
        creator.PlayerID = player;
        entity->InitFromCreator(creator);
        entity->InitEntityFromProperties();
        return entity;
    }
};

class BarracksTest : public CUpgradeWorld {
protected:
    void SetUp() override {
        CUpgradeWorld::SetUp();
        m_PreviousKnightServices = SetPlayerServices(&m_Knight);
        SEntityServices services = GetEntityServices();
        services.Landscape = &m_Sectors;
        services.Logic = &m_Battalions;
        m_PreviousServices = SetEntityServices(services);

        const std::string unit = "<AccessCategory>AccessCategorySoldier</AccessCategory><MaxHealth>100</MaxHealth>";
        auto& swordsman = AddTyped<CSettlerProps>(
            TypeSwordsman, "U_Swordsman",
            unit + "<CostsCanBeModified>true</CostsCanBeModified><Cost>"
                   "<GoodAmount><GoodType>G_Gold</GoodType><Amount>10</Amount></GoodAmount>"
                   "<GoodAmount><GoodType>G_Wood</GoodType><Amount>2</Amount></GoodAmount></Cost>");
        swordsman.Class = CMilitarySoldier::kClassId;
        // Its limited attachments give a leader nine slots and link each
        // soldier to it.
        EGL::Testing::RegisterAttachmentTypeNames(m_AttachmentTypes,
                                                  {{"ATTACHMENT_LEADER_SOLDIER", ATTACHMENT_LEADER_SOLDIER}});
        m_SoldierSlots.Class = CLimitedAttachmentBehavior::kClassId;
        m_SoldierSlots.Attachments = {{"ATTACHMENT_LEADER_SOLDIER", 9, true}};
        swordsman.Behaviors = {&m_SoldierSlots};
        auto& captain = AddTyped<CSettlerProps>(
            TypeCaptain, "U_Captain",
            unit + "<Cost><GoodAmount><GoodType>G_Gold</GoodType><Amount>10</Amount></GoodAmount>"
                   "<GoodAmount><GoodType>G_Wood</GoodType><Amount>1</Amount></GoodAmount></Cost>");
        captain.Class = CMilitaryLeader::kClassId;

        m_StockProps.Class = CStockOutBehavior::kClassId;
        m_StockProps.GoodTypes = {GoodWood};
        m_KeepStockProps.Class = CStockOutBehavior::kClassId;
        m_KeepStockProps.GoodTypes = {GoodGold};
        m_BehaviorProps.Class = CMilitaryBarracksBehavior::kClassId;
        Props(TypeKeep).Behaviors = {&m_KeepStockProps};
        SetBarracksType(BarracksXml("<ProducedUnitType>U_Captain</ProducedUnitType>"
                                    "<ProducedUnitType>U_Swordsman</ProducedUnitType>",
                                    false));
        m_Castle = Make<CCastle>(TypeKeep, C2DVector(2000, 2000));
        ASSERT_NE(m_Castle, nullptr);
        Stock(m_Castle)->AddGood(CGoodAmount(GoodGold, 200), true, false, false);
    }

    void TearDown() override {
        SetEntityServices(m_PreviousServices);
        SetPlayerServices(m_PreviousKnightServices);
        for (CEntity* entity : m_Battalions.Queued) delete entity;
        m_Battalions.Queued.clear();
        CUpgradeWorld::TearDown();
    }

    static std::string BarracksXml(const std::string& units, bool battalion) {
        std::string xml = kHouseXml;
        xml.replace(xml.find("<Worker>U_Settler</Worker>"), 26, "");
        return xml + "<OutStockCapacities><OutStockCapacity>20</OutStockCapacity></OutStockCapacities>" +
               "<ProducedUnitTypeList>" + units + "</ProducedUnitTypeList>" + "<ProduceBattalion>" +
               (battalion ? "true" : "false") + "</ProduceBattalion><BattalionSize>9</BattalionSize>" +
               "<DefaultRallyPoint><X>0</X><Y>-800</Y></DefaultRallyPoint>";
    }

    void SetBarracksType(const std::string& xml, uint32_t type = TypeBarracks) {
        auto& props = AddTyped<CBarracksBuildingProps>(type, "B_Barracks" + std::to_string(type), xml);
        props.Class = CBarracksBuilding::kClassId;
        props.Behaviors = {&m_StockProps, &m_BehaviorProps};
        // The entries and slots as the type loader numbers them.
        m_StockProps.BehaviorIndex = 0;
        m_BehaviorProps.BehaviorIndex = 1;
        props.TypeSlotCount = 2;
    }

    // A barracks at (5000, 5000) with wood in its stock.
    CBarracksBuilding* Barracks(uint32_t wood = 20, uint32_t type = TypeBarracks) {
        auto* barracks = Make<CBarracksBuilding>(type);
        if (barracks != nullptr && wood > 0) Stock(barracks)->AddGood(CGoodAmount(GoodWood, wood), true, false, false);
        return barracks;
    }

    static CStockBehavior* Stock(CEntity* entity) { return GetOutStockBehavior(*entity); }
    static uint32_t Gold(CEntity* castle) { return Stock(castle)->GetStoredAmount(GoodGold); }
    static uint32_t Wood(CEntity* barracks) { return Stock(barracks)->GetStoredAmount(GoodWood); }
    template <class TEvent>
    static TEvent Send(CEntity& entity, TEvent event) {
        entity.HandleEvent(event);
        return event;
    }

    CSectorLandscape m_Sectors;
    CBattalionTurn m_Battalions;
    CKnightServices m_Knight;
    CStockBehaviorProps m_StockProps;
    CStockBehaviorProps m_KeepStockProps;
    CMilitaryBarracksBehaviorProps m_BehaviorProps;
    CLimitedAttachmentBehaviorProps m_SoldierSlots;
    std::vector<std::unique_ptr<Tw::CIDManager>> m_AttachmentTypes;
    CCastle* m_Castle = nullptr;
    SEntityServices m_PreviousServices;
    IPlayerServices* m_PreviousKnightServices = nullptr;
};

// 10 gold a unit, 9 units: 90; the knight's 0.75 makes (int)(7.5 + 0.5) = 8
// a unit, but only for a type whose costs may be modified or with the
// knight flag.  Type 0 is the first type; wood is the stock good.
TEST_F(BarracksTest, CostsAreScaledByTheBattalionSizeAndTheKnight) {
    CBarracksBuilding* barracks = Barracks();
    ASSERT_NE(barracks, nullptr);
    EXPECT_EQ(barracks->GetStockGood(), GoodWood);
    EXPECT_EQ(barracks->GetMoneyCost(TypeSwordsman, false), 90);
    EXPECT_EQ(barracks->GetMoneyCost(0, false), 90);
    EXPECT_EQ(barracks->GetStockCost(TypeSwordsman), 18);
    EXPECT_EQ(barracks->GetStockCost(0), 9);
    m_Knight.MilitaryParameter = 0.75f;
    EXPECT_EQ(barracks->GetMoneyCost(TypeSwordsman, false), 72);
    EXPECT_EQ(barracks->GetMoneyCost(TypeCaptain, false), 90);
    EXPECT_EQ(barracks->GetMoneyCost(TypeCaptain, true), 72);
    CGoodAmounts costs;
    barracks->GetCosts(TypeSwordsman, costs, false);
    ASSERT_EQ(costs.Amounts.size(), 2u);
    EXPECT_EQ(costs.Amounts[0].GoodType, GoodGold);
    EXPECT_EQ(costs.Amounts[0].Amount, 72u);
    EXPECT_EQ(costs.Amounts[1].GoodType, GoodWood);
    EXPECT_EQ(costs.Amounts[1].Amount, 18u);
    EXPECT_TRUE(barracks->IsProducedType(TypeSwordsman));
    EXPECT_FALSE(barracks->IsProducedType(TypeKeep));
    EXPECT_FALSE(barracks->IsProducedType(0));

    // Without recruitable types there is no type and no cost.
    SetBarracksType(BarracksXml("", false), TypeEmptyBarracks);
    CBarracksBuilding* empty = Barracks(20, TypeEmptyBarracks);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetMoneyCost(0, false), -1);
    EXPECT_EQ(empty->GetStockCost(0), -1);
    EXPECT_FALSE(empty->CanProduce(0, false));
    EXPECT_EQ(empty->Produce(0), 0u);
}

// A single unit is made of its class, sent off, and paid for from the
// castle's treasury and the barracks' stock; without enough of either, or
// without a castle, nothing is made and nothing is paid.
TEST_F(BarracksTest, ProducingASingleUnitPaysBothStocks) {
    CBarracksBuilding* barracks = Barracks(20);
    ASSERT_NE(barracks, nullptr);
    const uint32_t unit = barracks->Produce(TypeSwordsman);
    ASSERT_NE(unit, 0u);
    auto* soldier = dynamic_cast<CMilitarySoldier*>(m_Manager->LookupEntityByID(unit));
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(soldier->EntityType, static_cast<uint32_t>(TypeSwordsman));
    EXPECT_EQ(soldier->PlayerID, 1);
    EXPECT_EQ(Gold(m_Castle), 200u - 90u);
    EXPECT_EQ(Wood(barracks), 2u);

    // 2 wood left, 18 needed.
    EXPECT_FALSE(barracks->CanProduce(TypeSwordsman, false));
    EXPECT_EQ(barracks->Produce(TypeSwordsman), 0u);
    EXPECT_EQ(Gold(m_Castle), 110u);
    Stock(barracks)->AddGood(CGoodAmount(GoodWood, 18), true, false, false);
    Stock(m_Castle)->RemoveGood(CGoodAmount(GoodGold, 100), false);
    EXPECT_FALSE(barracks->CanProduce(TypeSwordsman, false));  // 10 gold left
    Stock(m_Castle)->AddGood(CGoodAmount(GoodGold, 80), true, false, false);
    EXPECT_TRUE(barracks->CanProduce(TypeSwordsman, false));
    m_Castle->Delete(false);
    EXPECT_FALSE(barracks->CanProduce(TypeSwordsman, false));
    EXPECT_EQ(barracks->Produce(TypeSwordsman), 0u);
    EXPECT_EQ(Wood(barracks), 20u);
}

// A battalion comes from the logic with the battalion size, its leader is
// ordered to the exit cell near the rally point, and the castle's soldier
// limit holds recruiting back.
TEST_F(BarracksTest, ABattalionIsALeaderWithItsSoldiersSentToTheRallyPoint) {
    SetBarracksType(BarracksXml("<ProducedUnitType>U_Swordsman</ProducedUnitType>", true), TypeBattalionBarracks);
    CBarracksBuilding* barracks = Barracks(20, TypeBattalionBarracks);
    ASSERT_NE(barracks, nullptr);
    const uint32_t leader = barracks->Produce(0);
    ASSERT_NE(leader, 0u);
    EXPECT_NE(dynamic_cast<CMilitaryLeader*>(m_Manager->LookupEntityByID(leader)), nullptr);
    ASSERT_EQ(m_Battalions.Asked.size(), 1u);
    EXPECT_EQ(m_Battalions.Asked[0].Type, static_cast<uint32_t>(TypeSwordsman));
    EXPECT_EQ(m_Battalions.Asked[0].Count, 9);
    EXPECT_TRUE(m_Battalions.Asked[0].TestPlacement);
    // The leader holds all nine soldiers in its slots, each linked to it.
    auto* captain = dynamic_cast<CMilitaryLeader*>(m_Manager->LookupEntityByID(leader));
    ASSERT_EQ(captain->GetLeaderSoldierCount(), 9u);
    EXPECT_EQ(captain->GetSoldierCount(), 9);
    int32_t soldiers = 0;
    for (int32_t i = 1; i <= m_Manager->GetHighestUsedSlot(); ++i) {
        auto* soldier = dynamic_cast<CMilitarySoldier*>(m_Manager->GetSlot(i).Item);
        if (soldier == nullptr) continue;
        ++soldiers;
        EXPECT_LT(captain->GetSoldierIndex(soldier->GetID()), 9u);
        EXPECT_EQ(soldier->LeaderID, static_cast<int32_t>(leader));
    }
    EXPECT_EQ(soldiers, 9);
    // The rally point (5000, 4200) lies in the approach sector; the exit is
    // its own free cell.
    ASSERT_EQ(m_Battalions.Moves.size(), 1u);
    EXPECT_EQ(m_Battalions.Moves[0], C2DVector(5000, 4200));
    EXPECT_EQ(Gold(m_Castle), 110u);

    // 20 soldiers and 9 more would pass the castle's limit of 25.
    Stock(barracks)->AddGood(CGoodAmount(GoodWood, 18), true, false, false);
    m_Castle->SoldierCount = 20;
    EXPECT_FALSE(barracks->CanProduce(0, false));
    m_Castle->SoldierCount = 16;
    EXPECT_TRUE(barracks->CanProduce(0, false));
}

// A battalion is paid before it is made: the treasury is already short of
// its price while the units come into being, and a battalion the logic
// cannot place costs nothing.
TEST_F(BarracksTest, ABattalionIsPaidBeforeItIsMadeAndOnlyWhenMade) {
    SetBarracksType(BarracksXml("<ProducedUnitType>U_Swordsman</ProducedUnitType>", true), TypeBattalionBarracks);
    CBarracksBuilding* barracks = Barracks(20, TypeBattalionBarracks);
    ASSERT_NE(barracks, nullptr);
    uint32_t goldWhileMaking = 0;
    m_Battalions.WhileMaking = [&] { goldWhileMaking = Gold(m_Castle); };
    m_Battalions.Refuse = true;
    EXPECT_EQ(barracks->Produce(0), 0u);
    EXPECT_EQ(goldWhileMaking, 110u);
    EXPECT_EQ(Gold(m_Castle), 200u);
    EXPECT_EQ(Wood(barracks), 20u);

    m_Battalions.Refuse = false;
    EXPECT_NE(barracks->Produce(0), 0u);
    EXPECT_EQ(goldWhileMaking, 110u);
    EXPECT_EQ(Gold(m_Castle), 110u);
    EXPECT_EQ(Wood(barracks), 2u);
}

// The rally point is the default until set; a point in another sector moves
// to the nearest cell of the approach sector; the scripts hear of the first
// setting only; without an approach sector it is refused.
TEST_F(BarracksTest, TheRallyPointStaysInTheApproachSector) {
    CBarracksBuilding* barracks = Barracks();
    ASSERT_NE(barracks, nullptr);
    const int32_t id = static_cast<int32_t>(barracks->GetID());
    EXPECT_EQ(barracks->GetRallyPoint(), C2DVector(5000, 4200));

    EXPECT_TRUE(barracks->SetRallyPoint(C2DVector(7420, 4250)));  // column 74: the east sector
    EXPECT_EQ(barracks->GetRallyPoint(), C2DVector(6950, 4250));  // the centre of column 69
    const std::string who = "(1," + std::to_string(id) + ")";
    EXPECT_EQ(m_Battalions.Count("GameCallback_SetRallyPoint" + who), 1);
    EXPECT_EQ(m_Battalions.Count("queued GameCallback_LocalSetRallyPoint" + who), 1);
    const size_t told = m_Battalions.Callbacks.size();
    EXPECT_TRUE(barracks->SetRallyPoint(C2DVector(6000, 6000)));
    EXPECT_EQ(barracks->GetRallyPoint(), C2DVector(6000, 6000));
    EXPECT_EQ(m_Battalions.Callbacks.size(), told);

    // A rally point that has fallen out of the sector is derived again.
    m_Sectors.SplitColumn = 55;
    EXPECT_EQ(barracks->GetRallyPoint(), C2DVector(5000, 4200));

    // A position that is no number or lies far off any map is no rally
    // point; the first such setting tells the scripts of the failure.
    CBarracksBuilding* far = Barracks();
    ASSERT_NE(far, nullptr);
    const std::string farWho = "(1," + std::to_string(far->GetID()) + ")";
    EXPECT_FALSE(far->SetRallyPoint(C2DVector(std::nanf(""), 4200)));
    EXPECT_EQ(m_Battalions.Count("GameCallback_SetRallyPointFailed" + farWho), 1);
    EXPECT_FALSE(far->SetRallyPoint(C2DVector(1e30f, -1e30f)));
    EXPECT_EQ(far->GetRallyPoint(), C2DVector(5000, 4200));
    // A stored rally point far off the map is derived again.
    far->RallyPoint = C2DVector(-3e38f, 3e38f);
    EXPECT_EQ(far->GetRallyPoint(), C2DVector(5000, 4200));

    // Without an approach sector the point is refused and nobody is told.
    m_Sectors.NoSectors = true;
    CBarracksBuilding* other = Barracks();
    ASSERT_NE(other, nullptr);
    const C2DVector kept = other->RallyPoint;
    EXPECT_FALSE(other->SetRallyPoint(C2DVector(5000, 3000)));
    EXPECT_EQ(other->RallyPoint, kept);
    EXPECT_TRUE(other->FirstSetRallyPoint);
    EXPECT_EQ(m_Battalions.Count("GameCallback_SetRallyPointFailed(1," + std::to_string(other->GetID()) + ")"), 0);
    // Nor is an exit found around a rally point far off the map.
    other->RallyPoint = C2DVector(4e9f, 4e9f);
    C2DVector exit;
    EXPECT_FALSE(other->FindExitPosition(nullptr, exit));
    EXPECT_EQ(exit, other->RallyPoint);
}

// The exit cell keeps five cells clear around it without a unit; with no
// such cell the rally point itself is answered and nothing is recruited.
TEST_F(BarracksTest, TheExitNeedsAClearCellInTheRallySector) {
    CBarracksBuilding* barracks = Barracks();
    ASSERT_NE(barracks, nullptr);
    m_Sectors.Blocked.insert({50, 42});
    C2DVector exit;
    ASSERT_TRUE(barracks->FindExitPosition(nullptr, exit));
    EXPECT_GE(std::max(std::abs(exit.X / 100.0f - 50.0f), std::abs(exit.Y / 100.0f - 42.0f)), 6.0f);
    EXPECT_EQ(m_Sectors.GetPlayerSectorAt(1, 2, static_cast<int32_t>(exit.X / 100), 0, 1), 11);
    // A band of two columns between blocked ground: no cell with five clear
    // around it.
    for (int32_t x = 0; x < 256; ++x) {
        for (int32_t y = 0; y < 256; ++y) {
            if (x != 49 && x != 50) m_Sectors.Blocked.insert({x, y});
        }
    }
    EXPECT_FALSE(barracks->FindExitPosition(nullptr, exit));
    EXPECT_EQ(exit, barracks->GetRallyPoint());
    EXPECT_FALSE(barracks->CanProduce(TypeSwordsman, false));
}

// The behavior's events reach the barracks.
TEST_F(BarracksTest, TheBehaviorAnswersAndForwardsItsEvents) {
    m_BehaviorProps.EnableAutoProductionWhenFull = true;
    CBarracksBuilding* barracks = Barracks();
    ASSERT_NE(barracks, nullptr);
    auto* behavior = barracks->GetBehavior<CMilitaryBarracksBehavior>();
    ASSERT_NE(behavior, nullptr);
    EXPECT_EQ(Send(*barracks, CEventGetPosition(0x200CC)).Position, C2DVector(5000, 4200));
    Send(*barracks, CEventPosition(0x200CD, C2DVector(5500, 4500)));
    EXPECT_EQ(barracks->RallyPoint, C2DVector(5500, 4500));
    EXPECT_TRUE(Send(*barracks, CEventGetValueBool(0x200CE)).Result);
    EXPECT_FALSE(Send(*barracks, CEventGetValueBool(0x200D0)).Result);
    Send(*barracks, CEventValueBool(0x200CF, true));
    EXPECT_TRUE(barracks->EnableAutoProductionWhenFull);
    EXPECT_FALSE(barracks->EnableAutoProduction);
    EXPECT_TRUE(Send(*barracks, CEventGetValueBool(0x200D0)).Result);
    Send(*barracks, CEventValueBool(0x200CF, false));
    EXPECT_FALSE(Send(*barracks, CEventGetValueBool(0x200D0)).Result);
    EXPECT_TRUE(Send(*barracks, CEventEntityTypeGetBool(0x200D1, TypeCaptain)).Result);
    // A type the barracks does not recruit is neither possible nor made.
    EXPECT_FALSE(Send(*barracks, CEventEntityTypeGetBool(0x200D1, TypeKeep)).Result);
    Send(*barracks, CEventValueUnsignedB(0x200D2, TypeKeep));
    EXPECT_EQ(Gold(m_Castle), 200u);
    Send(*barracks, CEventValueUnsignedB(0x200D2, TypeCaptain));
    EXPECT_EQ(Gold(m_Castle), 110u);
    EXPECT_EQ(Wood(barracks), 11u);
    // A player's recruiting command delivers its type in the plain unsigned
    // value event.
    Send(*barracks, CEventValueUnsigned(0x200D2, TypeCaptain));
    EXPECT_EQ(Gold(m_Castle), 20u);
    EXPECT_EQ(Wood(barracks), 2u);

    EXPECT_FALSE(behavior->GetSlotArgs().Flag);
    Send(*barracks, CEventValueBool(0x2006A, true));
    const SSlotArgsBarracksBehavior args = behavior->GetSlotArgs();
    EXPECT_TRUE(args.Flag);
    EXPECT_EQ(args.RallyPointX, 5500.0f);
    EXPECT_EQ(args.RallyPointY, 4500.0f);
    // The display finds the same record through the entity's slot at the
    // behaviour's index.
    const auto* slot =
        dynamic_cast<const CBarracksSlot*>(barracks->GetTypeSlotValue(static_cast<uint32_t>(behavior->SlotIndex)));
    ASSERT_NE(slot, nullptr);
    SSlotArgsBarracksBehavior copied;
    slot->CopyArgs(copied);
    EXPECT_TRUE(copied.Flag);
    EXPECT_EQ(copied.RallyPointX, 5500.0f);
    EXPECT_EQ(copied.RallyPointY, 4500.0f);
}

// "When full" waits for a full stock; the start switch turns production
// back on at the next check.
TEST_F(BarracksTest, AutomaticProductionRunsEverySecond) {
    m_BehaviorProps.EnableAutoProductionWhenFull = true;
    m_BehaviorProps.StartAutoProduction = true;
    CBarracksBuilding* barracks = Barracks(19);
    ASSERT_NE(barracks, nullptr);
    Tw::CEvent second(0x20008);
    barracks->HandleEvent(second);
    EXPECT_TRUE(barracks->EnableAutoProductionWhenFull);
    EXPECT_EQ(Wood(barracks), 19u);  // not full: nothing made
    Stock(barracks)->AddGood(CGoodAmount(GoodWood, 1), true, false, false);
    barracks->HandleEvent(second);
    EXPECT_EQ(Wood(barracks), 11u);  // the first type: 9 wood
    EXPECT_EQ(Gold(m_Castle), 110u);

    Send(*barracks, CEventValueBool(0x200CF, false));
    EXPECT_FALSE(barracks->IsAutoProductionOn());
    barracks->HandleEvent(second);
    EXPECT_TRUE(barracks->EnableAutoProductionWhenFull);

    // Props that allow no automatic production leave the switches alone.
    m_BehaviorProps.EnableAutoProductionWhenFull = false;
    CBarracksBuilding* plain = Barracks(20);
    ASSERT_NE(plain, nullptr);
    plain->HandleEvent(second);
    Send(*plain, CEventValueBool(0x200CF, true));
    EXPECT_FALSE(plain->IsAutoProductionOn());
    EXPECT_EQ(Wood(plain), 20u);
}

// The stored barracks keeps its rally point and switches; bad stored values
// and type files are refused; a barracks of another type's props goes.
TEST_F(BarracksTest, TheStoredFormRoundTripsAndRefusesBadValues) {
    CBarracksBuilding* barracks = Barracks();
    ASSERT_NE(barracks, nullptr);
    barracks->SetRallyPoint(C2DVector(5100, 4100));
    barracks->EnableAutoProduction = true;
    const std::string text = EGL::Testing::WriteSerialized(static_cast<CEntity&>(*barracks));
    auto* copy = dynamic_cast<CBarracksBuilding*>(NewEntityOfClass(CBarracksBuilding::kClassId));
    ASSERT_NE(copy, nullptr);
    EGL::Testing::ReadSerialized(static_cast<CEntity&>(*copy), text);
    EXPECT_FALSE(copy->FirstSetRallyPoint);
    EXPECT_EQ(copy->RallyPoint, C2DVector(5100, 4100));
    EXPECT_TRUE(copy->EnableAutoProduction);
    EXPECT_FALSE(copy->EnableAutoProductionWhenFull);
    // A stored rally point that is no finite position is refused.
    barracks->RallyPoint = C2DVector(std::nanf(""), 100.0f);
    const std::string broken = EGL::Testing::WriteSerialized(static_cast<CEntity&>(*barracks));
    try {
        EGL::Testing::ReadSerialized(static_cast<CEntity&>(*copy), broken);
        ADD_FAILURE() << "a rally point of nan was read";
    } catch (const Tw::CException& error) {
        EXPECT_NE(std::string(error.what()).find("rally point"), std::string::npos) << error.what();
    }
    delete copy;

    std::string many;
    for (int i = 0; i < 257; ++i) many += "<ProducedUnitType>U_Captain</ProducedUnitType>";
    EXPECT_THROW(SetBarracksType(BarracksXml(many, false), TypeBadBarracks), Tw::CException);
    std::string huge = BarracksXml("", false);
    huge.replace(huge.find("<BattalionSize>9"), 16, "<BattalionSize>100000");
    EXPECT_THROW(SetBarracksType(huge, TypeBadBarracks), Tw::CException);
    // A type's rally point that is no number would make a barracks whose
    // saved game cannot be read again.
    std::string nowhere = BarracksXml("", false);
    nowhere.replace(nowhere.find("<X>0</X><Y>-800</Y>"), 19, "<X>nan</X><Y>-800</Y>");
    EXPECT_THROW(SetBarracksType(nowhere, TypeBadBarracks), Tw::CException);

    // A barracks whose type has plain upgradable props deletes itself.
    auto* wrong = Make<CBarracksBuilding>(TypeWorkshop);
    ASSERT_NE(wrong, nullptr);
    EXPECT_TRUE(wrong->IsRemoved());
}

TEST_F(BarracksTest, TheGuiKnowsBarracks) {
    CBarracksBuilding* barracks = Barracks();
    ASSERT_NE(barracks, nullptr);
    CGUIInterface gui;
    EXPECT_TRUE(gui.IsBarracks(barracks->GetID()));
    EXPECT_FALSE(gui.IsBarracks(m_Castle->GetID()));
    EXPECT_FALSE(gui.IsBarracks(0));
    EXPECT_FALSE(gui.IsBarracks(0xFFFFFFFFu));
}

}  // namespace
}  // namespace BuildingTest
