#pragma once
// Season colour sets (four season tints and a wetness factor), the cache
// of colour sets by colour-set ID, and the season visibility masks with
// the factor that fades things across a season change.  The season state,
// rain and snow strength come from the weather through IWeather.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "EDisplay/Services/Environment/IWeather.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class CIDManager;
class IFileSystem;
class ISerializer;
}  // namespace Tw

namespace ED {

inline constexpr uint32_t kColorSetIDManagerKey = 0x587219F7u;
inline constexpr const char* kColorSetFolder = "config\\EnvironmentSettings\\ColorSets\\";
inline constexpr const char* kColorSetSaveFolder = "base\\shr\\config\\EnvironmentSettings\\ColorSets\\";

struct SColor4 {
    float R = 0.5f;
    float G = 0.5f;
    float B = 0.5f;
    float A = 0.0f;
};

class CSeasonColorSet {
public:
    SColor4 SpringColor;
    SColor4 SummerColor;
    SColor4 FallColor;
    SColor4 WinterColor;
    float WetFactor = 0.0f;

    // A season's colour; (0, 0, 0, 1) for an ID that is no season.
    SColor4 GetSeasonColor(int32_t season) const;
    // "WetFactor" then the byte blocks of the four colours (byte / 255 when
    // read, clamped value * 255 + 0.5 when written).
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    uint32_t GetSerializationVersion() const { return 1; }
};

class CColorSetCache {
public:
    // `names` is the colour-set ID manager; `dataRoot` the disk folder saves
    // go below.
    CColorSetCache(Tw::IFileSystem& fileSystem, Tw::CIDManager& names, std::string dataRoot);
    ~CColorSetCache();

    void SetWeather(const IWeather* weather) { m_Weather = weather; }

    // The cached set, else loaded and cached; the default set (which nobody
    // changes) for ID 0, an unnamed ID or a file that cannot be read (then
    // nothing is cached, and the next request reads again).
    const CSeasonColorSet& GetColorSet(uint32_t id);
    // The set an editor changes in place: the cached (or loaded) set, or,
    // for a named ID whose file does not exist, a new default set cached
    // for that ID.  Null for ID 0, an unnamed ID and a file that exists but
    // cannot be read (its values are never replaced by the defaults).
    CSeasonColorSet* GetEditableColorSet(uint32_t id);
    SColor4 GetCurrentColor(uint32_t id);
    SColor4 GetCurrentColorSnowDriven(uint32_t id);
    // Writes the cached set (the defaults for a named set without any file)
    // beside-and-rename below the data root; false (logged) when it fails,
    // without a data root, for a name that would leave the folder, and for
    // a set that was not read from a file that exists (the file is kept).
    bool SaveColorSet(uint32_t id);
    // Registers the name and loads its file; a name that would leave the
    // folder is refused (logged).
    uint32_t AddColorSet(const Tw::CStr& name);
    bool IsCached(uint32_t id) const { return m_Sets.count(id) != 0; }

    static const CSeasonColorSet& DefaultSet();

private:
    SColor4 Blend(const CSeasonColorSet& set, bool snowDriven) const;
    // The set's name when it is a plain file name; empty otherwise.
    Tw::CStr PlainName(uint32_t id) const;
    // Whether the set's file is there to be read, or on disk where a save
    // would write it.
    bool HasFile(const Tw::CStr& name) const;

    Tw::IFileSystem& m_Files;
    Tw::CIDManager& m_Names;
    std::string m_DataRoot;
    const IWeather* m_Weather = nullptr;
    std::map<uint32_t, std::unique_ptr<CSeasonColorSet>> m_Sets;
};

// Fills a season-visibility ID manager with its 15 fixed masks.
void FillSeasonVisibilityIDs(Tw::CIDManager& manager);
// The process-wide switch, on at start.
bool IsSeasonVisibilityOn();
void ToggleSeasonVisibility();
void ResetSeasonVisibilityForTests();
// 1 with the switch off; else the mask's visibility, faded across a change.
float SeasonVisibilityFactor(uint32_t mask, const SSeasonState& state);

}  // namespace ED
