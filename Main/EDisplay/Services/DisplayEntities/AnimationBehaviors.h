#pragma once
// The animation behaviours: each poses its entity's model from the
// animation record the logic's animation behaviour of the same entry
// offers (through its display slot), with an animation driver of its own,
// and plays the animation's sound events where the model stands.
//
// ED::CDisplayBehaviorAnimationNoBlending switches animations at once;
// ED::CDisplayBehaviorAnimation, the usual one, cross-fades;
// ED::CKnightAnimationBehavior also animates the knight's second model with
// the animation the knight's animation offset further on;
// ED::CAnimationBehaviorSlave also poses a settler's slave models with the
// animations its props map the settler's animation to.

#include <cstdint>
#include <memory>

#include "EDisplay/Props/BehaviorProps.h"

namespace EGL {
template <class Args, int32_t ID>
class TSlot;
struct SSlotArgsAnimation;
}  // namespace EGL
namespace Platform::Kit {
class HAnimHierarchy;
}

namespace ED {

class CAnimationBehaviorSlaveProps;
class CAnimationDriver;
class CDisplaySettlerWithSlave;
class CDisplayStaticWithHierarchy;
class CKnight;
struct SAnimationRecord;

// The driver's record of the logic's animation record.
SAnimationRecord ToAnimationRecord(const EGL::SSlotArgsAnimation& args);

class CDisplayBehaviorAnimationNoBlending : public IBehavior {
public:
    static constexpr uint32_t kClassId = 0x1304C08Du;
    static constexpr int32_t kPriority = 50;

    CDisplayBehaviorAnimationNoBlending();
    ~CDisplayBehaviorAnimationNoBlending() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Display behaviours are never saved.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void Init(CEntity* entity, const CBehaviorProps* props) override;
    void UpdateWithinTurn(uint32_t turn, float time) override;
    void UpdateNextTurn(uint32_t turn, float time) override;
    void UpdateAfterJump(uint32_t turn, float time) override;
    void ReleaseModelResources() override;
    int32_t GetPriority() const override { return kPriority; }

    virtual void CreateDriver(Platform::Kit::HAnimHierarchy* hierarchy);
    // When the entity found its hierarchy anew, the driver plays on it.
    virtual void ReattachDriver();

    CAnimationDriver* GetDriver() const { return m_Driver.get(); }

protected:
    // The logic's record (false: no slot).
    virtual bool ReadRecord(SAnimationRecord& record) const;
    void PlaySounds();
    // The driver's sounds where the model stands.
    void PlaySoundsOf(CAnimationDriver& driver);

    CDisplayStaticWithHierarchy* m_Entity = nullptr;
    const EGL::TSlot<EGL::SSlotArgsAnimation, 796165920>* m_Slot = nullptr;
    std::unique_ptr<CAnimationDriver> m_Driver;
};

class CDisplayBehaviorAnimation : public CDisplayBehaviorAnimationNoBlending {
public:
    static constexpr uint32_t kClassId = 0xB79FC943u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void CreateDriver(Platform::Kit::HAnimHierarchy* hierarchy) override;
};

class CKnightAnimationBehavior : public CDisplayBehaviorAnimation {
public:
    static constexpr uint32_t kClassId = 0x9A387F65u;

    CKnightAnimationBehavior();
    ~CKnightAnimationBehavior() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Init(CEntity* entity, const CBehaviorProps* props) override;
    void UpdateWithinTurn(uint32_t turn, float time) override;
    void UpdateNextTurn(uint32_t turn, float time) override;
    void UpdateAfterJump(uint32_t turn, float time) override;
    void ReleaseModelResources() override;
    void ReattachDriver() override;

    CAnimationDriver* GetSecondDriver() const { return m_Second.get(); }

private:
    CKnight* m_Knight = nullptr;
    std::unique_ptr<CAnimationDriver> m_Second;
};

class CAnimationBehaviorSlave : public CDisplayBehaviorAnimation {
public:
    static constexpr uint32_t kClassId = 0x67ED9EE5u;

    CAnimationBehaviorSlave();
    ~CAnimationBehaviorSlave() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Init(CEntity* entity, const CBehaviorProps* props) override;
    void UpdateWithinTurn(uint32_t turn, float time) override;
    void UpdateNextTurn(uint32_t turn, float time) override;
    void UpdateAfterJump(uint32_t turn, float time) override;
    void ReleaseModelResources() override;
    void ReattachDriver() override;

    // The driver of slave 1 or 2 (null: none).
    CAnimationDriver* GetSlaveDriver(int slave) const { return m_Slaves[slave == 2 ? 1 : 0].get(); }

private:
    // A driver for each slave hierarchy there is, none for one gone; then
    // the master's record mapped to each slave.
    void DriveSlaves(float time, bool immediate);

    CDisplaySettlerWithSlave* m_Settler = nullptr;
    const CAnimationBehaviorSlaveProps* m_SlaveProps = nullptr;
    std::unique_ptr<CAnimationDriver> m_Slaves[2];
};

}  // namespace ED
