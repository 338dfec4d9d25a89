#pragma once
// ED::CCamouflageBehavior: an entity the viewing player sees camouflaged
// is built with the camouflage model, and one he sees through is drawn
// with the camouflage alpha.  When the camouflage comes or goes the entity
// asks to be built anew.

#include <cstdint>

#include "EDisplay/Props/BehaviorProps.h"
#include "EGameLogic/Entities/DisplaySlots.h"

namespace ED {

class CCamouflageBehaviorProps;

class CCamouflageBehavior : public IBehavior {
public:
    static constexpr uint32_t kClassId = 0x26C048EDu;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // A camouflaged entity takes the camouflage model.
    void OnCreated(CEntity* entity, const CBehaviorProps* props, uint32_t& modelOverride) override;
    void Init(CEntity* /*entity*/, const CBehaviorProps* /*props*/) override {}
    void UpdateWithinTurn(uint32_t /*turn*/, float /*time*/) override {}
    void UpdateNextTurn(uint32_t turn, float time) override;
    void UpdateAfterJump(uint32_t turn, float time) override { UpdateNextTurn(turn, time); }

    bool IsCamouflaged() const { return m_Camouflaged; }

private:
    // False without a slot or a valid logic entity.
    bool Ask(EGL::SSlotArgsCamouflage& args) const;

    CEntity* m_Entity = nullptr;
    const CCamouflageBehaviorProps* m_Props = nullptr;
    const EGL::CCamouflageSlot* m_Slot = nullptr;
    bool m_Camouflaged = false;
};

}  // namespace ED
