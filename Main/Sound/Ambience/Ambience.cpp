// The map's ambience: its sound points, forest and freezable switching, the
// climate zone's atmosphere sets and their mix, and the music locations.

#include <algorithm>
#include "Sound/Object/SoundKeys.h"
#include <memory>

#include "EDisplay/Services/Display/DisplayLogic.h"
#include "EGameLogic/Services/SoundInterface.h"
#include "Sound/Ambience/MapSoundPoints.h"
#include "Sound/Object/Sound.h"
#include "SoundLibrary/Channels/SndRes.h"
#include "SoundLibrary/Manager/SndSystem.h"
#include "TwLib/IDManager/IDManager.h"

namespace ESnd {

namespace {

// Each forest point is examined every this many turns.
constexpr uint32_t kForestSpread = 50;
constexpr int32_t kForestTrees = 5;
constexpr float kSettlementRadius = 4800.0f;
// UpdateAmbientMix uses one index for the volumes, the handles and these names, so the order must
// follow the ATMO_ values. Otherwise a set would play at another set's volume.
const char* const kAtmosphereNames[ATMO_COUNT] = {"ATMOSETCITY", "ATMOSETVILLAGE", "ATMOSETRAIN",
                                                  "ATMOSETWIND", "ATMOSETSUMMER",  "ATMOSETWINTER"};

float Clamp(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

}  // namespace

// Settlement sound peaks at 0.85, reached at density 5 in a city and 2.5 in a village. Wind is
// silent up to 0.2 and full at 1.0. The season's set gets what the others leave: a city of density
// 2 gives 0.34, wind 0.6 gives 0.425, and with rain 0.1 the season is 0.85 * (1 - 0.729), about
// 0.23. Clamping yields an exact 0 for a silent set, which SetAtmosphereVolume relies on.
SAmbientMix ComputeAmbientMix(float density, bool city, float rain, float wind, bool winter) {
    SAmbientMix mix;
    const float k = city ? 0.2f : 0.4f;
    const float settlement = 0.85f * Clamp(k * density);
    mix.Volumes[ATMO_CITY] = city ? settlement : 0.0f;
    mix.Volumes[ATMO_VILLAGE] = city ? 0.0f : settlement;
    mix.Volumes[ATMO_RAIN] = rain;
    const float windSet = wind > 0.0f ? 0.85f * Clamp((wind - 0.2f) * 1.25f) : 0.0f;
    mix.Volumes[ATMO_WIND] = windSet;
    const float season = 0.85f * Clamp(1.0f - (0.6f * settlement + rain + windSet));
    mix.Volumes[ATMO_SUMMER] = winter ? 0.0f : season;
    mix.Volumes[ATMO_WINTER] = winter ? season : 0.0f;
    return mix;
}

// Keeps the folder, the description and the points, then leaves the rest to SetUpAtmoSet, which
// works from these members alone. With sound disabled nothing is stored. The throne room is
// recognised by its folder name, in lower case.
void CSound::LoadAtmoSet(const std::string& mapFolder, const EGL::CMapInfo& description) {
    if (m_Config.Disabled) return;
    m_MapFolder = mapFolder;
    m_MapDescription = description;
    m_ThroneRoom = mapFolder.find("throneroom") != std::string::npos;
    // The file is kept: a map archive's folder is readable only while the
    // map loads, and Reinit adds its points again.
    if (!m_ThroneRoom) {
        std::string folder = mapFolder;
        if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
        m_MapSoundPointFile = ReadMapSoundPointFile(folder + "SoundPoints.xml");
    }
    SetUpAtmoSet();
}

// The order matters: old points go before the map's are added, so none is doubled, and the forest
// and freezable handles are looked up only after that. Clearing the music locations makes
// UpdateMusicLocations ask the logic again.
void CSound::SetUpAtmoSet() {
    m_MusicLocations.clear();
    m_Music.SetupForMap(m_MapDescription);
    CSndSystem* system = GetSndSystem();
    if (!m_ThroneRoom && system != nullptr) {
        RemoveAllSoundPoints();
        AddMapSoundPoints();
        m_ForestSoundPoints = system->soundPoint.FindByOwner("Forest");
        m_FreezableSoundPoints = system->soundPoint.FindByOwner("Freezable");
        // The handles belong to the former map's sets, so they are dropped together with the
        // loaded resources.
        m_Atmospheres.fill(0);
        system->atmoSetManager.ClearResources();
        const Tw::CIDManager* zones = Tw::GetIDManagerByKey(kClimateZonesKey);
        // An unknown climate zone, or no zone manager, does not stop the load; a fallback takes
        // the place of the name.
        const std::string zone = zones != nullptr && zones->IsValidID(m_MapDescription.ClimateZone)
                                     ? zones->GetName(m_MapDescription.ClimateZone).c_str()
                                     : "";
        system->atmoSetManager.LoadDescriptions("config\\sound\\FxAtmoSet" + zone + ".xml");
    }
    if (system != nullptr) system->Update();
}

// Needs a sound system, which SetUpAtmoSet has checked. The height goes in the middle: X 10, Y 20,
// Z 3 is passed as {10, 3, 20}.
void CSound::AddMapSoundPoints() {
    CSndSystem* system = GetSndSystem();
    for (const SMapSoundPoint& point : m_MapSoundPointFile) {
        // A point without a resource keeps handle 0 (the handler says why).
        m_MapSoundPoints.push_back(
            system->soundPoint.Add(SndUpper(point.Tag), SndUpper(point.Name), {point.X, point.Z, point.Y}, true));
    }
}

// Map points are stopped by handle, event points by their tag as owner. Without a sound system
// there is nothing to stop and the lists are just emptied.
void CSound::RemoveAllSoundPoints() {
    CSndSystem* system = GetSndSystem();
    if (system == nullptr) {
        m_MapSoundPoints.clear();
        m_EventSoundPoints.clear();
        return;
    }
    for (uint32_t handle : m_MapSoundPoints) system->soundPoint.StopElement(handle);
    m_MapSoundPoints.clear();
    for (const auto& [id, point] : m_EventSoundPoints) system->soundPoint.StopByOwner(point.Tag);
    m_EventSoundPoints.clear();
    system->Update();
}

void CSound::UpdateForestSoundPoints(uint32_t turn) {
    m_ForestExamined.clear();
    CSndSystem* system = GetSndSystem();
    if (m_Config.Disabled || m_Logic == nullptr || m_Display == nullptr || system == nullptr) return;
    // Turn 120 starts at 20 and examines points 20, 70, 120 and so on, so 50 successive turns
    // cover the whole list and spread the wood searches.
    for (size_t i = turn % kForestSpread; i < m_ForestSoundPoints.size(); i += kForestSpread) {
        const uint32_t handle = m_ForestSoundPoints[i];
        SSndVector position;
        float size = 0.0f;
        if (!system->soundPoint.GetPositionAndSize(handle, &position, &size)) continue;
        m_ForestExamined.push_back(handle);
        // The handler keeps (x, height, y).
        if (m_Logic->HasWoodResourcesNear(position.x, position.z, size, kForestTrees))
            system->soundPoint.SwitchOn(handle);
        else
            system->soundPoint.SwitchOff(handle);
    }
    const bool frozen = m_Display->IsIce();
    // Unlike the forest points, these are all switched on each call, from one reading of the ice.
    for (uint32_t handle : m_FreezableSoundPoints) {
        if (frozen)
            system->soundPoint.SwitchOff(handle);
        else
            system->soundPoint.SwitchOn(handle);
    }
}

void CSound::UpdateAmbientMix(bool winter) {
    if (m_ThroneRoom || m_Logic == nullptr || m_Display == nullptr || m_Config.Disabled) return;
    float centre[3] = {0.0f, 0.0f, 0.0f};
    m_Display->GetViewCentre(centre);
    bool city = false;
    // The call also fills in city, which picks the settlement set and its slope in
    // ComputeAmbientMix.
    const float density = m_Logic->GetCityDensity(centre[0], centre[1], kSettlementRadius, city);
    const SAmbientMix mix =
        ComputeAmbientMix(density, city, m_Display->GetRainStrength(), m_Display->GetWindValue(), winter);
    for (uint32_t set = 0; set < ATMO_COUNT; ++set)
        SetAtmosphereVolume(m_Atmospheres[set], mix.Volumes[set], kAtmosphereNames[set]);
}

// The handle is a reference into m_Atmospheres, so starting or removing a set updates the slot. A
// set whose state is 0 is started first; the name serves as its owner too, which is how the volume
// finds it.
void CSound::SetAtmosphereVolume(uint32_t& handle, float volume, const char* name) {
    CSndSystem* system = GetSndSystem();
    if (system == nullptr) return;
    if (volume == 0.0f) {
        system->atmo.StopAndRemove(handle);
        handle = 0;
        return;
    }
    if (system->atmo.GetElementState(handle) == 0) handle = system->atmo.AddAtmoSet(name, {0, 0, 0}, name);
    system->atmo.SetVolumeByOwner(name, volume);
}

void CSound::UpdateMusicLocations() {
    if (m_Config.Disabled || m_Logic == nullptr || m_Display == nullptr) return;
    if (m_MusicLocations.empty()) {
        m_Logic->GetLocationSoundEntityIDs(m_MusicLocations);
        // The end mark: the logic is asked once per map.
        m_MusicLocations.push_back(0);
    }
    // A location is set to 0 once its music has been asked for, so it plays once per map. One that
    // is out of earshot or gives no music keeps its ID and is tried again at the next call.
    for (uint32_t& id : m_MusicLocations) {
        if (id == 0) continue;
        float x = 0.0f, y = 0.0f;
        std::string path;
        if (!m_Logic->GetLocationSoundMusic(id, x, y, path) || !IsAudible(x, y)) continue;
        m_Music.PlayLocationMusic(path.c_str());
        id = 0;
    }
}

}  // namespace ESnd
