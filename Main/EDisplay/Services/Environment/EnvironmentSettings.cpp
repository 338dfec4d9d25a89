/*
 * Stores environment values in three maps keyed by setting ID, reads and writes them by name, and
 * blends them over time. The IDs come from one name manager shared by all sets, so the same name
 * has the same ID in each of them. InterpolateSequence picks the two sets around a position, fills
 * their gaps with FillMissingFrom, and hands them to BlendFrom. BlendFrom only updates IDs the
 * result already holds, so a caller must put the wanted IDs into the result first.
 */
#include "EDisplay/Services/Environment/EnvironmentSettings.h"

#include <cmath>
#include <string_view>

#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

constexpr uint32_t kOptional = Tw::SerializationFlagOptional;

// Truncates rather than rounds: 10 to 20 at 0.25 is 12.5 and gives 12. The limits are tested
// before the cast because converting an out-of-range float to a byte is undefined; 200 to 250 at t
// = 2 is 300 and gives 255.
uint8_t BlendByte(uint8_t a, uint8_t b, float t) {
    const float value = static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t;
    if (!(value > 0.0f)) return 0;  // NaN too
    if (value >= 255.0f) return 255;
    return static_cast<uint8_t>(value);
}

// Shared by the three value maps. `absent` is the value an entry gets when its data block is
// missing, and it is also what serializeValue starts from, so a partly filled block keeps the rest
// of it.
template <class T, class Fn>
void SerializeMap(Tw::ISerializer* serializer, std::map<uint32_t, T>& values, const char* collection,
                  const char* item, const T& absent, Fn&& serializeValue) {
    Tw::CIDManager& names = GetEnvironmentSettingNames();
    const uint32_t count = serializer->BeginOfCollection(collection, static_cast<uint32_t>(values.size()), kOptional);
    if (serializer->IsReading()) {
        values.clear();
        for (uint32_t i = 0; i < count; ++i) {
            serializer->BeginOfBlock(item, 1, 1, 0);
            uint32_t id = 0;
            serializer->SerializeIDOrRegister(id, &names, "Name", 0);
            T value = absent;
            if (serializer->BeginOfBlock("Data", 1, 1, kOptional) != 0) serializeValue(value);
            serializer->EndOfBlock();
            serializer->EndOfBlock();
            values.emplace(id, value);  // a repeated name keeps the first value
        }
    } else {
        for (auto& [key, value] : values) {
            // A copy, because the serializer takes the ID by reference and a map key is const.
            uint32_t id = key;
            serializer->BeginOfBlock(item, 1, 1, 0);
            serializer->SerializeIDOrRegister(id, &names, "Name", 0);
            serializer->BeginOfBlock("Data", 1, 1, 0);
            serializeValue(value);
            serializer->EndOfBlock();
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();
}

}  // namespace

// Function-local, so it is built on first use and is ready even for code that runs during static
// initialisation.
Tw::CIDManager& GetEnvironmentSettingNames() {
    static Tw::CIDManager s_Names(0, "EnvironmentSettingNames");
    return s_Names;
}

uint32_t FindEnvironmentSettingID(const char* name) {
    if (name == nullptr || name[0] == '\0') return 0;
    return GetEnvironmentSettingNames().GetIDByName(name);
}

// A missing ID and a stored 0 look the same here; HasFloat tells them apart.
float CEnvironmentSettings::FindFloatByID(uint32_t id) const {
    const auto it = m_Scalars.find(id);
    return it != m_Scalars.end() ? it->second : 0.0f;
}

TwRw::CRwV3d CEnvironmentSettings::FindVectorByID(uint32_t id) const {
    const auto it = m_Vectors.find(id);
    return it != m_Vectors.end() ? it->second : TwRw::CRwV3d{};
}

// Missing colours are opaque black, the same default that Serialize uses for entries without data.
TwRw::CRwRGBA CEnvironmentSettings::FindColorByID(uint32_t id) const {
    const auto it = m_Colors.find(id);
    return it != m_Colors.end() ? it->second : TwRw::CRwRGBA{0, 0, 0, 255};
}

void CEnvironmentSettings::CopyFrom(const CEnvironmentSettings& other) {
    if (&other == this) return;
    m_Scalars = other.m_Scalars;
    m_Vectors = other.m_Vectors;
    m_Colors = other.m_Colors;
}

// Inserting into a map never overwrites, so values already present win. {1: 5} filled from {1: 9,
// 2: 3} becomes {1: 5, 2: 3}; when several sets are filled in, the earlier call has priority.
void CEnvironmentSettings::FillMissingFrom(const CEnvironmentSettings& other) {
    m_Scalars.insert(other.m_Scalars.begin(), other.m_Scalars.end());
    m_Vectors.insert(other.m_Vectors.begin(), other.m_Vectors.end());
    m_Colors.insert(other.m_Colors.begin(), other.m_Colors.end());
}

// The IDs of this set alone decide what is computed; others in a or b are ignored. An ID missing
// from an input counts as that type's default, so a scalar found only in b fades up from 0. t is
// not clamped: outside 0..1 scalars and vectors extrapolate, while colours stop at 0 and 255.
void CEnvironmentSettings::BlendFrom(float t, const CEnvironmentSettings& a, const CEnvironmentSettings& b) {
    for (auto& [id, value] : m_Scalars) {
        const float va = a.FindFloatByID(id);
        value = va + (b.FindFloatByID(id) - va) * t;
    }
    for (auto& [id, value] : m_Vectors) {
        const TwRw::CRwV3d va = a.FindVectorByID(id);
        const TwRw::CRwV3d vb = b.FindVectorByID(id);
        value.x = va.x + (vb.x - va.x) * t;
        value.y = va.y + (vb.y - va.y) * t;
        value.z = va.z + (vb.z - va.z) * t;
    }
    for (auto& [id, value] : m_Colors) {
        const TwRw::CRwRGBA ca = a.FindColorByID(id);
        const TwRw::CRwRGBA cb = b.FindColorByID(id);
        value.R = BlendByte(ca.R, cb.R, t);
        value.G = BlendByte(ca.G, cb.G, t);
        value.B = BlendByte(ca.B, cb.B, t);
        value.A = BlendByte(ca.A, cb.A, t);
    }
}

// Compares floats exactly, without tolerance, so a set holding a NaN is not even equal to itself.
bool CEnvironmentSettings::operator==(const CEnvironmentSettings& other) const {
    auto sameV = [](const TwRw::CRwV3d& l, const TwRw::CRwV3d& r) { return l.x == r.x && l.y == r.y && l.z == r.z; };
    auto sameC = [](const TwRw::CRwRGBA& l, const TwRw::CRwRGBA& r) {
        return l.R == r.R && l.G == r.G && l.B == r.B && l.A == r.A;
    };
    if (m_Scalars != other.m_Scalars || m_Vectors.size() != other.m_Vectors.size() ||
        m_Colors.size() != other.m_Colors.size())
        return false;
    // Maps iterate in ID order, so equal sets line up pair by pair. The size check above keeps r
    // from running past its end.
    for (auto l = m_Vectors.begin(), r = other.m_Vectors.begin(); l != m_Vectors.end(); ++l, ++r)
        if (l->first != r->first || !sameV(l->second, r->second)) return false;
    for (auto l = m_Colors.begin(), r = other.m_Colors.begin(); l != m_Colors.end(); ++l, ++r)
        if (l->first != r->first || !sameC(l->second, r->second)) return false;
    return true;
}

void CEnvironmentSettings::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeMap(serializer, m_Scalars, "ScalarSettings", "ScalarSetting", 0.0f,
                 [&](float& v) { serializer->SerializeFloat(v, "Value", kOptional); });
    SerializeMap(serializer, m_Vectors, "VectorSettings", "VectorSetting", TwRw::CRwV3d{}, [&](TwRw::CRwV3d& v) {
        if (serializer->BeginOfBlock("Value", 1, 1, kOptional) != 0) v.Serialize(serializer, 1);
        serializer->EndOfBlock();
    });
    SerializeMap(serializer, m_Colors, "ColorSettings", "ColorSetting", TwRw::CRwRGBA{0, 0, 0, 255},
                 [&](TwRw::CRwRGBA& v) {
                     if (serializer->BeginOfBlock("Value", 1, 1, kOptional) != 0) v.Serialize(serializer, 1);
                     serializer->EndOfBlock();
                 });
}

