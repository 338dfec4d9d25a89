#pragma once
// The animation drivers: they turn the logic's animation record (animation,
// start turn, speed, direction, looping) into a pose of a model's
// hierarchy at a display time.  ED::CAnimationDriver plays on a hierarchy of
// its own (a copy of the model's nodes, or a sub-hierarchy from one node
// down); ED::CBlendedAnimationDriver poses the model's hierarchy itself and
// cross-fades for 0.3 s from the previous animation when the animation
// changes.  Each driver carries the sound trigger of its animation.

#include <cstdint>
#include <functional>

#include "EDisplay/Services/Utils/AnimationSoundPlayer.h"

namespace Platform::Kit {
class Animation;
class HAnimHierarchy;
}  // namespace Platform::Kit

namespace ED {

// The logic's animation record as the display reads it.
struct SAnimationRecord {
    uint32_t Animation = 0;  // 0: none
    int32_t StartTurn = 0;
    int32_t Duration = 0;  // turns
    float SpeedModifier = 1.0f;
    uint8_t PlayBackwards = 0;
    uint8_t Loop = 0;
};

// What a driver plays: one animation from a start time.
struct SAnimationPlayState {
    uint32_t Animation = 0;  // 0: none
    float Duration = 1.0f;   // seconds; 1 when the animation is missing or has none
    float StartTime = 0.0f;  // seconds
    float Speed = 0.0f;
    uint8_t Backwards = 0;
    uint8_t Loop = 0;
    uint8_t Invalid = 0;  // an animation was asked for but none usable found
};

// Seconds into the animation at display time t, speed applied, wrapped
// (loop) or held at the end; the direction is not applied.
float AnimationLocalTime(const SAnimationPlayState& state, float time);
// The animation time at display time t: the local time, read from the end
// when playing backwards.
float AnimationPlayTime(const SAnimationPlayState& state, float time);

// Finds a key-frame animation by animation ID (null: none).
using AnimationLookup = std::function<Platform::Kit::Animation*(uint32_t id)>;
// The display's resource manager (through the display globals, looked up at
// each call); null while none exists.
AnimationLookup DisplayAnimationLookup();

class CAnimationDriver {
public:
    // Plays on a copy of the model hierarchy's nodes.
    CAnimationDriver(Platform::Kit::HAnimHierarchy* model, AnimationLookup lookup = DisplayAnimationLookup());
    // Plays on the model hierarchy's nodes from the node with that ID down.
    CAnimationDriver(Platform::Kit::HAnimHierarchy* model, int32_t node,
                     AnimationLookup lookup = DisplayAnimationLookup());
    CAnimationDriver(const CAnimationDriver&) = delete;
    CAnimationDriver& operator=(const CAnimationDriver&) = delete;
    virtual ~CAnimationDriver();

    virtual void ReleaseHierarchy();
    // Nothing while the driver has its hierarchy; otherwise it is made anew
    // on the model hierarchy (the sub-hierarchy form from `node`) and the
    // record's animation set.
    virtual void Reattach(Platform::Kit::HAnimHierarchy* model, const SAnimationRecord& record, int32_t node);
    virtual float GetCurrentTime() const { return m_Time; }
    virtual void Advance(float time);
    // The same animation only changes the speed (keeping the frame shown at
    // t); another one starts; then the pose is advanced to t.
    virtual void SetArguments(float time, const SAnimationRecord& record);
    virtual void SetArgumentsImmediate(float time, const SAnimationRecord& record) { SetArguments(time, record); }

    // Fires the sound events passed since the last call at the position.
    void PlaySounds(float x, float y, float z);

    const SAnimationPlayState& GetPlayState() const { return m_State; }
    // Whether Advance writes the model hierarchy's matrices: a blending
    // driver with a usable animation and its hierarchies.
    virtual bool PosesModel() const { return false; }
    Platform::Kit::HAnimHierarchy* GetOwnHierarchy() const { return m_Own; }
    Platform::Kit::HAnimHierarchy* GetModelHierarchy() const { return m_Model; }
    const CAnimationSoundTrigger& GetSoundTrigger() const { return m_Trigger; }

protected:
    void SetAnimation(const SAnimationRecord& record);
    // The speed change of the same animation: the frame at t stays.
    void ChangeSpeed(float time, float speed);
    // Makes the own hierarchy on the model hierarchy.
    void CreateOwnHierarchy(int32_t node);

    SAnimationPlayState m_State;
    Platform::Kit::HAnimHierarchy* m_Own = nullptr;  // owned
    Platform::Kit::HAnimHierarchy* m_Model = nullptr;
    bool m_SubHierarchy = false;
    float m_Time = 0.0f;
    AnimationLookup m_Lookup;
    CAnimationSoundTrigger m_Trigger;
};

class CBlendedAnimationDriver : public CAnimationDriver {
public:
    // The time after an animation change during which the previous pose
    // fades out (seconds of the new animation's local time).
    static constexpr float kBlendTime = 0.3f;

    explicit CBlendedAnimationDriver(Platform::Kit::HAnimHierarchy* model,
                                     AnimationLookup lookup = DisplayAnimationLookup());
    ~CBlendedAnimationDriver() override;

    void ReleaseHierarchy() override;
    void Reattach(Platform::Kit::HAnimHierarchy* model, const SAnimationRecord& record, int32_t node) override;
    void Advance(float time) override;
    void SetArguments(float time, const SAnimationRecord& record) override;
    bool PosesModel() const override {
        return m_State.Animation != 0 && m_State.Invalid == 0 && m_Model != nullptr && m_Own != nullptr;
    }

    const SAnimationPlayState& GetPreviousPlayState() const { return m_PreviousState; }
    // The weight of the new pose in the last cross-fade (1: none running).
    float GetLastBlendWeight() const { return m_LastWeight; }

private:
    Platform::Kit::HAnimHierarchy* m_Previous = nullptr;  // owned
    SAnimationPlayState m_PreviousState;
    const Platform::Kit::Animation* m_SavedPrevious = nullptr;
    float m_LastWeight = 1.0f;
};

}  // namespace ED
