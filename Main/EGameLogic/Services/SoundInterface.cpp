/*
 * Answers the sound's questions from the seasons, the exploration, the landscape and the entities
 * at the time of each call; the object holds only the two pointers it is given. The two area
 * queries share one path: they clamp the centre into the world, cap the radius and let a predicate
 * add up what the entity search offers it, then read the total from the predicate. The music
 * queries work as a pair: one collects identifiers, the other looks each one up again, so an
 * identifier that no longer names such an entity answers false.
 */
#include "EGameLogic/Services/SoundInterface.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/EntityPredicate.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "EGameLogic/Services/ResourceEntity.h"
#include "EGameLogic/Services/SeasonsDisplay.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"

namespace EGL {

CStaticSeasonID SEASON_WINTER("Winter");
CStaticSeasonID SEASON_SUMMER("Summer");

namespace {

constexpr float kClampMargin = 100.0f;
constexpr uint32_t kWoodCategories = 0x6100u;   // resource doodads, batched trees, speed trees
constexpr uint32_t kBuildingCategory = 0x80u;
constexpr uint32_t kSoundCategory = 0x10000u;
// A category number for IsInCategory, unlike the masks above, which are handed to the search as
// bits.
constexpr uint32_t kCityBuildingCategory = 3;

// Without goods properties the answer is 0, which CCountWood treats as "count nothing".
uint32_t WoodGoodType() {
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    return goods != nullptr ? goods->GetWoodGoodType() : 0;
}

// Counts the wood resources it is offered.
class CCountWood final : public IEntitySearchPredicate {
public:
    explicit CCountWood(uint32_t wood) : m_Wood(wood) {}
    bool Consider(CEntity* entity) override {
        // Good 0 has to be refused first: entities without a resource also answer 0 and would
        // otherwise count as wood.
        if (m_Wood == 0 || GetEntityResourceGoodType(entity) != m_Wood) return false;
        Count(entity);
        return true;
    }

private:
    uint32_t m_Wood;
};

// Sums the density of the visible city buildings it is offered.
class CSumCityDensity final : public IEntitySearchPredicate {
public:
    CSumCityDensity(const C2DVector& centre, float radius) : m_Centre(centre), m_Radius(radius) {}
    // Keeps its own totals instead of calling Count. Invisible buildings and those outside the
    // city category add nothing.
    bool Consider(CEntity* entity) override {
        if (!entity->IsVisible() || !entity->IsInCategory(kCityBuildingCategory)) return false;
        const int32_t player = entity->PlayerID;
        // An owner outside 0 to 8 has no counter, but the building still adds to the density
        // below.
        if (player >= 0 && player < static_cast<int32_t>(Counters.size())) ++Counters[static_cast<size_t>(player)];
        const C2DVector position = entity->GetPosition();
        // At 300 from the centre with a radius of 1200, d is 0.25 and the building adds 0.75. The
        // clamp keeps a building beyond the radius from subtracting. The radius must be above 0,
        // which GetCityDensity checks before it builds this predicate.
        const float d = std::clamp(std::hypot(position.X - m_Centre.X, position.Y - m_Centre.Y) / m_Radius, 0.0f, 1.0f);
        Sum += 1.0f - d;
        return true;
    }

