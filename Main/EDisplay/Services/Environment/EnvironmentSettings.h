#pragma once
// ED::CEnvironmentSettings: one set of named environment values (scalars,
// vectors, colours keyed by setting ID), ED::CEnvironmentSettingsSequence
// (keyed sets over 0..1) and the setting-name ID manager.  Names compare
// without regard to case.

#include <cstdint>
#include <map>
#include <vector>

#include "TwLib/Strings/Str.h"
#include "TwRwExt/Utils/RwMembers.h"

namespace Tw {
class CIDManager;
class ISerializer;
}  // namespace Tw

namespace ED {

// The process-wide setting-name ID manager: unlocked, not registered under
// a global key; files register their names when read.
Tw::CIDManager& GetEnvironmentSettingNames();
// The ID of a setting name, 0 when no file named it (no registration).
uint32_t FindEnvironmentSettingID(const char* name);

class CEnvironmentSettings {
public:
    float FindFloatByID(uint32_t id) const;
    TwRw::CRwV3d FindVectorByID(uint32_t id) const;
    TwRw::CRwRGBA FindColorByID(uint32_t id) const;
    void SetFloat(uint32_t id, float value) { m_Scalars[id] = value; }
    void SetVector(uint32_t id, const TwRw::CRwV3d& value) { m_Vectors[id] = value; }
    void SetColor(uint32_t id, const TwRw::CRwRGBA& value) { m_Colors[id] = value; }
    bool HasFloat(uint32_t id) const { return m_Scalars.count(id) != 0; }
    bool HasVector(uint32_t id) const { return m_Vectors.count(id) != 0; }
    bool HasColor(uint32_t id) const { return m_Colors.count(id) != 0; }

    void CopyFrom(const CEnvironmentSettings& other);
    // Inserts every entry of `other` whose ID this set lacks.
    void FillMissingFrom(const CEnvironmentSettings& other);
    // For every ID present here: a + (b - a) * t; colours truncate per byte.
    void BlendFrom(float t, const CEnvironmentSettings& a, const CEnvironmentSettings& b);

    // The three collections of a value set inside the enclosing block.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    uint32_t GetSerializationVersion() const { return 1; }

    const std::map<uint32_t, float>& Scalars() const { return m_Scalars; }
    const std::map<uint32_t, TwRw::CRwV3d>& Vectors() const { return m_Vectors; }
    const std::map<uint32_t, TwRw::CRwRGBA>& Colors() const { return m_Colors; }
    bool operator==(const CEnvironmentSettings& other) const;

private:
    std::map<uint32_t, float> m_Scalars;
    std::map<uint32_t, TwRw::CRwV3d> m_Vectors;
    std::map<uint32_t, TwRw::CRwRGBA> m_Colors;
};

struct SEnvironmentSequenceEntry {
    float Time = 0.0f;
    CEnvironmentSettings EnvironmentSettings;
};

class CEnvironmentSettingsSequence {
public:
    // The collection "SequenceEntries" inside the enclosing block.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    uint32_t GetSerializationVersion() const { return 1; }

    std::vector<SEnvironmentSequenceEntry> m_Entries;
};

// Plays `sequence` at x between `from` and `to` into `result`; keys inherit
// the values of earlier keys and then of `from`.  Equal key times take the
// upper key's values.
void InterpolateSequence(const CEnvironmentSettingsSequence& sequence, float x, const CEnvironmentSettings& from,
                         const CEnvironmentSettings& to, CEnvironmentSettings& result);

// True for a plain file name a script may give: not empty, no separator,
// no drive, no "..", not absolute.
bool IsPlainEnvironmentFileName(const Tw::CStr& name);

}  // namespace ED
