/*
 * Turns a few settings into a table of search radii, each with a turn interval, and moves a
 * current step through it according to what searches find. A search is BeginSearch, then a note
 * for each find, then Adapt; while Searching is set no other search can begin. ClosestIndex
 * carries the result between them: BeginSearch sets it to the number of steps, meaning no find,
 * notes lower it, and Adapt derives the next RangeIndex from it. Changes to the settings rebuild
 * the table, and the indices must then still fit it.
 */
#include "EGameLogic/Search/AdaptiveSearchRange.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Search/EntitySearch.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

namespace {

// The smallest step: one grid cell.  A smaller one, from a setting or a
// stored state, would need thousands of steps before reaching the largest
// radius, and a search would crawl through them.
constexpr float kAdaptiveRangeSmallestStep = 100.0f;
// Logarithmic intervals stop doubling here; the interval is also bounded
// by the largest turn count.
constexpr uint32_t kAdaptiveRangeLargestExponent = 30;

// 0 (no steps) stays 0; anything else lies between one cell and the largest
// search radius.
float ClampAdaptiveStep(float radius) {
    // NaN, infinity, zero and negative radii all become 0, which leaves the table empty.
    if (!std::isfinite(radius) || !(radius > 0.0f)) return 0.0f;
    // std::clamp needs a lower bound no greater than the upper one, so the cell size is itself
    // limited in case the largest search radius is smaller.
    return std::clamp(radius, std::min(kAdaptiveRangeSmallestStep, GetMaxEntitySearchRange()),
                      GetMaxEntitySearchRange());
}

}  // namespace

// With MinRange 1000, a largest radius of 2500 and a frequency of 5, the quotient 1.5 rounds up to
// 2 and count is 3. The radii are 1000, 2000 and 2500, and the intervals 5, 10 and 15 turns, or 5,
// 10 and 20 when logarithmic.
void CAdaptiveSearchRange::Rebuild() {
    m_Ranges.clear();
    if (!(MinRange > 0.0f) || MinSearchFrequency <= 0) return;
    const float largest =
        m_MaxRange > 0.0f ? std::min(m_MaxRange, GetMaxEntitySearchRange()) : GetMaxEntitySearchRange();
    const double steps = std::ceil((static_cast<double>(largest) - MinRange) / MinRange);
    // A first radius at or above the largest gives a single step, cut to the largest radius below.
    const uint32_t count = MinRange >= largest ? 1u : static_cast<uint32_t>(std::max(steps, 0.0)) + 1u;
    for (uint32_t i = 0; i < count; ++i) {
        SRange range;
        range.Radius = std::min(largest, MinRange * static_cast<float>(i + 1));
        range.SquaredRadius = range.Radius * range.Radius;
        // The factor is 64 bits wide, so even 2^30 times the largest frequency doesn't overflow
        // before the product is capped.
        const int64_t factor =
            Logarithmic ? (int64_t{1} << std::min(i, kAdaptiveRangeLargestExponent)) : int64_t{i} + 1;
        range.Interval = static_cast<int32_t>(std::min<int64_t>(factor * MinSearchFrequency, INT32_MAX));
        m_Ranges.push_back(range);
    }
}

void CAdaptiveSearchRange::SetMinRange(float radius) {
    const float clamped = ClampAdaptiveStep(radius);
    if (clamped == MinRange) return;
    MinRange = clamped;
    Rebuild();
    // After a change of step size the search resumes from the outermost step, since the old index
    // would mean a different radius.
    RangeIndex = ClosestIndex = m_Ranges.empty() ? 0u : static_cast<uint32_t>(m_Ranges.size() - 1);
}

void CAdaptiveSearchRange::SetMinSearchFrequency(int32_t frequency) {
    const int32_t value = std::max(frequency, 1);
    if (value == MinSearchFrequency) return;
    MinSearchFrequency = value;
    Rebuild();
    RangeIndex = ClosestIndex = m_Ranges.empty() ? 0u : static_cast<uint32_t>(m_Ranges.size() - 1);
}

void CAdaptiveSearchRange::SetLogarithmic(bool logarithmic) {
    if (logarithmic == Logarithmic) return;
    Logarithmic = logarithmic;
    // The number of steps depends on the radii alone, so both indices stay valid and the current
    // radius is kept.
    Rebuild();
}

void CAdaptiveSearchRange::SetMaxRange(float radius) {
    const float value = std::isfinite(radius) && radius > 0.0f ? radius : 0.0f;
    if (value == m_MaxRange) return;
    m_MaxRange = value;
    Rebuild();
    if (!m_Ranges.empty()) {
        const auto last = static_cast<uint32_t>(m_Ranges.size() - 1);
        RangeIndex = std::min(RangeIndex, last);
        // One past the last step is allowed here, because it stands for "nothing found" in a
        // running search.
        ClosestIndex = std::min(ClosestIndex, last + 1);
    }
}

