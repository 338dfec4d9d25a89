#pragma once
// ED::CFaceFXBehavior: a head that talks on its own: a facial-animation
// instance of the props' actor on the entity's hierarchy (on a settler
// with slaves, on its second slave's), updated every frame.  It starts no animation itself, so the default group's first
// animation plays over and over.

#include <cstdint>
#include <memory>

#include "EDisplay/Props/BehaviorProps.h"

namespace ED {

class CDisplaySettlerWithSlave;
class CFacialAnimationInstance;

class CFaceFXBehavior : public IBehavior {
public:
    static constexpr uint32_t kClassId = 0xB5DC5ED5u;

    CFaceFXBehavior();
    ~CFaceFXBehavior() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Init(CEntity* entity, const CBehaviorProps* props) override;
    void UpdateWithinTurn(uint32_t turn, float time) override;

    CFacialAnimationInstance* GetInstance() const { return m_Instance.get(); }

private:
    CDisplaySettlerWithSlave* m_Settler = nullptr;
    std::unique_ptr<CFacialAnimationInstance> m_Instance;
};

}  // namespace ED
