#pragma once
// EGL::CLargestBattalionOnGroundPredicate: the search chooser that picks the
// leader with the most soldiers, the nearer of equal ones (the first offered
// of equal distance).  Leaders on a wall, a mountable building or a siege
// tower are passed over, and with the exclusion set so are the battalions
// of players whose storehouse is a bandits camp.

#include <cfloat>
#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"

namespace EGL {

class CLargestBattalionOnGroundPredicate : public IEntitySearchPredicate {
public:
    // Entity category of a bandits camp.
    static constexpr uint32_t kBanditsCampCategory = 22;
    static constexpr uint32_t kPlayerSlots = 9;

    CLargestBattalionOnGroundPredicate(const C2DVector& centre, bool excludeBanditPlayers);
    ~CLargestBattalionOnGroundPredicate() override = default;
    void Reset() override;
    bool Consider(CEntity* entity) override;

    int32_t GetBestCount() const { return m_BestCount; }
    float GetBestSquaredDistance() const { return m_BestDistance; }

private:
    bool IsBanditPlayer(int32_t player);

    int32_t m_BestCount = 0;
    float m_BestDistance = FLT_MAX;
    C2DVector m_Centre;
    bool m_ExcludeBanditPlayers = false;
    // Per player: 0 not looked up yet, 1 allowed, 2 a bandit player.
    uint8_t m_PlayerCache[kPlayerSlots] = {};
};

}  // namespace EGL
