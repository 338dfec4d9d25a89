/*
 * Clips a siege cart's model according to its assembly progress and keeps particle effects at the
 * clip height. UpdateNextTurn shifts the current progress to the previous one, reads the new
 * value, starts or stops the effects when the assembly state changes and then calls
 * UpdateWithinTurn, which interpolates between the two values. Offsets, frames and handles are
 * parallel lists: a frame holds the unraised position of its effect, and a handle of 0 means no
 * effect.
 */
#include "EDisplay/Services/Behaviours/SiegeCartBehavior.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "EDisplay/Services/Behaviours/LogicSlot.h"
#include "EDisplay/Services/DisplayEntities/BuildingDisplayRules.h"
#include "EDisplay/Services/DisplayEntities/BuildingParticles.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/Core/ClassFactory.h"

namespace Kit = Platform::Kit;

namespace ED {
namespace {

constexpr float kSiegeCartTurnSeconds = 0.1f;
// Fails the build if the header's constant and the particle service's kind ever drift apart.
static_assert(kSiegeCartParticleKind == CBuildingParticleService::kKindSiegeCart);

IBuildingParticles* SiegeCartParticles(const CEntity* entity) {
    const SEntityDisplayContext* context = entity != nullptr ? entity->GetContext() : nullptr;
    return context != nullptr ? context->BuildingParticles : nullptr;
}

}  // namespace

// The effects are stopped before the frames go, because they were started on those frames.
CSiegeCartBehavior::~CSiegeCartBehavior() {
    ReleaseEffects();
    for (Kit::Frame* frame : m_Frames) Kit::Frame::Destroy(frame);
}

void CSiegeCartBehavior::Init(CEntity* entity, const CBehaviorProps* props) {
    m_Entity = entity;
    m_Slot = FindLogicSlot<EGL::CSiegeCartSlot>(entity, props);
    if (m_Slot != nullptr && entity->IsLogicEntityValid()) {
        EGL::SSlotArgsSiegeCart args;
        m_Slot->CopyArgs(args);
        // Both values start equal, so the model shows the present progress at once instead of
        // growing from 0.
        m_Previous = m_Current = args.Progress;
        m_InProgress = args.ConstructionDelayRunning;
    }
    m_Offsets.clear();
    for (int i = 0; i < kFrames - 1; ++i) {
        // Steps of 45 degrees: i = 2 gives 90 degrees and the offset (0, 250, 0). The centre
        // follows as the last entry.
        const float angle = static_cast<float>(i) * 45.0f * std::numbers::pi_v<float> / 180.0f;
        m_Offsets.push_back({kRadius * std::cos(angle), kRadius * std::sin(angle), 0.0f});
    }
    m_Offsets.push_back({0.0f, 0.0f, 0.0f});
    while (m_Frames.size() < m_Offsets.size()) m_Frames.push_back(Kit::Frame::Create());
    m_Handles.assign(m_Frames.size(), 0u);
    if (m_InProgress) CreateEffects();
}

void CSiegeCartBehavior::CreateEffects() {
    IBuildingParticles* particles = SiegeCartParticles(m_Entity);
    float x = 0.0f, y = 0.0f, z = 0.0f;
    // With no service or no position nothing starts and the handles stay as they are.
    if (particles == nullptr || !m_Entity->GetClumpPosition(x, y, z)) return;
    for (size_t i = 0; i < m_Frames.size(); ++i) {
        const Kit::Vec3 at{x + m_Offsets[i].x, y + m_Offsets[i].y, z + m_Offsets[i].z};
        m_Frames[i]->Translate(at, Kit::Combine::Replace);
        m_Handles[i] = particles->Start(m_Frames[i], 0, kSiegeCartParticleKind);
    }
}

void CSiegeCartBehavior::ReleaseEffects() {
    IBuildingParticles* particles = SiegeCartParticles(m_Entity);
    if (particles != nullptr) {
        for (const uint32_t handle : m_Handles) {
            if (handle != 0) particles->Stop(handle, false);
        }
    }
    // Cleared even when the service is gone, so that no old handle is used again.
    std::fill(m_Handles.begin(), m_Handles.end(), 0u);
}

void CSiegeCartBehavior::UpdateNextTurn(uint32_t turn, float time) {
    if (m_Slot != nullptr && m_Entity != nullptr && m_Entity->IsLogicEntityValid()) {
        EGL::SSlotArgsSiegeCart args;
        m_Slot->CopyArgs(args);
        m_Previous = m_Current;
        m_Current = args.Progress;
        if (args.ConstructionDelayRunning != m_InProgress) {
            m_InProgress = args.ConstructionDelayRunning;
            if (m_InProgress) {
                CreateEffects();
            } else {
                ReleaseEffects();
            }
        }
    }
    UpdateWithinTurn(turn, time);
}

void CSiegeCartBehavior::UpdateWithinTurn(uint32_t turn, float time) {
    if (m_Entity == nullptr) return;
    if (!m_InProgress) {
        m_Entity->SetClipHeight(-1.0f);
        return;
    }
    // Share of the turn that has passed: turn 50 begins at 5.0 s, so 5.03 s gives 0.3. Progress
    // going from 0.2 to 0.4 is then 0.26, which clips a model 400 high at 104. The clamp holds a
    // late frame at the current progress.
    const float f = std::clamp(
        (time - static_cast<float>(turn) * kSiegeCartTurnSeconds) / kSiegeCartTurnSeconds, 0.0f, 1.0f);
    const float clip = m_Entity->GetModelHeight() * (m_Previous + f * (m_Current - m_Previous));
    m_Entity->SetClipHeight(clip);
    IBuildingParticles* particles = SiegeCartParticles(m_Entity);
    if (particles == nullptr) return;
    size_t live = 0;
    for (size_t i = 0; i < m_Handles.size(); ++i) {
        if (m_Handles[i] == 0 || !particles->Exists(m_Handles[i])) continue;
        ++live;
        // A copy, so the frame keeps its unraised position; raising the frame itself would add the
        // clip height again at each update.
        Kit::Vec3 at = m_Frames[i]->GetMatrix()->pos;
        at.z += clip;
        particles->Move(m_Handles[i], at);
    }
    // With nine frames, four live effects trigger a restart (8 < 9) and five do not. The survivors
    // are stopped first, so none is doubled.
    if (live * 2 < m_Frames.size()) {
        ReleaseEffects();
        CreateEffects();
    }
}

TW_REGISTER_CLASS(ED::CSiegeCartBehavior, CSiegeCartBehavior::kClassId);

}  // namespace ED
