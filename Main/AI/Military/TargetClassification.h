#pragma once
// Target classes: what an army goal may attack, as a bit set the target
// searches ask for and answer with.  A unit's class is its unit kind with
// TARGET_CLASS_UNIT; every other entity falls into one group of buildings
// or wall pieces.  Also here: which targets a unit of an army may attack,
// the sectors from which a wall can be approached, and the target classes
// each battle kind searches with per unit kind.

#include <cstdint>
#include <functional>
#include <vector>

#include "AI/Military/TargetSearch.h"

namespace EGL {
class CEntity;
class CStationaryFightBehavior;
}  // namespace EGL

namespace EAI {

class CMilitaryUnitInfo;
class CMilitaryUnitManager;

enum ETargetClass : uint32_t {
    TARGET_CLASS_UNIT_KINDS = 0xFFF,  // the unit kinds a search may want
    TARGET_CLASS_UNIT = 0x4000,       // added to a unit's kind
    TARGET_CLASS_GATE = 0x8000,       // a gate is 0x8000 and 0x10000
    TARGET_CLASS_GATE_2 = 0x10000,
    TARGET_CLASS_WALL = 0x20000,  // a wall segment is 0x20000 and 0x40000
    TARGET_CLASS_WALL_2 = 0x40000,
    TARGET_CLASS_BLOCKED_WALL = 0x80000,  // a segment a battalion stands on
    TARGET_CLASS_OUTER_RIM = 0x100000,    // also the add-on's cisterns
    TARGET_CLASS_CITY_BUILDING = 0x200000,
    TARGET_CLASS_STOREHOUSE = 0x400000,
    TARGET_CLASS_SPECIAL_BUILDING = 0x800000,
    TARGET_CLASS_OUTPOST = 0x1000000,
};
constexpr uint32_t kTargetClassGates = TARGET_CLASS_GATE | TARGET_CLASS_GATE_2;
constexpr uint32_t kTargetClassWalls = TARGET_CLASS_WALL | TARGET_CLASS_WALL_2;
constexpr uint32_t kTargetClassWallPieces = kTargetClassWalls | TARGET_CLASS_BLOCKED_WALL;
constexpr uint32_t kTargetClassGatesAndWalls = kTargetClassGates | kTargetClassWallPieces;

// The class of the entity among the wanted ones (0 for an entity that does
// not exist or is of no wanted class).  The first match wins: unit kinds,
// outer-rim buildings, city buildings, storehouses, special buildings,
// gates, outposts, wall segments.
uint32_t ClassifyTarget(uint32_t entity, uint32_t wanted);

// The player sectors (type 3, for the unit size) from which units of the
// player can reach the wall: for each approach point of the wall, the
// sector of the nearest square within 300 world units that lies in such a
// sector; each sector once, 0 never.
std::vector<uint32_t> WallApproachSectors(int32_t player, uint32_t wall, int32_t unitSize);

// The logic's attack test of the fight behavior against the target, as an
// order would ask it: refused when the answer is 0 or has a bit of 0x7.
bool CanFightBehaviorAttack(EGL::CStationaryFightBehavior& fight, EGL::CEntity& target);

// The two target-class masks a unit kind searches with.
struct STargetMasks {
    uint32_t Preferred = 0;
    uint32_t Other = 0;
    bool operator==(const STargetMasks&) const = default;
};

// What the army's battle passes to the target tests: whose army, the plan's
// primary target, the unit records, and the masks of its battle goal (asked
// with no blocked classes).
struct SArmyTargetContext {
    int32_t Player = 0;
    int32_t ArmyID = 0;
    uint32_t PrimaryTarget = 0;
    CMilitaryUnitManager* Units = nullptr;
    std::function<STargetMasks(uint32_t unitKind)> Masks;
};

// Whether the unit (of the given kinds) may attack the target for the
// army: it must have a fight behavior able to attack it; a siege tower may
// always attack the wall it stands at; the primary target always passes
// the class test; walls and gates must be approachable and must not carry
// the army's own battalion or siege tower.
bool IsValidTargetForUnit(const SArmyTargetContext& army, uint32_t unitKind, uint32_t target, CMilitaryUnitInfo& unit);

// Whether the player's units may go for the wall piece: a segment (not a
// gate) must be reachable from one of the player's sectors, a closed gate
// too; neither may carry the player's own battalion or siege tower.  Any
// other entity passes; a gone one does not.
bool IsWallPieceOpenToAttack(int32_t player, uint32_t wall);

// Keeps the targets that at least one of the army's visible units of the
// kinds may attack (all go when it has none).
void FilterTargetsForClass(const SArmyTargetContext& army, CTargetList& list, uint32_t unitKinds);

// The battle kinds of an attack plan (bits 7 to 10 of its flags).
enum EBattleKind : int32_t {
    BATTLE_KIND_WIPE_OUT_BUILDINGS = 0,
    BATTLE_KIND_HUNT_UNITS = 1,
    BATTLE_KIND_RAID = 2,
};

// What the battle's target masks depend on.
struct SBattleTargetState {
    // Wipe out: the way to the target is clear for siege engines, for any
    // unit, and no siege engine found a target in this update.
    bool WayClearForSiegeEngines = false;
    bool WayClearForAnyone = false;
    bool SoldiersOnly = false;
    // Raid: the plan's classes.
    uint32_t PreferedTargets = 0;
    uint32_t BlockedTargetTypes = 0;
};

// The masks the battle kind searches with for the unit kind, without the
// blocked classes.  A hunt sets none: it answers false and leaves the masks
// as they are (as does a battle kind it does not know).
bool GetTargetMasks(STargetMasks& masks, int32_t battleKind, uint32_t unitKind, uint32_t blocked,
                    const SBattleTargetState& state);

// Once the rams found targets, catapults leave walls and gates to them.
constexpr uint32_t kLeftToRams = 0x78000;
inline uint32_t CatapultBlockedTargets(uint32_t blocked, bool ramsFoundTargets) {
    return ramsFoundTargets ? blocked | kLeftToRams : blocked;
}

}  // namespace EAI
