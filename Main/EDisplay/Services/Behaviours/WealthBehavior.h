#pragma once
// ED::CWealthBehavior: shows the luxury items of a city house.  The logic
// tells which of the house's four wealth slots hold a wealth good; each
// such slot shows the luxury model of its item for the house's level,
// fading in over three seconds (with the wealth effect at the fire nodes,
// except for the items already there when the house is first shown) and
// out over three seconds when the good is gone.  A house whose roof is
// destroyed or whose model is about to change shows none.

#include <cstdint>
#include <memory>

#include "EDisplay/Props/BehaviorProps.h"
#include "EGameLogic/Entities/DisplaySlots.h"

namespace Platform::Kit {
class Clump;
class HAnimHierarchy;
}  // namespace Platform::Kit

namespace ED {

class CAnimationDriver;
class CCityBuilding;

class CWealthBehavior : public IBehavior {
public:
    static constexpr uint32_t kClassId = 0x850E0995u;
    static constexpr uint32_t kItems = 4;
    // How long an item takes to fade in or out.
    static constexpr float kFadeSeconds = 3.0f;

    CWealthBehavior();
    // Takes the items away.
    ~CWealthBehavior() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The items the logic reports already stand, without the effect.
    void Init(CEntity* entity, const CBehaviorProps* props) override;
    // The fades; an item faded out goes.
    void UpdateWithinTurn(uint32_t turn, float time) override;
    // Follows the logic's flags and the house's level.
    void UpdateNextTurn(uint32_t turn, float time) override;
    void ReleaseModelResources() override;

    bool IsItemShown(uint32_t item) const { return item < kItems && m_Items[item].Shown; }
    float GetItemFade(uint32_t item) const { return item < kItems ? m_Items[item].Fade : 0.0f; }
    Platform::Kit::Clump* GetItemClump(uint32_t item) const { return item < kItems ? m_Items[item].Clump : nullptr; }
    // Whether the clump is one of the items, and then its fade.
    bool FindItemFade(const Platform::Kit::Clump* clump, float& fade) const;

private:
    struct SItem {
        bool Shown = false;
        float Fade = 0.0f;
        float FadeStart = 0.0f;
        Platform::Kit::Clump* Clump = nullptr;
        Platform::Kit::HAnimHierarchy* Hierarchy = nullptr;
        std::unique_ptr<CAnimationDriver> Driver;
        uint32_t Model = 0;
    };

    void Toggle(uint32_t item, float time);
    void StartAnimation(uint32_t item);
    void RemoveItem(uint32_t item);
    uint32_t ItemModel(uint32_t item) const;
    uint32_t ItemAnimation(uint32_t item) const;

    CCityBuilding* m_Building = nullptr;
    const EGL::CBuildingWealthSlot* m_Slot = nullptr;
    bool m_Starting = false;
    SItem m_Items[kItems];
};

}  // namespace ED
