#pragma once
// ED::CRallyPointBehavior: shows the flag of a barracks' rally point to the
// barracks' owner: while the logic reports a rally point and the viewing
// player owns the building, the flag model stands on the ground at the
// point; otherwise it is taken away.  Other players never see it.

#include <cstdint>

#include "EDisplay/Props/BehaviorProps.h"
#include "EGameLogic/Entities/DisplaySlots.h"

namespace Platform::Kit {
class Clump;
}

namespace ED {

class CDisplayStaticEntity;
class CRallyPointBehaviorProps;

class CRallyPointBehavior : public IBehavior {
public:
    static constexpr uint32_t kClassId = 0x3FC14D25u;

    // Takes the flag away.
    ~CRallyPointBehavior() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Init(CEntity* entity, const CBehaviorProps* props) override;
    // Every update shows or takes away the flag.
    void UpdateWithinTurn(uint32_t turn, float time) override;
    void ReleaseModelResources() override;

    Platform::Kit::Clump* GetFlagClump() const { return m_Flag; }

private:
    CDisplayStaticEntity* m_Entity = nullptr;
    const CRallyPointBehaviorProps* m_Props = nullptr;
    const EGL::CBarracksSlot* m_Slot = nullptr;
    Platform::Kit::Clump* m_Flag = nullptr;
};

}  // namespace ED
