/*
 * Turns loaded environment value sets into the one set the display reads.
 * GetEffectiveEnvironmentSettings picks the source: the explicit set when it is switched on,
 * otherwise the two-layer blend with the playing sequences run over it in start order. Sets and
 * sequences are appended and addressed by index, and 0 doubles as the answer for a failed load, so
 * the constructor fills slot 0 of both first. Setters mark m_Dirty or clear m_StackValid, and the
 * next read does the work. The last part holds a season's set indices and a process-wide parameter
 * range.
 */
#include "EDisplay/Services/Environment/EnvironmentSettingsMgr.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <exception>

#include "EDisplay/Services/Environment/EnvironmentFiles.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/ReplaceFile.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace ED {
namespace {

using namespace EnvironmentFiles;


// Shared by every manager in the process, so handles from two managers do not collide. The first
// handle is 1.
int32_t g_NextSequenceHandle = 1;

}  // namespace

void ResetEnvironmentSequenceHandlesForTests() { g_NextSequenceHandle = 1; }

CEnvironmentSettingsMgr::CEnvironmentSettingsMgr(Tw::IFileSystem& fileSystem, std::string dataRoot)
    : m_Files(fileSystem), m_DataRoot(std::move(dataRoot)) {
    // Set 0 and sequence 0 take part in every blend: an empty one stands in
    // for a missing file.
    AddSettingsFromFile(Concat(kEnvironmentSettingsFolder, Tw::CStr("Sunny.xml")));
    // The empty vector tells the failure: the returned index is 0 both for a loaded first set and
    // for a failed read.
    if (m_Settings.empty()) {
        Tw::LogPrintf("Error: %sSunny.xml could not be read; the environment starts empty\n", kEnvironmentSettingsFolder);
        m_Settings.push_back(std::make_unique<CEnvironmentSettings>());
    }
    AddSequenceFromFile(Concat(kEnvironmentSettingsFolder, Tw::CStr("EmptySequence.xml")));
    if (m_Sequences.empty()) {
        Tw::LogPrintf("Error: %sEmptySequence.xml could not be read\n", kEnvironmentSettingsFolder);
        m_Sequences.push_back(std::make_unique<CEnvironmentSettingsSequence>());
    }
    // Points at the set object and not at the vector slot, so it stays valid when m_Settings
    // grows. m_Dirty is still true here, so the first blend replaces it.
    m_CachedBase = m_Settings[0].get();
    m_StackResult.CopyFrom(*m_Settings[0]);
    // Gives the explicit getters and UseExplicitSettings(false) the values of set 0 before
    // anything is written.
    m_ExplicitSet.CopyFrom(*m_Settings[0]);
    m_Layer0Result.CopyFrom(*m_Settings[0]);
    m_Layer1Result.CopyFrom(*m_Settings[0]);
    m_MixResult.CopyFrom(*m_Settings[0]);
}

CEnvironmentSettingsMgr::~CEnvironmentSettingsMgr() = default;

int32_t CEnvironmentSettingsMgr::AddSettingsFromFile(const Tw::CStr& path) {
    auto settings = std::make_unique<CEnvironmentSettings>();
    // The set is appended after a successful read, so a failed file uses up no index.
    if (!ReadRootFile(m_Files, path, *settings)) return 0;
    m_Settings.push_back(std::move(settings));
    const int32_t index = static_cast<int32_t>(m_Settings.size() - 1);
    // A layer that named this index before it existed used set 0 so far.
    for (int layer = 0; layer < 2; ++layer)
        if (m_From[layer] == index || m_To[layer] == index) Invalidate();
    return index;
}

int32_t CEnvironmentSettingsMgr::AddSequenceFromFile(const Tw::CStr& path) {
    auto sequence = std::make_unique<CEnvironmentSettingsSequence>();
    if (!ReadRootFile(m_Files, path, *sequence)) return 0;
    m_Sequences.push_back(std::move(sequence));
    return static_cast<int32_t>(m_Sequences.size() - 1);
}

