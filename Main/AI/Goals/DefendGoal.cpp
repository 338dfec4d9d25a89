/*
 * Runs the defence of a computer player's walls as a look at the situation repeated at intervals.
 * DoProcess updates the gather goal each turn and calls Rethink once the interval has passed.
 * Rethink collects the threatening armies' units from a player fact, scores walls and gates by
 * distance, then releases, balances, mounts, places and sallies in that order. These steps share
 * the three army IDs and WallToUnitMap, and hand units to one another through the unassigned pool.
 * DoTerminate takes back the fact, the gather goal and the army marks.
 */
#include "AI/Goals/DefendGoal.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "AI/Facts/FactKinds.h"
#include "AI/Facts/UnitClusterFacts.h"
#include "AI/Goals/ArmyGather.h"
#include "AI/Goals/ArmyGoalBase.h"
#include "AI/Goals/AttackPlanGoal.h"
#include "AI/Goals/SiegeUnitGoals.h"
#include "AI/Military/AttackPlan.h"
#include "AI/Military/LogicAccess.h"
#include "AI/Military/MilitaryForces.h"
#include "AI/Military/MilitaryUnitInfo.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Players/AIPlayer.h"
#include "AI/Tasks/AttackTask.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Paths/CoarsePath.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallGate.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Reflection/MemberTableHelpers.inl"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EAI::CGoalDefend2, EAI::CGoalDefend2::kClassId);

