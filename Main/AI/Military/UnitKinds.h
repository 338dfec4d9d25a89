#pragma once
// The kinds of military units as the computer players see them: one bit of
// a 16-bit mask per kind, found by ClassifyUnit, and the weight of each kind
// in army strengths and losses.

#include <cstdint>

namespace EAI {

enum EUnitKind : uint32_t {
    UNIT_KIND_MELEE = 0x1,             // a leader of melee soldiers
    UNIT_KIND_RANGED = 0x2,            // a leader of ranged soldiers
    UNIT_KIND_CATAPULT = 0x4,
    UNIT_KIND_CATAPULT_CART = 0x8,     // also the siege engine cart
    UNIT_KIND_SIEGE_TOWER = 0x10,
    UNIT_KIND_SIEGE_TOWER_CART = 0x20,
    UNIT_KIND_BATTERING_RAM = 0x40,
    UNIT_KIND_BATTERING_RAM_CART = 0x80,
    UNIT_KIND_HERO = 0x100,
    UNIT_KIND_AMMUNITION_CART = 0x200,
    UNIT_KIND_BALLISTA = 0x400,
    UNIT_KIND_TRAP = 0x800,
    UNIT_KIND_UNKNOWN_LEADER = 0x1000,  // a leader whose soldier type is not known yet
    UNIT_KIND_MERCHANT = 0x2000,        // anything of the static category "AttackableMerchant"
};

constexpr uint32_t kAllMilitaryKinds = 0xFFF;
constexpr uint32_t kAllMilitaryKindsAndUnknownLeaders = 0x1FFF;
constexpr uint32_t kStationaryKinds = UNIT_KIND_BALLISTA | UNIT_KIND_TRAP;
constexpr uint32_t kSiegeEngineKinds = UNIT_KIND_CATAPULT | UNIT_KIND_SIEGE_TOWER | UNIT_KIND_BATTERING_RAM;

// The first kind among those requested in the mask that the entity is, or 0
// (also for an entity that does not exist).  Types outside the category
// Military count only when the mask requests UNIT_KIND_MERCHANT.  A leader
// is classified by its soldiers' type whenever the mask asks for either
// leader kind.
uint32_t ClassifyUnit(uint32_t entity, uint32_t mask);

// The engine type a siege cart type is assembled into: a catapult from a
// catapult or siege engine cart, a siege tower, a battering ram; 0 for any
// other type.
uint32_t GetEngineTypeOfCart(uint32_t cartType);
// The cart type an engine type is packed into: a catapult into a catapult
// cart, a siege tower and a battering ram into their carts; 0 for any other
// type.
uint32_t GetCartTypeOfEngine(uint32_t engineType);

// A kind's weight in army strengths and losses (0 for no single kind).
float GetUnitWeight(uint32_t kind);

}  // namespace EAI
