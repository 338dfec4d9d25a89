/*
 * Loads season colour sets from XML files, keeps them by ID, blends them into the colour of the
 * moment and writes them back to disk. GetColorSet does the loading for the blend, edit, add and
 * save paths, so they all share the sets held in m_Sets, and a change made through
 * GetEditableColorSet shows in the next blend and the next save. The blend asks the weather given
 * to SetWeather for season, rain and snow. The season visibility functions at the end are
 * separate: they need just a mask, a season state and one process-wide switch.
 */
#include "EDisplay/Services/Environment/SeasonColorSets.h"

#include <algorithm>
#include <filesystem>

#include "EDisplay/Services/Environment/EnvironmentFiles.h"
#include "EDisplay/Services/Environment/EnvironmentSettings.h"
#include "TwLib/FileSystem/FileSystem.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwRwExt/Utils/RwMembers.h"

namespace ED {
namespace {

using namespace EnvironmentFiles;

bool g_SeasonVisibilityOn = true;

// Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. Both limits are tested before the cast
// because converting an out-of-range float to uint8_t is undefined.
uint8_t ToByte(float value) {
    const float scaled = value * 255.0f + 0.5f;
    if (!(scaled > 0.0f)) return 0;  // NaN too
    if (scaled >= 255.0f) return 255;
    return static_cast<uint8_t>(scaled);
}

// The bytes start from the current colour, so when an optional block is not entered on reading,
// the colour keeps its value, rounded to a byte step: 0.5 comes back as 128 / 255, about 0.502.
// EndOfBlock is called whether or not the block was entered. Writing leaves the float colour
// untouched.
void SerializeColor(Tw::ISerializer* serializer, const char* name, SColor4& color) {
    TwRw::CRwRGBA bytes{ToByte(color.R), ToByte(color.G), ToByte(color.B), ToByte(color.A)};
    if (serializer->BeginOfBlock(name, 1, 1, Tw::SerializationFlagOptional) != 0) bytes.Serialize(serializer, 1);
    serializer->EndOfBlock();
    if (serializer->IsReading()) {
        color.R = bytes.R / 255.0f;
        color.G = bytes.G / 255.0f;
        color.B = bytes.B / 255.0f;
        color.A = bytes.A / 255.0f;
    }
}

float Mix(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

SColor4 CSeasonColorSet::GetSeasonColor(int32_t season) const {
    switch (season) {
        case kSeasonWinter: return WinterColor;
        case kSeasonSpring: return SpringColor;
        case kSeasonSummer: return SummerColor;
        case kSeasonFall: return FallColor;
        default: return SColor4{0.0f, 0.0f, 0.0f, 1.0f};
    }
}

void CSeasonColorSet::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    serializer->SerializeFloat(WetFactor, "WetFactor", Tw::SerializationFlagOptional);
    SerializeColor(serializer, "SpringColor", SpringColor);
    SerializeColor(serializer, "SummerColor", SummerColor);
    SerializeColor(serializer, "FallColor", FallColor);
    SerializeColor(serializer, "WinterColor", WinterColor);
}

CColorSetCache::CColorSetCache(Tw::IFileSystem& fileSystem, Tw::CIDManager& names, std::string dataRoot)
    : m_Files(fileSystem), m_Names(names), m_DataRoot(std::move(dataRoot)) {}

CColorSetCache::~CColorSetCache() = default;

const CSeasonColorSet& CColorSetCache::DefaultSet() {
    static const CSeasonColorSet s_Default;
    return s_Default;
}

// An empty result stands for ID 0, an unknown ID and a name that is not a plain file name alike,
// so callers need a single IsEmpty test before building a path.
Tw::CStr CColorSetCache::PlainName(uint32_t id) const {
    if (id == 0 || !m_Names.IsValidID(id)) return Tw::CStr();
    const Tw::CStr& name = m_Names.GetName(id);
    return IsPlainEnvironmentFileName(name) ? name : Tw::CStr();
}

// Looks through the file system first, then on disk at the save path, which is skipped without a
// data root. The error_code overload makes a failed disk query return false instead of throwing.
bool CColorSetCache::HasFile(const Tw::CStr& name) const {
    if (m_Files.GetFileInfo(Concat(kColorSetFolder, name, ".xml"), 0, nullptr).Exists) return true;
    std::error_code error;
    return !m_DataRoot.empty() &&
           std::filesystem::exists(JoinBelowRoot(m_DataRoot, kColorSetSaveFolder, name, ".xml"), error);
}

const CSeasonColorSet& CColorSetCache::GetColorSet(uint32_t id) {
    const auto it = m_Sets.find(id);
    if (it != m_Sets.end()) return *it->second;
    const Tw::CStr name = PlainName(id);
    if (name.IsEmpty()) return DefaultSet();
    auto set = std::make_unique<CSeasonColorSet>();
    if (!ReadRootFile(m_Files, Concat(kColorSetFolder, name, ".xml"), *set)) return DefaultSet();
    // Taken before the move, which leaves `set` null. The map owns the set through a pointer and
    // no method erases entries, so the reference stays good while other sets are added.
    const CSeasonColorSet& result = *set;
    m_Sets.emplace(id, std::move(set));
    return result;
}

CSeasonColorSet* CColorSetCache::GetEditableColorSet(uint32_t id) {
    // Called for its side effect of filling m_Sets. Its return value is ignored because it may be
    // the shared default set, which must not be edited.
    GetColorSet(id);
    if (const auto it = m_Sets.find(id); it != m_Sets.end()) return it->second.get();
    const Tw::CStr name = PlainName(id);
    // The load has failed by now, so a file that exists must be unreadable. Returning null here
    // keeps a later save from overwriting it with defaults.
    if (name.IsEmpty() || HasFile(name)) return nullptr;
    return m_Sets.emplace(id, std::make_unique<CSeasonColorSet>()).first->second.get();
}

// Builds the colour from the weather's state; without a weather it uses a default SSeasonState and
// no rain or snow. The alpha of the result carries wetness, not a blend of the sets' alphas:
// WetFactor 0.5 with rain 0.4 gives 0.2.
SColor4 CColorSetCache::Blend(const CSeasonColorSet& set, bool snowDriven) const {
    SSeasonState state;
    float rain = 0.0f;
    float snow = 0.0f;
    if (m_Weather != nullptr) {
        state = m_Weather->GetSeasonState();
        rain = m_Weather->GetRainStrength();
        snow = m_Weather->GetSnowStrength();
    }
    SColor4 result;
    // On the way to winter the snow strength replaces the season progress, so the tint goes from
    // fall to winter as snow builds up, whatever season is current.
    if (snowDriven && state.Next == kSeasonWinter) {
        result.R = Mix(set.FallColor.R, set.WinterColor.R, snow);
        result.G = Mix(set.FallColor.G, set.WinterColor.G, snow);
        result.B = Mix(set.FallColor.B, set.WinterColor.B, snow);
    } else {
        const SColor4 current = set.GetSeasonColor(state.Current);
        const SColor4 next = set.GetSeasonColor(state.Next);
        // Outside a transition the weight is 0, so the next season's colour has no effect.
        const float t = state.InTransition ? state.Progress : 0.0f;
        result.R = Mix(current.R, next.R, t);
        result.G = Mix(current.G, next.G, t);
        result.B = Mix(current.B, next.B, t);
    }
    result.A = set.WetFactor * rain;
    return result;
}

SColor4 CColorSetCache::GetCurrentColor(uint32_t id) { return Blend(GetColorSet(id), false); }
SColor4 CColorSetCache::GetCurrentColorSnowDriven(uint32_t id) { return Blend(GetColorSet(id), true); }

bool CColorSetCache::SaveColorSet(uint32_t id) {
    if (id == 0 || !m_Names.IsValidID(id)) return false;
    const Tw::CStr& name = m_Names.GetName(id);
    if (name.IsEmpty()) return false;
    // PlainName would return empty here without telling why, so the check is made directly to log
    // the refused name.
    if (!IsPlainEnvironmentFileName(name)) {
        LogRefusedName(name);
        return false;
    }
    if (!HasSaveRoot(m_DataRoot, name)) return false;
    // Tries to load the set first, so that an ID not requested before saves its file's values and
    // not the defaults.
    GetColorSet(id);
    const auto it = m_Sets.find(id);
    if (it == m_Sets.end() && HasFile(name)) {
        Tw::LogPrintf("Error: colour set \"%s\" not saved: its file could not be read and is kept\n", name.c_str());
        return false;
    }
    // A local copy is needed because SaveRootFile gets a mutable set, while DefaultSet is const
    // and shared.
    CSeasonColorSet defaults;
    CSeasonColorSet& set = it != m_Sets.end() ? *it->second : defaults;
    return SaveRootFile(JoinBelowRoot(m_DataRoot, kColorSetSaveFolder, name, ".xml"), set);
}

uint32_t CColorSetCache::AddColorSet(const Tw::CStr& name) {
    if (name.IsEmpty()) return 0;
    if (!IsPlainEnvironmentFileName(name)) {
        LogRefusedName(name);
        return 0;
    }
    const uint32_t id = m_Names.RegisterID(name);
    // Preloads the file. The ID is returned even when the load fails, and lookups then give the
    // default set.
    GetColorSet(id);
    return id;
}

void FillSeasonVisibilityIDs(Tw::CIDManager& manager) {
    static const char* const kNames[] = {"Fall", "Summer", "SummerFall", "Spring", "SpringFall",
                                         "SpringSummer", "SpringSummerFall", "Winter", "WinterFall",
                                         "WinterSummer", "WinterSummerFall", "WinterSpring", "WinterSpringFall",
                                         "WinterSpringSummer", "WinterSpringSummerFall"};
    // The name at index mask - 1 spells out the mask's bits: 8 Winter, 4 Spring, 2 Summer, 1 Fall.
    // Mask 5 is 4 + 1, "SpringFall". The table order must match the bit test in
    // SeasonVisibilityFactor.
    for (uint32_t mask = 1; mask <= 15; ++mask) manager.RegisterID(kNames[mask - 1], mask);
}

bool IsSeasonVisibilityOn() { return g_SeasonVisibilityOn; }
void ToggleSeasonVisibility() { g_SeasonVisibilityOn = !g_SeasonVisibilityOn; }
void ResetSeasonVisibilityForTests() { g_SeasonVisibilityOn = true; }

// Blends linearly from the current season's visibility to the next one's. With mask 1, season 3
// changing to season 4 at progress 0.25 gives 0 + 0.25 * (1 - 0) = 0.25. If the mask holds both
// seasons, the factor stays at 1 throughout.
float SeasonVisibilityFactor(uint32_t mask, const SSeasonState& state) {
    if (!g_SeasonVisibilityOn) return 1.0f;
    auto visible = [mask](int32_t season) -> float {
        // Keeps the shift below in range: season 0 would shift by -1, which is undefined. Season 1
        // tests bit 8 and season 4 tests bit 1.
        if (season < 1 || season > 4) return 0.0f;
        return (mask & (8u >> (season - 1))) != 0 ? 1.0f : 0.0f;
    };
    const float current = visible(state.Current);
    if (!state.InTransition) return current;
    return current + state.Progress * (visible(state.Next) - current);
}

}  // namespace ED
