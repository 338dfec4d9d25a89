#pragma once
// EGL::ISoundInterface: what the sound reads of the logic: whether it is
// winter, whether a player sees a position, wood and city density around a
// position (for the ambient sounds), the climate zone, the ground height and
// the music of the sound-location entities.  The default implementation
// reads the logic at the time of each call; without a logic, a landscape or
// a seasons display the queries answer false, 0 or nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/StaticIDs/StaticID.h"

namespace EGL {

class IExplorationQueries;
class ISeasonsDisplay;

// The seasons the logic names itself.
extern CStaticSeasonID SEASON_WINTER;  // "Winter"
extern CStaticSeasonID SEASON_SUMMER;  // "Summer"

class ISoundInterface {
public:
    // The seasons display and the exploration queries it reads (either may
    // be null).
    explicit ISoundInterface(const ISeasonsDisplay* seasons = nullptr, IExplorationQueries* exploration = nullptr)
        : m_Seasons(seasons), m_Exploration(exploration) {}
    void SetSeasonsDisplay(const ISeasonsDisplay* seasons) { m_Seasons = seasons; }
    void SetExplorationQueries(IExplorationQueries* exploration) { m_Exploration = exploration; }

    virtual bool IsWinter();
    // False without the player's exploration; else whether the square of
    // the position lies outside the map or is not in the player's view.
    virtual bool IsPositionHidden(float x, float y, int32_t player);
    // Whether at least count (0 counts as 1) wood resources lie within the
    // radius (at most the nearby search range) of the position.
    virtual bool HasWoodResourcesNear(float x, float y, float radius, int32_t count);
    // The sum over the visible city buildings within the radius of
    // 1 - distance / radius; hasHeadquarters: the player with the most of
    // them (1 or higher) has a headquarters.
    virtual float GetCityDensity(float x, float y, float radius, bool& hasHeadquarters);
    virtual int32_t GetClimateZoneID();
    virtual float GetGroundHeight(float x, float y);
    // The sound-location music entities of the whole world, in search order.
    virtual void GetLocationSoundEntityIDs(std::vector<uint32_t>& out);
    // False unless the identifier names a sound-location music entity.
    virtual bool GetLocationSoundMusic(uint32_t id, float& x, float& y, std::string& music);
    virtual ~ISoundInterface() = default;

private:
    const ISeasonsDisplay* m_Seasons;
    IExplorationQueries* m_Exploration;
};

// The part of a sound-location music entity the sound reads.
class ISoundLocationMusic {
public:
    virtual ~ISoundLocationMusic() = default;
    virtual std::string GetMusicName() const = 0;
};

}  // namespace EGL