// Entries keep the order of the file and are not sorted by time, although InterpolateSequence
// walks them as a rising timeline.
void CEnvironmentSettingsSequence::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    const uint32_t count =
        serializer->BeginOfCollection("SequenceEntries", static_cast<uint32_t>(m_Entries.size()), kOptional);
    if (serializer->IsReading()) m_Entries.clear();
    for (uint32_t i = 0; i < count; ++i) {
        if (serializer->IsReading()) m_Entries.emplace_back();
        SEnvironmentSequenceEntry& entry = m_Entries[i];
        serializer->BeginOfBlock("SequenceEntry", 1, 1, 0);
        serializer->SerializeFloat(entry.Time, "Time", kOptional);
        if (serializer->BeginOfBlock("EnvironmentSettings", 1, 1, kOptional) != 0)
            entry.EnvironmentSettings.Serialize(serializer, 1);
        serializer->EndOfBlock();
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

// With keys at 0.25 and 0.75, x = 0.5 blends key 0 into key 1 at t = 0.5; x = 0.1 blends `from`
// into key 0 at 0.4; x = 0.9 blends key 1 into `to` at 0.6. An empty sequence is a plain blend
// from `from` to `to` at t = x. x is meant to lie within 0..1 and is not clamped.
void InterpolateSequence(const CEnvironmentSettingsSequence& sequence, float x, const CEnvironmentSettings& from,
                         const CEnvironmentSettings& to, CEnvironmentSettings& result) {
    const auto& entries = sequence.m_Entries;
    const size_t none = entries.size();
    size_t found = none;
    float previous = 0.0f;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Both ends are inclusive and the first match wins, so x exactly on a key ends the
        // interval before it: t becomes 1 and that key applies in full.
        if (previous <= x && x <= entries[i].Time) {
            found = i;
            break;
        }
        previous = entries[i].Time;
    }
    // A key's set filled from the earlier keys, nearest first, then `from`.
    auto filledKey = [&](size_t index, CEnvironmentSettings& out) {
        out.CopyFrom(entries[index].EnvironmentSettings);
        // Counts down without wrapping the unsigned index: for index 2 it visits 1, then 0, and
        // for index 0 nothing. Nearer keys go first because the first fill wins.
        for (size_t j = index; j-- > 0;) out.FillMissingFrom(entries[j].EnvironmentSettings);
        out.FillMissingFrom(from);
    };

    // Declared outside the branch because `lower` may point to it until the final blend.
    CEnvironmentSettings lowerStore;
    const CEnvironmentSettings* lower = &from;
    float t0 = 0.0f;
    if (!entries.empty()) {
        size_t lowerIndex = none;
        // Past the last key, that key is the lower end and `to` at time 1 stays the upper. When
        // the first key is the match, `from` at time 0 stays the lower.
        if (found == none) lowerIndex = entries.size() - 1;
        else if (found > 0) lowerIndex = found - 1;
        if (lowerIndex != none) {
            filledKey(lowerIndex, lowerStore);
            lower = &lowerStore;
            t0 = entries[lowerIndex].Time;
        }
    }
    CEnvironmentSettings upperStore;
    const CEnvironmentSettings* upper = &to;
    float t1 = 1.0f;
    if (found != none) {
        filledKey(found, upperStore);
        upper = &upperStore;
        t1 = entries[found].Time;
    }
    const float span = t1 - t0;
    // Avoids dividing by zero: a first key at time 0 played at x = 0 has no span, and t = 1 takes
    // that key's values.
    const float t = (span != 0.0f && std::isfinite(span)) ? (x - t0) / span : 1.0f;
    result.BlendFrom(t, *lower, *upper);
}

bool IsPlainEnvironmentFileName(const Tw::CStr& name) {
    const std::string_view text(name.c_str());
    // "." holds none of the characters tested below, so it has to be named here.
    if (text.empty() || text == "." || text == "..") return false;
    for (const char c : text)
        if (c == '\\' || c == '/' || c == ':' || c == '\0') return false;
    // Matches two dots anywhere, so a harmless-looking "a..b" is turned down as well.
    return text.find("..") == std::string_view::npos;
}

}  // namespace ED
