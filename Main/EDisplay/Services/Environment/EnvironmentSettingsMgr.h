#pragma once
// ED::CEnvironmentSettingsMgr: every loaded environment value set and
// sequence, the two blend layers the weather drives, the stack of playing
// sequences and the explicit set used for tuning.  It produces the
// effective set each frame; the layered blend and the sequence stack's
// result are kept until one of their inputs changes.
// ED::CSeasonEnvironmentSettings names a season's clear, rain and snow sets.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Services/Environment/EnvironmentSettings.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class IFileSystem;
}

namespace ED {

inline constexpr const char* kEnvironmentSettingsFolder = "config\\EnvironmentSettings\\";
inline constexpr const char* kEnvironmentSettingsSaveFolder = "base\\shr\\config\\EnvironmentSettings\\";

class CEnvironmentSettingsMgr {
public:
    // Loads set 0 (Sunny.xml) and sequence 0 (EmptySequence.xml) from the
    // file system; `dataRoot` is the disk folder saves go below.
    CEnvironmentSettingsMgr(Tw::IFileSystem& fileSystem, std::string dataRoot);
    CEnvironmentSettingsMgr(const CEnvironmentSettingsMgr&) = delete;
    CEnvironmentSettingsMgr& operator=(const CEnvironmentSettingsMgr&) = delete;
    ~CEnvironmentSettingsMgr();

    // The index of the appended set or sequence, 0 when the file is missing
    // or unreadable.
    int32_t AddSettingsFromFile(const Tw::CStr& path);
    int32_t AddSequenceFromFile(const Tw::CStr& path);
    // A script's file below the settings folder: a name that leaves the
    // folder is refused (0); a path loaded before answers its first index.
    int32_t AddScriptSettings(const Tw::CStr& name);
    int32_t AddScriptSequence(const Tw::CStr& name);

    void SetTransitionSequence(int32_t fromIndex, int32_t toIndex, int32_t sequenceIndex);
    void SetLayer(int32_t layer, int32_t fromIndex, int32_t toIndex, float factor);

    int32_t StartSequence(int32_t sequenceIndex);
    void SetSequenceTime(int32_t handle, float time);
    void StopSequence(int32_t handle);
    size_t GetActiveSequenceCount() const { return m_Active.size(); }

    void UseExplicitSettings(bool copyCurrent);
    void StopUsingExplicitSettings();
    void SetExplicitFromIndex(int32_t index);
    bool IsUsingExplicitSettings() const { return m_Explicit; }

    // The explicit set by setting name (looked up, never registered); writes
    // for an unknown name are ignored.
    float GetExplicitFloat(const char* name) const;
    void SetExplicitFloat(const char* name, float value);
    TwRw::CRwV3d GetExplicitVector(const char* name) const;
    void SetExplicitVector(const char* name, const TwRw::CRwV3d& value);
    TwRw::CRwRGBA GetExplicitColor(const char* name) const;
    void SetExplicitColor(const char* name, const TwRw::CRwRGBA& value);

    const CEnvironmentSettings& GetEffectiveEnvironmentSettings();

    // Writes the effective set to the disk file beside-and-rename; false
    // (logged) when it fails.
    bool SaveEffectiveSettings(const std::string& diskPath);
    // A script's save below the data root's settings folder; refused
    // (logged) for a name that leaves the folder and without a data root.
    bool SaveScriptSettings(const Tw::CStr& name);

    const CEnvironmentSettings* GetSettings(int32_t index) const;
    const CEnvironmentSettingsSequence* GetSequence(int32_t index) const;
    size_t GetSettingsCount() const { return m_Settings.size(); }
    size_t GetSequenceCount() const { return m_Sequences.size(); }
    // How often the layered blend was recomputed (for tests of the cache).
    uint32_t GetBaseRecomputeCount() const { return m_BaseRecomputes; }

private:
    struct SActiveSequence {
        int32_t Handle;
        int32_t SequenceIndex;
        float Time;
    };

    const CEnvironmentSettings& SetAt(int32_t index) const;
    const CEnvironmentSettingsSequence& TransitionSequence(int32_t from, int32_t to) const;
    const CEnvironmentSettings& BlendSets(const CEnvironmentSettings& a, const CEnvironmentSettings& b, float x,
                                          const CEnvironmentSettingsSequence* sequence);
    const CEnvironmentSettings& GetBaseResult();
    int32_t AddScriptFile(const Tw::CStr& name, bool sequence);
    // A change of layers, sequences or the explicit switch: the layered
    // blend and the sequence stack are computed again.
    void Invalidate();

    Tw::IFileSystem& m_Files;
    std::string m_DataRoot;
    std::vector<std::unique_ptr<CEnvironmentSettings>> m_Settings;
    std::vector<std::unique_ptr<CEnvironmentSettingsSequence>> m_Sequences;
    std::map<uint32_t, int32_t> m_Transitions;
    std::deque<SActiveSequence> m_Active;
    std::map<std::string, int32_t> m_ScriptSettings;
    std::map<std::string, int32_t> m_ScriptSequences;
    int32_t m_From[2] = {0, 0};
    int32_t m_To[2] = {0, 0};
    float m_TransitionFactor = 0.0f;
    float m_LayerMix = 0.0f;
    bool m_Explicit = false;
    bool m_Dirty = true;
    bool m_StackValid = false;
    uint32_t m_BaseRecomputes = 0;
    const CEnvironmentSettings* m_CachedBase = nullptr;
    CEnvironmentSettings m_StackResult;
    CEnvironmentSettings m_ExplicitSet;
    CEnvironmentSettings m_Layer0Result;
    CEnvironmentSettings m_Layer1Result;
    CEnvironmentSettings m_MixResult;
};

// The handle counter of started sequences is process-wide; tests reset it.
void ResetEnvironmentSequenceHandlesForTests();

class CSeasonEnvironmentSettings {
public:
    int32_t DefaultIndex = 0;
    int32_t RainIndex = 0;
    int32_t SnowIndex = 0;
    Tw::CStr Default;
    Tw::CStr Rain;
    Tw::CStr Snow;

    // The members "Default", "Rain", "Snow".
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    // Loads the three files (each load appends a set); an empty Rain takes
    // the Default index, an empty Snow the Rain index.
    void LoadSettings(CEnvironmentSettingsMgr& manager);
};

// The environment parameter range the scripts fill (nothing reads it).
struct SEnvironmentParameterRange {
    int32_t SetIndex = -1;
    float Start = 0.0f;
    float End = 1.0f;
    bool Active = false;
};
SEnvironmentParameterRange& GetEnvironmentParameterRange();
void BeginEnvironmentParameterSet(int32_t index, float start, float end);
void EndEnvironmentParameterSet();

}  // namespace ED