namespace EAI {

namespace {

constexpr uint32_t kDefendFactWallDefence = FS::MakeFactCode("FDEF");
// Receives the entity ID of the least threatened gate, as the next fact does for wall segments.
// Each keeps its last value while nothing of its kind is threatened.
constexpr uint32_t kDefendFactGate = FS::MakeFactCode("FDGA");
constexpr uint32_t kDefendFactWall = FS::MakeFactCode("FDWS");
constexpr uint32_t kDefendFactThreatLevel = FS::MakeFactCode("DFTL");
constexpr uint32_t kDefendFactOminousArmies = FS::MakeFactCode("OARM");
constexpr float kDefendTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kDefendHalfPi = 0.5f * std::numbers::pi_v<float>;
// The unit size whose approach positions of the turrets count.
constexpr int32_t kDefendApproachUnitSize = 1;
constexpr int32_t kDefendPathUnitSize = 1;

// A player without this fact, or with a fact of another type under the code, is passed over
// silently.
void SetDefendFact(const CAIPlayer& player, uint32_t code, int32_t value) {
    if (auto* fact = player.GetFactAs<CFactSimpleNumericInt>(code)) fact->SetValue(value);
}

// Gives 0 when there is no ID manager; FindThreatenedEntities takes 0 as an unknown category and
// finds nothing.
uint32_t DefendCategoryID(const char* name) {
    Tw::CIDManager* ids = Tw::GetIDManagerByKey(EGL::kEntityCategoriesIDManagerKey);
    return ids != nullptr ? ids->GetIDByName(name) : 0;
}

// Into [0, 2 pi).
float WrapDefendAngle(float angle) { return EGL::CEntity::WrapOrientation(angle); }

// Where a threat unit counts from: a unit walking a path counts from the
// path's second point (the only one when it has one), else from where it
// stands.
EGL::C2DVector DefendThreatPosition(EGL::CEntity& entity) {
    const auto* moving = dynamic_cast<const EGL::CMovingEntity*>(&entity);
    if (moving == nullptr || !moving->IsMoving()) return entity.Position;
    std::vector<EGL::C2DVector> path;
    // The loop ends at the first movement behaviour that yields waypoints. For a path A, B, C the
    // unit counts from B, the point it is heading for rather than the one it stands on.
    for (uint32_t i = 0; i < entity.GetBehaviorCount() && path.empty(); ++i) {
        if (const auto* movement = dynamic_cast<const EGL::CMovementBehaviorBase*>(entity.GetBehavior(i))) {
            movement->GetDebugCoarseWaypoints(path);
        }
    }
    if (path.empty()) return entity.Position;
    return path.size() >= 2 ? path[1] : path.back();
}

// "OARM" still marks the army of the hunted unit as threatening; a unit it
// no longer records belongs to no threatening army.
bool IsHuntedArmyThreatening(CFactListOfOminousArmies* armies, const std::vector<SOminousArmy>& threatening,
                             int32_t hunted) {
    const CMilitaryUnitInfo* unit = armies != nullptr ? armies->UnitManager.GetUnit(hunted) : nullptr;
    if (unit == nullptr) return false;
    return std::any_of(threatening.begin(), threatening.end(),
                       [unit](const SOminousArmy& army) { return army.ArmyID == unit->GetArmyID(); });
}

// The sum of the strengths of the army's soldiers (not hidden).
float DefendSoldierStrength(CMilitaryUnitManager& units, int32_t army) {
    CMilitaryUnitManager::CUnitList soldiers;
    units.GetUnitsOfArmy(soldiers, army, kArmySoldierKinds, false, false);
    float strength = 0.0f;
    for (CMilitaryUnitInfo* unit : soldiers) strength += unit->GetStrength();
    return strength;
}

}  // namespace

int32_t CGoalDefend2::DoActivate() {
    // 0 tells Rethink that the armies are still to be reserved.
    LastRethinkTurn = 0;
    if (CAIPlayer* player = GetCore()) SetDefendFact(*player, kDefendFactWallDefence, 1);
    return GOAL_STATUS_ACTIVE;
}

int32_t CGoalDefend2::DoProcess(int32_t turn) {
    DefendGoal.Update(turn);
    // Stored turns are outside input: compare without overflow.
    if (static_cast<int64_t>(turn) < static_cast<int64_t>(LastRethinkTurn) + kRethinkInterval) {
        return GOAL_STATUS_ACTIVE;
    }
    return Rethink(turn);
}

void CGoalDefend2::DoTerminate() {
    CAIPlayer* player = GetCore();
    if (player != nullptr) SetDefendFact(*player, kDefendFactWallDefence, 0);
    // Ends the gather goal before the armies are released, and also when there is no player left
    // to release them for.
    DefendGoal.Reset();
    if (player == nullptr) return;
    for (int32_t army : {MountedArmyID, DefendingArmyID, SallyArmyID}) {
        // The IDs are -1 until the first Rethink reserves armies, so a goal ended before that has
        // nothing to release.
        if (IsArmyIndex(army)) player->General.GetForces().MarkArmy(army, false);
    }
}

int32_t CGoalDefend2::Rethink(int32_t turn) {
    CAIPlayer* player = GetCore();
    if (player == nullptr) return GOAL_STATUS_FAILED;
    CMilitaryForces& forces = player->General.GetForces();
    // Runs once per activation: the turn stored below is no longer 0 at the next call. A failed
    // reservation returns before that and leaves the 0 in place.
    if (LastRethinkTurn == 0) {
        MountedArmyID = forces.GetFreeArmyIndex();
        DefendingArmyID = forces.GetFreeArmyIndex();
        SallyArmyID = forces.GetFreeArmyIndex();
        if (SallyArmyID == -1) return GOAL_STATUS_FAILED;
        for (int32_t army : {MountedArmyID, DefendingArmyID, SallyArmyID}) forces.MarkArmy(army, true);
    }
    LastRethinkTurn = static_cast<uint32_t>(turn);

    auto* armies = player->GetFactAs<CFactListOfOminousArmies>(kDefendFactOminousArmies);
    std::vector<SOminousArmy> threatening;
    if (armies != nullptr) armies->GetThreateningArmies(threatening);
    CMilitaryUnitManager::CUnitList threatUnits;
    for (const SOminousArmy& army : threatening) {
        // Without the "OARM" fact the threatening list stays empty, so armies is not null inside
        // this loop.
        const CMilitaryUnitManager::CUnitList& units = armies->UnitManager.GetArmyList(army.ArmyID);
        threatUnits.insert(threatUnits.end(), units.begin(), units.end());
    }
    // A sally still queued or running keeps the goal alive after the last threat unit is gone, so
    // that ManageSally can still call it off.
    if (threatUnits.empty() && !IsSallyRunning(*player)) return GOAL_STATUS_COMPLETED;

    const std::vector<SThreatenedEntity> walls = FindThreatenedEntities("CityWallSegment", threatUnits);
    const std::vector<SThreatenedEntity> gates = FindThreatenedEntities("CityWallGate", threatUnits);
    if (!walls.empty() || !gates.empty()) {
        if (auto* level = player->GetFactAs<CFactDecisionFactor>(kDefendFactThreatLevel)) {
            level->SetValue(kThreatLevelWallsThreatened);
        }
    }
    // The order matters. Released units leave WallToUnitMap and so become candidates again,
    // balancing fills the mounted army before MountWalls picks from it, and the defending army
    // gets its units before it is placed. The sally comes last because it may take the defending
    // army apart.
    ReleaseWallMounts(*player, walls);
    BalanceArmies(*player, walls.size());
    MountWalls(*player, walls);
    PlaceDefendingArmy(*player, walls, gates);
    ManageSally(*player, armies, threatening);
    return GOAL_STATUS_ACTIVE;
}

std::vector<SThreatenedEntity> CGoalDefend2::FindThreatenedEntities(
    const char* category, const CMilitaryUnitManager::CUnitList& threatUnits) const {
    std::vector<SThreatenedEntity> found;
    const uint32_t categoryId = DefendCategoryID(category);
    const EGL::CEntityManager* entities = EGL::GetEntityManager();
    if (categoryId == 0 || entities == nullptr) return found;
    std::vector<EGL::C2DVector> sources;
    for (CMilitaryUnitInfo* unit : threatUnits) {
        EGL::CEntity* entity = unit->GetEntity();
        // Ammunition carts add no threat, and neither do units whose entity is gone.
        if (entity == nullptr || unit->GetUnitType() == UNIT_KIND_AMMUNITION_CART) continue;
        // Positions are worked out once here, since each may need a path lookup and is then
        // compared with many entities.
        sources.push_back(DefendThreatPosition(*entity));
    }
    for (int32_t slot = 0; slot <= entities->GetHighestUsedSlot(); ++slot) {
        const EGL::CEntity* entity = entities->GetSlot(slot).Item;
        if (entity == nullptr || entity->PlayerID != OwnerID || entity->IsRemoved() ||
            entity->GetAccessCategory() != EGL::AccessCategoryBuilding) {
            continue;
        }
        const EGL::CEntityProps* props = EntityTypeProps(entity->EntityType);
        if (props == nullptr || !props->HasCategory(categoryId)) continue;
        float threat = 0.0f;
        for (const EGL::C2DVector& source : sources) {
            const float distance = entity->Position.GetDistance(source);
            // The threat falls linearly with distance and adds up over the units. One at 1100 adds
            // 0.8 and one at 2750 adds 0.5, giving 1.3; a unit at exactly 5500 adds nothing.
            if (distance < kThreatRange) threat += 1.0f - distance / kThreatRange;
        }
        if (threat > 0.0f) found.push_back({static_cast<int32_t>(entity->GetID()), threat});
    }
    // Callers rely on this order: front() is the least threatened entity. The stable sort keeps
    // equal threats in slot order, so the chosen target does not change between rethinks for no
    // reason.
    std::stable_sort(found.begin(), found.end(),
                     [](const SThreatenedEntity& a, const SThreatenedEntity& b) { return a.Threat < b.Threat; });
    return found;
}

void CGoalDefend2::ReleaseWallMounts(CAIPlayer& player, const std::vector<SThreatenedEntity>& walls) {
    CMilitaryUnitManager& units = player.General.GetForces().GetUnitManager();
    // The iterator advances only at the end of the body, because erase already returns the next
    // pair.
    for (auto pair = WallToUnitMap.begin(); pair != WallToUnitMap.end();) {
        CMilitaryUnitInfo* unit = units.GetUnit(pair->second);
        // Stays null both for a unit that no longer exists and for one that now has another kind
        // of goal.
        auto* mount = unit != nullptr ? dynamic_cast<CGoalUnitMountWall*>(unit->GetGoal()) : nullptr;
        // A unit sent elsewhere since no longer mans this wall.
        if (mount == nullptr || mount->GetWallSegmentID() != pair->first) {
            pair = WallToUnitMap.erase(pair);
            continue;
        }
        const bool threatened = std::any_of(walls.begin(), walls.end(), [&](const SThreatenedEntity& wall) {
            return wall.EntityID == pair->first;
        });
        // Both conditions must hold: a threatened segment keeps its unit however long it has stood
        // there, and an unthreatened one keeps it until the duration is reached. The unit stays in
        // the mounted army, so MountWalls can send it to another segment in the same rethink.
        if (!threatened && mount->GetMountDuration() >= kReleaseMountDuration) {
            unit->SetGoal(nullptr);
            pair = WallToUnitMap.erase(pair);
            continue;
        }
        ++pair;
    }
}

// Aims at one mounted unit for each threatened segment, where wanted is the number of segments.
// Surplus units are not taken out of the mounted army when fewer segments are threatened.
void CGoalDefend2::BalanceArmies(CAIPlayer& player, size_t wanted) {
    CGeneral& general = player.General;
    CMilitaryUnitManager& units = general.GetForces().GetUnitManager();
    CMilitaryUnitManager::CUnitList list;
    units.GetUnitsOfArmy(list, MountedArmyID, kArmyAllKinds, true, false);
    const auto mounted = static_cast<int64_t>(list.size());
    const auto wantedCount = static_cast<int64_t>(wanted);
    if (mounted <= wantedCount) {
        int64_t missing = wantedCount - mounted;
        units.GetUnitsOfArmy(list, kArmyUnassigned, UNIT_KIND_RANGED, false, false);
        const auto free = static_cast<int64_t>(list.size());
        if (free < missing) {
            units.GetUnitsOfArmy(list, DefendingArmyID, UNIT_KIND_RANGED, false, false);
            // Takes from the defending army only what the unassigned pool lacks. With 5 segments,
            // 2 mounted, 1 free and 4 ranged defenders, missing is 3, 2 defenders move and missing
            // stays 3; with a single defender 1 moves and missing drops to 2.
            const int64_t moved = std::min<int64_t>(missing - free, static_cast<int64_t>(list.size()));
            for (int64_t i = 0; i < moved; ++i) {
                units.SetArmy(list[static_cast<size_t>(i)]->GetUnitID(), kArmyUnassigned);
            }
            // Lowers the request to what the pool now holds, so that the call below does not ask
            // for more ranged units than there are.
            missing = free + moved;
        }
        const auto count = static_cast<int32_t>(missing);
        general.AddUnitsToArmy(player, MountedArmyID, UNIT_KIND_RANGED, count, count, 0, true);
    }
    // The defending army is filled after the mounted one, because both draw on the same ranged
    // units and the walls go first.
    general.AddUnitsToArmy(player, DefendingArmyID, UNIT_KIND_RANGED, 1, 99, 0, true);
    general.AddUnitsToArmy(player, DefendingArmyID, UNIT_KIND_MELEE, 1, 99, 0, true);
}

void CGoalDefend2::MountWalls(CAIPlayer& player, const std::vector<SThreatenedEntity>& walls) {
    CMilitaryUnitManager& units = player.General.GetForces().GetUnitManager();
    CMilitaryUnitManager::CUnitList candidates;
    units.GetUnitsOfArmy(candidates, MountedArmyID, kArmyAllKinds, false, false);
    // A unit that mans a wall already stays there.
    std::erase_if(candidates, [this](CMilitaryUnitInfo* unit) {
        return std::any_of(WallToUnitMap.begin(), WallToUnitMap.end(),
                           [unit](const auto& pair) { return pair.second == unit->GetUnitID(); });
    });
    // Segments are served in list order, least threatened first, until the candidates run out.
    for (const SThreatenedEntity& wall : walls) {
        if (candidates.empty()) break;
        if (WallToUnitMap.count(wall.EntityID) != 0) continue;
        const auto* segment = dynamic_cast<EGL::CWallSegment*>(LiveEntity(static_cast<uint32_t>(wall.EntityID)));
        // Segments at a tenth of their health or less get no unit: of 1000 points, 100 is passed
        // over and 101 is still manned.
        if (segment == nullptr ||
            static_cast<float>(segment->Health) <= 0.1f * static_cast<float>(segment->GetMaxHealth())) {
            continue;
        }
        std::vector<EGL::C2DVector> references;
        // Distances are measured to the approach points of the segment's two turrets, not to the
        // segment itself. With neither turret found no candidate can be nearest, and the segment
        // is skipped.
        for (uint32_t turretId : {segment->GetFirstTurret(), segment->GetSecondTurret()}) {
            if (const EGL::CWallTurret* turret = EGL::CWallManager::GetWallTurretByID(turretId)) {
                references.push_back(turret->GetApproachPositionForSize(kDefendApproachUnitSize));
            }
        }
        auto nearest = candidates.end();
        float nearestDistance = 0.0f;
        for (auto candidate = candidates.begin(); candidate != candidates.end(); ++candidate) {
            const EGL::CEntity* entity = (*candidate)->GetEntity();
            if (entity == nullptr) continue;
            for (const EGL::C2DVector& reference : references) {
                const float distance = entity->Position.GetDistance(reference);
                // The comparison with end() lets the first measured distance win whatever its
                // size; after that only a strictly shorter one replaces it.
                if (nearest == candidates.end() || distance < nearestDistance) {
                    nearest = candidate;
                    nearestDistance = distance;
                }
            }
        }
        if (nearest == candidates.end()) continue;
        CMilitaryUnitInfo* chosen = *nearest;
        const int32_t status = chosen->SetGoal(
            std::make_unique<CGoalUnitMountWall>(OwnerID, static_cast<uint32_t>(chosen->GetUnitID()), wall.EntityID));
        // Recorded only once the mount goal has really started. Otherwise the unit stays among the
        // candidates and may be tried for the next segment.
        if (status == GOAL_STATUS_ACTIVE) {
            WallToUnitMap[wall.EntityID] = chosen->GetUnitID();
            candidates.erase(nearest);
        }
    }
}

void CGoalDefend2::PlaceDefendingArmy(CAIPlayer& player, const std::vector<SThreatenedEntity>& walls,
                                      const std::vector<SThreatenedEntity>& gates) {
    if (walls.empty() && gates.empty()) return;
    // Any threatened gate takes precedence over the segments, even when a segment has the lower
    // threat.
    const int32_t target = gates.empty() ? walls.front().EntityID : gates.front().EntityID;
    if (!gates.empty()) SetDefendFact(player, kDefendFactGate, gates.front().EntityID);
    if (!walls.empty()) SetDefendFact(player, kDefendFactWall, walls.front().EntityID);
    // An unchanged target keeps the gather goal already running, so the army is not sent off
    // afresh at every rethink. The two facts above are refreshed all the same.
    if (target == LastDefendWallID) return;
    const EGL::CEntity* entity = LiveEntity(static_cast<uint32_t>(target));
    if (entity == nullptr) return;
    // Stored only after the entity was found, so that a target that could not be resolved is tried
    // again at the next rethink.
    LastDefendWallID = target;
    float facing = 0.0f;
    if (const auto* gate = dynamic_cast<const EGL::CWallGate*>(entity)) {
        const EGL::CEntity* first = LiveEntity(gate->GetFirstTurret());
        const EGL::CEntity* second = LiveEntity(gate->GetSecondTurret());
        if (first != nullptr && second != nullptr) {
            // A gate takes its direction from the mean of its two turrets' orientations, turned by
            // a quarter circle; with a turret missing, facing stays 0.
            facing = WrapDefendAngle(0.5f * (first->Orientation + second->Orientation) + kDefendHalfPi);
        }
    } else {
        facing = WrapDefendAngle(entity->Orientation + kDefendHalfPi);
    }
    // A segment at (5000, 5000) with orientation 0 has a facing of a quarter turn, which puts the
    // army at (5000, 6800). The gather gets the opposite direction, three quarters of a turn.
    const EGL::C2DVector position(entity->Position.X + kDefendDistance * std::cos(facing),
                                  entity->Position.Y + kDefendDistance * std::sin(facing));
    DefendGoal.SetGoal(std::make_unique<CGoalArmyGather>(OwnerID, static_cast<uint32_t>(DefendingArmyID), position,
                                                         WrapDefendAngle(facing + std::numbers::pi_v<float>), false));
}

// Gives null before the armies are reserved, and for a plan goal that exists but is not active.
CGoalArmyProcessAttackPlan* CGoalDefend2::FindSallyAttack(CAIPlayer& player) const {
    CTaskAttackFSM* task = IsArmyIndex(SallyArmyID) ? FindAttackTask(player) : nullptr;
    CGoalArmyProcessAttackPlan* attack = task != nullptr ? task->FindAttackPlanGoal(SallyArmyID) : nullptr;
    return attack != nullptr && attack->GetGoalStatus() == GOAL_STATUS_ACTIVE ? attack : nullptr;
}

bool CGoalDefend2::IsSallyRunning(CAIPlayer& player) const {
    // A plan still waiting in the General's queue counts: sending it again
    // would start a second attack of the same army once both are taken.
    return FindSallyAttack(player) != nullptr ||
           (IsArmyIndex(SallyArmyID) && player.General.FindAttackPlanRecord(SallyArmyID) != nullptr);
}

void CGoalDefend2::ManageSally(CAIPlayer& player, CFactListOfOminousArmies* armies,
                               const std::vector<SOminousArmy>& threatening) {
    // A running sally is called off once the army it hunts no longer
    // threatens (once: a retreat that began is left to finish); a sally
    // under way is otherwise left to its attack.
    if (CGoalArmyProcessAttackPlan* attack = FindSallyAttack(player)) {
        // Needs no null check: FindSallyAttack has just found its goal through this same task.
        CTaskAttackFSM* task = FindAttackTask(player);
        const SAttackPlan* plan = task->FindAttackPlanRecord(SallyArmyID);
        if (plan != nullptr && attack->GetProcessState() != CGoalArmyProcessAttackPlan::PROCESS_RETREAT &&
            !IsHuntedArmyThreatening(armies, threatening, plan->PrimaryTarget)) {
            task->CancelAttack(SallyArmyID);
        }
        return;
    }
    // What is left at this point is a plan still waiting in the queue; it must not be pushed
    // twice.
    if (IsSallyRunning(player)) return;
    SOminousArmy enemy;
    if (armies == nullptr || !ChooseSallyEnemy(player, *armies, threatening, enemy)) return;
    // The strongest unit of the enemy army is the sally's target.
    int32_t target = 0;
    float strongest = 0.0f;
    for (CMilitaryUnitInfo* unit : armies->UnitManager.GetArmyList(enemy.ArmyID)) {
        if (unit->GetEntity() == nullptr) continue;
        const float strength = unit->GetStrength();
        // Testing target for 0 lets the first unit with an entity count even at strength 0. On
        // equal strength the earlier unit stays the target.
        if (target == 0 || strength > strongest) {
            target = unit->GetUnitID();
            strongest = strength;
        }
    }
    // The target is tested first because StrengthenSally moves units between armies, which must
    // not happen for a sally that has nobody to hunt.
    if (target == 0 || !StrengthenSally(player, enemy.Ranking)) return;
    SAttackPlan plan;
    plan.ArmyID = SallyArmyID;
    plan.PrimaryTarget = target;
    // Bit 7 needs no clearing because it is set anyway. Flags of 0x500 become 0 after the mask and
    // 0xE0 after the or, which leaves the value 1 in bits 7 to 10.
    plan.Flags = (plan.Flags & ~kSallyFlagsCleared) | kSallyFlagsSet;
    player.General.GetForces().PushAttackPlan(plan, false);
}

bool CGoalDefend2::ChooseSallyEnemy(CAIPlayer& player, CFactListOfOminousArmies& armies,
                                    const std::vector<SOminousArmy>& threatening, SOminousArmy& chosen) const {
    if (threatening.empty()) return false;
    // A single threatening army is taken without any path search, so it is hunted even if no path
    // reaches it.
    if (threatening.size() == 1) {
        chosen = threatening.front();
        return true;
    }
    // The army nearest to the home by the average coarse-path length to its
    // units (over the units a path reaches); an army no path reaches is
    // passed over.
    const EGL::CLandscape* landscape = EGL::GetLogicLandscape();
    if (landscape == nullptr) return false;
    const EGL::C2DVector home = player.GetHomePosition();
    bool found = false;
    float best = 0.0f;
    for (const SOminousArmy& army : threatening) {
        double total = 0.0;
        int32_t reached = 0;
        for (CMilitaryUnitInfo* unit : armies.UnitManager.GetArmyList(army.ArmyID)) {
            const EGL::CEntity* entity = unit->GetEntity();
            if (entity == nullptr) continue;
            EGL::CCoarsePath path(*landscape);
            path.SetPlayer(OwnerID, 0);
            if (!path.Calculate(home, entity->Position, false, kDefendPathUnitSize)) continue;
            total += path.GetLength(home);
            ++reached;
        }
        if (reached == 0) continue;
        // Unreached units count neither in the sum nor in the divisor. Path lengths of 3000 and
        // 5000 average 4000, so an army with one unit at 3500 is preferred; on a tie the earlier
        // army stays.
        const auto average = static_cast<float>(total / reached);
        if (!found || average < best) {
            chosen = army;
            best = average;
            found = true;
        }
    }
    return found;
}

bool CGoalDefend2::StrengthenSally(CAIPlayer& player, float ranking) {
    CGeneral& general = player.General;
    CMilitaryUnitManager& units = general.GetForces().GetUnitManager();
    const float defending = DefendSoldierStrength(units, DefendingArmyID);
    float sally = DefendSoldierStrength(units, SallyArmyID);
    // Refuses before any unit is moved when the two armies together are weaker than the enemy.
    // With ranking 10, 8 defending and 4 in the sally pass since 12 is enough, while 5 and 4 do
    // not.
    if (ranking == 0.0f || ranking > defending + sally) return false;
    if (sally > ranking) return true;
    CMilitaryUnitManager::CUnitList soldiers;
    units.GetUnitsOfArmy(soldiers, DefendingArmyID, kArmySoldierKinds, false, false);
    // The defenders go to the unassigned pool so that AddUnitsToArmy can pick from them. Those it
    // does not pick stay there until BalanceArmies fills the defending army at the next rethink.
    for (CMilitaryUnitInfo* soldier : soldiers) units.SetArmy(soldier->GetUnitID(), kArmyUnassigned);
    // Adds one unit at a time, melee before ranged, until the sally's strength reaches the
    // ranking. When the pool runs dry the units already added stay in the sally army and count at
    // the next attempt.
    for (int32_t i = 0; i < kSallyReinforcements && ranking - sally > 0.0f; ++i) {
        if (!general.AddUnitsToArmy(player, SallyArmyID, UNIT_KIND_MELEE, 1, 1, 0, false) &&
            !general.AddUnitsToArmy(player, SallyArmyID, UNIT_KIND_RANGED, 1, 1, 0, false)) {
            return false;
        }
        // Summed anew from the army, because the strength of the unit just added is not known
        // here.
        sally = DefendSoldierStrength(units, SallyArmyID);
    }
    return true;
}

void CGoalDefend2::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CGoalDefend2;
        Tw::InitMemberDescBaseClass<G, CGoal>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(G, LastRethinkTurn), "LastRethinkTurn", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, MountedArmyID), "MountedArmyID", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, DefendingArmyID), "DefendingArmyID", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, SallyArmyID), "SallyArmyID", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, LastDefendWallID), "LastDefendWallID", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, SallyEnemyArmy), "SallyEnemyArmy", 1);
        Tw::InitMemberDescMemberObject<CGoalSlot>(b.Next(), TW_MEMBER_OFFSET(G, DefendGoal), "DefendGoal", 1);
    });
    table.Serialize(serializer, this);

    const uint32_t count =
        serializer->BeginOfCollection("WallToUnitMap", static_cast<uint32_t>(WallToUnitMap.size()), 1);
    // One function serves both directions: the references are filled when reading and only read
    // out when writing, which keeps the two layouts the same.
    const auto element = [serializer](int32_t& wall, int32_t& unit) {
        serializer->BeginOfBlock("Element", 1, 1, 0);
        serializer->SerializeInt32(wall, "WallID", 0);
        serializer->SerializeInt32(unit, "UnitID", 0);
        serializer->EndOfBlock();
    };
    if (serializer->IsReading()) {
        WallToUnitMap.clear();
        for (uint32_t i = 0; i < count; ++i) {
            int32_t wall = 0;
            int32_t unit = 0;
            element(wall, unit);
            // If a stored collection names the same wall twice, the later unit wins.
            WallToUnitMap[wall] = unit;
        }
    } else {
        for (auto& [wall, unit] : WallToUnitMap) {
            // The map's key is const while the serializer takes a plain reference, so a copy is
            // passed.
            int32_t key = wall;
            element(key, unit);
        }
    }
    // Closes the collection for both branches and has to match the BeginOfCollection above.
    serializer->EndOfCollection();
}

}  // namespace EAI
