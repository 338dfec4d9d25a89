#pragma once
// ED::CFacialAnimationInstance: one talking head: a kit actor instance tied
// to the animation hierarchy of a head model.  Each update ticks the kit
// instance, starts the voice of an animation that has just started and
// moves the head's nodes to the bones' poses; when the instance stops it
// starts the first animation of the default group.

#include <cstdint>
#include <memory>
#include <string>

namespace Platform::Faces {
class Actor;
class ActorInstance;
}  // namespace Platform::Faces
namespace Platform::Kit {
class HAnimHierarchy;
}

namespace ED {

// The voice file of an actor's animation, "Voices\<actor>\<animation>.mp3";
// "" for a name with a path separator or "..".
std::string FacialVoicePath(const std::string& actor, const std::string& animation);

class CFacialAnimationInstance {
public:
    // Under this much time left of its animation a voice is not cut (s).
    static constexpr double kVoiceKeepSeconds = 1.0;

    CFacialAnimationInstance(uint32_t actor, std::string defaultGroup, Platform::Kit::HAnimHierarchy* hierarchy);
    // Stops the voice, forced.
    ~CFacialAnimationInstance();
    CFacialAnimationInstance(const CFacialAnimationInstance&) = delete;
    CFacialAnimationInstance& operator=(const CFacialAnimationInstance&) = delete;

    // The actor, bound first when it has none yet.
    const Platform::Faces::Actor* GetActor();
    // Plays the animation of the group (the default group for ""); the one
    // playing already goes on.
    void Play(const std::string& animation, const std::string& group);
    void Update(uint32_t turn, float time);
    // The head's hierarchy now (a slave model's is made anew when the model
    // changes); the actor is bound to it if it has none yet.
    void SetHierarchy(Platform::Kit::HAnimHierarchy* hierarchy);
    Platform::Kit::HAnimHierarchy* GetHierarchy() const { return m_Hierarchy; }
    // Unless forced, a voice with less than a second left goes on.
    void StopVoice(bool force);

    Platform::Faces::ActorInstance* GetKitInstance() const { return m_Instance.get(); }

private:
    void TransferPose();

    Platform::Kit::HAnimHierarchy* m_Hierarchy;
    std::unique_ptr<Platform::Faces::ActorInstance> m_Instance;
    std::string m_DefaultGroup;
    uint32_t m_Actor;
};

}  // namespace ED