// Loads a script's file at most once per name. A refused name and a failed read both give 0, which
// callers can use as an index because slot 0 is filled.
int32_t CEnvironmentSettingsMgr::AddScriptFile(const Tw::CStr& name, bool sequence) {
    if (!IsPlainEnvironmentFileName(name)) {
        LogRefusedName(name);
        return 0;
    }
    // Sets and sequences are numbered separately, so each kind keeps its own name map.
    auto& loaded = sequence ? m_ScriptSequences : m_ScriptSettings;
    std::string key(name.c_str());
    // Lower case makes "Rain.xml" and "RAIN.XML" one entry. The unsigned char parameter keeps
    // negative values away from std::tolower, where they are undefined behaviour.
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto it = loaded.find(key);
    if (it != loaded.end()) return it->second;
    const Tw::CStr path = Concat(kEnvironmentSettingsFolder, name);
    const int32_t index = sequence ? AddSequenceFromFile(path) : AddSettingsFromFile(path);
    // A failed load is not remembered, so the next call with that name tries the file again.
    if (index != 0) loaded.emplace(key, index);
    return index;
}

int32_t CEnvironmentSettingsMgr::AddScriptSettings(const Tw::CStr& name) { return AddScriptFile(name, false); }
int32_t CEnvironmentSettingsMgr::AddScriptSequence(const Tw::CStr& name) { return AddScriptFile(name, true); }

void CEnvironmentSettingsMgr::SetTransitionSequence(int32_t fromIndex, int32_t toIndex, int32_t sequenceIndex) {
    // The pair is ordered: from 2 to 3 gives 2 * 65536 + 3 = 131075, while from 3 to 2 gives
    // 196610 and needs its own entry. TransitionSequence must build the key the same way.
    const uint32_t key = (static_cast<uint32_t>(fromIndex) << 16) + static_cast<uint32_t>(toIndex);
    m_Transitions[key] = sequenceIndex;
}

void CEnvironmentSettingsMgr::SetLayer(int32_t layer, int32_t fromIndex, int32_t toIndex, float factor) {
    if (layer != 0 && layer != 1) return;
    // The two factors mean different things. Layer 0's is the progress from the From sets to the
    // To sets and applies to both layers; layer 1's is the mix between the layers.
    float& stored = layer == 0 ? m_TransitionFactor : m_LayerMix;
    factor = factor > 0.0f ? std::min(factor, 1.0f) : 0.0f;  // NaN gives 0
    // Repeating the same values keeps the cached blend. The comparison uses the clamped factor, so
    // 1.5 after 1.0 counts as unchanged.
    if (m_From[layer] == fromIndex && m_To[layer] == toIndex && stored == factor) return;
    m_From[layer] = fromIndex;
    m_To[layer] = toIndex;
    stored = factor;
    Invalidate();
}

// Appends at the back, which makes the sequence the newest and the last to be applied. The index
// is stored unchecked, since GetSequence clamps it at evaluation.
int32_t CEnvironmentSettingsMgr::StartSequence(int32_t sequenceIndex) {
    const int32_t handle = g_NextSequenceHandle++;
    m_Active.push_back({handle, sequenceIndex, 0.0f});
    Invalidate();
    return handle;
}

void CEnvironmentSettingsMgr::SetSequenceTime(int32_t handle, float time) {
    for (SActiveSequence& entry : m_Active) {
        // Written as a negated equality so that NaN counts as a change.
        if (entry.Handle == handle && !(entry.Time == time)) {
            entry.Time = time;
            m_StackValid = false;  // the layered blend stays cached
        }
    }
}

void CEnvironmentSettingsMgr::Invalidate() {
    m_Dirty = true;
    m_StackValid = false;
}

// An unknown handle removes nothing. The remaining entries keep their order, which decides how
// they stack.
void CEnvironmentSettingsMgr::StopSequence(int32_t handle) {
    m_Active.erase(std::remove_if(m_Active.begin(), m_Active.end(),
                                  [handle](const SActiveSequence& e) { return e.Handle == handle; }),
                   m_Active.end());
    Invalidate();
}

void CEnvironmentSettingsMgr::UseExplicitSettings(bool copyCurrent) {
    if (copyCurrent) {
        // Must be read before m_Explicit is set: afterwards the effective set is m_ExplicitSet
        // itself and the current blend would not be copied.
        const CEnvironmentSettings& current = GetEffectiveEnvironmentSettings();
        m_ExplicitSet.CopyFrom(current);
    }
    m_Explicit = true;
    Invalidate();
}

void CEnvironmentSettingsMgr::StopUsingExplicitSettings() {
    m_Explicit = false;
    Invalidate();
}

// An index out of range leaves the explicit set as it was.
void CEnvironmentSettingsMgr::SetExplicitFromIndex(int32_t index) {
    if (const CEnvironmentSettings* set = GetSettings(index)) m_ExplicitSet.CopyFrom(*set);
}

