/*
 * Checks walls from the XML of their types up to the manager that ties the pieces together. Most
 * tests put turrets on the landscape, join them with finished segments, change one thing such as
 * health, a flag, a worker or the storehouse, and then read back the links on both sides. Turrets
 * list their segments, segments name their two turrets, and the manager holds the ids of both
 * along with the segment angles at each turret position, so one change has to show in all three
 * places. Flags and progress are often written directly to reach a state without playing up to it.
 * Ids are saved before a step that removes a piece, since the piece is looked up by id afterwards.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include <random>
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/LogicLandscapeForEntities.h"
#include "EGameLogic/Landscape/PlayerSectorPredicates.h"
#include "EGameLogic/Props/PreloadResourceIDs.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/SettlerProps.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallPlan.h"
#include "EGameLogic/Walls/tests/WallTestWorld.h"
#include "TwLib/Errors/Exception.h"

namespace WallTest {
namespace {

// Counts the events it receives in an int that belongs to the test, because the handler itself is
// handed to the entity and the test keeps no pointer to it. The int has to outlive every event the
// handler can still get.
class CCountingHandler final : public IEventHandler {
public:
    explicit CCountingHandler(int& count) : m_Count(count) {}
    void Handle(Tw::CEvent&) override { ++m_Count; }

private:
    int& m_Count;
};

// The four fixtures add nothing to the wall world. They exist because a gtest suite takes its name
// from its fixture class, so the tests group by subject in the results.
class WallPropsTest : public CWallWorld {};
class WallSegmentTest : public CWallWorld {};
class WallTurretTest : public CWallWorld {};
class WallManagerTest : public CWallWorld {};

constexpr float kPi = 3.14159265f;

// ---- type properties ------------------------------------------------------------------------------

TEST_F(WallPropsTest, TypeFilesReadWithTheirDefaults) {
    // The cast is unchecked and relies on this type having been registered with the segment
    // properties class; a gate type read this way would be undefined behaviour. The gate below
    // goes through dynamic_cast instead.
    const auto& segment = static_cast<const CWallSegmentProps&>(SegmentProps(TypeSegment));
    EXPECT_EQ(segment.TurretType, static_cast<uint32_t>(TypeTurretA));
    EXPECT_EQ(segment.MaxLength, 1000.0f);
    EXPECT_EQ(segment.MinMountableLength, 500.0f);
    EXPECT_EQ(segment.SoldierSlotCount, 3u);
    EXPECT_EQ(segment.MaxHeightDelta, 40u);
    EXPECT_TRUE(segment.IsMountable);
    EXPECT_EQ(segment.WallHeight, 300.0f);
    EXPECT_EQ(segment.CollapseEffectID, 1u);
    // A segment type without MinMountableLength is never mountable.
    const auto& plain = static_cast<const CWallSegmentProps&>(SegmentProps(TypePlainSegment));
    // FLT_MAX works as the default because no finite length lies above it, so the length condition
    // can't be met.
    EXPECT_EQ(plain.MinMountableLength, FLT_MAX);
    EXPECT_EQ(plain.AcceptableTurretTypes, std::vector<uint32_t>{TypeTurretB});

    // Turrets are always left at once, whatever the file says.
    const CWallTurretProps* turret = GetWallTurretProps(TypeTurretA);
    ASSERT_NE(turret, nullptr);
    EXPECT_TRUE(turret->CanLeaveImmediately);
    EXPECT_EQ(turret->ReplacementPriority, 1);
    EXPECT_EQ(turret->EndSegmentWaterType, static_cast<uint32_t>(TypeEndWater));
    EXPECT_EQ(GetTurretReplacementPriority(TypeTurretB), 5);
    // A type that is no turret gets priority 0, which ranks it below both turret types here (1 and
    // 5).
    EXPECT_EQ(GetTurretReplacementPriority(TypeSegment), 0);

    const auto* gate = dynamic_cast<const CWallGateProps*>(GetWallSegmentBaseProps(TypeGate));
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->SearchRadiusForHostiles, 1000.0f);
    EXPECT_EQ(gate->SearchIntervalForHostilesInSeconds, 1.0f);
    ASSERT_EQ(gate->GateAreas.size(), 1u);
    EXPECT_EQ(gate->GateAreas[0].Blocked2, C2DVector(100, 20));
    EXPECT_EQ(gate->CloseGateSubAnimIdx, 1);
}

TEST_F(WallPropsTest, MissingRequiredElementsFailTheType) {
    // Cuts the text from the first place the opening string is found through the end of the
    // closing string. If either is absent it returns an empty string, which the ASSERT_FALSE after
    // each use catches; otherwise a renamed element would let a test pass or fail for the wrong
    // reason.
    const auto without = [](std::string text, const std::string& open, const std::string& close) {
        const size_t from = text.find(open);
        const size_t to = text.find(close, from);
        if (from == std::string::npos || to == std::string::npos) return std::string();
        return text.erase(from, to + close.size() - from);
    };
    // The starting text is what the registered type writes, so the cut element is the only
    // difference from a form that reads well.
    const std::string gateText = WriteXml(*m_Props[TypeGate]);
    // The opening string has no closing bracket, so it matches whether or not attributes follow
    // the name. The later "<GateArea>" does have one and so can't match the start of "<GateAreas":
    // only the element inside goes and the collection's own tags stay.
    const std::string noAreas = without(gateText, "<GateAreas", "</GateAreas>");
    ASSERT_FALSE(noAreas.empty());
    CWallGateProps gate;
    EXPECT_THROW(ReadXml(gate, noAreas), Tw::CException);
    const std::string noLength = without(WriteXml(*m_Props[TypeSegment]), "<MaxLength>", "</MaxLength>");
    ASSERT_FALSE(noLength.empty());
    CWallSegmentProps segment;
    EXPECT_THROW(ReadXml(segment, noLength), Tw::CException);
    // An empty GateAreas collection is fine: the gate blocks no squares.
    const std::string emptyAreas = without(gateText, "<GateArea>", "</GateArea>");
    ASSERT_FALSE(emptyAreas.empty());
    CWallGateProps open;
    EXPECT_NO_THROW(ReadXml(open, emptyAreas));
    EXPECT_TRUE(open.GateAreas.empty());
}

TEST_F(WallPropsTest, PropsRoundTripThroughXml) {
    for (const uint32_t type : {uint32_t{TypeSegment}, uint32_t{TypeGate}, uint32_t{TypePlainSegment}}) {
        CEntityProps& props = *m_Props[type];
        const std::string first = WriteXml(props);
        // The gate needs its own class to read its elements back. The cast on the first arm gives
        // the conditional operator one common pointer type for both arms.
        std::unique_ptr<CEntityProps> copy(type == TypeGate ? static_cast<CEntityProps*>(new CWallGateProps())
                                                              : new CWallSegmentProps());
        ReadXml(*copy, first);
        // Two written forms are compared, not the fields one by one, so a field that is written
        // but not read back shows up here as soon as its value differs from the default.
        EXPECT_EQ(WriteXml(*copy), first) << type;
    }
}

TEST_F(WallPropsTest, AcceptableTurretsAndOfferedTypes) {
    const CWallSegmentBaseProps* segment = GetWallSegmentBaseProps(TypeSegment);
    // The three types accept turrets in different ways: the segment only its own turret type A,
    // the plain segment also the B in its acceptable list, and the gate both of the types it names
    // for its ends.
    EXPECT_TRUE(segment->IsAcceptableTurretType(TypeTurretA));
    EXPECT_FALSE(segment->IsAcceptableTurretType(TypeTurretB));
    EXPECT_TRUE(GetWallSegmentBaseProps(TypePlainSegment)->IsAcceptableTurretType(TypeTurretB));
    EXPECT_TRUE(GetWallSegmentBaseProps(TypeGate)->IsAcceptableTurretType(TypeTurretB));

    // One row: the two turret types a gate offers, the best type and priority held before the
    // offer, and what must be held after it.
    struct SCase {
        uint32_t first, second;
        int32_t startPriority;
        uint32_t startType, bestType;
        int32_t bestPriority;
    };
    // In the first two rows B wins with 5 whichever end it is on, so the order of the ends doesn't
    // matter. In the last row B would beat priority 0 with its 5, but it already is the best type,
    // so it is passed over and the priority stays 0.
    const SCase cases[] = {
        {TypeTurretA, TypeTurretB, 0, 0, TypeTurretB, 5},
        {TypeTurretB, TypeTurretA, 0, 0, TypeTurretB, 5},
        {TypeTurretA, TypeTurretA, 0, 0, TypeTurretA, 1},
        {TypeTurretA, TypeTurretA, 1, 99, 99, 1},  // equal priority does not win
        {TypeTurretB, TypeTurretB, 0, TypeTurretB, TypeTurretB, 0},  // the current best is skipped
    };
    for (const SCase& c : cases) {
        CWallGateProps gate;
        gate.FirstTurretType = c.first;
        gate.SecondTurretType = c.second;
        // The offer changes both values through references, so each row works on its own copies
        // and the table stays constant.
        int32_t priority = c.startPriority;
        uint32_t best = c.startType;
        OfferTurretTypes(&gate, priority, best);
        EXPECT_EQ(best, c.bestType);
        EXPECT_EQ(priority, c.bestPriority);
    }
    int32_t priority = 0;
    uint32_t best = 0;
    // Properties that belong to a turret and not to a segment or gate offer nothing, so the best
    // type stays at 0.
    OfferTurretTypes(GetWallTurretProps(TypeTurretB), priority, best);
    EXPECT_EQ(best, 0u);
}

// A gate type preloads its two animations and turret types (none for 0).
TEST_F(WallPropsTest, GatePreloadsItsAnimationsAndTurretTypes) {
    SPreloadResourceIDs lists;
    m_Props[TypeGate]->CollectResourceIDs(lists);
    // The opening and closing animations carry the same id in this type and both are listed: the
    // lists may hold duplicates.
    EXPECT_EQ(lists.Animations, (std::vector<uint32_t>{7, 7}));
    EXPECT_EQ(lists.EntityTypes, (std::vector<uint32_t>{TypeTurretA, TypeTurretB}));
    // Only one animation and one turret type are set here. The other two fields keep their 0 and
    // must not turn up as entries.
    CWallGateProps bare;
    bare.OpenGateAnimID = 7;
    bare.SecondTurretType = TypeTurretB;
    SPreloadResourceIDs few;
    bare.CollectResourceIDs(few);
    EXPECT_EQ(few.Animations, (std::vector<uint32_t>{7}));
    EXPECT_EQ(few.EntityTypes, (std::vector<uint32_t>{TypeTurretB}));
    SPreloadResourceIDs none;
    // An ordinary segment type contributes nothing to the lists, even though it does name a turret
    // type.
    m_Props[TypeSegment]->CollectResourceIDs(none);
    EXPECT_TRUE(none.Animations.empty() && none.EntityTypes.empty());
}

// ---- segments -----------------------------------------------------------------------------------

TEST_F(WallSegmentTest, SoldierSlotsSpreadOverTheFreeLength) {
    // 1300 apart, less 50 for each turret and 400: a free length of 800.
    CWallTurret* a = Turret(C2DVector(4000, 5000));
    CWallTurret* b = Turret(C2DVector(5300, 5000));
    auto* segment = static_cast<CWallSegment*>(Segment(a, b));
    ASSERT_NE(segment, nullptr);
    // Half of the 1300 between the two turret centres; the turrets' own size is not taken off
    // here, only in the free length.
    EXPECT_EQ(segment->GetHalfLength(), 650.0f);
    EXPECT_TRUE(segment->IsMountable());
    EXPECT_FLOAT_EQ(segment->GetFreeLength(), 800.0f);
    ASSERT_EQ(segment->GetSoldierSlots().size(), 3u);
    // The free length of 800 is centred on x 4650, so it runs from 4250 to 5050. Three slots cut
    // it into four gaps of 800 / 4 = 200, which puts them at 4450, 4650 and 4850 and keeps both
    // ends of the stretch clear.
    EXPECT_EQ(segment->GetSoldierSlots()[0], C2DVector(4450, 5000));
    EXPECT_EQ(segment->GetSoldierSlots()[1], C2DVector(4650, 5000));
    EXPECT_EQ(segment->GetSoldierSlots()[2], C2DVector(4850, 5000));
    EXPECT_EQ(segment->GetFreeSoldierSlotCount(), 3u);

    // The zero vector stands for "no slot left". Three takes must give something else, the fourth
    // gets it, and that failed take must not push the number in use past 3.
    for (int i = 0; i < 3; ++i) EXPECT_NE(segment->TakeNextSoldierSlot(), C2DVector());
    EXPECT_EQ(segment->TakeNextSoldierSlot(), C2DVector());
    EXPECT_EQ(segment->SoldierSlotsInUse, 3u);
    EXPECT_EQ(segment->GetFreeSoldierSlotCount(), 0u);

    // A new turret type at one end rebuilds the slots instead of adding a
    // second set, and the free count never wraps.
    CWallTurret* c = Turret(C2DVector(5300, 5000), TypeTurretB);
    segment->SetSecondTurret(c->GetID());
    EXPECT_EQ(segment->GetSoldierSlots().size(), 3u);
    // More slots in use than the type has: an unsigned 3 - 7 would come out as 4294967292 free
    // slots, so the count has to stop at 0.
    segment->SoldierSlotsInUse = 7;
    EXPECT_EQ(segment->GetFreeSoldierSlotCount(), 0u);
    segment->ClearSoldierSlotsInUse();
    EXPECT_EQ(segment->GetFreeSoldierSlotCount(), 3u);
    // Changing the segment's end also moves it between the turrets' lists: b, at the same place,
    // no longer lists it and c does.
    EXPECT_EQ(b->GetSegmentCount(), 0u);
    EXPECT_EQ(c->GetSegmentCount(), 1u);
}

TEST_F(WallSegmentTest, ShortOrUnmountableSegmentsGetNoSlots) {
    CWallTurret* a = Turret(C2DVector(4000, 5000));
    CWallTurret* b = Turret(C2DVector(4400, 5000));  // 400 long: not above 500
    CWallSegmentBase* shortOne = Segment(a, b);
    EXPECT_FALSE(shortOne->IsMountable());
    EXPECT_TRUE(shortOne->GetSoldierSlots().empty());
    // The free count is worked out from the type's slot number less those in use, not from the
    // slot list. It can therefore be 3 while the list is empty, so a caller who needs a position
    // must look at what the take returns.
    EXPECT_EQ(shortOne->GetFreeSoldierSlotCount(), 3u);
    CWallTurret* c = Turret(C2DVector(9000, 5000));
    // 5000 long, so length is no obstacle: this one is not mountable because its type isn't.
    CWallSegmentBase* plain = Segment(a, c, TypePlainSegment);
    EXPECT_FALSE(plain->IsMountable());
    EXPECT_TRUE(plain->GetSoldierSlots().empty());
    EXPECT_EQ(plain->GetFreeSoldierSlotCount(), 2u);
    // With an empty list the take fails like one with all slots used, and the counter stays at 0
    // although the free count says 3.
    EXPECT_EQ(shortOne->TakeNextSoldierSlot(), C2DVector());
    EXPECT_EQ(shortOne->SoldierSlotsInUse, 0u);
}

TEST_F(WallSegmentTest, AreasFollowTheLengthAndTheDisplayPartCarriesIt) {
    CWallTurret* a = Turret(C2DVector(4000, 5000));
    CWallTurret* b = Turret(C2DVector(5000, 5000));
    auto* segment = static_cast<CWallSegment*>(Segment(a, b));
    ASSERT_EQ(segment->GetBlockingAreas().size(), 1u);
    // The rectangle is relative to the segment's position, with x along the wall. Turrets 1000
    // apart give -500 to 500, while the 50 to either side doesn't depend on the length.
    EXPECT_EQ(segment->GetBlockingAreas()[0].Blocked1, C2DVector(-500, -50));
    EXPECT_EQ(segment->GetBlockingAreas()[0].Blocked2, C2DVector(500, 50));
    // The radius reaches the corner of the rectangle, not just the end of the wall: sqrt(500 * 500
    // + 50 * 50) is about 502.5.
    EXPECT_FLOAT_EQ(segment->GetBlockedAreaRadius(), C2DVector(500, 50).GetLength());
    // The sign is dropped, so -300 becomes 300. Kept as it is, it would swap the two corners of
    // the rectangles.
    segment->SetHalfLength(-300.0f);
    EXPECT_EQ(segment->HalfLength, 300.0f);
    EXPECT_EQ(segment->GetBuildBlockingAreas()[0].Blocked1, C2DVector(-300, -50));
    // The part is asked for by its id and comes back untyped, so the cast is right only for the id
    // that was passed in. An id the segment doesn't know gives null.
    auto* display = static_cast<IWallSegmentDisplay*>(segment->QueryDisplayPart(IWallSegmentDisplay::kPartId));
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->GetHalfLength(), 300.0f);
    EXPECT_EQ(segment->QueryDisplayPart(0x12345678u), nullptr);
    // The end points follow the half length and not the turrets: the centre 4500 less 300 gives
    // 4200 although the first turret stands at 4000.
    EXPECT_EQ(segment->GetStartPoint(), C2DVector(4200, 5000));
    EXPECT_EQ(segment->GetEndPoint(), C2DVector(4800, 5000));
    std::vector<C2DVector> points;
    // The attack points lie relative to the segment at the middle of its two long sides, so they
    // stay where they are when the length changes.
    segment->GetAttackPoints(points);
    EXPECT_EQ(points, (std::vector<C2DVector>{C2DVector(0, -50), C2DVector(0, 50)}));
}

// A segment blocks its own rectangles, as long as it is: from the start of
// its construction, again at a new length, and never while lifted.
TEST_F(WallSegmentTest, SegmentBlocksByItsOwnLength) {
    // The turrets come first and the call log is emptied after them, so that it holds the
    // segment's calls alone.
    CWallTurret* a = Turret(C2DVector(4000, 5000));
    CWallTurret* b = Turret(C2DVector(5000, 5000));
    m_WallLandscape.AreaCalls.clear();
    auto* segment = static_cast<CWallSegment*>(Segment(a, b));
    ASSERT_NE(segment, nullptr);
    using Calls = std::vector<std::string>;
    // Each entry gives the pivot's x and the range blocked about it. The vectors are compared
    // whole, so the order and number of calls count too.
    EXPECT_EQ(m_WallLandscape.AreaCalls, (Calls{"block 4500: -500..500", "build block 4500: -500..500",
                                                "block 4500: -500..500"}));
    m_WallLandscape.AreaCalls.clear();
    segment->SetHalfLength(300.0f);
    // Everything blocked at the old length is freed at that same length before the new one is
    // blocked. If the length changed first, only -300 to 300 would be freed, and the 200 at each
    // end of the old wall would stay blocked with no segment on it.
    EXPECT_EQ(m_WallLandscape.AreaCalls,
              (Calls{"unblock 4500: -500..500", "build unblock 4500: -500..500", "unblock 4500: -500..500",
                     "block 4500: -300..300", "block 4500: -300..300", "build block 4500: -300..300"}));
    // Lifted it stays lifted at a new length, and comes back at it.
    segment->RemoveBlocking();
    m_WallLandscape.AreaCalls.clear();
    segment->SetHalfLength(200.0f);
    EXPECT_TRUE(m_WallLandscape.AreaCalls.empty());
    // The flag is cleared by hand before the restore, so the restore finds a segment that no
    // longer counts as lifted. The range that comes back is the 200 set in the meantime, not the
    // 300 that was lifted.
    segment->EntityFlags &= ~CEntity::kFlagBlockingRemoved;
    segment->RestoreBlocking();
    EXPECT_EQ(m_WallLandscape.AreaCalls,
              (Calls{"block 4500: -200..200", "block 4500: -200..200", "build block 4500: -200..200"}));
    // Not yet under construction: it keeps off the ground.
    segment->ConstructionStarted = false;
    m_WallLandscape.AreaCalls.clear();
    segment->SetHalfLength(400.0f);
    segment->ApplyBlocking();
    EXPECT_TRUE(m_WallLandscape.AreaCalls.empty());
    segment->ConstructionStarted = true;
    segment->ApplyBuildingBlocking(false);
    EXPECT_EQ(m_WallLandscape.AreaCalls, (Calls{"block 4500: -400..400", "build block 4500: -400..400"}));
    // Going, it frees what it blocked.
    m_WallLandscape.AreaCalls.clear();
    // The freed range must be the one last blocked, here 400 to either side, or squares would
    // remain blocked after the segment is gone.
    segment->Delete(false);
    EXPECT_EQ(m_WallLandscape.AreaCalls, (Calls{"unblock 4500: -400..400", "build unblock 4500: -400..400",
                                                "unblock 4500: -400..400"}));
}

TEST_F(WallSegmentTest, RemovalUnlinksOnce) {
    CWallTurret* a = Turret(C2DVector(4000, 5000));
    CWallTurret* b = Turret(C2DVector(5000, 5000));
    CWallTurret* c = Turret(C2DVector(4000, 6000));
    CWallSegmentBase* ab = Segment(a, b);
    CWallSegmentBase* ac = Segment(a, c);
    ExpectLinksConsistent();
    // One record for each turret position, not one for each segment end: a, b and c give three,
    // and a's holds the angles of both its segments.
    EXPECT_EQ(m_Walls->GetOrientationRecords().size(), 3u);
    // Removed twice on purpose. A second unlinking could take another segment's angle out of a's
    // record or remove b again, so the checks below look for exactly one removal.
    ab->RemoveFromWorld(false);
    ab->RemoveFromWorld(false);
    EXPECT_EQ(a->Segments, std::vector<int32_t>{static_cast<int32_t>(ac->GetID())});
    EXPECT_TRUE(b->IsRemoved());  // its last segment went: removed without damage
    EXPECT_GT(b->Health, 0);
    EXPECT_EQ(m_Walls->GetSegments(), std::vector<uint32_t>{ac->GetID()});
    // The search returns an index, or -1 when the position has no record, so the index is checked
    // before it is used on the next line. b's record has gone altogether because its only angle
    // went.
    const int32_t record = m_Walls->FindOrientationRecord(a->Position);
    ASSERT_GE(record, 0);
    EXPECT_EQ(m_Walls->GetOrientationRecords()[record].Orientations.size(), 1u);
    EXPECT_EQ(m_Walls->FindOrientationRecord(b->Position), -1);
    delete ab;  // taken out of the world, owned by the caller
}

TEST_F(WallSegmentTest, DestructionLeavesRubbleAndEffectAsTheTypeSays) {
    CWallTurret* a = Turret(C2DVector(4000, 5000));
    CWallTurret* b = Turret(C2DVector(5000, 5000));
    CWallTurret* c = Turret(C2DVector(4000, 6000));
    CWallSegmentBase* ab = Segment(a, b);
    CWallSegmentBase* plain = Segment(a, c, TypePlainSegment);

    // With true the segment goes without a trace: neither an effect nor rubble.
    ab->OnDestroyed(true);
    EXPECT_EQ(CountEntitiesOfType(TypeRubble), 0u);
    EXPECT_TRUE(m_CountingTurn.Effects.empty());

    // Called directly, this does the collapse's effect and rubble but leaves the segment in the
    // world, so its position can still be compared below.
    ab->OnDestroyed(false);
    EXPECT_EQ(m_CountingTurn.Effects, std::vector<uint32_t>{1});
    ASSERT_EQ(CountEntitiesOfType(TypeRubble), 1u);
    // Slots are scanned from 1 up to the highest one in use. The cast picks out the rubble and
    // also passes over empty slots, as a dynamic_cast of null gives null.
    for (int32_t i = 1; i <= m_Manager->GetHighestUsedSlot(); ++i) {
        if (auto* rubble = dynamic_cast<CWallSegmentRubble*>(m_Manager->GetSlot(i).Item)) {
            EXPECT_EQ(rubble->HalfLength, 500.0f);
            EXPECT_EQ(rubble->Position, ab->Position);
            auto* display = static_cast<IWallSegmentDisplay*>(rubble->QueryDisplayPart(IWallSegmentDisplay::kPartId));
            ASSERT_NE(display, nullptr);
            EXPECT_EQ(display->GetHalfLength(), 500.0f);
        }
    }

    // No rubble doodad: the effect alone.
    plain->OnDestroyed(false);
    EXPECT_EQ(m_CountingTurn.Effects.size(), 2u);
    EXPECT_EQ(CountEntitiesOfType(TypeRubble), 1u);

    // A half-built segment leaves nothing.
    CWallTurret* d = Turret(C2DVector(6000, 6000));
    CWallSegmentBase* site = Segment(c, d);
    // The helper hands out finished segments, so both the progress and the record of ever having
    // been finished are set back to make this one half-built.
    site->ConstructionProgress = 0.5f;
    site->EverBeenFullyConstructed = false;
    site->OnDestroyed(false);
    EXPECT_EQ(m_CountingTurn.Effects.size(), 2u);
}

// A segment destroyed in play is crushed like a building and leaves its
// rubble once it has collapsed: one rubble, the segment's own.
TEST_F(WallSegmentTest, DestroyedSegmentLeavesOneRubble) {
    CWallTurret* a = Turret(C2DVector(4000, 5000));
    CWallTurret* b = Turret(C2DVector(5000, 5000));
    CWallSegmentBase* ab = Segment(a, b);
    // Copied beforehand so that the comparison at the end doesn't have to read a segment that has
    // left the world.
    const C2DVector where = ab->Position;
    ab->Hurt(ab->Health);
    // The damage alone leaves nothing yet: rubble appears during the turns that follow, when the
    // collapse is over.
    EXPECT_EQ(CountEntitiesOfType(TypeRubble), 0u);
    // Stops as soon as the segment is removed. The limit of 100 turns makes a collapse that never
    // ends fail at the assertion below and not hang the run.
    for (int32_t turn = 0; !ab->IsRemoved() && turn < 100; ++turn) ab->ExecuteTurn();
    ASSERT_TRUE(ab->IsRemoved());
    ASSERT_EQ(CountEntitiesOfType(TypeRubble), 1u);
    for (int32_t i = 1; i <= m_Manager->GetHighestUsedSlot(); ++i) {
        const CEntity* entity = m_Manager->GetSlot(i).Item;
        // Empty slots, entities already removed and other types are skipped, so only rubble still
        // in the world is compared.
        if (entity == nullptr || entity->IsRemoved() || entity->EntityType != TypeRubble) continue;
        const auto* rubble = dynamic_cast<const CWallSegmentRubble*>(entity);
        ASSERT_NE(rubble, nullptr);
        EXPECT_EQ(rubble->Position, where);
        EXPECT_EQ(rubble->HalfLength, 500.0f);
    }
}

TEST_F(WallSegmentTest, SegmentRoundTripsThroughItsStoredForm) {
    CWallTurret* a = Turret(C2DVector(4000, 5000));
    CWallTurret* b = Turret(C2DVector(5300, 5000));
    auto* segment = static_cast<CWallSegment*>(Segment(a, b));
    // One slot is taken so that the stored count is 1: a count that was not stored could not be
    // told from a fresh segment's 0.
    segment->TakeNextSoldierSlot();
    const std::string text = WriteXml(*segment);
    // The copy stands on its own, not registered with the world, and is filled only from the text.
    // Equal slots therefore show that the positions come through the stored form.
    CWallSegment copy;
    ReadXml(copy, text);
    EXPECT_EQ(copy.FirstTurret, a->GetID());
    EXPECT_EQ(copy.SecondTurret, b->GetID());
    EXPECT_EQ(copy.HalfLength, 650.0f);
    EXPECT_EQ(copy.SoldierSlotsInUse, 1u);
    EXPECT_EQ(copy.GetSoldierSlots(), segment->GetSoldierSlots());

    // A stored form with more slots than any segment has is refused.
    segment->SoldierSlots.assign(4097, C2DVector(1, 1));
    // Writing takes the 4097 slots without complaint; the limit is enforced on reading, where a
    // damaged file would otherwise decide how much gets allocated.
    const std::string broken = WriteXml(*segment);
    CWallSegment refused;
    EXPECT_THROW(ReadXml(refused, broken), Tw::CException);
}

// ---- turrets ------------------------------------------------------------------------------------

TEST_F(WallTurretTest, LastSegmentDestroyedCollapsesKnockedDownRemoves) {
    CWallTurret* a = Turret(C2DVector(4000, 5000));
    CWallTurret* b = Turret(C2DVector(5000, 5000));
    CWallSegmentBase* ab = Segment(a, b);
    // Hurting a segment by all its health brings it to 0 but leaves it linked. The deletion is
    // what unlinks it, and its health at that moment tells the turrets how they lost it.
    ab->Hurt(ab->Health);
    EXPECT_EQ(ab->Health, 0);
    ab->Delete(false);
    EXPECT_EQ(a->Health, 0);  // destroyed: they collapse like buildings
    EXPECT_EQ(b->Health, 0);
    EXPECT_TRUE(m_Walls->GetSegments().empty());

    CWallTurret* c = Turret(C2DVector(7000, 5000));
    CWallTurret* d = Turret(C2DVector(8000, 5000));
    CWallSegmentBase* cd = Segment(c, d);
    // This is the one difference from the first pair: the segment again goes with health 0, but
    // turrets already waiting for a knock-down are removed whole and do not collapse.
    c->WaitingForKnockDown = true;
    d->WaitingForKnockDown = true;
    cd->Hurt(cd->Health);
    cd->Delete(false);
    EXPECT_TRUE(c->IsRemoved());
    EXPECT_GT(c->Health, 0);
    // The count is only bounded, because a and b may still be listed while they collapse. What
    // matters is that c's id is gone.
    EXPECT_TRUE(m_Walls->GetTurrets().size() <= 2u);
    EXPECT_EQ(std::count(m_Walls->GetTurrets().begin(), m_Walls->GetTurrets().end(), c->GetID()), 0);

    // A collapsed turret with a collapse effect shows it and leaves rubble.
    m_CountingTurn.Effects.clear();
    a->OnDestroyed(false);
    EXPECT_EQ(m_CountingTurn.Effects, std::vector<uint32_t>{1});
    EXPECT_EQ(CountEntitiesOfType(TypeRubble), 1u);
    b->RemoveSegment(12345, true);  // not in the list: nothing happens
}

TEST_F(WallTurretTest, KnockDownGoesByTheWholeWallPiece) {
    CWallTurret* a = Turret(C2DVector(4000, 5000));
    CWallTurret* b = Turret(C2DVector(5000, 5000));
    CWallTurret* c = Turret(C2DVector(6000, 5000));
    CWallSegmentBase* ab = Segment(a, b);
    CWallSegmentBase* bc = Segment(b, c);
    ASSERT_TRUE(a->IsFullyConstructed());

    // A finished turret refuses a direct request; its segments decide.
    EXPECT_FALSE(a->CanBeKnockedDown(false));
    // The request on a finished turret has to be ignored silently, without setting the waiting
    // flag.
    a->KnockDown();
    EXPECT_FALSE(a->WaitingForKnockDown);

    // A finished segment waits, its turrets follow once all their segments wait.
    ab->KnockDown();
    EXPECT_TRUE(ab->WaitingForKnockDown);
    // Waiting costs no health; it only marks the segment until a worker starts on it.
    EXPECT_EQ(ab->Health, ab->GetTypeProps()->MaxHealth);
    // ab is a's only segment, so all of a's segments wait now and a follows at once, while b still
    // has bc.
    EXPECT_TRUE(a->WaitingForKnockDown);
    EXPECT_FALSE(b->WaitingForKnockDown);  // bc still stands
    EXPECT_FALSE(a->CanBeKnockedDown(false));
    // Now both segments of b wait, so b and c follow. Waiting and having started are separate
    // flags, and no worker has begun yet.
    bc->KnockDown();
    EXPECT_TRUE(b->WaitingForKnockDown);
    EXPECT_TRUE(c->WaitingForKnockDown);
    EXPECT_FALSE(b->StartedKnockDownProcess);

    // A battalion on a segment reports its leader's soldiers and leaves when
    // the segment is to be knocked down.
    CWallTurret* g = Turret(C2DVector(4000, 9000));
    CWallTurret* h = Turret(C2DVector(5000, 9000));
    CWallSegmentBase* manned = Segment(g, h);
    EXPECT_EQ(manned->GetBlockingLeader(), nullptr);
    EXPECT_EQ(manned->GetLeaderSoldierCount(), 0u);
    CEntity* leader = Create(LogicTest::TypeSettler, C2DVector(4500, 8800));
    CEntity* soldier = Create(LogicTest::TypeSoldier, C2DVector(4600, 8800));
    // The leader holds the link to the soldier and the soldier will hold the one to the segment.
    // The segment thus has to go from the blocking soldier back to its leader to count the
    // soldiers.
    leader->AttachEntity(ATTACHMENT_LEADER_SOLDIER, soldier->GetID(), 0, 0);
    int left = 0;
    leader->AddEventHandler(0x20102, new CCountingHandler(left));
    // Another kind of link to the same segment must not count, or soldiers blocking it as a
    // building would be taken for its garrison.
    soldier->AttachEntity(ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING, manned->GetID(), 0, 0);
    EXPECT_EQ(manned->GetLeaderSoldierCount(), 0u);  // not the wall's link
    soldier->DetachEntity(ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING, manned->GetID(), false);
    soldier->AttachEntity(ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, manned->GetID(), 0, 0);
    EXPECT_EQ(manned->GetBlockingLeader(), leader);
    ASSERT_EQ(manned->GetLeaderSoldierCount(), 1u);
    EXPECT_EQ(manned->GetLeaderSoldierID(0), soldier->GetID());
    manned->KnockDown();
    // Exactly one event for the leader. A second would mean that the battalion had been told to
    // leave twice.
    EXPECT_EQ(left, 1);

    // A half-built segment follows the building's knock-down only: without a
    // worker type it goes at once, and its turrets are left alone.
    CWallTurret* d = Turret(C2DVector(4000, 7000));
    CWallTurret* e = Turret(C2DVector(5000, 7000));
    CWallSegmentBase* site = Segment(d, e);
    site->ConstructionProgress = 0.5f;
    site->EverBeenFullyConstructed = false;
    site->KnockDown();
    EXPECT_TRUE(site->WaitingForKnockDown);
    // Health 0 shows that it goes straight down, unlike the finished segment above, which kept its
    // health while waiting.
    EXPECT_EQ(site->Health, 0);
    EXPECT_FALSE(d->WaitingForKnockDown);
    EXPECT_FALSE(e->WaitingForKnockDown);

    // An unfinished turret follows the building's knock-down too; a burning
    // one refuses.
    CWallTurret* f = Turret(C2DVector(8000, 7000));
    f->ConstructionProgress = 0.5f;
    f->EverBeenFullyConstructed = false;
    f->FireSize = 1.0f;
    EXPECT_FALSE(f->CanBeKnockedDown(false));
    f->FireSize = 0.0f;
    EXPECT_TRUE(f->CanBeKnockedDown(false));
    f->KnockDown();
    EXPECT_TRUE(f->WaitingForKnockDown);
    EXPECT_EQ(f->Health, 0);
    // A turret already waiting refuses a further request, so the knock-down can't be ordered
    // twice.
    EXPECT_FALSE(f->CanBeKnockedDown(false));
}

// Walks as the crow flies.
class CStraightWalks final : public IWalkDistanceService {
public:
    // Ignores sector, player and size and measures the straight line. With Flat set, any two
    // points are 1000 apart, which is how the tests bring about a tie.
    float GetWalkDistance(int32_t, int32_t, const C2DVector& from, const C2DVector& to, float, int32_t) const override {
        return Flat ? 1000.0f : std::sqrt(from.GetSquaredDistance(to));
    }
    bool Flat = false;  // every walk is as long
};

// The knock-down worker of a finished segment comes from the storehouse to
// the turret in its sector (the test sectors are 10 squares wide), else an
// idle worker near the wall comes; without either the knock-down is off.
class WallKnockDownTest : public CWallWorld {
protected:

    // The base world has to be up before the service is installed and the types are added. The
    // landscape then reports each position as free where it is, so approach positions are not
    // shifted by a search for free ground.
    void SetUp() override {
        CWallWorld::SetUp();
        m_PreviousWalks = SetWalkDistanceService(&m_Walks);
        m_WallLandscape.TargetIsFree = true;
        AddStoreAndWorkerTypes(CBuilding::kClassId);
    }
    // The earlier service goes back before anything else is taken down, because the installed one
    // is a member of this fixture and is gone once the test ends.
    void TearDown() override {
        SetWalkDistanceService(m_PreviousWalks);
        CWallWorld::TearDown();
    }
    // The player's one storehouse, at the position.
    void PlaceStore(C2DVector position) {
        // The old storehouse goes first, so the manager can only find the new one. On failure the
        // assertion below returns from this helper alone, which is also why the helper returns
        // void.
        if (m_Store != nullptr) m_Store->Delete(false);
        m_Store = Create(kStoreType, position, 1, 0, CBuilding::kClassId);
        ASSERT_EQ(m_Manager->GetStoreHouseID(1), m_Store->GetID());
    }
    // For these tests a worker is idle when its task state is 47 and its hands are empty. The
    // tests spoil one of the two to get a worker who may not be called.
    CEntity* IdleWorker(C2DVector position) {
        CEntity* worker = Create(kWorkerType, position, 1, 0, CSettler::kClassId);
        worker->AddBehavior(new CWorkerBehavior());
        worker->CurrentTaskState = 47;
        return worker;
    }

    CStraightWalks m_Walks;
    const IWalkDistanceService* m_PreviousWalks = nullptr;
    // Belongs to the entity manager, not the fixture, and is null until the first placement.
    CEntity* m_Store = nullptr;
};

TEST_F(WallKnockDownTest, TheTurretToApproachLiesInTheStorehousesSector) {
    CWallTurret* a = Turret(C2DVector(4000, 5000));
    CWallTurret* b = Turret(C2DVector(4800, 5000));
    CWallTurret* c = Turret(C2DVector(6000, 5000));
    CWallSegmentBase* ab = Segment(a, b);
    CWallSegmentBase* bc = Segment(b, c);
    EXPECT_EQ(ab->GetTurretToApproach(), nullptr);  // no storehouse
    EXPECT_FALSE(ab->CanBeKnockedDown(false));      // and nobody idle
    // With squares of 100 and sectors 10 squares wide, x 4000 to 4999 is one sector. That holds a,
    // b and this storehouse. b lies 100 to the side and a 700, both 2000 away in y, so b is
    // nearer.
    PlaceStore(C2DVector(4700, 3000));
    // Both in its sector: the nearer by walk.
    EXPECT_EQ(ab->GetTurretToApproach(), b);
    PlaceStore(C2DVector(4000, 3000));
    EXPECT_EQ(ab->GetTurretToApproach(), a);
    // With equal walks the choice has to be settled by a fixed rule, so that every run sends the
    // worker to the same turret.
    m_Walks.Flat = true;
    EXPECT_EQ(ab->GetTurretToApproach(), b);  // a tie takes the second
    m_Walks.Flat = false;
    // One in its sector.
    EXPECT_EQ(bc->GetTurretToApproach(), b);
    EXPECT_EQ(bc->GetTurretToApproachIfMountable(), b);
    // The guarded variant gives no turret for a segment that was never finished, even though one
    // lies in the right sector. The flag goes back at once, since the checks after it need a
    // finished segment.
    bc->EverBeenFullyConstructed = false;
    EXPECT_EQ(bc->GetTurretToApproachIfMountable(), nullptr);
    bc->EverBeenFullyConstructed = true;
    EXPECT_TRUE(bc->CanBeKnockedDown(false));
    // 6500 shares the sector 6000 to 6999 with c, while b at 4800 is out of reach, so the choice
    // moves to the other end.
    PlaceStore(C2DVector(6500, 3000));
    EXPECT_EQ(bc->GetTurretToApproach(), c);
    // Units going to the segment go to its turrets' approach positions; the
    // logic's landscape hands them to a unit blocking the segment.
    C2DVector first(1, 1);
    // Both start at (1, 1) and not at zero, so a position that was never written can't pass for
    // one that was cleared.
    C2DVector second(1, 1);
    EXPECT_EQ(bc->GetTurretApproachPositions(first, second, 1), 2u);
    EXPECT_EQ(first, b->GetApproachPositionForSize(1));
    EXPECT_EQ(second, c->GetApproachPositionForSize(1));
    EXPECT_FALSE(first.IsNearlyZero(1e-10f));
    // Built on null pointers: the position asked for here comes from the segment and its turrets
    // alone.
    CLogicLandscapeForEntities logicLandscape(nullptr, nullptr);
    C2DVector blocking;
    C2DVector blockingSecond;
    EXPECT_TRUE(logicLandscape.GetWallSegmentBlockingPosition(bc->GetID(), 0, blocking, blockingSecond, 1));
    EXPECT_EQ(blocking, first);
    EXPECT_EQ(blockingSecond, second);
    // A turret's id is refused, since only a segment has two turrets to stand at.
    EXPECT_FALSE(logicLandscape.GetWallSegmentBlockingPosition(b->GetID(), 0, blocking, blockingSecond, 1));
    // The field is cleared directly and not through the setter, so c still lists the segment and
    // putting the id back restores everything. With one turret only one position is counted, and
    // the second is reset to zero, not left over from the call before.
    bc->SecondTurret = 0;
    EXPECT_EQ(bc->GetTurretApproachPositions(first, second, 1), 1u);
    EXPECT_EQ(second, C2DVector());
    bc->SecondTurret = c->GetID();

    // Neither: only an idle worker near the wall can come.
    PlaceStore(C2DVector(9000, 3000));
    EXPECT_EQ(bc->GetTurretToApproach(), nullptr);
    EXPECT_FALSE(bc->CanBeKnockedDown(false));

    // Both candidates fail, each for one reason: the first is in a busy state, and the second is
    // idle and close by but has a good in its left hand.
    CEntity* busy = IdleWorker(C2DVector(5000, 6000));
    busy->CurrentTaskState = 12;
    CEntity* carrying = IdleWorker(C2DVector(5900, 5200));
    carrying->GetBehavior<CWorkerBehavior>()->Hands[CCivilUnitBehavior::kLeftHand].Current = CGoodAmount(1, 1);
    EXPECT_EQ(bc->FindTurretNearestToIdleWorker(), nullptr);
    // The worker is 300 from b and 900 from c in x, and 1000 from both in y, so b is the turret
    // and the worker's id comes back through the pointer.
    CEntity* idle = IdleWorker(C2DVector(5100, 6000));
    uint32_t chosen = 0;
    EXPECT_EQ(bc->FindTurretNearestToIdleWorker(&chosen), b);
    EXPECT_EQ(chosen, idle->GetID());
    EXPECT_TRUE(bc->CanBeKnockedDown(false));
    bc->KnockDown();
    EXPECT_TRUE(bc->WaitingForKnockDown);
    // Once the segment waits, the guarded variant no longer offers a turret, so the one chosen is
    // kept in a field for the rest of the knock-down.
    EXPECT_EQ(bc->GetTurretToApproachIfMountable(), nullptr);
    EXPECT_EQ(bc->TurretToApproachForKnockDown, b->GetID());
    // The worker knocks down at the turret and is linked to the segment.
    EXPECT_EQ(CBuilding::GetKnockDownTarget(idle->GetID()), b->GetID());
    // The worker carries two links, to the turret where it works and to the segment it is for.
    // Dropping only one of them later would leave it tied to a knock-down that is over.
    EXPECT_EQ(static_cast<uint32_t>(idle->ObservedEntities.GetLast(ATTACHMENT_WORKER_WALL_SEGMENT_TO_KNOCK_DOWN)),
              bc->GetID());
    // The work starts once for the segment and both turrets.
    bc->StartKnockDown(idle->GetID());
    EXPECT_TRUE(bc->StartedKnockDownProcess);
    EXPECT_TRUE(b->StartedKnockDownProcess);
    EXPECT_TRUE(c->StartedKnockDownProcess);
    EXPECT_EQ(bc->ObservedEntities.Count(ATTACHMENT_WORKER_BUILDING_TO_KNOCK_DOWN), 1u);
    // A second start by the same worker must not link it again, so the count stays at one.
    bc->StartKnockDown(idle->GetID());
    EXPECT_EQ(bc->ObservedEntities.Count(ATTACHMENT_WORKER_BUILDING_TO_KNOCK_DOWN), 1u);
    // Called off: the worker lets go of the turret and the segment, the
    // turrets stop waiting.
    ASSERT_TRUE(c->WaitingForKnockDown);  // b still holds ab
    bc->CancelKnockDown();
    EXPECT_FALSE(bc->WaitingForKnockDown);
    EXPECT_EQ(CBuilding::GetKnockDownTarget(idle->GetID()), 0u);
    EXPECT_FALSE(idle->ObservesEntityOfType(ATTACHMENT_WORKER_WALL_SEGMENT_TO_KNOCK_DOWN));
    // bc was c's only segment, so the cancel frees c. b never waited, because ab still stands.
    EXPECT_FALSE(c->WaitingForKnockDown);
}

// A turret goes down only while it stands above its segments and takes no
// damage doing so; a cancel makes it whole again, and a turret being rebuilt
// grows back at the knock-down rate.
TEST_F(WallTurretTest, TurretKnockDownFollowsItsSegments) {
    ASSERT_TRUE(LogicTest::SetLogicPropertyFloat(m_Rules, "KnockDownTimeFactor", 2.0f));
    static_cast<CBuildingProps&>(*m_Props[TypeTurretA]).ConstructionInfo.Time = 10;  // 1/100 a turn
    CWallTurret* a = Turret(C2DVector(4000, 5000));
    CWallTurret* b = Turret(C2DVector(5000, 5000));
    CWallSegmentBase* ab = Segment(a, b);
    CEntity* worker = Create(LogicTest::TypeSettler, C2DVector(4000, 5200));
    a->AttachEntity(ATTACHMENT_WORKER_BUILDING_TO_KNOCK_DOWN, worker->GetID(), 0, 0);
    // The worker is attached first, and the later steps are measured in fractions of this rate: at
    // zero they would show nothing.
    ASSERT_GT(a->GetKnockDownRate(), 0.0f);
    a->WaitingForKnockDown = true;
    const int32_t health = a->Health;
    a->UpdateKnockDown();  // level with its segment: nothing
    EXPECT_EQ(a->GetConstructionProgress(), 1.0f);
    // The segment drops to 0.5 while the turret is still at 1.0, so the turret now stands above it
    // and may go down a step. Its health is compared as well, because only the progress may fall.
    ab->ConstructionProgress = 0.5f;
    a->UpdateKnockDown();
    EXPECT_LT(a->GetConstructionProgress(), 1.0f);
    EXPECT_EQ(a->Health, health);

    // Set by hand so that the cancel has both flags to clear as well as the progress to bring back
    // to 1.
    a->StartedKnockDownProcess = true;
    a->CancelKnockDown();
    EXPECT_FALSE(a->WaitingForKnockDown);
    EXPECT_FALSE(a->StartedKnockDownProcess);
    EXPECT_EQ(a->GetConstructionProgress(), 1.0f);

    a->ConstructionProgress = 0.5f;
    a->IsCancellingKnockDown = true;
    // One turn from 0.5 brings only a step, so the turret must have grown and still be in the
    // cancelling state.
    a->ExecuteTurn();
    EXPECT_GT(a->GetConstructionProgress(), 0.5f);
    EXPECT_TRUE(a->IsCancellingKnockDown);
    // Half a step below the top, so a full step would end at 1 plus half the rate. The progress
    // has to stop at exactly 1, which also ends the cancelling.
    a->ConstructionProgress = 1.0f - a->GetKnockDownRate() / 2.0f;
    a->ExecuteTurn();
    EXPECT_EQ(a->GetConstructionProgress(), 1.0f);
    EXPECT_FALSE(a->IsCancellingKnockDown);
}

// A knock-down worker sent to a turret finds it due; the turret gives back
// and calls off for the first of its segments that is due.
TEST_F(WallKnockDownTest, TurretAnswersForItsSegmentDueForKnockDown) {
    CWallTurret* a = Turret(C2DVector(4000, 5000));
    CWallTurret* b = Turret(C2DVector(5000, 5000));
    CWallTurret* c = Turret(C2DVector(4000, 6000));
    CWallSegmentBase* ab = Segment(a, b);
    CWallSegmentBase* ac = Segment(a, c);
    const uint32_t stone = Tw::GetIDManagerByKey(kGoodsIDManagerKey)->GetIDByName("G_Stone");
    static_cast<CBuildingProps&>(*m_Props[TypeTurretA]).Cost.Amounts = {CGoodAmount(stone, 10)};
    // Through the base reference the call reaches the turret's own answer, which is yes even with
    // nothing due, so a worker sent here is not turned away. The qualified call on the next lines
    // skips that override and reads the building's own state.
    const CBuilding& asBuilding = *a;
    EXPECT_TRUE(asBuilding.IsWaitingForKnockDown());
    EXPECT_FALSE(a->CBuilding::IsWaitingForKnockDown());  // what the player and the plans see

    // Nothing due: the turret's own type gives back half its cost.
    CGoodAmounts back;
    // Half of the 10 stone. The result replaces what is in the list, so the same list can be used
    // for each query below without adding up.
    a->GetKnockDownCompensation(back);
    EXPECT_EQ(back.Amounts, (std::vector<CGoodAmount>{CGoodAmount(stone, 5)}));
    // ac due: what ac gives back (half of the 7 stone of 10 m of wall).
    ac->WaitingForKnockDown = true;
    // ac is 1000 long and costs 7 stone; half is 3.5, cut down to 3. The turret's own 5 is not
    // added to it.
    a->GetKnockDownCompensation(back);
    EXPECT_EQ(back.Amounts, (std::vector<CGoodAmount>{CGoodAmount(stone, 3)}));
    // A turret never finished answers for itself even though ac is due, which brings back the 5.
    a->EverBeenFullyConstructed = false;
    a->GetKnockDownCompensation(back);
    EXPECT_EQ(back.Amounts, (std::vector<CGoodAmount>{CGoodAmount(stone, 5)}));
    a->EverBeenFullyConstructed = true;
    // A gate gives back its type's cost.
    CWallTurret* d = Turret(C2DVector(7000, 5000));
    CWallTurret* e = Turret(C2DVector(7400, 5000), TypeTurretB);
    CWallSegmentBase* gate = Segment(d, e, TypeGate);
    // Half of the gate type's 9 stone is 4.5, cut down to 4; the 400 between the turrets doesn't
    // enter into it.
    gate->GetKnockDownCompensation(back);
    EXPECT_EQ(back.Amounts, (std::vector<CGoodAmount>{CGoodAmount(stone, 4)}));

    // Called off from the worker's side: ac stops through the building's
    // cancel alone (its own would stop the turrets too) and lets its worker
    // go; a due end piece stops as well, one not due is left alone.
    CEntity* worker = IdleWorker(C2DVector(4100, 5200));
    // The turret has to be chosen before the worker is attached, because attaching links the
    // worker to that turret as its knock-down target. The attachment is then repeated to show that
    // it does not double the link.
    ac->TurretToApproachForKnockDown = a->GetID();
    ac->AttachKnockDownWorker(worker->GetID());
    ac->AttachKnockDownWorker(worker->GetID());
    EXPECT_EQ(worker->ObservedEntities.Count(ATTACHMENT_WORKER_WALL_SEGMENT_TO_KNOCK_DOWN), 1u);
    ASSERT_EQ(CBuilding::GetKnockDownTarget(worker->GetID()), a->GetID());
    a->WaitingForKnockDown = true;
    // The end piece's type must allow knock-downs for its waiting to mean anything. The piece is
    // tied to the turret by hand through its id.
    static_cast<CBuildingProps&>(*m_Props[TypeEndWater]).CanBeKnockedDown = true;
    CBuilding* piece = CEntity::CastEntityToBuilding(Create(TypeEndWater, C2DVector(3800, 5000), 1, 0, CBuilding::kClassId));
    ASSERT_NE(piece, nullptr);
    piece->WaitingForKnockDown = true;
    a->ConnectionToBlockedTerrainEntityID = static_cast<int32_t>(piece->GetID());
    a->AbortKnockDown();
    EXPECT_FALSE(ac->WaitingForKnockDown);
    // ab was never due, so calling off ac must leave it alone.
    EXPECT_FALSE(ab->WaitingForKnockDown);
    EXPECT_FALSE(worker->ObservesEntityOfType(ATTACHMENT_WORKER_WALL_SEGMENT_TO_KNOCK_DOWN));
    EXPECT_EQ(CBuilding::GetKnockDownTarget(worker->GetID()), 0u);
    // The turret's own flag stays set: the call ends the segment's and the end piece's knock-down,
    // not the turret's waiting.
    EXPECT_TRUE(a->WaitingForKnockDown);
    EXPECT_FALSE(piece->WaitingForKnockDown);
    a->ConnectionToBlockedTerrainEntityID = 0;
}

// A turret that gives way to another at its place hands on the settlers in
// it, its knock-down worker and the weapon workers, and lets builders go.
TEST_F(WallKnockDownTest, ATurretGivingWayHandsOnWhatItHeld) {
    CWallTurret* a = Turret(C2DVector(4000, 5000));
    CWallTurret* b = Turret(C2DVector(5000, 5000));
    CWallSegmentBase* ab = Segment(a, b);
    CWallTurret* twin = Turret(C2DVector(4000, 5000), TypeTurretB);
    ASSERT_NE(twin, nullptr);
    // The newcomer starts as never finished, so that the check after the replacement shows it
    // taking this over from the old turret.
    twin->EverBeenFullyConstructed = false;
    const uint32_t aId = a->GetID();
    // The cast gives null if the entity is no settler, and the assertion after the five calls
    // checks them all before any is used.
    auto settlerAt = [this](C2DVector position) {
        return dynamic_cast<CSettler*>(Create(kWorkerType, position, 1, 0, CSettler::kClassId));
    };
    CSettler* inside = settlerAt(C2DVector(4000, 5000));
    CSettler* leaving = settlerAt(C2DVector(4000, 5100));
    CSettler* builder = settlerAt(C2DVector(4000, 5200));
    CSettler* carrier = settlerAt(C2DVector(4000, 5300));
    CSettler* gunner = settlerAt(C2DVector(4000, 5400));
    ASSERT_TRUE(inside != nullptr && leaving != nullptr && builder != nullptr && carrier != nullptr && gunner != nullptr);
    // Each of the five settlers is tied to the old turret in one way only, so a link that is not
    // handled can be told by its settler.
    inside->SetEnteredBuilding(aId);
    leaving->SetBuildingToLeave(aId);
    builder->AttachEntity(ATTACHMENT_WORKER_CONSTRUCTION_SITE, aId, 0, 0);
    carrier->AttachEntity(ATTACHMENT_WORKER_BUILDING_TO_APPROACH_TO_INSTALL_WEAPON, aId, 0, 0);
    gunner->AttachEntity(ATTACHMENT_WORKER_WEAPONSLOT, aId, 0, 0);
    CEntity* knocker = IdleWorker(C2DVector(4100, 5200));
    ab->WaitingForKnockDown = true;
    a->WaitingForKnockDown = true;
    // As above, the turret is set before the worker is attached so that the worker's target is the
    // old turret.
    ab->TurretToApproachForKnockDown = aId;
    ab->AttachKnockDownWorker(knocker->GetID());

    m_Walls->ReplaceTurret(aId, twin->GetID());
    // The old turret can't be found from here on, so the test works with the id saved before and
    // doesn't touch the old pointer again.
    ASSERT_EQ(CWallManager::GetWallTurretByID(aId), nullptr);
    const uint32_t twinId = twin->GetID();
    EXPECT_TRUE(twin->WasEverFullyConstructed());
    EXPECT_EQ(inside->GetAttachedEntityOfType(ATTACHMENT_SETTLER_ENTERED_BUILDING), twinId);
    // Counted as well as compared: the link has to move, and a count of 2 would mean the old one
    // stayed beside the new.
    EXPECT_EQ(inside->ObservedEntities.Count(ATTACHMENT_SETTLER_ENTERED_BUILDING), 1u);
    EXPECT_EQ(leaving->GetAttachedEntityOfType(ATTACHMENT_SETTLER_BUILDING_TO_LEAVE), twinId);
    EXPECT_FALSE(builder->ObservesEntityOfType(ATTACHMENT_WORKER_CONSTRUCTION_SITE));
    EXPECT_EQ(carrier->GetAttachedEntityOfType(ATTACHMENT_WORKER_BUILDING_TO_APPROACH_TO_INSTALL_WEAPON), twinId);
    EXPECT_EQ(gunner->GetAttachedEntityOfType(ATTACHMENT_WORKER_WEAPONSLOT), twinId);
    EXPECT_EQ(gunner->ObservedEntities.Count(ATTACHMENT_WORKER_WEAPONSLOT), 1u);
    // The knock-down goes on at the new turret.
    EXPECT_TRUE(twin->WaitingForKnockDown);
    // The segment's own note of the turret must change along with the worker's link, or the
    // segment would send its next worker to an id that is gone.
    EXPECT_EQ(ab->TurretToApproachForKnockDown, twinId);
    EXPECT_EQ(CBuilding::GetKnockDownTarget(knocker->GetID()), twinId);
    EXPECT_EQ(knocker->ObservedEntities.Count(ATTACHMENT_WORKER_BUILDING_TO_KNOCK_DOWN), 1u);
    EXPECT_EQ(knocker->ObservedEntities.Count(ATTACHMENT_WORKER_WALL_SEGMENT_TO_KNOCK_DOWN), 1u);
    EXPECT_EQ(knocker->GetAttachedEntityOfType(ATTACHMENT_WORKER_WALL_SEGMENT_TO_KNOCK_DOWN), ab->GetID());
    ExpectLinksConsistent();

    // Once the work has started the worker stays where it is.
    CWallTurret* other = Turret(C2DVector(5000, 5000), TypeTurretB);
    CEntity* second = IdleWorker(C2DVector(5100, 5200));
    b->WaitingForKnockDown = true;
    // This flag is the difference from the first replacement. With the work begun the link is
    // dropped and not moved, so the worker has no target afterwards.
    b->StartedKnockDownProcess = true;
    b->CBuilding::AttachKnockDownWorker(second->GetID());
    m_Walls->ReplaceTurret(b->GetID(), other->GetID());
    EXPECT_EQ(CBuilding::GetKnockDownTarget(second->GetID()), 0u);
    // ab is being worked on from its other end, so replacing b must not change the turret it has
    // noted.
    EXPECT_EQ(ab->TurretToApproachForKnockDown, twinId);
}

TEST_F(WallTurretTest, TwinOfHigherPriorityReplacesOnCompletion) {
    CWallTurret* a = Turret(C2DVector(4000, 5000));
    CWallTurret* b = Turret(C2DVector(5000, 5000));
    CWallTurret* c = Turret(C2DVector(4000, 6000));
    CWallSegmentBase* ab = Segment(a, b);
    CWallSegmentBase* ac = Segment(a, c);
    // A second wall puts its own unfinished turret of type B at a's place.
    CWallTurret* twin = Turret(C2DVector(4000, 5000), TypeTurretB, CBuilding::kCreatorFlagUnbuilt);
    ASSERT_NE(twin, nullptr);
    CWallTurret* e = Turret(C2DVector(3000, 5000), TypeTurretB);
    // The plain type is used because it accepts a B turret at its ends.
    CWallSegmentBase* twinSegment = Segment(twin, e, TypePlainSegment);
    // The pair is only noted here; nothing is replaced while the twin is unfinished. Reaching full
    // progress on the next step sets it off, with priority 5 against 1.
    CWallManager::SetTurretTwin(a->GetID(), twin->GetID());
    const uint32_t aId = a->GetID();
    twin->SetConstructionProgress(1.0f);
    EXPECT_EQ(CWallManager::GetWallTurretByID(aId), nullptr) << "the lower turret is gone";
    EXPECT_EQ(ab->FirstTurret, twin->GetID());
    EXPECT_EQ(ac->FirstTurret, twin->GetID());
    // The two segments taken over, ab and ac, plus the twin's own.
    EXPECT_EQ(twin->GetSegmentCount(), 3u);
    EXPECT_EQ(twinSegment->FirstTurret, twin->GetID());
    ExpectLinksConsistent();
    // The twin and b are the two ends of ab. b and c are each joined to the twin but not to one
    // another, and a shared neighbour is not enough.
    EXPECT_TRUE(twin->SharesSegmentWith(*b, false));
    EXPECT_FALSE(b->SharesSegmentWith(*c, false));
}

TEST_F(WallTurretTest, EndPieceTakesWaterBeforeTerrain) {
    // At (5000, 5000) the turret stands on square (50, 50), so the marks below lie on the squares
    // next to it.
    CWallTurret* a = Turret(C2DVector(5000, 5000));
    m_WallLandscape.Words[{51, 50}] = 0x2000;   // water east
    m_WallLandscape.Words[{49, 50}] = 0x10000;  // rock west
    m_WallLandscape.Words[{50, 49}] = 0x1000;
    a->ConnectToBlockedTerrain(true);
    CEntity* piece = BuildingSupport::LookupEntity(static_cast<uint32_t>(a->ConnectionToBlockedTerrainEntityID));
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->EntityType, static_cast<uint32_t>(TypeEndWater));
    // The piece points at the square it closes off: 0 for east. The west side in the second case
    // gives pi.
    EXPECT_NEAR(piece->Orientation, 0.0f, 1e-4f);
    // The argument decides how the piece starts: with true it comes finished with its full health,
    // with false, as further down, its progress is still below 1.
    EXPECT_EQ(piece->Health, 100);
    // Once connected it stays.
    a->ConnectToBlockedTerrain(true);
    EXPECT_EQ(CountEntitiesOfType(TypeEndWater), 1u);

    CWallTurret* b = Turret(C2DVector(9000, 9000));
    m_WallLandscape.Words[{89, 90}] = 0x10000;
    b->ConnectToBlockedTerrain(false);
    CEntity* rock = BuildingSupport::LookupEntity(static_cast<uint32_t>(b->ConnectionToBlockedTerrainEntityID));
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->EntityType, static_cast<uint32_t>(TypeEndTerrain));
    EXPECT_NEAR(rock->Orientation, kPi, 1e-4f);
    EXPECT_LT(CEntity::CastEntityToBuilding(rock)->ConstructionProgress, 1.0f);

    // No marked square beside it, so no piece is made and the id stays 0, the value that also
    // means "not yet connected".
    CWallTurret* free = Turret(C2DVector(15000, 15000));
    free->ConnectToBlockedTerrain(true);
    EXPECT_EQ(free->ConnectionToBlockedTerrainEntityID, 0);
}

TEST_F(WallTurretTest, TurretTypeFollowsItsBestFinishedSegment) {
    CWallTurret* a = Turret(C2DVector(4000, 5000));
    CWallTurret* b = Turret(C2DVector(5000, 5000));
    CWallTurret* c = Turret(C2DVector(4000, 6000));
    CWallSegmentBase* ab = Segment(a, b);
    CWallSegmentBase* ac = Segment(a, c);
    // Only segments of turret type A: no change.
    const uint32_t aId = a->GetID();
    a->CheckTurretType(0);
    EXPECT_EQ(CWallManager::GetWallTurretByID(aId), a);
    // A finished gate offering B wins: a turret of type B takes a's place
    // and all three pieces end at it.
    CWallTurret* d = Turret(C2DVector(3000, 5000));
    CWallSegmentBase* gate = Segment(d, a, TypeGate);
    ASSERT_NE(gate, nullptr);
    // The argument names a segment to leave out, which lets the check run as if the gate were
    // already gone. Without it only type A is on offer.
    a->CheckTurretType(gate->GetID());  // the gate itself does not count
    EXPECT_EQ(CWallManager::GetWallTurretByID(aId), a);
    // Counting the gate, B is offered with priority 5 against A's 1. The turret is replaced during
    // the call, so the pointer to the old one must not be used after it; the new id is read from a
    // segment.
    a->CheckTurretType(0);
    EXPECT_EQ(CWallManager::GetWallTurretByID(aId), nullptr);
    const uint32_t replacement = ab->FirstTurret;
    CWallTurret* b2 = CWallManager::GetWallTurretByID(replacement);
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(b2->EntityType, static_cast<uint32_t>(TypeTurretB));
    EXPECT_EQ(b2->Position, C2DVector(4000, 5000));
    EXPECT_EQ(ac->FirstTurret, replacement);
    // The turret was the gate's second end, and the new id has to land at that same end.
    EXPECT_EQ(gate->SecondTurret, replacement);
    ExpectLinksConsistent();
}

// ---- manager ------------------------------------------------------------------------------------

TEST_F(WallManagerTest, FindTurretNearHonoursRadiusAndTypes) {
    CWallTurret* a = Turret(C2DVector(4000, 5000));
    CWallTurret* b = Turret(C2DVector(20000, 20000), TypeTurretB);
    // A negative radius means no limit. From (19000, 19000) b is about 1414 away, so it is found
    // without a limit and not with 100.
    EXPECT_EQ(m_Walls->FindTurretNear(C2DVector(4100, 5000), -1.0f, 0), a->GetID());
    EXPECT_EQ(m_Walls->FindTurretNear(C2DVector(19000, 19000), -1.0f, 0), b->GetID());
    EXPECT_EQ(m_Walls->FindTurretNear(C2DVector(19000, 19000), 100.0f, 0), 0u);
    // Type A segments accept only A; the plain type also B.
    EXPECT_EQ(m_Walls->FindTurretNear(C2DVector(19000, 19000), -1.0f, TypeSegment), a->GetID());
    EXPECT_EQ(m_Walls->FindTurretNear(C2DVector(19000, 19000), -1.0f, TypePlainSegment), b->GetID());
    // A turret type is not a segment type, so no turret can be accepted for it and the answer is
    // 0.
    EXPECT_EQ(m_Walls->FindTurretNear(C2DVector(19000, 19000), -1.0f, TypeTurretA), 0u);
    // Measured from the corner of the turret's rectangle, which is about 141.4 out: twice that is
    // 282.8, and half of it with the flag set is 70.7.
    EXPECT_FLOAT_EQ(CWallManager::GetTurretSnapRadius(TypeTurretA, false), 2.0f * C2DVector(100, 100).GetLength());
    EXPECT_FLOAT_EQ(CWallManager::GetTurretSnapRadius(TypeTurretA, true), 0.5f * C2DVector(100, 100).GetLength());
    EXPECT_EQ(CWallManager::GetTurretSnapRadius(LogicTest::TypeSettler, false), 0.0f);
    EXPECT_TRUE(CWallManager::IsLowerTurretPriority(TypeTurretA, TypeTurretB));
    EXPECT_FALSE(CWallManager::IsLowerTurretPriority(TypeTurretB, TypeTurretA));
    EXPECT_TRUE(CWallManager::IsLowerTurretPriorityByID(a->GetID(), b->GetID()));
}

TEST_F(WallManagerTest, LinesCrossingWalls) {
    CWallTurret* a = Turret(C2DVector(4000, 5000));
    CWallTurret* b = Turret(C2DVector(5000, 5000));
    CWallTurret* c = Turret(C2DVector(6000, 5000));
    CWallSegmentBase* ab = Segment(a, b);
    Segment(b, c);
    C2DVector start;
    C2DVector end;
    CWallManager::GetSegmentLine(ab->GetID(), start, end);
    // The line runs 100 past each turret centre, from 4000 back to 3900 and from 5000 on to 5100,
    // so a line passing just beside a turret still counts as crossing.
    EXPECT_EQ(start, C2DVector(3900, 5000));
    EXPECT_EQ(end, C2DVector(5100, 5000));
    // The flag is true when the line stays clear of the segment, the reverse of a crossing test.
    struct SCase {
        C2DVector from, to;
        bool misses;
    };
    // Contact counts as a hit, as the second row shows. So does the third, though it ends at 3800,
    // 100 short of the segment's line: being collinear is enough.
    const SCase cases[] = {
        {C2DVector(4500, 4000), C2DVector(4500, 6000), false},  // straight across
        {C2DVector(4500, 4000), C2DVector(4500, 5000), false},  // touching at its end point
        {C2DVector(3500, 5000), C2DVector(3800, 5000), false},  // collinear, apart from it
        {C2DVector(4500, 4000), C2DVector(4600, 4500), true},   // stops short
        {C2DVector(100, 100), C2DVector(200, 200), true},       // far away
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(CWallManager::DoesLineMissSegmentByPoints(ab->GetID(), c.from, c.to), c.misses)
            << c.from.X << "," << c.from.Y << " " << c.to.X << "," << c.to.Y;
    }
    // x 5500 lies between b and c, so the manager has to look through all its segments and not
    // just the first. The next line stops at 4900, before the wall.
    EXPECT_FALSE(m_Walls->IsLineFreeOfWalls(C2DVector(5500, 4000), C2DVector(5500, 6000), 0));
    EXPECT_TRUE(m_Walls->IsLineFreeOfWalls(C2DVector(5500, 4000), C2DVector(5500, 4900), 0));
    // Installed for the sector predicates.
    EXPECT_FALSE(DoesLineMissWallSegment(ab->GetID(), C2DVector(4500, 4000), C2DVector(4500, 6000)));

    CEntity* north = Create(LogicTest::TypeSettler, C2DVector(4500, 6000));
    CEntity* south = Create(LogicTest::TypeSettler, C2DVector(4500, 4000));
    EXPECT_FALSE(m_Walls->IsLineFreeOfWallsBetweenEntities(north->GetID(), south->GetID()));
    // An id with no entity gives false, so a missing unit counts as not in view.
    EXPECT_FALSE(m_Walls->IsLineFreeOfWallsBetweenEntities(north->GetID(), 0));
    // Units on walls see over them.
    north->AttachEntity(ATTACHMENT_ENTITY_ON_WALLSEGMENT, ab->GetID(), 0, 0);
    south->AttachEntity(ATTACHMENT_ENTITY_ON_WALLSEGMENT, ab->GetID(), 0, 0);
    EXPECT_TRUE(m_Walls->IsLineFreeOfWallsBetweenEntities(north->GetID(), south->GetID()));
    // The ground height of 100 plus the type's wall height of 300. The segment itself stands on no
    // wall, and for that the answer is -1.
    EXPECT_FLOAT_EQ(CWallManager::GetWallWalkHeight(north->GetID()), 100.0f + 300.0f);
    EXPECT_EQ(CWallManager::GetWallWalkHeight(ab->GetID()), -1.0f);
}

TEST_F(WallManagerTest, WalkHeightOnAZeroLengthSegmentIsItsStartHeight) {
    CWallTurret* a = Turret(C2DVector(4000, 5000));
    CWallTurret* b = Turret(C2DVector(5000, 5000));
    auto* segment = static_cast<CWallSegment*>(Segment(a, b));
    // Written directly so that the length is exactly zero. Finding how far along the wall the unit
    // stands would divide by that length, and the result must not become infinite or NaN.
    segment->HalfLength = 0.0f;
    CEntity* unit = Create(LogicTest::TypeSettler, C2DVector(4500, 5000));
    unit->AttachEntity(ATTACHMENT_ENTITY_ON_WALLSEGMENT, segment->GetID(), 0, 0);
    const float height = CWallManager::GetWallWalkHeight(unit->GetID());
    EXPECT_TRUE(std::isfinite(height));
    EXPECT_FLOAT_EQ(height, 400.0f);
    unit->DetachEntity(ATTACHMENT_ENTITY_ON_WALLSEGMENT, segment->GetID(), false);
    unit->AttachEntity(ATTACHMENT_ENTITY_ON_WALLSEGMENT, a->GetID(), 0, 0);
    // A unit may be linked to a turret and not a segment; it then gets the same 100 + 300.
    EXPECT_FLOAT_EQ(CWallManager::GetWallWalkHeight(unit->GetID()), 400.0f);
}

TEST_F(WallManagerTest, CostsRoundUpInFloats) {
    CGoodAmounts cost;
    // 1000 / 100 / 3 * 2 is 6.67, and any fraction is charged in full, hence 7.
    CWallManager::GetWallCost(cost, TypeSegment, 1000.0f);
    ASSERT_EQ(cost.GetCount(), 1u);
    EXPECT_EQ(cost.GetAt(0).Amount, 7u);  // ceil(1000 / 100 / 3 * 2)
    CWallPlan plan;
    plan.SegmentType = TypeSegment;
    plan.Points = {C2DVector(0, 0), C2DVector(300, 0), C2DVector(600, 0)};
    // The points' distances are added up, 300 + 300, and the result replaces the 7 already in the
    // list.
    CWallManager::GetPlanCost(cost, plan);
    EXPECT_EQ(cost.GetAt(0).Amount, 4u);  // ceil(600 / 300 * 2)
    CWallGatePlan gate;
    gate.GateType = TypeGate;
    // A gate costs what its type says, whatever its length. A turret type after it must empty the
    // list, not leave these 9 standing.
    CWallManager::GetGatePlanCost(cost, gate);
    EXPECT_EQ(cost.GetAt(0).Amount, 9u);
    CWallManager::GetWallCost(cost, TypeTurretA, 1000.0f);
    EXPECT_TRUE(cost.IsEmpty());
    plan.IgnoreCost = true;
    // No economy is set up in this test, so the plan counts as affordable on the strength of the
    // flag alone.
    EXPECT_TRUE(CWallManager::CanAffordPlan(plan));

    // Sale compensation: half the cost between the turrets, truncated.
    CWallTurret* a = Turret(C2DVector(4000, 5000));
    CWallTurret* b = Turret(C2DVector(5000, 5000));
    CWallSegmentBase* segment = Segment(a, b);
    segment->GetKnockDownCompensation(cost);
    EXPECT_EQ(cost.GetAt(0).Amount, 3u);  // 7 * 0.5
}

TEST_F(WallManagerTest, OrientationRecords) {
    const C2DVector p(1000, 1000);
    // The same angle is added twice and both are kept: there is one entry for each segment, so
    // that removing one segment leaves the other's angle in place.
    m_Walls->AddSegmentOrientation(p, 1.0f);
    m_Walls->AddSegmentOrientation(p, 1.0f);
    m_Walls->AddSegmentOrientation(p, -kPi / 2);
    m_Walls->AddSegmentOrientation(C2DVector(2000, 2000), 0.5f);
    ASSERT_EQ(m_Walls->FindOrientationRecord(p), 0);
    const std::vector<float>& angles = m_Walls->GetOrientationRecords()[0].Orientations;
    ASSERT_EQ(angles.size(), 3u);
    EXPECT_EQ(angles[0], 1.0f);
    EXPECT_EQ(angles[1], 1.0f);
    // Angles are stored from 0 up to a full turn: -pi / 2 becomes 3 * pi / 2.
    EXPECT_NEAR(angles[2], 3 * kPi / 2, 1e-5f);
    // Each call takes out one entry only. The last one passes -pi / 2 as it was added, so it has
    // to be brought into the same range before it is compared, and with it the record goes.
    m_Walls->RemoveSegmentOrientation(p, 1.0f);
    m_Walls->RemoveSegmentOrientation(p, 1.0f);
    m_Walls->RemoveSegmentOrientation(p, -kPi / 2);
    EXPECT_EQ(m_Walls->FindOrientationRecord(p), -1);
    EXPECT_EQ(m_Walls->FindOrientationRecord(C2DVector(2000, 2000)), 0);  // the last took its place
    // A position without a record is ignored.
    m_Walls->RemoveSegmentOrientation(C2DVector(7, 7), 1.0f);
    EXPECT_EQ(m_Walls->GetOrientationRecords().size(), 1u);
}

TEST_F(WallManagerTest, ReplaceAndOrientTurrets) {
    CWallTurret* t = Turret(C2DVector(5000, 5000));
    CWallTurret* east = Turret(C2DVector(6000, 5000));
    CWallTurret* north = Turret(C2DVector(5000, 6000));
    Segment(t, east);
    // The second segment runs from north down to the turret: its approach
    // side points the other way.
    CWallSegmentBase* down = Segment(north, t);
    // Replacing a turret by itself must do nothing; otherwise it would hand its segments to itself
    // and then be removed.
    m_Walls->ReplaceTurret(t->GetID(), t->GetID());
    EXPECT_FALSE(t->IsRemoved());
    m_Walls->OrientTurret(t->GetID());
    // The segment to the east runs at 0, which is also 2 * pi, and the one coming down from the
    // north at 3 * pi / 2. 7 * pi / 4 is halfway between them; a plain average of 0 and 3 * pi / 2
    // would point to the opposite side.
    EXPECT_NEAR(t->Orientation, 7 * kPi / 4, 1e-4f);

    CWallTurret* other = Turret(C2DVector(5000, 5000), TypeTurretB);
    const uint32_t old = t->GetID();
    m_Walls->ReplaceTurret(old, other->GetID());
    EXPECT_EQ(CWallManager::GetWallTurretByID(old), nullptr);
    EXPECT_EQ(down->SecondTurret, other->GetID());
    EXPECT_EQ(other->GetSegmentCount(), 2u);
    ExpectLinksConsistent();
}

TEST_F(WallManagerTest, ExportedPlansAndStoredBlock) {
    CWallTurret* a = Turret(C2DVector(4000, 5000));
    CWallTurret* b = Turret(C2DVector(5000, 5000));
    Segment(a, b);
    std::vector<CWallPlan> walls;
    std::vector<CWallGatePlan> gates;
    m_Walls->ExportWallPlans(walls, gates);
    ASSERT_EQ(walls.size(), 1u);
    EXPECT_TRUE(gates.empty());
    EXPECT_TRUE(walls[0].UseOldFlipping);
    EXPECT_EQ(walls[0].PlayerId, 1);
    EXPECT_EQ(walls[0].SegmentType, static_cast<uint32_t>(TypeSegment));
    EXPECT_EQ(walls[0].TurretType, static_cast<uint32_t>(TypeTurretA));
    EXPECT_EQ(walls[0].Points, (std::vector<C2DVector>{a->Position, b->Position}));
    EXPECT_FALSE(walls[0].ForceFliped);  // no storehouse

    // The storehouse's side decides the flip: beyond 180 degrees from the
    // wall's direction, seen from the first turret.
    m_Manager->AddEntityTypeToCategory(CEntityManager::kCategoryStorehouse, TypeEndWater);
    struct SCase {
        C2DVector store;
        bool flipped;
    };
    // The wall runs east from (4000, 5000). The store at (4500, 6000) lies at about 63 degrees as
    // seen from there, so no flip; the one at (4500, 4000) lies at about 297, which is beyond 180.
    for (const SCase& c : {SCase{C2DVector(4500, 6000), false}, SCase{C2DVector(4500, 4000), true}}) {
        CEntityCreator creator;
        creator.EntityType = TypeEndWater;
        creator.Position = c.store;
        creator.PlayerID = 1;
        CEntity* store = BuildingSupport::LookupEntity(CWallManager::CreateEntity(creator));
        ASSERT_NE(store, nullptr);
        ASSERT_EQ(m_Manager->GetStoreHouseID(1), store->GetID());
        // Emptied before each export, so the size of 1 counts this export alone.
        walls.clear();
        m_Walls->ExportWallPlans(walls, gates);
        ASSERT_EQ(walls.size(), 1u);
        EXPECT_EQ(walls[0].ForceFliped, c.flipped);
        // The store goes before the next round, so that the next one is the storehouse the manager
        // finds.
        store->Delete(false);
    }

    const std::string text = WriteXml(*m_Walls);
    CWallManager copy;
    // A stray turret put in beforehand shows that reading replaces the lists and doesn't add to
    // them.
    copy.AddTurret(999);
    ReadXml(copy, text);
    EXPECT_EQ(copy.GetSegments(), m_Walls->GetSegments());
    EXPECT_EQ(copy.GetTurrets(), m_Walls->GetTurrets());
    ASSERT_EQ(copy.GetOrientationRecords().size(), 2u);
    EXPECT_EQ(copy.GetOrientationRecords()[1].Pos, b->Position);
    EXPECT_EQ(copy.GetOrientationRecords()[1].Orientations, m_Walls->GetOrientationRecords()[1].Orientations);
    EXPECT_EQ(WriteXml(copy), text);
}

TEST_F(WallManagerTest, LinksStayWholeThroughRandomBuildsReplacementsAndDestruction) {
    // The fixed seed repeats the same choices on each run, so a failing step can be reached again.
    std::mt19937 random(12345);
    std::vector<CWallTurret*> turrets;
    for (int i = 0; i < 12; ++i) {
        // A grid of four columns and three rows, 1500 apart: number 5 is column 1, row 1, at
        // (3500, 3500).
        turrets.push_back(Turret(C2DVector(2000.0f + 1500.0f * static_cast<float>(i % 4),
                                           2000.0f + 1500.0f * static_cast<float>(i / 4))));
    }
    for (int step = 0; step < 200; ++step) {
        // Built anew for each step from the manager's ids, because pointers from an earlier step
        // may belong to turrets that have been removed.
        std::vector<CWallTurret*> live;
        for (const uint32_t id : m_Walls->GetTurrets()) live.push_back(CWallManager::GetWallTurretByID(id));
        const int action = static_cast<int>(random() % 4);
        // Besides its own turn, building is the way out whenever there is too little to work on.
        // This also keeps the remainders in the other branches from dividing by zero.
        if (action == 0 || live.size() < 2 || m_Walls->GetSegments().empty()) {
            // Build: between two live turrets, or a new one.
            CWallTurret* a = live.size() > 0 ? live[random() % live.size()]
                                             : Turret(C2DVector(3000, 3000));
            CWallTurret* b = Turret(C2DVector(1000.0f + static_cast<float>(random() % 20000),
                                              1000.0f + static_cast<float>(random() % 20000)));
            // Two turrets at the same spot would give a segment of no length, so that pair is
            // skipped.
            if (a != nullptr && b != nullptr && a->Position != b->Position) Segment(a, b);
        } else if (action == 1) {
            // Replace a turret by a new one of the other type at its place.
            CWallTurret* old = live[random() % live.size()];
            CWallTurret* added =
                Turret(old->Position, old->EntityType == TypeTurretA ? TypeTurretB : TypeTurretA);
            m_Walls->ReplaceTurret(old->GetID(), added->GetID());
            // If the old turret had no segments, the new one gets none either and is taken out
            // again.
            if (added->GetSegmentCount() == 0) added->Delete(false);
        } else {
            // Destroy or knock down a segment.
            const std::vector<uint32_t>& segments = m_Walls->GetSegments();
            CWallSegmentBase* segment = CWallManager::GetWallSegmentBaseByID(segments[random() % segments.size()]);
            ASSERT_NE(segment, nullptr);
            // Action 2 destroys the segment, so turrets left without one collapse; action 3
            // deletes it in full health, so they are simply removed. Both paths must leave the
            // links whole.
            if (action == 2) segment->Hurt(segment->Health);
            segment->Delete(false);
        }
        // Turrets that never got a segment go again.
        for (const uint32_t id : std::vector<uint32_t>(m_Walls->GetTurrets())) {
            // The loop runs over a copy of the ids, because deleting a turret changes the
            // manager's list. An id from the copy may no longer have a turret, hence the null
            // check.
            CWallTurret* turret = CWallManager::GetWallTurretByID(id);
            if (turret != nullptr && turret->GetSegmentCount() == 0) turret->Delete(false);
        }
        ExpectLinksConsistent();
        // A failed check inside the helper doesn't stop this loop, so the result is tested here.
        // Stopping at once names the first step that broke a link and not the many that follow
        // from it.
        if (HasFatalFailure() || HasNonfatalFailure()) FAIL() << "after step " << step;
    }
}

}  // namespace
}  // namespace WallTest

