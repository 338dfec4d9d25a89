#pragma once
// ED::CClimateZoneMgr: the look of every climate zone (season environment
// sets in the standard and close-up view, tree, grass and fog-of-war
// textures, colour sets, road texture sets, clutter distances, the rain
// fade time and a short name), loaded once, following the map's zone.

#include <cstdint>
#include <functional>
#include <vector>

#include "EDisplay/Services/Environment/EnvironmentSettingsMgr.h"
#include "EDisplay/Services/Resources/ResourceNeighbours.h"
#include "TwLib/Strings/Str.h"

namespace EGL {
class ISeasonsDisplay;
}

namespace Tw {
class IFileSystem;
class ISerializer;
}  // namespace Tw

namespace ED {

inline constexpr uint32_t kClimateZoneIDManagerKey = 0x8D9985CDu;
inline constexpr uint32_t kSeasonIDManagerKey = 0x54670157u;
inline constexpr uint32_t kDisplayTextureNamesIDManagerKey = 0x87B4AAD4u;
inline constexpr const char* kClimateFolder = "config\\Climate\\";

// The road textures of one kind of road, names of the display's textures.
struct CRoadTextureSet {
    uint32_t Diffuse = 0;
    uint32_t Mask = 0;
    uint32_t Normal = 0;
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

struct CClimateSeason {
    uint32_t Name = 0;  // season ID
    CSeasonEnvironmentSettings Standard;
    CSeasonEnvironmentSettings CloseUp;
};

struct CClimateZoneDisplay {
    float RainTransitionTime = 5.0f;
    uint32_t TreeTexture = 0;
    uint32_t GrassTexture = 0;
    uint32_t FoWTexture = 0;
    uint32_t ClutterColorSet = 0;
    uint32_t FoWColorSet = 0;
    CRoadTextureSet RoadTextureSetRoad1;
    CRoadTextureSet RoadTextureSetRoadBorder1;
    CRoadTextureSet RoadTextureSetRoad2;
    CRoadTextureSet RoadTextureSetRoadBorder2;
    float ClutterFarDistance = 10000.0f;
    float ClutterTransitionLength = 3700.5f;
    Tw::CStr ShortName;
    std::vector<CClimateSeason> Seasons;

    // The member table, then "Seasons"; each season's files load into
    // `environment` when reading.
    void Serialize(Tw::ISerializer* serializer, CEnvironmentSettingsMgr* environment);
};

class CClimateZoneMgr : public IClimateZoneMgr {
public:
    // Reads every zone's file; a missing or malformed file raises
    // Tw::CException naming the file.
    CClimateZoneMgr(Tw::IFileSystem& fileSystem, CEnvironmentSettingsMgr& environment);
    ~CClimateZoneMgr() override;
    virtual void Release() { delete this; }

    // The logic's seasons display whose zone the manager follows.
    void SetSeasonsDisplay(const EGL::ISeasonsDisplay* seasons) { m_Seasons = seasons; }
    // Called after a zone change so the trees reload their leaf texture.
    void SetTreeTextureRecheck(std::function<void()> recheck) { m_TreeRecheck = std::move(recheck); }

    virtual void Update(int32_t turn, float time);
    // IDs at or beyond the zone count are ignored.
    void SelectZone(uint32_t id);

    float GetRainTransitionTime() const { return m_Current->RainTransitionTime; }
    const CRoadTextureSet* GetRoadTextureSetRoad1() const { return &m_Current->RoadTextureSetRoad1; }
    const CRoadTextureSet* GetRoadTextureSetRoadBorder1() const { return &m_Current->RoadTextureSetRoadBorder1; }
    const CRoadTextureSet* GetRoadTextureSetRoad2() const { return &m_Current->RoadTextureSetRoad2; }
    const CRoadTextureSet* GetRoadTextureSetRoadBorder2() const { return &m_Current->RoadTextureSetRoadBorder2; }
    uint32_t GetTreeTexture() const { return m_Current->TreeTexture; }
    uint32_t GetGrassTexture() const { return m_Current->GrassTexture; }
    uint32_t GetFoWTexture() const { return m_Current->FoWTexture; }
    uint32_t GetClutterColorSet() const { return m_Current->ClutterColorSet; }
    uint32_t GetFoWColorSet() const { return m_Current->FoWColorSet; }
    // The first record naming the season, else the first record; a zone
    // without seasons answers a record of set 0 (Sunny) in every view.
    const CClimateSeason& GetSeasonSettings(uint32_t season) const;
    int32_t GetCurrentZoneIndex() const { return m_CurrentIndex; }
    float GetClutterFarDistance() const { return m_Current->ClutterFarDistance; }
    float GetClutterTransitionLength() const { return m_Current->ClutterTransitionLength; }
    Tw::CStr GetShortName() const { return m_Current->ShortName; }
    const std::vector<Tw::CStr>& GetShortNames() const { return m_ShortNames; }
    // The resource manager's view of the short names.
    Tw::CStr GetCurrentZoneShortName() const override { return GetShortName(); }
    std::vector<Tw::CStr> GetZoneShortNames() const override { return m_ShortNames; }
    size_t GetZoneCount() const { return m_Zones.size(); }
    const CClimateZoneDisplay& GetZone(size_t index) const { return m_Zones[index]; }

private:
    std::vector<CClimateZoneDisplay> m_Zones;
    std::vector<Tw::CStr> m_ShortNames;
    const CClimateZoneDisplay* m_Current = nullptr;
    int32_t m_CurrentIndex = 0;
    const EGL::ISeasonsDisplay* m_Seasons = nullptr;
    std::function<void()> m_TreeRecheck;
};

}  // namespace ED
