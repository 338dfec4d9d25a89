#pragma once
// ED::CCarryBehavior: the goods a settler carries, shown as the goods'
// models at nodes 800 (the first good) and 801 (the second) of its model,
// or, on a settler whose slaves show, of the slave the props name (the
// second with WithTwoSlavesUse 2 or more, else the first with
// WithOneSlaveUse set).  Types may name settler models that carry nothing.

#include <cstdint>

#include "EDisplay/Props/BehaviorProps.h"
#include "EDisplay/Services/DisplayEntities/AttachedModel.h"
#include "EGameLogic/Entities/DisplaySlots.h"

namespace ED {

class CCarryBehaviorProps;
class CDisplaySettlerWithSlave;
class CDisplayStaticWithHierarchy;

class CCarryBehavior : public IBehavior {
public:
    static constexpr uint32_t kClassId = 0xC7BE7C57u;
    static constexpr int32_t kFirstNode = 800;
    static constexpr int32_t kSecondNode = 801;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Init(CEntity* entity, const CBehaviorProps* props) override;
    // Again only when the entity's model was built anew.
    void UpdateWithinTurn(uint32_t turn, float time) override;
    void UpdateNextTurn(uint32_t turn, float time) override;
    void UpdateAfterJump(uint32_t turn, float time) override { UpdateNextTurn(turn, time); }
    void ReleaseModelResources() override;
    int32_t GetPriority() const override { return kBehaviorPriorityAnimation; }

    const CAttachedModel& GetFirst() const { return m_First; }
    const CAttachedModel& GetSecond() const { return m_Second; }

private:
    uint32_t GoodModel(uint32_t good) const;
    // The model the goods hang on now.
    Platform::Kit::Clump* CarrierClump() const;

    CDisplayStaticWithHierarchy* m_Entity = nullptr;
    CDisplaySettlerWithSlave* m_Settler = nullptr;
    Platform::Kit::Clump* m_Carrier = nullptr;
    uint32_t m_WithOneSlaveUse = 0;
    uint32_t m_WithTwoSlavesUse = 2;
    const EGL::CGoodTypeSlot* m_Slot = nullptr;
    CAttachedModel m_First, m_Second;
};

}  // namespace ED