float CEnvironmentSettingsMgr::GetExplicitFloat(const char* name) const {
    return m_ExplicitSet.FindFloatByID(FindEnvironmentSettingID(name));
}
TwRw::CRwV3d CEnvironmentSettingsMgr::GetExplicitVector(const char* name) const {
    return m_ExplicitSet.FindVectorByID(FindEnvironmentSettingID(name));
}
TwRw::CRwRGBA CEnvironmentSettingsMgr::GetExplicitColor(const char* name) const {
    return m_ExplicitSet.FindColorByID(FindEnvironmentSettingID(name));
}
// The explicit setters invalidate nothing, because the explicit set is handed out directly and a
// write shows at the next read.
void CEnvironmentSettingsMgr::SetExplicitFloat(const char* name, float value) {
    if (const uint32_t id = FindEnvironmentSettingID(name)) m_ExplicitSet.SetFloat(id, value);
}
void CEnvironmentSettingsMgr::SetExplicitVector(const char* name, const TwRw::CRwV3d& value) {
    if (const uint32_t id = FindEnvironmentSettingID(name)) m_ExplicitSet.SetVector(id, value);
}
void CEnvironmentSettingsMgr::SetExplicitColor(const char* name, const TwRw::CRwRGBA& value) {
    if (const uint32_t id = FindEnvironmentSettingID(name)) m_ExplicitSet.SetColor(id, value);
}

const CEnvironmentSettings* CEnvironmentSettingsMgr::GetSettings(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_Settings.size()) return nullptr;
    return m_Settings[static_cast<size_t>(index)].get();
}

// Clamps instead of failing, unlike GetSettings: with three sequences, index 7 gives sequence 2
// and index -4 gives sequence 0.
const CEnvironmentSettingsSequence* CEnvironmentSettingsMgr::GetSequence(int32_t index) const {
    if (m_Sequences.empty()) return nullptr;
    if (index < 0) index = 0;
    const size_t at = std::min(static_cast<size_t>(index), m_Sequences.size() - 1);
    return m_Sequences[at].get();
}

// Lets a layer name an index that is not loaded; set 0 stands in until it is.
const CEnvironmentSettings& CEnvironmentSettingsMgr::SetAt(int32_t index) const {
    const CEnvironmentSettings* set = GetSettings(index);
    return set != nullptr ? *set : *m_Settings[0];
}

// A pair without an entry uses sequence 0. The dereference relies on the constructor having filled
// that slot.
const CEnvironmentSettingsSequence& CEnvironmentSettingsMgr::TransitionSequence(int32_t from, int32_t to) const {
    const uint32_t key = (static_cast<uint32_t>(from) << 16) + static_cast<uint32_t>(to);
    const auto it = m_Transitions.find(key);
    return *GetSequence(it != m_Transitions.end() ? it->second : 0);
}

// Returns a reference to a, b or the shared m_MixResult. The next call may overwrite m_MixResult,
// so a caller that needs two results must copy the first.
const CEnvironmentSettings& CEnvironmentSettingsMgr::BlendSets(const CEnvironmentSettings& a,
                                                               const CEnvironmentSettings& b, float x,
                                                               const CEnvironmentSettingsSequence* sequence) {
    // Exact comparison works because SetLayer clamps to exactly 0 or 1. At the ends the sequence
    // is not evaluated at all.
    if (x == 0.0f) return a;
    if (x == 1.0f) return b;
    InterpolateSequence(sequence != nullptr ? *sequence : *GetSequence(0), x, a, b, m_MixResult);
    return m_MixResult;
}

const CEnvironmentSettings& CEnvironmentSettingsMgr::GetBaseResult() {
    // Every input of the blend dirties the cache when it changes, so the
    // result is kept until then (a loaded set itself for factors of 0 or 1).
    if (!m_Dirty) return *m_CachedBase;
    ++m_BaseRecomputes;
    // At either end of the transition one mix of two loaded sets is enough, and the transition
    // sequences are not looked up.
    if (m_TransitionFactor == 0.0f) {
        m_CachedBase = &BlendSets(SetAt(m_From[0]), SetAt(m_From[1]), m_LayerMix, nullptr);
    } else if (m_TransitionFactor == 1.0f) {
        m_CachedBase = &BlendSets(SetAt(m_To[0]), SetAt(m_To[1]), m_LayerMix, nullptr);
    } else {
        // Both layers are copied out because BlendSets may return m_MixResult, which the second
        // call reuses. With a transition of 0.25 and a mix of 0.5, each layer is taken at 0.25
        // along its own sequence, then the two are blended at 0.5.
        m_Layer0Result.CopyFrom(BlendSets(SetAt(m_From[0]), SetAt(m_To[0]), m_TransitionFactor,
                                          &TransitionSequence(m_From[0], m_To[0])));
        m_Layer1Result.CopyFrom(BlendSets(SetAt(m_From[1]), SetAt(m_To[1]), m_TransitionFactor,
                                          &TransitionSequence(m_From[1], m_To[1])));
        m_CachedBase = &BlendSets(m_Layer0Result, m_Layer1Result, m_LayerMix, nullptr);
    }
    m_Dirty = false;
    return *m_CachedBase;
}

