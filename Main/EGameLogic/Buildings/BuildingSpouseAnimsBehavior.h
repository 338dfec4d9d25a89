#pragma once
// EGL::CBuildingSpouseAnimsBehavior: a workplace shows its workers' wives
// at work.  A spouse asks for a place (EGL::CEventSpouseAnim): the behavior
// hands out one place per floor of the building, at a node of the floor's
// model, starts the spouse's animation and a building animation with it,
// and publishes what the display shows through its slot.  The props name
// the building's animation set and, per floor, the nodes a spouse may use.

#include <cstdint>
#include <vector>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/DisplaySlots.h"
#include "EGameLogic/Props/BehaviorProps.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CEventSpouseAnim;

class CBuildingSpouseAnimsProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x87BB2925u;
    static constexpr uint32_t kFloors = 3;
    // A stored node list longer than this is refused.
    static constexpr uint32_t kMaxNodes = 256;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // The nodes of a floor; a floor other than 0 and 1 is floor 2.
    const std::vector<uint32_t>& GetNodes(uint32_t floor) const { return Nodes[floor < 2 ? floor : 2]; }
    // The nodes of every floor, each once, floor 0's first.
    void CollectSpouseAnimNodes(std::vector<uint32_t>& nodes) const;

    uint32_t BuildingAnimSet = 0;
    std::vector<uint32_t> Nodes[kFloors];
};

// The slot's arguments as one saved block.
struct SBuildingSpouseAnimArgs : SSlotArgsBuildingSpouseAnims {
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

// The saved part of the slot: its arguments (at the start of the object).
struct CSlotBuildingSpouseAnims : SBuildingSpouseAnimArgs {
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

class CBuildingSpouseAnimsBehavior : public CBehavior, public CBuildingSpouseAnimsSlot {
public:
    static constexpr uint32_t kClassId = 0x8699ED05u;
    static constexpr uint32_t kEventSpouseAnim = 0x20007;
    static constexpr uint32_t kEventResetSlot = 0x2010A;
    // A stored floor list longer than this is refused.
    static constexpr uint32_t kMaxFloors = 64;

    CBuildingSpouseAnimsBehavior() : Vacant(CBuildingSpouseAnimsProps::kFloors, 0u) {}

    // Tw::IObject
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // CBehavior
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;

    // The slot.
    void CopyArgs(SSlotArgsBuildingSpouseAnims& args) const override { args = SlotArgs; }

    // 1, or an upgradable building's level plus 1.
    uint32_t GetFloorCount() const;
    void HandleEventSetSpouseAnim(CEventSpouseAnim& event);

    CSlotBuildingSpouseAnims SlotArgs;
    // The spouse on each floor (0: free).
    std::vector<uint32_t> Vacant;
    // The task lists a spouse working here may choose at random (may be
    // empty).
    std::vector<uint32_t> AllowedTaskLists;

private:
    void HandleEventSpouseAnim(Tw::CEvent& event);
    void HandleEventResetSlot(Tw::CEvent& event);
    // The building animation of the category (0 for none).
    uint32_t GetBuildingAnimation(uint32_t category) const;

    const CBuildingSpouseAnimsProps* m_AnimsProps = nullptr;
};

}  // namespace EGL
