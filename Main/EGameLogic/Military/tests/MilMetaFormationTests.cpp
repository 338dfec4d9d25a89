// Meta-formations and their manager over moving entities of a small world:
// joining, places, the pace maker, leaving, the per-turn update and the
// saved table.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Military/MilMetaFormationManager.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Testing/LogicTestWorld.h"
#include "EGameLogic/Testing/SerializedObject.h"
#include "TwLib/Errors/Exception.h"

namespace LogicTest {
namespace {

constexpr float kPi = 3.14159265f;

// Every position on the 25,600-unit map lies in every unit's sector unless
// the test makes the search fail; the searches are noted.
class CFormationGround final : public CLandscapeFake {
public:
    bool IsInsideMap(const C2DVector& p) const override {
        return p.X >= 0 && p.Y >= 0 && p.X < 25600 && p.Y < 25600;
    }
    int32_t GetPlayerSectorOfSector(int32_t player, int32_t type, int32_t sector, int32_t) const override {
        return 1000 * player + 100 * type + sector;
    }
    bool FindNearestPositionInPlayerSector(const C2DVector& target, int32_t player, int32_t type, int32_t sector,
                                           int32_t size, float distance, C2DVector& found) const override {
        Searches.push_back(std::to_string(player) + " " + std::to_string(type) + " " + std::to_string(sector) + " " +
                           std::to_string(size) + " " + std::to_string(static_cast<int>(distance)));
        if (NothingFound) return false;
        found = target;
        return true;
    }
    bool NothingFound = false;
    mutable std::vector<std::string> Searches;
};

// A movement behavior that only has a speed.
class CSpeedOnly final : public CMovementBehaviorBase {
public:
    explicit CSpeedOnly(float speed) { DefaultSpeed = speed; }
    int32_t Move(int32_t) override { return 0; }
    int32_t MoveStraight(int32_t) override { return 0; }
    int32_t Turn(int32_t) override { return 0; }
    float GetCurrentRotationSpeed() const override { return 0.0f; }
};

// The saved table inside a "root" block.
struct SSavedTable {
    void Serialize(Tw::ISerializer* serializer, uint32_t) { Manager->SerializeState(serializer); }
    CMilMetaFormationManager* Manager;
};

class CMetaFormationWorld : public CLogicWorld {
protected:
    static constexpr uint32_t TypeCart = TypeSettler;
    static constexpr uint32_t TypeEngine = TypeBuilding;

