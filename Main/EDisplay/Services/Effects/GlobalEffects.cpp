/*
 * Works out when rain and snow are active and runs the display effect behind each. A transition
 * signal recomputes the interval from the status table, while Update and Render drive the display
 * effect that the first Update tries to make. CGlobalEffects replaces both objects on a
 * notification, so references to them and their status records do not outlive it.
 */
#include "EDisplay/Services/Effects/GlobalEffects.h"

#include <algorithm>

#include "EDisplay/Props/EffectDisplayProps.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "TwLib/IDManager/IDManager.h"

namespace ED {

SGlobalEffectStatus CGlobalEffectStatusTable::Get(int32_t set) const {
    // Record 0 exists from construction and the table never shrinks, so this fallback has
    // something to return.
    if (set < 0 || static_cast<size_t>(set) >= m_Records.size()) return m_Records[0];
    return m_Records[static_cast<size_t>(set)];
}

void CGlobalEffectStatusTable::Set(int32_t set, const SGlobalEffectStatus& status) {
    // Script indices: bounded so that a large one cannot grow the table
    // without limit.
    if (set < 0 || set > kMaxGraphicsSetIndex) return;
    // Skipped sets get zero records, which count as off: writing set 5 into a new table makes six
    // records.
    if (static_cast<size_t>(set) >= m_Records.size()) m_Records.resize(static_cast<size_t>(set) + 1);
    m_Records[static_cast<size_t>(set)] = status;
}

void CGlobalEffectStatusTable::Clone(int32_t to, int32_t from) {
    if (to < 0 || from < 0) return;
    // Get returns a copy, so the value stays valid when Set reallocates the vector.
    Set(to, Get(from));
}

ActiveInterval ComputeActiveInterval(const CGlobalEffectStatusTable& table, const CGfxSetTransitionStatus& status) {
    const SGlobalEffectStatus target = table.Get(status.TargetSet);
    const bool targetOn = target.On > 0.0f;
    const bool sourceOn = table.Get(status.SourceSet).On > 0.0f;
    const float duration = static_cast<float>(status.DurationTurns);
    const float start = static_cast<float>(status.StartTurn);
    if (targetOn && sourceOn) return {1, -1};
    // With a start fraction of 0.5, 100 turns and a start at turn 200, the effect begins at turn
    // 250. The minimum of 1 keeps the result distinct from the inactive (0, 0).
    if (targetOn) return {std::max(1, static_cast<int32_t>(duration * target.StartFraction + start)), -1};
    if (sourceOn) {
        // The end fraction is read from the target's record, though the source's is the one that
        // is on. A fraction of 0.25 over 100 turns from turn 200 gives 225, so the last active
        // turn is 224.
        const int32_t last = std::max(1, static_cast<int32_t>(duration * target.EndFraction + start));
        return {1, last - 1};
    }
    return {0, 0};
}

CGlobalEffect::CGlobalEffect(std::string effectName, CRenderSettings* settings)
    : m_EffectName(std::move(effectName)), m_Settings(settings) {
    if (m_Settings != nullptr) Tw::Connect(m_Settings->m_TransitionSignal, this, &CGlobalEffect::OnTransition);
}

CGlobalEffect::~CGlobalEffect() {
    // The settings' signal would otherwise still call this object after Create has replaced it.
    if (m_Settings != nullptr) Tw::DisconnectSlotsOf(m_Settings->m_TransitionSignal, this);
}

void CGlobalEffect::OnTransition(const CGfxSetTransitionStatus& status) {
    m_Active = ComputeActiveInterval(m_Status, status);
}

void CGlobalEffect::Update(uint32_t turn, float time) {
    if (!m_Made) {
        // Set before the lookup, so missing props or an unknown type are not looked up again on
        // later updates.
        m_Made = true;
        const CEffectsProps* props = GetEffectContext().EffectsProps;
        const Tw::CIDManager* types = props != nullptr ? props->GetEffectTypeIDManager() : nullptr;
        const uint32_t type = types != nullptr ? types->GetIDByName(m_EffectName.c_str()) : 0;
        if (type != 0) {
            // The class declares the view before the effect, so the effect made from it is
            // destroyed first.
            m_View = std::make_unique<CEffectDisplay>(type);
            m_Effect.reset(CreateDisplayEffect(*m_View, *props));
        }
    }
    if (m_Effect != nullptr) m_Effect->Update(turn, time);
}

void CGlobalEffect::Render() {
    if (m_Effect != nullptr) m_Effect->Render();
}

void CGlobalEffects::Update(uint32_t turn, float time) {
    m_Rain->Update(turn, time);
    m_Snow->Update(turn, time);
}

void CGlobalEffects::Render() {
    m_Rain->Render();
    m_Snow->Render();
}

CGlobalEffects::CGlobalEffects(CRenderSettings* settings, Tw::TSignal1<bool>* notification)
    : m_Settings(settings), m_Notification(notification) {
    Create();
    if (m_Notification != nullptr) Tw::Connect(*m_Notification, this, &CGlobalEffects::OnNotification);
}

CGlobalEffects::~CGlobalEffects() {
    if (m_Notification != nullptr) Tw::DisconnectSlotsOf(*m_Notification, this);
}

void CGlobalEffects::Create() {
    // Both old effects are destroyed, and so disconnected, before their successors connect to the
    // same signal.
    m_Rain.reset();
    m_Snow.reset();
    m_Rain = std::make_unique<CGlobalEffect>("FXRain", m_Settings);
    m_Snow = std::make_unique<CGlobalEffect>("FXSnow", m_Settings);
}

void CGlobalEffects::OnNotification(bool) { Create(); }

}  // namespace ED
