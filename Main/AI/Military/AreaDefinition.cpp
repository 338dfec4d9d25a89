/*
 * Keeps an ordered list of spots and tests positions against it. Only IDs and radii are stored; a
 * query turns an ID back into an entity or compares it with the territory under the position, so
 * no entity pointer outlives a call. HasValidSpots is the strict query, failing on a single gone
 * entity, while Contains skips gone entities and accepts the first spot that matches. The centre
 * and radius come from the first spot alone, so the order of adding matters.
 */
#include "AI/Military/AreaDefinition.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "TwLib/Serialization/Serializer.h"

namespace EAI {

namespace {

// Zero and negative IDs stop before the cast, which would turn -1 into 4294967295. An entity the
// manager still finds but that is marked removed counts as gone.
EGL::CEntity* LiveSpotEntity(int32_t id) {
    EGL::CEntityManager* manager = EGL::GetEntityManager();
    if (manager == nullptr || id <= 0) return nullptr;
    EGL::CEntity* entity = manager->LookupEntityByID(static_cast<uint32_t>(id));
    return entity != nullptr && !entity->IsRemoved() ? entity : nullptr;
}

// Where distances to an entity spot are measured from: a building's
// entrance, any other entity's position.
EGL::C2DVector SpotAnchor(EGL::CEntity& entity) {
    if (EGL::CBuilding* building = entity.CastToBuilding()) return building->GetEntrancePosition();
    return entity.GetPosition();
}

uint32_t TerritoryAt(const EGL::C2DVector& position) {
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    const EGL::CTerritoryManager* territories = logic != nullptr ? logic->GetTerritories() : nullptr;
    // NaN has to be caught here: the range check below compares with >, which is false for NaN,
    // and converting NaN to an integer is undefined.
    if (territories == nullptr || !std::isfinite(position.X) || !std::isfinite(position.Y)) {
        return EGL::ITerritoryForEntities::kNoTerritoryID;
    }
    // Floor, not truncation, keeps squares below zero apart from square 0: X = 250 gives column 2,
    // X = -50 gives column -1.
    const float column = std::floor(position.X / CAreaDefinition::kWorldUnitsPerSquare);
    const float row = std::floor(position.Y / CAreaDefinition::kWorldUnitsPerSquare);
    // Far outside any grid: no territory (and no overflowing conversion).
    if (std::fabs(column) > 1.0e6f || std::fabs(row) > 1.0e6f) return EGL::ITerritoryForEntities::kNoTerritoryID;
    return territories->GetTerritoryIDAt(static_cast<int32_t>(column), static_cast<int32_t>(row));
}

}  // namespace

void CAreaDefinition::AddTerritory(int32_t territory) { m_Spots.push_back(SSpot{SpotTerritory, territory, 0.0f}); }

void CAreaDefinition::AddEntity(int32_t entity, float radiusInSquares) {
    // 5 squares become 500 units; 80 squares become 8000 and are cut to 6400.
    float radius = radiusInSquares * kWorldUnitsPerSquare;
    if (!(radius <= kMaxRadius)) radius = kMaxRadius;  // NaN too
    m_Spots.push_back(SSpot{SpotEntity, entity, radius});
}

bool CAreaDefinition::HasValidSpots() const {
    // all_of is true for an empty list, so that case has to be answered first.
    if (m_Spots.empty()) return false;
    return std::all_of(m_Spots.begin(), m_Spots.end(),
                       [](const SSpot& spot) { return spot.Type != SpotEntity || LiveSpotEntity(spot.ID) != nullptr; });
}

bool CAreaDefinition::Contains(const EGL::C2DVector& position) const {
    for (const SSpot& spot : m_Spots) {
        if (spot.Type == SpotTerritory) {
            if (spot.ID >= 0 && TerritoryAt(position) == static_cast<uint32_t>(spot.ID)) return true;
        } else if (spot.Type == SpotEntity) {
            EGL::CEntity* entity = LiveSpotEntity(spot.ID);
            if (entity == nullptr) continue;
            const EGL::C2DVector anchor = SpotAnchor(*entity);
            const float dx = position.X - anchor.X;
            const float dy = position.Y - anchor.Y;
            // The comparison is strict, so a spot of radius 0 holds nothing, not even its own
            // anchor.
            if (std::sqrt(dx * dx + dy * dy) < spot.Radius) return true;
        }
    }
    return false;
}

// Gives the entity's position even for a building, whereas Contains measures from the entrance.
EGL::C2DVector CAreaDefinition::GetCenter() const {
    if (!m_Spots.empty() && m_Spots.front().Type == SpotEntity) {
        if (EGL::CEntity* entity = LiveSpotEntity(m_Spots.front().ID)) return entity->GetPosition();
    }
    return EGL::C2DVector(-1.0f, -1.0f);
}

float CAreaDefinition::GetRadius() const {
    if (!m_Spots.empty() && m_Spots.front().Type == SpotEntity) return m_Spots.front().Radius;
    return -1.0f;
}

void CAreaDefinition::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    auto serializeSpot = [serializer](SSpot& spot) {
        serializer->BeginOfBlock("Spot", 1, 1, 0);
        serializer->SerializeInt32(spot.Type, "Type", 0);
        serializer->SerializeInt32(spot.ID, "ID", 0);
        serializer->SerializeFloat(spot.Radius, "Raduis", 0);
        serializer->EndOfBlock();
    };
    // When writing, the size passed in is the number of spots that follow; when reading, the
    // returned count drives the loop.
    const uint32_t count = serializer->BeginOfCollection("Spots", static_cast<uint32_t>(m_Spots.size()), 0);
    if (serializer->IsReading()) {
        // Grown one spot at a time: a forged count ends with the input
        // (the serializer's exception), never in a huge allocation.
        m_Spots.clear();
        for (uint32_t i = 0; i < count; ++i) {
            SSpot spot;
            serializeSpot(spot);
            m_Spots.push_back(spot);
        }
    } else {
        for (SSpot& spot : m_Spots) serializeSpot(spot);
    }
    serializer->EndOfCollection();
}

}  // namespace EAI