// The reference may point at the explicit set, a loaded set or an internal buffer, so its values
// can change after a later setter call and read.
const CEnvironmentSettings& CEnvironmentSettingsMgr::GetEffectiveEnvironmentSettings() {
    if (m_Explicit) return m_ExplicitSet;
    if (m_Active.empty()) return GetBaseResult();
    // The stack's result is kept until a layer, a sequence or its time
    // changes: the same inputs give the same values.
    if (m_StackValid) return m_StackResult;
    // Newest on top of the older ones' output: evaluate oldest first.
    const CEnvironmentSettings* input = &GetBaseResult();
    // From the second entry on, the input is m_StackResult, which is also the output. The copy
    // keeps the two apart.
    CEnvironmentSettings scratch;
    for (const SActiveSequence& entry : m_Active) {
        scratch.CopyFrom(*input);
        InterpolateSequence(*GetSequence(entry.SequenceIndex), entry.Time, scratch, scratch, m_StackResult);
        input = &m_StackResult;
    }
    m_StackValid = true;
    return m_StackResult;
}

// Saves whatever is effective now, so the explicit set while that is in use. The cast is there
// because SaveRootFile gets a non-const reference.
bool CEnvironmentSettingsMgr::SaveEffectiveSettings(const std::string& diskPath) {
    return SaveRootFile(diskPath, const_cast<CEnvironmentSettings&>(GetEffectiveEnvironmentSettings()));
}

bool CEnvironmentSettingsMgr::SaveScriptSettings(const Tw::CStr& name) {
    if (!IsPlainEnvironmentFileName(name)) {
        LogRefusedName(name);
        return false;
    }
    if (!HasSaveRoot(m_DataRoot, name)) return false;
    return SaveEffectiveSettings(JoinBelowRoot(m_DataRoot, kEnvironmentSettingsSaveFolder, name));
}

void CSeasonEnvironmentSettings::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    serializer->SerializeStr(Default, "Default", Tw::SerializationFlagOptional);
    serializer->SerializeStr(Rain, "Rain", Tw::SerializationFlagOptional);
    serializer->SerializeStr(Snow, "Snow", Tw::SerializationFlagOptional);
}

// A file that cannot be read gives index 0 and so set 0; the fallbacks below apply to empty names.
// Rain must come before Snow, which may borrow its index: with both empty, all three indices are
// the Default one.
void CSeasonEnvironmentSettings::LoadSettings(CEnvironmentSettingsMgr& manager) {
    auto load = [&](const Tw::CStr& name) {
        return manager.AddSettingsFromFile(Concat(kEnvironmentSettingsFolder, name, ".xml"));
    };
    DefaultIndex = load(Default);
    RainIndex = Rain.IsEmpty() ? DefaultIndex : load(Rain);
    SnowIndex = Snow.IsEmpty() ? RainIndex : load(Snow);
}

SEnvironmentParameterRange& GetEnvironmentParameterRange() {
    static SEnvironmentParameterRange s_Range;
    return s_Range;
}

// Clamps both ends to 0..1 before comparing them. 0.7 to 1.4 is stored as 0.7 to 1, while 0.8 to
// 0.2, or 1.5 to 2 (both become 1), falls back to the full 0 to 1.
void BeginEnvironmentParameterSet(int32_t index, float start, float end) {
    SEnvironmentParameterRange& range = GetEnvironmentParameterRange();
    auto clamp01 = [](float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; };
    start = clamp01(start);
    end = clamp01(end);
    range.SetIndex = index < 0 ? 0 : index;
    if (end > start) {
        range.Start = start;
        range.End = end;
    } else {
        range.Start = 0.0f;
        range.End = 1.0f;
    }
    range.Active = true;
}

// Start and End keep their last values; Active and the index -1 mark the range as closed.
void EndEnvironmentParameterSet() {
    SEnvironmentParameterRange& range = GetEnvironmentParameterRange();
    range.SetIndex = -1;
    range.Active = false;
}

}  // namespace ED
