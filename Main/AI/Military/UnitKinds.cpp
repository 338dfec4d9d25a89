/*
 * Sorts a live entity into one of the unit-kind bits and gives each kind its weight. ClassifyUnit
 * fetches the entity's type and props, turns away types outside the military category unless
 * merchants are asked for, hands leaders to ClassifyLeader and tests the rest against a rule
 * table. ClassifyLeader goes by the soldiers a leader commands, since the leader type is the same
 * for melee and ranged troops. The cart functions translate between engine and cart types with the
 * same static type IDs.
 */
#include "AI/Military/UnitKinds.h"

#include "AI/Military/LogicAccess.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/StaticIDs/StaticID.h"

namespace EAI {

namespace {

constexpr uint32_t kCategoryRange = 14;
constexpr uint32_t kCategoryHero = 16;
constexpr uint32_t kCategoryMilitary = 18;
constexpr uint32_t kCategoryMelee = 20;

EGL::CStaticEntityTypeID g_KindLeader("U_MilitaryLeader");
EGL::CStaticEntityTypeID g_KindCatapult("U_MilitaryCatapult");
EGL::CStaticEntityTypeID g_KindSiegeTower("U_MilitarySiegeTower");
EGL::CStaticEntityTypeID g_KindBatteringRam("U_MilitaryBatteringRam");
EGL::CStaticEntityTypeID g_KindBallista("U_MilitaryBallista");
EGL::CStaticEntityTypeID g_KindTrap("U_MilitaryTrap");
EGL::CStaticEntityTypeID g_KindCatapultCart("U_CatapultCart");
EGL::CStaticEntityTypeID g_KindSiegeEngineCart("U_SiegeEngineCart");
EGL::CStaticEntityTypeID g_KindSiegeTowerCart("U_SiegeTowerCart");
EGL::CStaticEntityTypeID g_KindBatteringRamCart("U_BatteringRamCart");
EGL::CStaticEntityTypeID g_KindAmmunitionCart("U_AmmunitionCart");
EGL::CStaticEntityCategoryID g_KindAttackableMerchant("AttackableMerchant");

// A static ID of 0 matches nothing; without that test an entity type of 0 would equal every name
// that has no ID.
bool IsType(uint32_t type, const EGL::CStaticEntityTypeID& named) { return named.GetID() != 0 && type == named.GetID(); }

// A leader's kind from its soldiers' type.
uint32_t ClassifyLeader(EGL::CEntity& leader, uint32_t mask) {
    // The leader is asked by event for its soldiers' type; an answer of 0 or less counts as not
    // known.
    EGL::CEventGetValueInt query(EGL::CLeaderFightBehavior::kQuerySoldierType);
    leader.HandleEvent(query);
    const EGL::CEntityProps* soldier = query.Result > 0 ? EntityTypeProps(static_cast<uint32_t>(query.Result)) : nullptr;
    if (soldier != nullptr) {
        // Melee is tested first, so a soldier type with both categories counts as melee. The mask
        // is not consulted here: a request for ranged leaders alone can still answer
        // UNIT_KIND_MELEE, so callers must look at the kind returned.
        if (soldier->HasCategory(kCategoryMelee)) return UNIT_KIND_MELEE;
        if (soldier->HasCategory(kCategoryRange)) return UNIT_KIND_RANGED;
    }
    return (mask & UNIT_KIND_UNKNOWN_LEADER) != 0 ? UNIT_KIND_UNKNOWN_LEADER : 0;
}

}  // namespace

uint32_t ClassifyUnit(uint32_t entityId, uint32_t mask) {
    EGL::CEntity* entity = LiveEntity(entityId);
    const EGL::CEntityProps* props = entity != nullptr ? EntityTypeProps(entity->EntityType) : nullptr;
    if (props == nullptr) return 0;
    // Asking for merchants lifts the category test for the whole call, so a type outside the
    // category can then match the other rules too.
    if ((mask & UNIT_KIND_MERCHANT) == 0 && !props->HasCategory(kCategoryMilitary)) return 0;
    const uint32_t type = entity->EntityType;
    // A mask of UNIT_KIND_UNKNOWN_LEADER alone does not get in here, and no rule below answers
    // that kind.
    if (IsType(type, g_KindLeader) && (mask & (UNIT_KIND_MELEE | UNIT_KIND_RANGED)) != 0) {
        return ClassifyLeader(*entity, mask);
    }
    struct SRule {
        uint32_t Kind;
        bool Matches;
    };
    const uint32_t merchant = g_KindAttackableMerchant.GetID();
    const SRule rules[] = {
        {UNIT_KIND_CATAPULT, IsType(type, g_KindCatapult)},
        {UNIT_KIND_SIEGE_TOWER, IsType(type, g_KindSiegeTower)},
        {UNIT_KIND_BATTERING_RAM, IsType(type, g_KindBatteringRam)},
        {UNIT_KIND_BALLISTA, IsType(type, g_KindBallista)},
        {UNIT_KIND_TRAP, IsType(type, g_KindTrap)},
        {UNIT_KIND_CATAPULT_CART, IsType(type, g_KindCatapultCart) || IsType(type, g_KindSiegeEngineCart)},
        {UNIT_KIND_SIEGE_TOWER_CART, IsType(type, g_KindSiegeTowerCart)},
        {UNIT_KIND_BATTERING_RAM_CART, IsType(type, g_KindBatteringRamCart)},
        {UNIT_KIND_AMMUNITION_CART, IsType(type, g_KindAmmunitionCart)},
        {UNIT_KIND_HERO, props->HasCategory(kCategoryHero)},
        {UNIT_KIND_MERCHANT, merchant != 0 && props->HasCategory(merchant)},
    };
    // The first requested match wins: a hero that is also a merchant is a hero when the mask holds
    // both bits, and a merchant when it holds only that one.
    for (const SRule& rule : rules) {
        if ((mask & rule.Kind) != 0 && rule.Matches) return rule.Kind;
    }
    return 0;
}

uint32_t GetEngineTypeOfCart(uint32_t cartType) {
    if (IsType(cartType, g_KindCatapultCart) || IsType(cartType, g_KindSiegeEngineCart)) return g_KindCatapult;
    if (IsType(cartType, g_KindSiegeTowerCart)) return g_KindSiegeTower;
    if (IsType(cartType, g_KindBatteringRamCart)) return g_KindBatteringRam;
    return 0;
}

// Not a full inverse of GetEngineTypeOfCart: a siege engine cart becomes a catapult, which goes
// back into a catapult cart.
uint32_t GetCartTypeOfEngine(uint32_t engineType) {
    if (IsType(engineType, g_KindCatapult)) return g_KindCatapultCart;
    if (IsType(engineType, g_KindSiegeTower)) return g_KindSiegeTowerCart;
    if (IsType(engineType, g_KindBatteringRam)) return g_KindBatteringRamCart;
    return 0;
}

// Compares whole values, not bits: melee and ranged together (0x3) reach the default and weigh 0,
// as does a leader of unknown soldiers.
float GetUnitWeight(uint32_t kind) {
    switch (kind) {
        case UNIT_KIND_MELEE:
        case UNIT_KIND_SIEGE_TOWER:
        case UNIT_KIND_BATTERING_RAM:
        case UNIT_KIND_AMMUNITION_CART:
            return 0.5f;
        case UNIT_KIND_RANGED:
            return 0.35f;
        case UNIT_KIND_CATAPULT:
            return 0.75f;
        case UNIT_KIND_CATAPULT_CART:
        case UNIT_KIND_SIEGE_TOWER_CART:
        case UNIT_KIND_BATTERING_RAM_CART:
            return 0.4f;
        case UNIT_KIND_HERO:
            return 1.0f;
        case UNIT_KIND_BALLISTA:
        case UNIT_KIND_TRAP:
            return 0.1f;
        case UNIT_KIND_MERCHANT:
            return 0.05f;
        default:
            return 0.0f;
    }
}

}  // namespace EAI
