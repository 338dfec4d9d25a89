#pragma once
// ED::CDisplayBehaviorBuildingAnimation: up to four parts of a building
// (a mill's sails, a smithy's bellows) animated on their own, each on a
// sub-hierarchy of the building's hierarchy from its node down.  The
// logic's record names four animations; animation i plays on the node the
// last three characters of its name give (node 600 + i when there is none),
// nodes 600 .. 603 only.

#include <cstdint>
#include <utility>

#include "EDisplay/Props/BehaviorProps.h"
#include "EDisplay/Services/Animation/AnimationDriver.h"
#include "EGameLogic/Entities/DisplaySlots.h"

namespace Platform::Kit {
class Animation;
class HAnimHierarchy;
}  // namespace Platform::Kit

namespace ED {

class CDisplayBuilding;

// The node of a sub-animation: 600 + index for animation 0, else the number
// the last three characters of the animation's name form (-1 for a name
// shorter than three characters or not ending in digits).
int32_t BuildingSubAnimationNode(uint32_t animation, const char* name, int index);
// The time into a sub-animation of duration d at display time t.
float BuildingSubAnimationTime(const EGL::SSlotArgsAnimation& record, float duration, float time);

class CDisplayBehaviorBuildingAnimation : public IBehavior {
public:
    static constexpr uint32_t kClassId = 0x72DD7A54u;
    static constexpr int kSubAnims = 4;
    static constexpr int32_t kFirstNode = 600;

    CDisplayBehaviorBuildingAnimation() = default;
    ~CDisplayBehaviorBuildingAnimation() override;
    CDisplayBehaviorBuildingAnimation(const CDisplayBehaviorBuildingAnimation&) = delete;
    CDisplayBehaviorBuildingAnimation& operator=(const CDisplayBehaviorBuildingAnimation&) = delete;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Init(CEntity* entity, const CBehaviorProps* props) override;
    void UpdateWithinTurn(uint32_t turn, float time) override;
    void UpdateNextTurn(uint32_t turn, float time) override;
    void ReleaseModelResources() override { DropSubHierarchies(); }

    // Where the animations come from (the display's resource manager by
    // default).
    void SetAnimationLookup(AnimationLookup lookup) { m_Lookup = std::move(lookup); }
    Platform::Kit::HAnimHierarchy* GetSubHierarchy(int index) const { return m_Subs[index].Hierarchy; }
    int32_t GetSubNode(int index) const { return m_Subs[index].Node; }
    const EGL::SSlotArgsMultiSubAnims::SSubAnim& GetStored(int index) const { return m_Subs[index].Stored; }

private:
    struct SSub {
        EGL::SSlotArgsMultiSubAnims::SSubAnim Stored;
        Platform::Kit::HAnimHierarchy* Hierarchy = nullptr;  // owned
        int32_t Node = 0;
    };
    void DropSubHierarchies();
    void SetSubAnimation(SSub& sub, int index, const EGL::SSlotArgsMultiSubAnims::SSubAnim& next);

    CDisplayBuilding* m_Building = nullptr;
    const EGL::CMultiSubAnimsSlot* m_Slot = nullptr;
    SSub m_Subs[kSubAnims];
    AnimationLookup m_Lookup = DisplayAnimationLookup();
};

}  // namespace ED
