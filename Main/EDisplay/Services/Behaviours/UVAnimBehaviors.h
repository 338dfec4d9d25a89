#pragma once
// The texture (UV) animation behaviours.  ED::CUVAnimBehavior runs the
// animated layers of a model, the UV-animated atomics on nodes 700 .. 703,
// while the logic switches each layer on; a layer switched off stays at its
// last time.  ED::CPermanentUVAnimBehavior runs every UV-animated atomic of
// the model all the time.  Both set the display time as the animation time.

#include <cstdint>

#include "EDisplay/Props/BehaviorProps.h"
#include "EGameLogic/Entities/DisplaySlots.h"

namespace Platform::Kit {
class Atomic;
class Clump;
}  // namespace Platform::Kit

namespace ED {

class CDisplayStaticWithHierarchy;

// Sets the time of every UV animation of the atomic's materials and
// applies them.
void SetAtomicUVAnimTime(Platform::Kit::Atomic* atomic, float time);

class CUVAnimBehavior : public IBehavior {
public:
    static constexpr uint32_t kClassId = 0x257D793Du;
    static constexpr int kLayers = 4;
    static constexpr int32_t kFirstLayerNode = 700;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Init(CEntity* entity, const CBehaviorProps* props) override;
    void UpdateWithinTurn(uint32_t turn, float time) override;
    // The logic's layer switches, then as within the turn.
    void UpdateNextTurn(uint32_t turn, float time) override;
    int32_t GetPriority() const override { return kBehaviorPriorityAnimation; }

    Platform::Kit::Atomic* GetLayerAtomic(int layer) const { return m_Atomics[layer]; }

private:
    void Collect();
    void RecollectIfRebuilt();

    CEntity* m_Entity = nullptr;
    CDisplayStaticWithHierarchy* m_Hierarchy = nullptr;
    const EGL::CUVAnimsSlot* m_Slot = nullptr;
    uint8_t m_Flags[kLayers] = {0, 0, 0, 0};
    Platform::Kit::Atomic* m_Atomics[kLayers] = {nullptr, nullptr, nullptr, nullptr};
};

class CPermanentUVAnimBehavior : public IBehavior {
public:
    static constexpr uint32_t kClassId = 0x162356CDu;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Init(CEntity* entity, const CBehaviorProps* /*props*/) override { m_Entity = entity; }
    void UpdateWithinTurn(uint32_t turn, float time) override;
    int32_t GetPriority() const override { return kBehaviorPriorityAnimation; }

private:
    CEntity* m_Entity = nullptr;
};

}  // namespace ED
