/*
 * Plays one animation of an actor at a time and turns the elapsed time into face-graph node
 * values. PlayAnim only marks an animation as pending; Tick, through Advance, fixes its start
 * time, moves the clock and refreshes the values. SetActor has to come first, since PlayAnim finds
 * nothing without an actor.
 */
#include "Platform/Faces/ActorInstance.h"

#include <algorithm>
#include <cstdio>

#include "Platform/Faces/Faces.h"

namespace Platform::Faces {

void ActorInstance::SetActor(std::shared_ptr<const Actor> actor) {
    Record("SetActor", actor != nullptr ? actor->name : std::string());
    m_Actor = std::move(actor);
    // m_Current points into the old actor, which the assignment above may have freed.
    m_Current = nullptr;
    m_Group.clear();
    m_State = kStateStopped;
    m_Elapsed = 0.0;
    m_Values.assign(m_Actor != nullptr ? m_Actor->nodes.size() : 0, 0.0f);
}

bool ActorInstance::PlayAnim(const std::string& anim, const std::string& group) {
    Record("PlayAnim", anim + "," + group);
    const AnimGroup* found = m_Actor != nullptr ? m_Actor->FindGroup(group) : nullptr;
    const Anim* played = found != nullptr ? found->Find(anim) : nullptr;
    // A failed lookup leaves the animation in progress untouched.
    if (played == nullptr) return false;
    m_Current = played;
    m_Group = group;
    m_State = kStatePending;
    m_Elapsed = 0.0;
    return true;
}

bool ActorInstance::IsPlaying(const std::string& anim, const std::string& group) const {
    return m_Current != nullptr && m_State != kStateStopped && m_Current->name == anim && m_Group == group;
}

int32_t ActorInstance::Tick(double appTime, float audioTime) {
    const int32_t status = Advance(appTime);
    if (GetTrace() != nullptr) {
        char args[64];
        std::snprintf(args, sizeof args, "%g,%g->%d", appTime, static_cast<double>(audioTime), status);
        Record("Tick", args);
    }
    return status;
}

void ActorInstance::BeginFrame() {
    Record("BeginFrame", {});
    ++m_FramesBegun;
}

void ActorInstance::EndFrame() {
    Record("EndFrame", {});
    ++m_FramesEnded;
}

int32_t ActorInstance::Advance(double appTime) {
    if (m_Current == nullptr) return kTickIdle;
    int32_t status = kTickRunning;
    if (m_State == kStatePending) {
        m_Start = appTime;
        m_State = kStatePlaying;
        status = kTickStarted;
    } else if (m_State == kStateStopped) {
        return kTickIdle;
    }
    const double length = std::max(0.0, static_cast<double>(m_Current->end - m_Current->start));
    m_Elapsed = std::max(0.0, appTime - m_Start);
    // The starting tick never ends the animation, so a zero-length one still reports kTickStarted
    // once. With start 1 and end 3, first ticked at 10, a tick at 11.5 evaluates time 2.5 and one
    // at 12 stops, leaving the values of time 3 in place.
    if (m_Elapsed >= length && status != kTickStarted) {
        m_Elapsed = length;
        m_State = kStateStopped;
        status = kTickIdle;
    }
    Evaluate();
    return status;
}

void ActorInstance::Evaluate() {
    // Nodes without a curve fall back to 0 instead of keeping an earlier animation's value.
    std::fill(m_Values.begin(), m_Values.end(), 0.0f);
    if (m_Current == nullptr) return;
    const float time = m_Current->start + static_cast<float>(m_Elapsed);
    for (const Curve& curve : m_Current->curves) {
        if (curve.node < m_Values.size()) m_Values[curve.node] = curve.Evaluate(time);
    }
}

}  // namespace Platform::Faces
