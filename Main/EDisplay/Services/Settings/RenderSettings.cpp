/*
 * Keeps the render flags, view distances, fog and viewing player, and in the extended class the
 * graphics set transition and the tables of fog and snow records. Setters correct bad input
 * instead of rejecting it, except for table indices, where a bad one is ignored. UpdateTransition
 * turns the stored request into a current status and sends it to the listeners.
 */
#include "EDisplay/Services/Settings/RenderSettings.h"

#include <algorithm>

namespace ED {

CRenderSettings::CRenderSettings() { ResetBase(); }

CRenderSettings::~CRenderSettings() = default;

bool CRenderSettings::IsFlagSet(uint32_t bit) const {
    if (bit >= RenderFlagCount) return false;
    // Bit 33, for example, is bit 1 of word 1.
    return (m_Flags[bit / 32] >> (bit % 32) & 1u) != 0;
}

void CRenderSettings::SetFlag(uint32_t bit, bool set) {
    if (bit >= RenderFlagCount) return;
    const uint32_t mask = 1u << (bit % 32);
    if (set) {
        m_Flags[bit / 32] |= mask;
    } else {
        m_Flags[bit / 32] &= ~mask;
    }
}

// Scripts say whether a pass is on, while a set bit means off, so the value is inverted: positive
// clears the bit, 0 sets it and a negative value toggles it.
void CRenderSettings::ApplyScriptFlagValue(uint32_t bit, int32_t value) {
    if (value > 0) {
        SetFlag(bit, false);
    } else if (value == 0) {
        SetFlag(bit, true);
    } else {
        SetFlag(bit, !IsFlagSet(bit));
    }
}

void CRenderSettings::ResetBase() {
    m_Flags[0] = 0;
    m_Flags[1] = 0;
    m_ViewingPlayer = 1;
    m_FarClipMin = 0.0f;
    m_FarClipMax = kDefaultFarClipMax;
    m_FogColor = 0;
    m_FogStart = 5000.0f;
    m_FogEnd = 15000.0f;
    m_SkyBoxZOffset = 2000.0f;
}

void CRenderSettings::Reset() {
    ResetBase();
    // Signals even if the player was 1 before, unlike SetViewingPlayer.
    Tw::InvokeSlots0(m_ViewingPlayerSignal);
}

void CRenderSettings::SetViewingPlayer(uint32_t player) {
    if (player == m_ViewingPlayer) return;
    m_ViewingPlayer = player;
    Tw::InvokeSlots0(m_ViewingPlayerSignal);
}

void CRenderSettings::SetFarClipPlaneMinAndMax(float minimum, float maximum) {
    // The negated comparison also catches NaN, which fails every ordered comparison.
    if (!(minimum > 0.0f)) minimum = 0.0f;
    if (!(maximum > 0.0f)) maximum = kDefaultFarClipMax;
    m_FarClipMin = minimum;
    // The maximum never drops below the minimum: 500 and 300 give 500 and 500.
    m_FarClipMax = std::max(minimum, maximum);
}

void CRenderSettings::SetFogColor(int32_t red, int32_t green, int32_t blue) {
    const auto byte = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    // Packs opaque ARGB: 255, 128, 0 becomes 0xFFFF8000.
    m_FogColor = 0xFF000000u + byte(red) * 65536u + byte(green) * 256u + byte(blue);
}

void CRenderSettings::SetFogStartAndEnd(float start, float end) {
    if (!(start >= 0.0f)) start = 0.0f;
    if (!(end >= 0.0f)) end = 0.0f;
    m_FogStart = start;
    // Keeps the range from being empty: start and end of 5000 give an end of 5001.
    m_FogEnd = end > start ? end : start + 1.0f;
}

CRenderSettingsEx::CRenderSettingsEx() { Reset(); }

void CRenderSettingsEx::Reset() {
    m_Request = CGfxSetTransitionStatus{};
    m_SnowTable.assign(1, SSnowStatus{});
    m_FogTable.assign(1, SFogParams{});
    // Comes last, so slots of the player signal already see the cleared request and tables.
    CRenderSettings::Reset();
}

void CRenderSettingsEx::ListenTo(Tw::CSignal0& notification) {
    Tw::Connect(notification, this, &CRenderSettingsEx::OnNotification);
}

void CRenderSettingsEx::SetGfxSetTransition(int32_t target, int32_t source, int32_t startTurn,
                                            int32_t durationTurns) {
    if (durationTurns < 0) durationTurns = 0;
    if (target == source) {
        startTurn = 0;
        durationTurns = 0;
    } else if (durationTurns == 0) {
        startTurn = 0;
        // A transition without length is already over, so both sides name the target.
        source = target;
    }
    m_Request = CGfxSetTransitionStatus{target, source, startTurn, durationTurns, 0.0f};
}

void CRenderSettingsEx::UpdateTransition(float time, float /*elapsed*/) {
    // Works on a copy, leaving the request intact for the next call.
    CGfxSetTransitionStatus status = m_Request;
    status.Progress = 0.0f;
    if (status.TargetSet != status.SourceSet) {
        const float start = static_cast<float>(status.StartTurn) * kDisplayTurnLength;
        const float length = static_cast<float>(status.DurationTurns) * kDisplayTurnLength;
        // With start turn 10 and 4 turns, both sets are the source up to turn 10, progress is 0.25
        // at turn 11, and both are the target from turn 14.
        if (start >= time) {
            status.TargetSet = status.SourceSet;
        } else if (start + length <= time) {
            status.SourceSet = status.TargetSet;
        } else {
            status.Progress = (time - start) / length;
        }
    }
    Tw::EmitSignal1<const CGfxSetTransitionStatus&>(m_TransitionSignal, status);
}

namespace {

template <class T>
bool GrowTo(std::vector<T>& table, int32_t index) {
    if (index < 0 || index > kMaxGraphicsSetIndex) return false;
    if (static_cast<size_t>(index) >= table.size()) table.resize(static_cast<size_t>(index) + 1);
    return true;
}

template <class T>
void CloneRecord(std::vector<T>& table, int32_t to, int32_t from) {
    if (from < 0 || !GrowTo(table, to)) return;
    // A source beyond the table falls back to record 0, which Reset provides. The table has
    // already grown for the destination, so a source inside the new part yields a default record
    // instead.
    const size_t source = static_cast<size_t>(from) < table.size() ? static_cast<size_t>(from) : 0;
    const T copy = table[source];
    table[static_cast<size_t>(to)] = copy;
}

}  // namespace

void CRenderSettingsEx::SetFogParams(int32_t index, const SFogParams& params) {
    if (GrowTo(m_FogTable, index)) m_FogTable[static_cast<size_t>(index)] = params;
}

void CRenderSettingsEx::CloneFogParams(int32_t to, int32_t from) { CloneRecord(m_FogTable, to, from); }

void CRenderSettingsEx::SetSnowStatus(int32_t index, float a, float b, float c) {
    if (GrowTo(m_SnowTable, index)) m_SnowTable[static_cast<size_t>(index)] = SSnowStatus{{a, b, c}};
}

void CRenderSettingsEx::CloneSnowStatus(int32_t to, int32_t from) { CloneRecord(m_SnowTable, to, from); }

}  // namespace ED
