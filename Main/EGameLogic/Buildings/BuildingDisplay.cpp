/*
 * Answers a display's questions about one building, reading them from m_Building without changing
 * it. Most getters forward a value or turn it into a ratio capped at 1, and the need getters go
 * through the inhabitant aspect with one fixed need. Only the blocking corners, the effect range
 * and its positions accept a missing building; the other getters need m_Building to be set. The
 * search for effect range positions is a hook shared by the whole program, so it finds nothing
 * until SetEffectRangeSearch has installed one.
 */
#include <algorithm>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/FarmerGathererBuildingProps.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Props/BlockingRect.h"

namespace EGL {
namespace {

// The state and both thresholds use this same need, so that their values can be compared with each
// other.
constexpr int32_t kBuildingDisplayNeed = CBuildingInhabitantAspect::NeedHygiene;

IBuildingDisplay::EffectRangeSearch g_BuildingDisplayEffectRangeSearch = nullptr;

}  // namespace

float IBuildingDisplay::GetConstructionProgress() const { return m_Building->GetConstructionProgress(); }

uint32_t IBuildingDisplay::GetWorkerCount() const { return m_Building->GetWorkerCount(); }

int32_t IBuildingDisplay::GetMaxWorkers() const { return m_Building->GetMaxWorkers(); }

bool IBuildingDisplay::IsDestroyed() const { return m_Building->Health == 0; }

// The maximum grows with the upgrade level: 50 per floor at level 1 gives 100, so a fire of 25
// returns 0.25. A maximum of 0 returns early to avoid dividing by it.
float IBuildingDisplay::GetFireRatio() const {
    const CBuildingProps* props = m_Building->GetBuildingProps();
    const float maximum =
        props != nullptr ? props->MaxFloorFireSize * static_cast<float>(m_Building->GetUpgradeLevel() + 1) : 0.0f;
    if (maximum == 0.0f) return 0.0f;
    return std::min(m_Building->GetFireSize(), maximum) / maximum;
}

int32_t IBuildingDisplay::GetCrushEffectID() const { return m_Building->CrushBuildingEffectID; }

float IBuildingDisplay::GetNeedState() const {
    const CBuildingInhabitantAspect* aspect = m_Building->GetInhabitantAspect();
    return aspect != nullptr ? aspect->GetNeedState(kBuildingDisplayNeed) : 0.0f;
}

float IBuildingDisplay::GetNeedAttentionThreshold() const {
    const CBuildingInhabitantAspect* aspect = m_Building->GetInhabitantAspect();
    return aspect != nullptr ? aspect->GetNeedAttentionThreshold(kBuildingDisplayNeed) : 0.0f;
}

float IBuildingDisplay::GetNeedCriticalThreshold() const {
    const CBuildingInhabitantAspect* aspect = m_Building->GetInhabitantAspect();
    return aspect != nullptr ? aspect->GetNeedCriticalThreshold(kBuildingDisplayNeed) : 0.0f;
}

bool IBuildingDisplay::IsWaitingForKnockDown() const { return m_Building->WaitingForKnockDown; }

bool IBuildingDisplay::WasEverFullyConstructed() const { return m_Building->WasEverFullyConstructed(); }

// Health above the maximum counts as full, and a maximum of 0 or less gives 0 instead of a
// division.
float IBuildingDisplay::GetHealthRatio() const {
    const int32_t maximum = m_Building->GetMaxHealth();
    if (maximum <= 0) return 0.0f;
    return static_cast<float>(std::min(m_Building->Health, maximum)) / static_cast<float>(maximum);
}

float IBuildingDisplay::GetOrientation() const { return m_Building->GetOrientation(); }

bool IBuildingDisplay::HasSettlerInside() const {
    return m_Building->ObserverEntities.Count(ATTACHMENT_SETTLER_ENTERED_BUILDING) != 0;
}

// Appends to the list without clearing it, two corners for each area. Both signs are flipped, so a
// corner at (3, -2) is added as (-3, 2).
void IBuildingDisplay::GetBlockingCorners(std::vector<C2DVector>& corners) const {
    const CBuildingProps* props = m_Building != nullptr ? m_Building->GetBuildingProps() : nullptr;
    if (props == nullptr) return;
    for (const CBlockingRect& area : props->GetBuildBlockingAreas()) {
        corners.emplace_back(-area.Blocked1.X, -area.Blocked1.Y);
        corners.emplace_back(-area.Blocked2.X, -area.Blocked2.Y);
    }
}

// Farmer properties win if the type has them; gatherer properties are asked only afterwards.
float IBuildingDisplay::GetMaxEffectRange() const {
    if (m_Building == nullptr) return 0.0f;
    if (const CFarmerBuildingProperties* farmer = GetFarmerBuildingProperties(m_Building->EntityType)) {
        return farmer->MaxEffectRange;
    }
    const CGathererBuildingProperties* gatherer = GetGathererBuildingProperties(m_Building->EntityType);
    return gatherer != nullptr ? gatherer->MaxEffectRange : 0.0f;
}

void IBuildingDisplay::GetEffectRangePositions(std::vector<C2DVector>& positions) const {
    if (g_BuildingDisplayEffectRangeSearch == nullptr || m_Building == nullptr) return;
    g_BuildingDisplayEffectRangeSearch(m_Building->EntityType, m_Building->PlayerID, m_Building->Position, positions);
}

// Hands back the previous search so that the caller can restore it later; null turns the search
// off.
IBuildingDisplay::EffectRangeSearch IBuildingDisplay::SetEffectRangeSearch(EffectRangeSearch search) {
    const EffectRangeSearch previous = g_BuildingDisplayEffectRangeSearch;
    g_BuildingDisplayEffectRangeSearch = search;
    return previous;
}

}  // namespace EGL