    void SetUp() override {
        CLogicWorld::SetUp();
        m_Props[TypeCart]->MilMetaFormationMemberType = MilMetaFormationMemberTypeCart;
        m_Props[TypeEngine]->MilMetaFormationMemberType = MilMetaFormationMemberTypeEngine;
        SEntityServices services = GetEntityServices();
        services.Landscape = &m_Ground;
        SetEntityServices(services);
        m_Formations = CMilMetaFormationManager::Create();
        ASSERT_NE(m_Formations, nullptr);
        m_SavedPointers = GetLogicPointers();
        GetMutableLogicPointers().MetaFormationManager = m_Formations.get();
    }
    void TearDown() override {
        m_Formations.reset();
        GetMutableLogicPointers() = m_SavedPointers;
        CLogicWorld::TearDown();
    }
    CMovingEntity* Unit(C2DVector at = C2DVector(500, 500), int32_t player = 1, uint32_t type = TypeSoldier) {
        return dynamic_cast<CMovingEntity*>(Create(type, at, player, 0, CMovingEntity::kClassId));
    }
    CMilMetaFormation& NewFormation() {
        const uint32_t id = m_Formations->CreateMetaFormation();
        EXPECT_NE(id, 0u);
        return *m_Formations->GetMilMetaFormationByID(id);
    }
    static std::vector<int32_t> MemberIDs(const CMilMetaFormation& formation) {
        std::vector<int32_t> ids;
        for (const auto& member : formation.GetMembers()) ids.push_back(member.EntityID);
        return ids;
    }
    static uint32_t ID(const CEntity* entity) { return entity->GetID(); }

public:
    // A fight behavior's answer: the unit is fighting.
    void Fighting(Tw::CEvent& event) {
        if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = true;
    }

protected:
    CFormationGround m_Ground;
    std::unique_ptr<CMilMetaFormationManager> m_Formations;
    SLogicPointers m_SavedPointers;
};

TEST_F(CMetaFormationWorld, UnitsJoinOnlyWhenFreeOwnAndNotFightingUpTo128) {
    EXPECT_EQ(CMilMetaFormationManager::Create(), nullptr);  // one at a time
    CMilMetaFormation& formation = NewFormation();
    CMovingEntity* first = Unit({500, 500}, 2);
    first->PlayerSectorType = 3;
    ASSERT_TRUE(formation.AddMember(ID(first)));
    EXPECT_EQ(first->MetaFormationID, static_cast<int32_t>(formation.GetID()));
    EXPECT_EQ(formation.PlayerID, 2);
    EXPECT_EQ(formation.PlayerSectorType, 2);  // fair to non-hostiles becomes military
    EXPECT_EQ(first->GetPlayerSectorType(), 2);

    CMovingEntity* foreign = Unit({500, 500}, 1);
    CMovingEntity* fighting = Unit({500, 500}, 2);
    fighting->AddEventHandler(0x20100, NewHandler<Tw::CEvent>(static_cast<CMetaFormationWorld*>(this),
                                                              &CMetaFormationWorld::Fighting));
    CMilMetaFormation& other = NewFormation();
    CMovingEntity* taken = Unit({500, 500}, 2);
    ASSERT_TRUE(other.AddMember(ID(taken)));
    for (uint32_t refused : {ID(first), ID(foreign), ID(fighting), ID(taken), 0u, 0x7777u}) {
        EXPECT_FALSE(formation.AddMember(refused)) << refused;
    }
    EXPECT_EQ(formation.GetMemberCount(), 1u);
    EXPECT_EQ(foreign->MetaFormationID, 0);

    for (uint32_t i = 1; i < CMilMetaFormation::kMaxMembers; ++i) {
        ASSERT_TRUE(formation.AddMember(ID(Unit({500, 500}, 2))));
    }
    EXPECT_FALSE(formation.AddMember(ID(Unit({500, 500}, 2))));
    EXPECT_EQ(formation.GetMemberCount(), 128u);
    EXPECT_EQ(formation.DefaultMemberCount, 128);
}

// A full manager gives no ID: the formation it would hold is not kept, and
// one made all the same takes no members, so that none is told it belongs
// to formation 0.
TEST_F(CMetaFormationWorld, AFullManagerGivesNoFormation) {
    for (int32_t i = 0; i < 1024; ++i) ASSERT_NE(m_Formations->CreateMetaFormation(), 0u) << i;
    EXPECT_EQ(m_Formations->CreateMetaFormation(), 0u);
    EXPECT_EQ(m_Formations->GetNumberOfItems(), 1024);
    CMilMetaFormation orphan;
    EXPECT_EQ(orphan.GetID(), 0u);
    CMovingEntity* unit = Unit();
    EXPECT_FALSE(orphan.AddMember(ID(unit)));
    EXPECT_EQ(unit->MetaFormationID, 0);
    EXPECT_EQ(orphan.GetMemberCount(), 0u);
    // Once one goes, the next formation takes its slot.
    m_Formations->DestroyMetaFormation(0x10005u);
    EXPECT_EQ(m_Formations->CreateMetaFormation(), 0x20005u);
}

// Five default members, two carts and an engine, facing east (0): rows of
// centre, right and left, the carts right then left in row 2, the engine
// behind them.  Members standing on their places keep them.
TEST_F(CMetaFormationWorld, PlacesStandInRowsBehindTheTarget) {
    const C2DVector target(10000, 10000);
    const std::vector<C2DVector> expected = {{10000, 10000}, {10000, 10450}, {10000, 9550}, {9350, 10000},
                                             {9350, 10450},  {8600, 10400},  {8600, 9600},  {7000, 10000}};
    const uint32_t types[] = {TypeSoldier, TypeSoldier, TypeSoldier, TypeSoldier,
                              TypeSoldier, TypeCart,    TypeCart,    TypeEngine};
    CMilMetaFormation& formation = NewFormation();
    formation.SetTarget(target, 0.0f);
    std::vector<CMovingEntity*> units;
    // Joined out of order: the set keeps default members, then carts, then
    // engines, each kind in the order of joining.
    for (size_t i : {7u, 5u, 0u, 1u, 6u, 2u, 3u, 4u}) {
        units.push_back(Unit(expected[i], 1, types[i]));
        ASSERT_TRUE(formation.AddMember(ID(units.back())));
    }
    EXPECT_EQ(formation.DefaultMemberCount, 5);
    EXPECT_EQ(formation.CartMemberCount, 2);
    EXPECT_EQ(formation.EngineMemberCount, 1);
    const std::vector<int32_t> order = {static_cast<int32_t>(ID(units[2])), static_cast<int32_t>(ID(units[3])),
                                        static_cast<int32_t>(ID(units[5])), static_cast<int32_t>(ID(units[6])),
                                        static_cast<int32_t>(ID(units[7])), static_cast<int32_t>(ID(units[1])),
                                        static_cast<int32_t>(ID(units[4])), static_cast<int32_t>(ID(units[0]))};
    EXPECT_EQ(MemberIDs(formation), order);
    formation.ComputeMemberPlaces();
    for (size_t i = 0; i < order.size(); ++i) {
        C2DVector place;
        ASSERT_TRUE(formation.GetMemberPlace(static_cast<uint32_t>(order[i]), place));
        EXPECT_NEAR(place.X, expected[i].X, 0.01f) << i;
        EXPECT_NEAR(place.Y, expected[i].Y, 0.01f) << i;
    }
    // Each place is looked for in the member's own sector of the player's
    // military kind, within 10000.
    ASSERT_EQ(m_Ground.Searches.size(), order.size());
    const int32_t sector =
        m_Ground.GetPlayerSectorOfSector(1, formation.PlayerSectorType, units[2]->GetSectorForSize(1), 1);
    EXPECT_EQ(m_Ground.Searches[0], "1 " + std::to_string(formation.PlayerSectorType) + " " + std::to_string(sector) +
                                        " 1 10000");
    // Turned by a quarter: the rows run south along the axis.
    formation.SetTarget(target, kPi / 2);
    formation.ComputeMemberPlaces();
    C2DVector place;
    ASSERT_TRUE(formation.GetMemberPlace(ID(units[0]), place));
    EXPECT_NEAR(place.X, 10000.0f, 0.5f);
    EXPECT_NEAR(place.Y, 7000.0f, 0.5f);
    // A place off the map is not taken as target; no square in the sector
    // gives the place (0, 0).
    formation.SetTarget({-5, 100}, 1.0f);
    EXPECT_EQ(formation.TargetPos, target);
    m_Ground.NothingFound = true;
    formation.ComputeMemberPlaces();
    ASSERT_TRUE(formation.GetMemberPlace(ID(units[3]), place));
    EXPECT_EQ(place, C2DVector(0, 0));
    EXPECT_FALSE(formation.GetMemberPlace(0x7777u, place));
}

// A member whose own place lies askew takes the place of a later member
// of its kind that lies straighter along the axis; a member of a greater
// kind is not looked at.
TEST_F(CMetaFormationWorld, MembersSwapPlacesToWalkAlongTheAxis) {
    CMilMetaFormation& formation = NewFormation();
    formation.SetTarget({10000, 10000}, 0.0f);
    CMovingEntity* askew = Unit({9000, 10450});
    CMovingEntity* second = Unit({9000, 12000});
    CMovingEntity* cart = Unit({9000, 10450}, 1, TypeCart);
    for (CMovingEntity* unit : {askew, second, cart}) ASSERT_TRUE(formation.AddMember(ID(unit)));
    formation.ComputeMemberPlaces();
    C2DVector place;
    ASSERT_TRUE(formation.GetMemberPlace(ID(askew), place));
    EXPECT_EQ(place, C2DVector(10000, 10450));
    ASSERT_TRUE(formation.GetMemberPlace(ID(second), place));
    EXPECT_EQ(place, C2DVector(10000, 10000));
    ASSERT_TRUE(formation.GetMemberPlace(ID(cart), place));
    EXPECT_EQ(place, C2DVector(9300, 9600));  // row 1, left (an even index)
}

TEST_F(CMetaFormationWorld, ThePaceMakerIsTheSlowestAndLeavingResetsTheGroup) {
    CMilMetaFormation& formation = NewFormation();
    formation.SetTarget({3000, 3000}, 0.0f);
    std::vector<CMovingEntity*> units;
    for (float speed : {300.0f, 200.0f, 250.0f, 0.0f}) {
        units.push_back(Unit());
        if (speed > 0.0f) units.back()->AddBehavior(new CSpeedOnly(speed));
        ASSERT_TRUE(formation.AddMember(ID(units.back())));
    }
    formation.ChoosePaceMaker();
    EXPECT_EQ(formation.PaceMakerID, static_cast<int32_t>(ID(units[1])));
    EXPECT_EQ(formation.Speed, 200.0f);
    // The movement asks and sets through the manager.
    EXPECT_EQ(m_Formations->GetMetaFormationPaceMaker(formation.GetID()), ID(units[1]));
    EXPECT_EQ(m_Formations->GetMetaFormationPaceMaker(formation.GetID() + 1), 0u);
    m_Formations->SetMetaFormationSpeedFactor(formation.GetID(), 0.5f);
    EXPECT_EQ(formation.SpeedFactor, 0.5f);

    formation.RemoveMember(ID(units[1]));
    EXPECT_EQ(units[1]->MetaFormationID, 0);
    EXPECT_EQ(formation.DefaultMemberCount, 3);
    EXPECT_EQ(formation.PaceMakerID, static_cast<int32_t>(ID(units[2])));
    EXPECT_EQ(formation.Speed, 250.0f);
    formation.RemoveMember(ID(units[1]));  // no member any more
    EXPECT_EQ(formation.GetMemberCount(), 3u);

    // Without a member that walks there is no pace maker.
    formation.RemoveMember(ID(units[0]));
    formation.RemoveMember(ID(units[2]));
    EXPECT_EQ(formation.PaceMakerID, 0);
    EXPECT_EQ(formation.Speed, FLT_MAX);
    // The last member leaving frees the group for another player.
    formation.RemoveMember(ID(units[3]));
    EXPECT_EQ(formation.PlayerID, -1);
    EXPECT_EQ(formation.TargetPos, C2DVector(0, 0));
    EXPECT_EQ(formation.DefaultMemberCount, 0);
    EXPECT_TRUE(formation.AddMember(ID(Unit({500, 500}, 4))));
    EXPECT_EQ(formation.PlayerID, 4);
}

// A unit leaving the world leaves its formation; the formation goes when
// fewer than two remain, and its last member is told.
TEST_F(CMetaFormationWorld, AFormationGoesWhenItsMembersLeaveTheWorld) {
    CMilMetaFormation& formation = NewFormation();
    const uint32_t id = formation.GetID();
    std::vector<CMovingEntity*> units = {Unit(), Unit(), Unit()};
    for (CMovingEntity* unit : units) ASSERT_TRUE(formation.AddMember(ID(unit)));
    units[0]->Delete(false);
    ASSERT_TRUE(m_Formations->HasMetaFormation(id));
    EXPECT_EQ(formation.GetMemberCount(), 2u);
    units[1]->Delete(false);
    EXPECT_FALSE(m_Formations->HasMetaFormation(id));
    EXPECT_EQ(units[2]->MetaFormationID, 0);
    EXPECT_EQ(units[2]->GetPlayerSectorType(), units[2]->PlayerSectorType);
    DeleteQueued();
}

// The manager's turn gives every formation the mean facing of its leading
// kind; readiness asks the members' movement flags.
TEST_F(CMetaFormationWorld, TheTurnApproximatesTheFacingOfTheLeadingKind) {
    CMilMetaFormation& formation = NewFormation();
    CMilMetaFormation& empty = NewFormation();
    empty.ApproximatedOrientation = 1.0f;
    CMovingEntity* east = Unit();
    CMovingEntity* north = Unit();
    CMovingEntity* cart = Unit({500, 500}, 1, TypeCart);
    east->SetOrientation(0.0f);
    north->SetOrientation(kPi / 2);
    cart->SetOrientation(kPi);
    for (CMovingEntity* unit : {cart, east, north}) ASSERT_TRUE(formation.AddMember(ID(unit)));
    m_Formations->ExecuteTurn();
    EXPECT_NEAR(formation.ApproximatedOrientation, kPi / 4, 1e-5);
    EXPECT_EQ(empty.ApproximatedOrientation, 0.0f);
    // Facing west and south-west: the angle stays within [0, 2 pi).
    east->SetOrientation(kPi);
    north->SetOrientation(kPi * 1.5f);
    m_Formations->ExecuteTurn();
    EXPECT_NEAR(formation.ApproximatedOrientation, kPi * 1.25f, 1e-5);

    EXPECT_FALSE(formation.AreAllMembersStopped());  // new units have reached their target
    for (CMovingEntity* unit : {cart, east, north}) unit->MovingEntityFlags = 0;
    EXPECT_TRUE(formation.AreAllMembersStopped());
    north->MovingEntityFlags = CMovingEntity::kFlagTargetOrientation;
    EXPECT_FALSE(formation.AreAllMembersStopped());
}

// The saved table gives every formation its ID, members and places back;
// bad stored values are refused and leave the table empty.
TEST_F(CMetaFormationWorld, TheSavedTableReadsBackAndRefusesBadValues) {
    m_Formations->CreateMetaFormation();
    CMilMetaFormation& formation = NewFormation();
    m_Formations->DestroyMetaFormation(0x10001u);
    CMovingEntity* a = Unit({2000, 2000});
    CMovingEntity* b = Unit({2000, 2000}, 1, TypeCart);
    ASSERT_TRUE(formation.AddMember(ID(a)));
    ASSERT_TRUE(formation.AddMember(ID(b)));
    formation.SetTarget({4000, 5000}, 1.5f);
    formation.ComputeMemberPlaces();
    formation.SpeedFactor = 0.5f;
    const uint32_t id = formation.GetID();
    SSavedTable table{m_Formations.get()};
    const std::string saved = EGL::Testing::WriteSerialized(table);

    m_Formations->RemoveAll();
    EXPECT_EQ(a->MetaFormationID, 0);
    EGL::Testing::ReadSerialized(table, saved);
    CMilMetaFormation* back = m_Formations->GetMilMetaFormationByID(id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(m_Formations->GetNumberOfItems(), 1);
    EXPECT_EQ(MemberIDs(*back), (std::vector<int32_t>{static_cast<int32_t>(ID(a)), static_cast<int32_t>(ID(b))}));
    EXPECT_EQ(back->TargetPos, C2DVector(4000, 5000));
    EXPECT_EQ(back->TargetOrientation, 1.5f);
    EXPECT_EQ(back->SpeedFactor, 0.5f);
    EXPECT_EQ(back->CartMemberCount, 1);
    C2DVector place;
    ASSERT_TRUE(back->GetMemberPlace(ID(b), place));
    EXPECT_NE(place, C2DVector(0, 0));
    EXPECT_TRUE(EGL::Testing::WriteSerialized(table) == saved);
    // A new formation takes the free slot with its next reuse count.
    EXPECT_EQ(m_Formations->CreateMetaFormation(), 0x20001u);

    const std::string count = "<DefaultMemberCount>1</DefaultMemberCount>";
    const std::string member = "<EntityID>" + std::to_string(ID(a)) + "</EntityID>";
    const std::string bProfile = "<EntityID>" + std::to_string(ID(b)) + "</EntityID>";
    ASSERT_NE(saved.find(count), std::string::npos) << saved;
    ASSERT_NE(saved.find(member), std::string::npos);
    const std::pair<std::string, std::string> bad[] = {
        {count, "<DefaultMemberCount>129</DefaultMemberCount>"},
        {count, "<DefaultMemberCount>-1</DefaultMemberCount>"},
        {member, "<EntityID>0</EntityID>"},
        {member, "<EntityID>-5</EntityID>"},
        {member, bProfile},
        {"<TargetOrientation>1.5", "<TargetOrientation>nan"},
    };
    for (const auto& [from, to] : bad) {
        std::string text = saved;
        text.replace(text.find(from), from.size(), to);
        m_Formations->RemoveAll();
        // As after reading the entities: the member names its formation,
        // and a formation that fails to read does not tell it that it left.
        a->MetaFormationID = static_cast<int32_t>(id);
        EXPECT_THROW(EGL::Testing::ReadSerialized(table, text), Tw::CException) << to;
        EXPECT_EQ(m_Formations->GetNumberOfItems(), 0) << to;
        EXPECT_EQ(a->MetaFormationID, static_cast<int32_t>(id)) << to;
    }
}

}  // namespace
}  // namespace LogicTest