    std::array<int32_t, 9> Counters{};
    float Sum = 0.0f;

private:
    C2DVector m_Centre;
    float m_Radius;
};

class CIsSoundLocationMusicEntity final : public IEntityPredicate {
public:
    bool Test(CEntity* entity) const override { return dynamic_cast<ISoundLocationMusic*>(entity) != nullptr; }
};

// Every entity offered goes into the results.
class CCollectAll final : public IEntitySearchPredicate {
public:
    bool Consider(CEntity* entity) override {
        Count(entity);
        return true;
    }
};

}  // namespace

// In the add-on's climate zone every season but summer counts as winter; elsewhere only winter
// itself does.
bool ISoundInterface::IsWinter() {
    if (m_Seasons == nullptr) return false;
    const int32_t zone = m_Seasons->GetClimateZoneID();
    const CLogicConstantsEx1* addOn = GetLogicConstantsEx1();
    const int32_t season = m_Seasons->GetSeasonOfMonth(m_Seasons->GetMonth());
    // A ClimateZone of 0 in the add-on constants matches no zone, so the ordinary rule applies.
    if (addOn != nullptr && addOn->ClimateZone != 0 && zone == static_cast<int32_t>(addOn->ClimateZone)) {
        return season != static_cast<int32_t>(SEASON_SUMMER.GetID());
    }
    if (zone < 0) return false;
    return season == static_cast<int32_t>(SEASON_WINTER.GetID());
}

// A missing exploration handler answers "not hidden", while a missing landscape or a square off
// the map answers "hidden". The grid test comes before the visibility query, so that query gets
// only squares of the map.
bool ISoundInterface::IsPositionHidden(float x, float y, int32_t player) {
    if (m_Exploration == nullptr || !m_Exploration->HasExplorationHandler(player)) return false;
    const CLandscape* landscape = GetLogicLandscape();
    const int32_t column = WorldToSquare(x);
    const int32_t row = WorldToSquare(y);
    if (landscape == nullptr || !landscape->IsInsideSquareGrid(column, row)) return true;
    return !m_Exploration->IsPositionVisible(player, column, row);
}

bool ISoundInterface::HasWoodResourcesNear(float x, float y, float radius, int32_t count) {
    const CLandscape* landscape = GetLogicLandscape();
    // Written as a negation so that a radius that is not a number is refused too.
    if (!(radius > 0.0f) || landscape == nullptr) return false;
    radius = std::min(radius, GetMaxEntitySearchRange());
    const C2DVector centre = landscape->ClampToWorld(C2DVector(x, y), kClampMargin);
    CCountWood wood(WoodGoodType());
    // Raising the count to 1 before the cast also keeps a negative count from turning into a huge
    // unsigned one.
    const uint32_t needed = static_cast<uint32_t>(std::max(count, 1));
    // More hits than needed cannot change the answer.
    wood.SetMaximum(needed);
    FindNearestEntity(wood, centre, radius, kWoodCategories);
    return wood.GetCount() >= needed;
}

float ISoundInterface::GetCityDensity(float x, float y, float radius, bool& hasHeadquarters) {
    hasHeadquarters = false;
    const CLandscape* landscape = GetLogicLandscape();
    if (!(radius > 0.0f) || landscape == nullptr) return 0.0f;
    radius = std::min(radius, GetMaxEntitySearchRange());
    const C2DVector centre = landscape->ClampToWorld(C2DVector(x, y), kClampMargin);
    CSumCityDensity density(centre, radius);
    FindNearestEntity(density, centre, radius, kBuildingCategory);
    // The strict comparison leaves ties with the lower player. If players 0 and 3 own two
    // buildings each, the leader stays 0 and hasHeadquarters stays false, as it does when no
    // building was found.
    size_t leader = 0;
    for (size_t player = 1; player < density.Counters.size(); ++player) {
        if (density.Counters[player] > density.Counters[leader]) leader = player;
    }
    const CEntityManager* manager = GetEntityManager();
    if (leader >= 1 && manager != nullptr) {
        hasHeadquarters = manager->GetHeadquartersID(static_cast<int32_t>(leader)) >= 1;
    }
    return density.Sum;
}

int32_t ISoundInterface::GetClimateZoneID() { return m_Seasons != nullptr ? m_Seasons->GetClimateZoneID() : -1; }

float ISoundInterface::GetGroundHeight(float x, float y) {
    const CLandscape* landscape = GetLogicLandscape();
    return landscape != nullptr ? static_cast<float>(landscape->GetHeightAtPosition(C2DVector(x, y))) : 0.0f;
}

void ISoundInterface::GetLocationSoundEntityIDs(std::vector<uint32_t>& out) {
    out.clear();
    if (GetEntityManager() == nullptr) return;
    CCollectAll all;
    all.SetResults(&out);
    const CIsSoundLocationMusicEntity music;
    // The largest float as radius makes the centre irrelevant, so the whole world is covered; the
    // predicate then keeps just the entities that offer the music interface.
    FindEntitiesByIteration(all, C2DVector(), FLT_MAX, kSoundCategory, &music);
}

bool ISoundInterface::GetLocationSoundMusic(uint32_t id, float& x, float& y, std::string& music) {
    x = 0.0f;
    y = 0.0f;
    music.clear();
    CEntityManager* manager = GetEntityManager();
    // Null passes through the cast below, so a missing manager, an invalid identifier and an
    // entity of another kind all end in the same false, with the outputs already reset.
    CEntity* entity = manager != nullptr && IsValidEntityId(id) ? manager->LookupEntityByID(id) : nullptr;
    const auto* location = dynamic_cast<ISoundLocationMusic*>(entity);
    if (location == nullptr) return false;
    const C2DVector position = entity->GetPosition();
    x = position.X;
    y = position.Y;
    music = location->GetMusicName();
    return true;
}

}  // namespace EGL
