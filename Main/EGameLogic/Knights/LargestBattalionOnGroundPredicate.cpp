/*
 * Chooses one battalion leader from the candidates a search offers. Consider filters each
 * candidate and compares it with the best so far, which the base class holds while the soldier
 * count and distance belonging to it are kept here. Reset must run before the predicate serves
 * another search, or the old best would still compete.
 */
#include "EGameLogic/Knights/LargestBattalionOnGroundPredicate.h"

#include <algorithm>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"

namespace EGL {

CLargestBattalionOnGroundPredicate::CLargestBattalionOnGroundPredicate(const C2DVector& centre,
                                                                       bool excludeBanditPlayers)
    : m_Centre(centre), m_ExcludeBanditPlayers(excludeBanditPlayers) {}

void CLargestBattalionOnGroundPredicate::Reset() {
    IEntitySearchPredicate::Reset();
    m_BestCount = 0;
    m_BestDistance = FLT_MAX;
    std::fill(std::begin(m_PlayerCache), std::end(m_PlayerCache), uint8_t{0});
}

// Players outside the slots count as no bandits, and so do players without a valid storehouse. The
// answer is kept until Reset, so a storehouse that changes during a search is not noticed.
bool CLargestBattalionOnGroundPredicate::IsBanditPlayer(int32_t player) {
    if (player < 0 || player >= static_cast<int32_t>(kPlayerSlots)) return false;
    uint8_t& cached = m_PlayerCache[player];
    if (cached == 0) {
        const CEntityManager* entities = GetEntityManager();
        const CEntity* storehouse =
            entities != nullptr ? CBehavior::GetEntityIfValid(entities->GetStoreHouseID(player)) : nullptr;
        cached = storehouse != nullptr && storehouse->IsInCategory(kBanditsCampCategory) ? 2 : 1;
    }
    return cached == 2;
}

bool CLargestBattalionOnGroundPredicate::Consider(CEntity* entity) {
    if (entity == nullptr) return false;
    const auto soldiers = static_cast<int32_t>(entity->ObservedEntities.Count(ATTACHMENT_LEADER_SOLDIER));
    if (soldiers == 0 || !entity->IsBlockingNothing()) return false;
    if (m_ExcludeBanditPlayers && IsBanditPlayer(entity->PlayerID)) return false;
    Count(entity);
    const float dx = entity->Position.X - m_Centre.X;
    const float dy = entity->Position.Y - m_Centre.Y;
    // Left squared, as it is only compared: with 6 soldiers each, 400 beats 900, but 7 soldiers at
    // 2500 beat both.
    const float distance = dx * dx + dy * dy;
    if (soldiers > m_BestCount || (soldiers == m_BestCount && distance < m_BestDistance)) {
        m_Best = entity;
        m_BestCount = soldiers;
        m_BestDistance = distance;
    }
    return true;
}

}  // namespace EGL
