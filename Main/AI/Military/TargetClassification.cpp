/*
 * Decides what class of target an entity is and whether a unit of an army may go for it.
 * ClassifyTarget reduces an entity to one class out of the wanted bits. IsValidTargetForUnit
 * combines that class with the fight behavior's own attack test and, for gates and wall pieces,
 * with the approach and attachment checks. FilterTargetsForClass applies this to a candidate list,
 * and GetTargetMasks supplies the wanted bits for a battle kind and unit kind.
 */
#include "AI/Military/TargetClassification.h"

#include <algorithm>
#include <cmath>

#include "AI/Military/LogicAccess.h"
#include "AI/Military/MilitaryUnitInfo.h"
#include "AI/Military/MilitaryUnitManager.h"
#include "AI/Military/UnitKinds.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Landscape/PlayerSectorPredicates.h"
#include "EGameLogic/Military/SiegeTowerBehavior.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallGate.h"

namespace EAI {

namespace {

// Category numbers of the logic's built-in categories.
constexpr uint32_t kTargetCatCityBuilding = 3;
constexpr uint32_t kTargetCatOuterRim = 4;
constexpr uint32_t kTargetCatOutpost = 7;
constexpr uint32_t kTargetCatStorehouse = 8;
constexpr uint32_t kTargetCatGate = 11;
constexpr uint32_t kTargetCatSpecial = 24;

// Units reach a wall from the player sectors of this type.
constexpr uint32_t kWallApproachSectorType = 3;
constexpr float kWallApproachSearchRadius = 300.0f;
constexpr float kWallApproachSquareSize = 100.0f;
constexpr int32_t kTargetGateClosed = EGL::CWallGate::GateClosed;

constexpr uint32_t kTargetTowerKind = UNIT_KIND_SIEGE_TOWER;

bool TargetHasCategory(const EGL::CEntity& entity, uint32_t category) {
    const EGL::CEntityProps* props = entity.GetTypeProps();
    return props != nullptr && props->HasCategory(category);
}

bool IsCisternTarget(const EGL::CEntity& entity) {
    const EGL::CLogicConstantsEx1* addOn = EGL::GetLogicConstantsEx1();
    // The constants can be absent and the type can be 0; without the test for 0, an unset type
    // would match an entity of type 0.
    return addOn != nullptr && addOn->CisternEntityType != 0 && entity.EntityType == addOn->CisternEntityType;
}

bool IsGateTarget(const EGL::CEntity& entity) { return TargetHasCategory(entity, kTargetCatGate); }

EGL::CWallSegmentBase* AsTargetWallSegment(EGL::CEntity& entity) {
    auto* wall = dynamic_cast<EGL::CWallBase*>(&entity);
    return wall != nullptr ? wall->AsWallSegmentBase() : nullptr;
}

// The entity that observes the wall with the attachment type, 0 for none.
uint32_t AttachedToTargetWall(EGL::CEntity& wall, int32_t attachmentType) {
    return EGL::CEntityAttachments::GetAttachedEntityOfType(wall.ObserverEntities, attachmentType);
}

// A missing entity belongs to player 0.
int32_t TargetAttachmentOwner(uint32_t entity) {
    const EGL::CEntity* found = LiveEntity(entity);
    return found != nullptr ? found->PlayerID : 0;
}

// The first wanted category wins, so the answer depends on the mask: a building in categories 3
// and 8 is a city building when both classes are wanted, but a storehouse when only that class is.
uint32_t ClassifyBuildingTarget(const EGL::CEntity& entity, uint32_t wanted) {
    if ((wanted & TARGET_CLASS_OUTER_RIM) != 0 && (TargetHasCategory(entity, kTargetCatOuterRim) || IsCisternTarget(entity))) {
        return TARGET_CLASS_OUTER_RIM;
    }
    if ((wanted & TARGET_CLASS_CITY_BUILDING) != 0 && TargetHasCategory(entity, kTargetCatCityBuilding)) {
        return TARGET_CLASS_CITY_BUILDING;
    }
    if ((wanted & TARGET_CLASS_STOREHOUSE) != 0 && TargetHasCategory(entity, kTargetCatStorehouse)) {
        return TARGET_CLASS_STOREHOUSE;
    }
    if ((wanted & TARGET_CLASS_SPECIAL_BUILDING) != 0 && TargetHasCategory(entity, kTargetCatSpecial)) {
        return TARGET_CLASS_SPECIAL_BUILDING;
    }
    // Either gate bit in the mask is enough, and the answer carries both: wanted 0x10000 returns
    // 0x18000.
    if ((wanted & kTargetClassGates) != 0 && IsGateTarget(entity)) return kTargetClassGates;
    if ((wanted & TARGET_CLASS_OUTPOST) != 0 && TargetHasCategory(entity, kTargetCatOutpost)) return TARGET_CLASS_OUTPOST;
    return 0;
}

}  // namespace

uint32_t ClassifyTarget(uint32_t entityId, uint32_t wanted) {
    EGL::CEntity* entity = LiveEntity(entityId);
    if (entity == nullptr) return 0;
    if ((wanted & TARGET_CLASS_UNIT_KINDS) != 0) {
        // A leader is classified by his soldiers whichever leader kind is
        // asked for; only a wanted kind makes a target.
        const uint32_t kind = ClassifyUnit(entityId, wanted & TARGET_CLASS_UNIT_KINDS);
        if ((kind & wanted) != 0) return kind | TARGET_CLASS_UNIT;
    }
    if (const uint32_t building = ClassifyBuildingTarget(*entity, wanted)) return building;
    if ((wanted & kTargetClassWallPieces) == 0) return 0;
    // Gates are turned away here so that one does not pass as a wall segment when the search wants
    // walls but no gates.
    if (IsGateTarget(*entity) || AsTargetWallSegment(*entity) == nullptr) return 0;
    // A segment with a blocking attachment gets 0x80000 when that is wanted and otherwise counts
    // as a plain wall. With only 0x80000 wanted, an unoccupied segment gives 0.
    if ((wanted & TARGET_CLASS_BLOCKED_WALL) != 0 &&
        AttachedToTargetWall(*entity, EGL::ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT) != 0) {
        return TARGET_CLASS_BLOCKED_WALL;
    }
    return (wanted & kTargetClassWalls) != 0 ? kTargetClassWalls : 0;
}

std::vector<uint32_t> WallApproachSectors(int32_t player, uint32_t wallId, int32_t unitSize) {
    std::vector<uint32_t> sectors;
    EGL::CEntity* wall = LiveEntity(wallId);
    const EGL::CLandscape* landscape = EGL::GetLogicLandscape();
    if (wall == nullptr || landscape == nullptr || player < 0) return sectors;
    std::vector<EGL::C2DVector> points;
    wall->GetAttackPoints(points);
    const EGL::C2DVector origin = wall->GetPosition();
    EGL::CUnblockedInPlayerSectorTypeWithSizePredicate inSector(static_cast<uint32_t>(player), kWallApproachSectorType,
                                                                unitSize, landscape);
    for (const EGL::C2DVector& offset : points) {
        const EGL::C2DVector point = origin + offset.GetRotated(wall->Orientation);
        EGL::C2DVector found;
        if (!landscape->FindNearestPositionWithPredicate(point, kWallApproachSearchRadius, inSector, found)) continue;
        // Rounding down matters for negative coordinates: -50 gives square -1, where a plain cast
        // would give 0. Sector type and unit size must match those of the search above.
        const uint32_t sector = landscape->GetPlayerSectorAt(
            static_cast<uint32_t>(player), kWallApproachSectorType, static_cast<int32_t>(std::floor(found.X / kWallApproachSquareSize)),
            static_cast<int32_t>(std::floor(found.Y / kWallApproachSquareSize)), unitSize);
        if (sector != 0 && std::find(sectors.begin(), sectors.end(), sector) == sectors.end()) sectors.push_back(sector);
    }
    return sectors;
}

bool CanFightBehaviorAttack(EGL::CStationaryFightBehavior& fight, EGL::CEntity& target) {
    const int32_t test = fight.TestAttackFeasibility(target, EGL::CStationaryFightBehavior::kKindOrdered);
    return test != 0 && (test & 0x7) == 0;
}

bool IsValidTargetForUnit(const SArmyTargetContext& army, uint32_t unitKind, uint32_t targetId, CMilitaryUnitInfo& unit) {
    EGL::CEntity* target = LiveEntity(targetId);
    // The behavior is fetched only for a live target, so the one null check below covers both
    // pointers.
    EGL::CStationaryFightBehavior* fight = target != nullptr ? unit.GetFightBehavior() : nullptr;
    if (fight == nullptr) return false;
    if ((unitKind & kTargetTowerKind) != 0) {
        const auto* tower = dynamic_cast<const EGL::CSiegeTowerBehavior*>(fight);
        // A tower at its segment skips the feasibility, class and approach checks below.
        if (tower != nullptr && tower->SegmentID != 0 && static_cast<uint32_t>(tower->SegmentID) == targetId) return true;
    }
    if (!CanFightBehaviorAttack(*fight, *target)) return false;
    // Accepted before the masks are asked, so neither class nor wall checks apply; the attack test
    // above still does.
    if (army.PrimaryTarget != 0 && targetId == army.PrimaryTarget) return true;
    // Without a Masks function both masks are 0, ClassifyTarget finds no class, and only the two
    // cases above can succeed.
    const STargetMasks masks = army.Masks ? army.Masks(unitKind) : STargetMasks{};
    const uint32_t targetClass = ClassifyTarget(targetId, masks.Preferred | masks.Other);
    if (targetClass == 0) return false;
    if ((targetClass & kTargetClassGatesAndWalls) == 0) return true;
    return IsWallPieceOpenToAttack(army.Player, targetId);
}

bool IsWallPieceOpenToAttack(int32_t player, uint32_t wallId) {
    EGL::CEntity* wall = LiveEntity(wallId);
    if (wall == nullptr) return false;
    if (AsTargetWallSegment(*wall) == nullptr) return true;
    const bool reachable = !WallApproachSectors(player, wallId, 1).empty();
    const bool gate = IsGateTarget(*wall);
    if (!gate && !reachable) return false;
    auto* gateEntity = dynamic_cast<EGL::CWallGate*>(wall);
    // An unreachable gate is refused only while closed; in another state it goes on to the
    // attachment checks.
    if (gate && gateEntity != nullptr && gateEntity->GetGateState() == kTargetGateClosed && !reachable) return false;
    // A missing attachment reads as owner 0, so for a player number above 0 an unoccupied piece
    // gets past both owner checks, as does one held by another player.
    if (TargetAttachmentOwner(AttachedToTargetWall(*wall, EGL::ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT)) == player) {
        return false;
    }
    return TargetAttachmentOwner(AttachedToTargetWall(*wall, EGL::ATTACHMENT_SIEGETOWER_WALL)) != player;
}

void FilterTargetsForClass(const SArmyTargetContext& army, CTargetList& list, uint32_t unitKinds) {
    CMilitaryUnitManager::CUnitList units;
    if (army.Units != nullptr) army.Units->GetUnitsOfArmy(units, army.ArmyID, unitKinds, false, false);
    if (units.empty()) {
        list.clear();
        return;
    }
    // One capable unit is enough to keep a candidate, and the survivors keep their order.
    // unitKinds is handed on as the whole mask, not as each unit's own kind, so the class masks
    // are those of the group.
    std::erase_if(list, [&](const STargetCandidate& candidate) {
        return std::none_of(units.begin(), units.end(), [&](CMilitaryUnitInfo* unit) {
            return unit != nullptr && IsValidTargetForUnit(army, unitKinds, candidate.EntityID, *unit);
        });
    });
}

bool GetTargetMasks(STargetMasks& masks, int32_t battleKind, uint32_t unitKind, uint32_t blocked,
                    const SBattleTargetState& state) {
    STargetMasks found;
    switch (battleKind) {
        case BATTLE_KIND_WIPE_OUT_BUILDINGS:
            // Soldiers first: the soldiers' search asks with every unit kind.
            if ((unitKind & (UNIT_KIND_MELEE | UNIT_KIND_RANGED)) != 0) {
                found.Preferred = TARGET_CLASS_UNIT_KINDS;
                // The wider mask needs both conditions. 0x1E50000 is outposts, special buildings,
                // storehouses and city buildings plus one bit each of walls and gates, which is
                // enough for ClassifyTarget; 0x1200000 is outposts and city buildings.
                found.Other = !state.WayClearForAnyone && state.SoldiersOnly ? 0x1E50000 : 0x1200000;
            } else if ((unitKind & UNIT_KIND_BATTERING_RAM) != 0) {
                found = state.WayClearForSiegeEngines ? STargetMasks{0xE18000, kTargetClassGates}
                                                      : STargetMasks{kTargetClassGates, 0};
            } else if ((unitKind & UNIT_KIND_SIEGE_TOWER) != 0) {
                found = state.WayClearForSiegeEngines ? STargetMasks{0, 0} : STargetMasks{kTargetClassWalls, 0};
            } else if ((unitKind & UNIT_KIND_CATAPULT) != 0) {
                // 0x80400 is blocked walls plus unit kind bit 0x400; 0x1078000 is outposts plus
                // the gate and wall bits. Once the way is clear, the first moves to Other and the
                // second is dropped.
                found = state.WayClearForSiegeEngines ? STargetMasks{0, 0x80400} : STargetMasks{0x80400, 0x1078000};
            }
            break;
        case BATTLE_KIND_RAID:
            found = STargetMasks{state.PreferedTargets & ~state.BlockedTargetTypes, kTargetClassGates};
            break;
        default:
            return false;
    }
    // A unit kind without a branch above arrives here with two zero masks and still returns true.
    // As an example of blocking, 0x78000 turns 0x1078000 into 0x1000000, outposts alone.
    masks.Preferred = found.Preferred & ~blocked;
    masks.Other = found.Other & ~blocked;
    return true;
}

}  // namespace EAI
