#pragma once
// ED::COutStockBehavior: the pile of goods beside a building.  Every turn
// it reads the building's out-stock through the logic's out-stock slot of
// its behaviour entry and shows the variant of the stock model that the
// amount calls for at the model's out-stock node (199), or nothing for an
// empty stock and while the close camera culls the building.

#include <cstdint>

#include "EDisplay/Props/BehaviorProps.h"
#include "EDisplay/Services/DisplayEntities/AttachedModel.h"

namespace EGL {
template <class Args, int32_t ID>
class TSlot;
struct SSlotArgsOutStock;
}  // namespace EGL

namespace ED {

class CEntity;
class COutStockBehaviorProps;

class COutStockBehavior : public IBehavior {
public:
    static constexpr uint32_t kClassId = 0x32040301u;
    // The node the pile stands at.
    static constexpr uint32_t kStockNode = 199;
    // The count shown while no pile is.
    static constexpr uint32_t kNothingShown = 11;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Display behaviours are never saved.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void Init(CEntity* entity, const CBehaviorProps* props) override;
    void UpdateWithinTurn(uint32_t turn, float time) override;
    void UpdateNextTurn(uint32_t turn, float time) override;
    void UpdateAfterJump(uint32_t turn, float time) override { UpdateNextTurn(turn, time); }

    uint32_t GetShownCount() const { return m_Shown; }
    const CAttachedModel& GetPile() const { return m_Pile; }

private:
    void RefreshPlayerByte();

    CEntity* m_Entity = nullptr;
    const EGL::TSlot<EGL::SSlotArgsOutStock, -1120573171>* m_Slot = nullptr;
    const COutStockBehaviorProps* m_Props = nullptr;
    uint32_t m_Shown = kNothingShown;
    CAttachedModel m_Pile;
    bool m_CameraCulled = false;
    bool m_CameraCulledChanged = false;
};

}  // namespace ED
