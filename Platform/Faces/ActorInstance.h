#pragma once
// An actor instance: one face playing the animations of its actor.  Play
// asks for an animation of a group; the next Tick starts it (status
// kTickStarted, the moment its voice begins) and later ticks run it until
// its length has passed (state kStateStopped).  Between ticks the face
// graph's node values are those of the current animation at the elapsed
// time; the frame brackets (BeginFrame, EndFrame) enclose the pose
// transfer of a frame.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Faces/Actor.h"

namespace Platform::Faces {

class ActorInstance {
public:
    // Playback states.
    static constexpr int32_t kStatePending = 0;
    static constexpr int32_t kStatePlaying = 1;
    static constexpr int32_t kStateStopped = 2;
    // Tick results.
    static constexpr int32_t kTickStarted = 0;
    static constexpr int32_t kTickRunning = 1;
    static constexpr int32_t kTickIdle = 2;

    void SetActor(std::shared_ptr<const Actor> actor);
    const Actor* GetActor() const { return m_Actor.get(); }

    // False when the actor has no such animation in the group.
    bool PlayAnim(const std::string& anim, const std::string& group);
    // The animation playing or about to start.
    bool IsPlaying(const std::string& anim, const std::string& group) const;
    int32_t GetPlaybackState() const { return m_State; }
    int32_t Tick(double appTime, float audioTime);

    const Anim* GetCurrentAnim() const { return m_Current; }
    const std::string& GetCurrentGroup() const { return m_Group; }
    // Seconds since the current animation started.
    double GetElapsedTime() const { return m_Elapsed; }
    float GetNodeValue(uint32_t node) const { return node < m_Values.size() ? m_Values[node] : 0.0f; }

    void BeginFrame();
    void EndFrame();
    uint32_t GetFramesBegun() const { return m_FramesBegun; }
    uint32_t GetFramesEnded() const { return m_FramesEnded; }

private:
    int32_t Advance(double appTime);
    void Evaluate();

    std::shared_ptr<const Actor> m_Actor;
    const Anim* m_Current = nullptr;
    std::string m_Group;
    int32_t m_State = kStateStopped;
    double m_Start = 0.0;
    double m_Elapsed = 0.0;
    std::vector<float> m_Values;
    uint32_t m_FramesBegun = 0, m_FramesEnded = 0;
};

}  // namespace Platform::Faces
