/*
 * Plays animation records on a model's node hierarchy. A driver keeps the running animation in
 * m_State and works out the position in it from the absolute time on each call, so skipped frames
 * do no harm. SetArguments either adjusts the speed or switches the animation, and then calls
 * Advance, which poses the nodes. The plain driver poses its own copy or sub-hierarchy; the
 * blended one mixes that copy with a second one, holding the previous animation, into the model
 * itself. ReleaseHierarchy and Reattach bracket a time in which the copies do not exist.
 */
#include "EDisplay/Services/Animation/AnimationDriver.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Services/Globals/DisplayGlobals.h"
#include "EDisplay/Services/Resources/ResourceManager.h"
#include "Platform/Kit/Scene/Animation.h"
#include "Platform/Kit/Scene/HAnim.h"

namespace Kit = Platform::Kit;

namespace ED {

// With start 10, speed 2 and duration 3, time 12 gives 4, which becomes 1 when looping and 3 when
// not. A time before the start gives a negative result, as only the upper end is limited.
float AnimationLocalTime(const SAnimationPlayState& state, float time) {
    float local = (time - state.StartTime) * state.Speed;
    if (local > state.Duration) local = state.Loop != 0 ? std::fmod(local, state.Duration) : state.Duration;
    return local;
}

// Playing backwards mirrors the position: with duration 3, a local time of 1 is shown as 2.
float AnimationPlayTime(const SAnimationPlayState& state, float time) {
    const float local = AnimationLocalTime(state, time);
    return state.Backwards != 0 ? state.Duration - local : local;
}

AnimationLookup DisplayAnimationLookup() {
    // The globals are fetched at each lookup and not when the function is made, so it may be
    // created before the resource manager exists and simply finds nothing until then.
    return [](uint32_t id) -> Kit::Animation* {
        SDisplayGlobals* globals = GetDisplayGlobals();
        return globals != nullptr && globals->ResourceManager != nullptr ? globals->ResourceManager->GetAnimation(id)
                                                                          : nullptr;
    };
}

CAnimationDriver::CAnimationDriver(Kit::HAnimHierarchy* model, AnimationLookup lookup)
    : m_Model(model), m_Lookup(std::move(lookup)) {
    CreateOwnHierarchy(0);
}

CAnimationDriver::CAnimationDriver(Kit::HAnimHierarchy* model, int32_t node, AnimationLookup lookup)
    : m_Model(model), m_SubHierarchy(true), m_Lookup(std::move(lookup)) {
    CreateOwnHierarchy(node);
}

// The class name is spelled out because a destructor does not dispatch to derived classes; the
// blended driver releases its own part in its own destructor.
CAnimationDriver::~CAnimationDriver() { CAnimationDriver::ReleaseHierarchy(); }

void CAnimationDriver::CreateOwnHierarchy(int32_t node) {
    if (m_Model == nullptr) return;
    if (m_SubHierarchy) {
        // The node comes in as an ID and has to be turned into an index first.
        m_Own = Kit::HAnimHierarchy::CreateSubHierarchy(*m_Model, m_Model->IDGetIndex(node), Kit::HANIM_SUBHIERARCHY,
                                                        -1);
        if (m_Own != nullptr) m_Own->Flags() |= Kit::HANIM_NOMATRICES | Kit::HANIM_UPDATEMODELLINGMATRICES;
        return;
    }
    m_Own = Kit::HAnimHierarchy::CreateFromHierarchy(*m_Model, m_Model->Flags(), m_Model->MaxKeyFrameSize());
    if (m_Own == nullptr) return;
    // The copy drives the model's node frames.
    m_Own->SetParentFrame(m_Model->ParentFrame());
    m_Own->Attach();
}

void CAnimationDriver::ReleaseHierarchy() {
    // Makes a second release harmless, which happens when the blended driver's destructor is
    // followed by this class's.
    if (m_Own == nullptr) return;
    Kit::HAnimHierarchy::Destroy(m_Own);
    m_Own = nullptr;
}

void CAnimationDriver::Reattach(Kit::HAnimHierarchy* model, const SAnimationRecord& record, int32_t node) {
    // Does nothing unless the hierarchy was released before. The new one holds no animation yet,
    // so the record is set again from scratch.
    if (m_Own != nullptr) return;
    m_Model = model;
    CreateOwnHierarchy(node);
    SetAnimation(record);
}

void CAnimationDriver::SetAnimation(const SAnimationRecord& record) {
    // Only the ID is cleared; the other fields keep old values, and Advance stops on the ID alone.
    if (record.Animation == 0) {
        m_State.Animation = 0;
        return;
    }
    Kit::Animation* animation = m_Lookup ? m_Lookup(record.Animation) : nullptr;
    Kit::HAnimHierarchy* playsOn = m_SubHierarchy ? m_Own : m_Model;
    // An animation made for a different number of nodes cannot be played on this hierarchy.
    const bool usable = animation != nullptr && playsOn != nullptr && animation->GetNumNodes() == playsOn->NumNodes();
    // The ID is kept even if the animation is unusable, so SetArguments sees no change on the next
    // call and does not look it up again.
    m_State.Animation = record.Animation;
    // A turn is a tenth of a time unit: turn 25 starts at 2.5.
    m_State.StartTime = static_cast<float>(record.StartTurn) * 0.1f;
    if (!usable) {
        m_State.Speed = 0.0f;
        m_State.Backwards = 0;
        m_State.Loop = 0;
        m_State.Duration = 1.0f;
        m_State.Invalid = 1;
        return;
    }
    // A duration of 0 becomes 1, because looping divides by it in fmod.
    m_State.Duration = animation->GetDuration() > 0.0f ? animation->GetDuration() : 1.0f;
    m_State.Speed = record.SpeedModifier;
    m_State.Backwards = record.PlayBackwards;
    m_State.Loop = record.Loop;
    m_State.Invalid = 0;
    if (playsOn->Interpolator().GetCurrentAnim() != animation) playsOn->Interpolator().SetCurrentAnim(animation);
    // The model and its copy must hold the same animation: the blended driver later reads the
    // model's as the one to blend from.
    if (!m_SubHierarchy && m_Own != nullptr && m_Own->Interpolator().GetCurrentAnim() != animation) {
        m_Own->Interpolator().SetCurrentAnim(animation);
    }
}

void CAnimationDriver::ChangeSpeed(float time, float speed) {
    if (speed == m_State.Speed) return;
    // A new speed of 0 cannot keep the frame: the start time stays.
    if (speed != 0.0f) m_State.StartTime = time - (m_State.Speed / speed) * (time - m_State.StartTime);
    m_State.Speed = speed;
}

void CAnimationDriver::SetArguments(float time, const SAnimationRecord& record) {
    // The same ID never restarts the animation, even if the record has a new start turn.
    if (record.Animation == m_State.Animation) {
        ChangeSpeed(time, record.SpeedModifier);
    } else {
        SetAnimation(record);
    }
    if (m_State.Animation > 0) Advance(time);
}

void CAnimationDriver::Advance(float time) {
    if (m_State.Animation == 0 || m_State.Invalid != 0 || m_Own == nullptr) return;
    const float x = AnimationPlayTime(m_State, time);
    m_Own->Interpolator().SetCurrentTime(x);
    m_Own->UpdateMatrices();
    m_Time = x;
}

void CAnimationDriver::PlaySounds(float x, float y, float z) {
    m_Trigger.Fire(m_State.Animation, m_State.Backwards != 0, GetCurrentTime(), x, y, z);
}

CBlendedAnimationDriver::CBlendedAnimationDriver(Kit::HAnimHierarchy* model, AnimationLookup lookup)
    : CAnimationDriver(model, std::move(lookup)) {
    if (m_Model != nullptr) {
        m_Previous = Kit::HAnimHierarchy::CreateFromHierarchy(*m_Model, m_Model->Flags(), m_Model->MaxKeyFrameSize());
    }
}

CBlendedAnimationDriver::~CBlendedAnimationDriver() { CBlendedAnimationDriver::ReleaseHierarchy(); }

void CBlendedAnimationDriver::ReleaseHierarchy() {
    CAnimationDriver::ReleaseHierarchy();
    if (m_Previous == nullptr) return;
    // Remembered before the copy is destroyed, so that Reattach can continue a blend that was
    // under way.
    m_SavedPrevious = m_Previous->Interpolator().GetCurrentAnim();
    Kit::HAnimHierarchy::Destroy(m_Previous);
    m_Previous = nullptr;
}

void CBlendedAnimationDriver::Reattach(Kit::HAnimHierarchy* model, const SAnimationRecord& record, int32_t node) {
    CAnimationDriver::Reattach(model, record, node);
    if (m_Previous != nullptr || m_Model == nullptr) return;
    m_Previous = Kit::HAnimHierarchy::CreateFromHierarchy(*m_Model, m_Model->Flags(), m_Model->MaxKeyFrameSize());
    if (m_Previous != nullptr) m_Previous->Interpolator().SetCurrentAnim(m_SavedPrevious);
    m_SavedPrevious = nullptr;
}

void CBlendedAnimationDriver::SetArguments(float time, const SAnimationRecord& record) {
    if (record.Animation == m_State.Animation) {
        ChangeSpeed(time, record.SpeedModifier);
    } else {
        if (m_State.Animation != 0) {
            if (m_Previous != nullptr && m_Model != nullptr) {
                // Has to happen before SetAnimation, which overwrites both the model's animation
                // and m_State.
                m_Previous->Interpolator().SetCurrentAnim(m_Model->Interpolator().GetCurrentAnim());
            }
            m_PreviousState = m_State;
        } else {
            m_PreviousState.Animation = 0;
        }
        SetAnimation(record);
    }
    if (m_State.Animation != 0) Advance(time);
}

void CBlendedAnimationDriver::Advance(float time) {
    // Released hierarchies: the model's is not to be touched until reattached.
    if (m_State.Animation == 0 || m_State.Invalid != 0 || m_Model == nullptr || m_Own == nullptr) return;
    // The blend weight needs the time since the start, so c is kept apart from x, which runs down
    // when playing backwards.
    const float c = AnimationLocalTime(m_State, time);
    const float x = m_State.Backwards != 0 ? m_State.Duration - c : c;
    bool blended = false;
    if (m_PreviousState.Animation != 0) {
        if (m_PreviousState.Speed != 0.0f && c < kBlendTime && m_Previous != nullptr) {
            m_Previous->Interpolator().SetCurrentTime(AnimationPlayTime(m_PreviousState, time));
            m_Own->Interpolator().SetCurrentTime(x);
            // The weight grows evenly from 0 to 1 over kBlendTime. An animation shorter than that
            // could never reach 1, so it gets full weight at once.
            m_LastWeight = m_State.Duration < kBlendTime ? 1.0f : std::clamp(c / kBlendTime, 0.0f, 1.0f);
            Kit::AnimInterpolator::Blend(m_Model->Interpolator(), m_Previous->Interpolator(), m_Own->Interpolator(),
                                         m_LastWeight);
            blended = true;
        } else {
            // Forgetting the previous animation is final; otherwise a loop that wraps to a small c
            // would start blending again.
            m_PreviousState.Animation = 0;
        }
    }
    if (!blended) {
        // Without a blend the model is posed directly and the driver's own copy is not needed.
        m_Model->Interpolator().SetCurrentTime(x);
        m_LastWeight = 1.0f;
    }
    m_Time = x;
    m_Model->UpdateMatrices();
}

}  // namespace ED
