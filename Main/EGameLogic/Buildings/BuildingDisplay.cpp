#include <algorithm>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"

namespace EGL {
namespace {

constexpr int32_t kBuildingDisplayNeed = CBuildingInhabitantAspect::NeedHygiene;

}  // namespace

float IBuildingDisplay::GetConstructionProgress() const { return m_Building->GetConstructionProgress(); }

uint32_t IBuildingDisplay::GetWorkerCount() const { return m_Building->GetWorkerCount(); }

int32_t IBuildingDisplay::GetMaxWorkers() const { return m_Building->GetMaxWorkers(); }

bool IBuildingDisplay::IsDestroyed() const { return m_Building->Health == 0; }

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

float IBuildingDisplay::GetHealthRatio() const {
    const int32_t maximum = m_Building->GetMaxHealth();
    if (maximum <= 0) return 0.0f;
    return static_cast<float>(std::min(m_Building->Health, maximum)) / static_cast<float>(maximum);
}

float IBuildingDisplay::GetOrientation() const { return m_Building->GetOrientation(); }

bool IBuildingDisplay::HasSettlerInside() const {
    return m_Building->ObserverEntities.Count(ATTACHMENT_SETTLER_ENTERED_BUILDING) != 0;
}

}  // namespace EGL
