#include "EGameLogic/Search/EntitySearchPredicates.h"

#include "EGameLogic/Entities/Entity.h"

namespace EGL {

namespace {
const IWalkDistanceService* g_WalkDistance = nullptr;
}

const IWalkDistanceService* GetWalkDistanceService() { return g_WalkDistance; }

const IWalkDistanceService* SetWalkDistanceService(const IWalkDistanceService* service) {
    const IWalkDistanceService* previous = g_WalkDistance;
    g_WalkDistance = service;
    return previous;
}

void IEntitySearchPredicate::Reset() {
    if (m_Results != nullptr) m_Results->clear();
    m_Count = 0;
    m_Best = nullptr;
}

void IEntitySearchPredicate::Count(CEntity* entity) {
    if (m_Results != nullptr) m_Results->push_back(entity->GetID());
    ++m_Count;
}

uint32_t IEntitySearchPredicate::GetBestID() const { return m_Best != nullptr ? m_Best->GetID() : 0; }

bool CPickFirst::Consider(CEntity* entity) {
    if (m_Best == nullptr) m_Best = entity;
    Count(entity);
    return true;
}

void CDistanceCompare::Reset() {
    m_BestDistance = kUnreachable;
    IEntitySearchPredicate::Reset();
}

bool CDistanceCompare::Consider(CEntity* entity) {
    const float d = GetDistance(entity);
    if (d == kUnreachable) return false;
    Count(entity);
    if (m_Best == nullptr) {
        m_Best = entity;
        m_BestDistance = d;
    } else if ((m_Mode == 0 && d < m_BestDistance) || (m_Mode == 1 && d > m_BestDistance)) {
        m_Best = entity;
        m_BestDistance = d;
    }
    return true;
}

bool CDistanceCompare::Less(CEntity* a, CEntity* b) {
    const float da = GetDistance(a);
    const float db = GetDistance(b);
    if (m_Mode == 0) return da < db;
    if (m_Mode == 1) return da > db;
    return false;
}

float CLineOfSightDistanceLess::GetDistance(CEntity* entity) {
    const float d = m_Reference.GetSquaredDistance(entity->GetPosition());
    return d < m_SquaredRange ? d : kUnreachable;
}

float CWalkDistanceLess::GetDistance(CEntity* entity) {
    const IWalkDistanceService* service = GetWalkDistanceService();
    if (service == nullptr) return kUnreachable;
    return service->GetWalkDistance(m_Player, m_SectorType, m_Start, entity->GetPosition(), m_Limit, m_SizeClass);
}

}  // namespace EGL