void CAdaptiveSearchRange::ResetToSmallest() {
    RangeIndex = 0;
    ForceSearch = true;
}

int32_t CAdaptiveSearchRange::GetNextSearchTurn() const {
    const int32_t interval = RangeIndex < m_Ranges.size() ? m_Ranges[RangeIndex].Interval : 0;
    // Added in 64 bits and capped, so a late turn with a long interval can't wrap to a negative
    // turn and make the search due at once.
    return static_cast<int32_t>(static_cast<int64_t>(LastSearchTurn) + interval > INT32_MAX
                                    ? INT32_MAX
                                    : static_cast<int64_t>(LastSearchTurn) + interval);
}

void CAdaptiveSearchRange::SetNextSearchTurn(int32_t turn) {
    const int32_t interval = RangeIndex < m_Ranges.size() ? m_Ranges[RangeIndex].Interval : 0;
    // The inverse of GetNextSearchTurn for the current step: turn 100 with an interval of 15
    // stores 85. A later change of step changes the interval and so moves the due turn.
    LastSearchTurn = static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(turn) - interval, INT32_MIN));
}

bool CAdaptiveSearchRange::BeginSearch(int32_t turn) {
    if (Searching || m_Ranges.empty()) return false;
    if (!ForceSearch && turn < GetNextSearchTurn()) return false;
    ForceSearch = false;
    // Must be past every step, since notes can only lower it.
    ClosestIndex = static_cast<uint32_t>(m_Ranges.size());
    LastSearchTurn = turn;
    Searching = true;
    return true;
}

float CAdaptiveSearchRange::GetRange() const {
    if (m_Ranges.empty()) return 0.0f;
    return m_Ranges[std::min<size_t>(RangeIndex, m_Ranges.size() - 1)].Radius;
}

void CAdaptiveSearchRange::NoteFoundSquaredDistance(float squaredDistance) {
    if (!Searching || m_Ranges.empty()) return;
    // A find beyond every radius counts for the last step. A distance equal to a radius belongs to
    // that step.
    uint32_t index = static_cast<uint32_t>(m_Ranges.size() - 1);
    for (uint32_t i = 0; i < m_Ranges.size(); ++i) {
        if (m_Ranges[i].SquaredRadius >= squaredDistance) {
            index = i;
            break;
        }
    }
    // Keeps the nearest find, so finds may be noted in any order.
    ClosestIndex = std::min(ClosestIndex, index);
}

void CAdaptiveSearchRange::Adapt() {
    if (!Searching) return;
    Searching = false;
    const uint32_t last = m_Ranges.empty() ? 0u : static_cast<uint32_t>(m_Ranges.size() - 1);
    // With three steps and no find ClosestIndex is 3, so step 0 moves to 1 and step 2 stays at 2.
    // A find that lies outside the current radius also moves one step out. A find in step 1 while
    // at step 1 or 2 leads to step 0.
    if (RangeIndex < ClosestIndex) {
        RangeIndex = std::min(RangeIndex + 1, last);
    } else {
        RangeIndex = ClosestIndex > 0 ? ClosestIndex - 1 : 0;
    }
}

void CAdaptiveSearchRange::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    using S = CAdaptiveSearchRange;
    // Built once and shared by all objects. The names are part of the stored form, so renaming one
    // affects loading of existing data.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(S, MinRange), "MinRange", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(S, MinSearchFrequency), "MinSearchFrequency", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(S, LastSearchTurn), "LastSearchTurn", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(S, RangeIndex), "RangeIndex", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(S, ClosestIndex), "ClosestIndex", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, Logarithmic), "Logarithmic", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, Searching), "Searching", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, ForceSearch), "ForceSearch", 0);
    });
    table.Serialize(serializer, this);
    if (serializer->IsReading()) {
        // Stored values are outside input: the steps follow from clamped
        // settings, and the indices are clamped to them.
        MinRange = ClampAdaptiveStep(MinRange);
        if (MinSearchFrequency < 0) MinSearchFrequency = 0;
        // The table must exist before the indices can be limited to it. It uses the m_MaxRange the
        // object has now, as that is not among the stored members.
        Rebuild();
        const uint32_t count = static_cast<uint32_t>(m_Ranges.size());
        RangeIndex = std::min(RangeIndex, count == 0 ? 0u : count - 1);
        ClosestIndex = std::min(ClosestIndex, count);
    }
}

}  // namespace EGL
