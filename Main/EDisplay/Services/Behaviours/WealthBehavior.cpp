/*
 * Compares the logic's wealth flags with the items on show once a turn and toggles those that
 * differ; the per-frame update then moves the fades and animations and removes an item whose
 * fade-out is over. The building makes and destroys the clumps, while an item holds a pointer to
 * its clump and, if animated, a driver on the clump's hierarchy. The turn step hands the drivers
 * their records and ends in the per-frame update.
 */
#include "EDisplay/Services/Behaviours/WealthBehavior.h"

#include <algorithm>

#include "EDisplay/Props/CityBuildingProps.h"
#include "EDisplay/Services/Animation/AnimationDriver.h"
#include "EDisplay/Services/Behaviours/LogicSlot.h"
#include "EDisplay/Services/DisplayEntities/CityBuilding.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "TwLib/Core/ClassFactory.h"

namespace Kit = Platform::Kit;

namespace ED {

CWealthBehavior::CWealthBehavior() = default;

// The clumps are destroyed through m_Building, so the building must still be alive here.
CWealthBehavior::~CWealthBehavior() { ReleaseModelResources(); }

void CWealthBehavior::ReleaseModelResources() {
    for (uint32_t i = 0; i < kItems; ++i) RemoveItem(i);
}

void CWealthBehavior::RemoveItem(uint32_t item) {
    SItem& it = m_Items[item];
    // The driver was built on the clump's hierarchy, so it and the hierarchy pointer go before the
    // clump. Shown, Fade and Model stay as they are.
    it.Driver.reset();
    it.Hierarchy = nullptr;
    if (m_Building != nullptr) m_Building->DestroyClump(it.Clump);
}

uint32_t CWealthBehavior::ItemModel(uint32_t item) const {
    const CCityBuildingProps* props = m_Building != nullptr ? m_Building->GetCityProps() : nullptr;
    return props != nullptr ? props->GetLuxuryModel(item, m_Building->GetUpgradeLevel()) : 0;
}

uint32_t CWealthBehavior::ItemAnimation(uint32_t item) const {
    const CCityBuildingProps* props = m_Building != nullptr ? m_Building->GetCityProps() : nullptr;
    return props != nullptr ? props->GetLuxuryAnimation(item, m_Building->GetUpgradeLevel()) : 0;
}

void CWealthBehavior::Init(CEntity* entity, const CBehaviorProps* props) {
    m_Building = dynamic_cast<CCityBuilding*>(entity);
    m_Slot = FindLogicSlot<EGL::CBuildingWealthSlot>(entity, props);
    if (m_Building == nullptr || m_Slot == nullptr) return;
    EGL::SSlotArgsBuildingWealth args;
    m_Slot->CopyArgs(args);
    m_Starting = true;
    for (uint32_t i = 0; i < kItems; ++i) {
        if (!args.Slots[i]) continue;
        // With a start time of 0, a first update at 10 s gives a fade of 3.33 and the next one 1,
        // so the item does not visibly fade in.
        Toggle(i, 0.0f);
        m_Items[i].Model = ItemModel(i);
    }
}

void CWealthBehavior::Toggle(uint32_t item, float time) {
    SItem& it = m_Items[item];
    if (it.Shown) {
        it.Fade = 1.0f;
    } else {
        // An item still fading out keeps its clump, so a good that returns in time reuses it
        // without the effect and fades in from 0.
        if (it.Clump == nullptr) {
            m_Building->CreateModelClump(ItemModel(item), it.Clump, Kit::Vec3{0.0f, 0.0f, 0.0f});
            StartAnimation(item);
            if (!m_Starting) m_Building->StartWealthEffect();
        }
        it.Fade = 0.0f;
    }
    it.FadeStart = std::max(time, 0.0f);
    it.Shown = !it.Shown;
}

void CWealthBehavior::StartAnimation(uint32_t item) {
    SItem& it = m_Items[item];
    it.Driver.reset();
    it.Hierarchy = FindClumpHierarchy(it.Clump);
    if (it.Hierarchy == nullptr) return;
    // No driver is made for an item without an animation; the per-frame update then refreshes the
    // matrices itself.
    if (ItemAnimation(item) == 0) {
        it.Hierarchy->UpdateMatrices();
        return;
    }
    it.Driver = std::make_unique<CBlendedAnimationDriver>(it.Hierarchy);
}

void CWealthBehavior::UpdateNextTurn(uint32_t turn, float time) {
    if (m_Building == nullptr || m_Slot == nullptr) return;
    EGL::SSlotArgsBuildingWealth args;
    m_Slot->CopyArgs(args);
    if (m_Building->IsRoofDestroyed() || m_Building->IsModelSwapFlagSet()) {
        ReleaseModelResources();
    } else {
        for (uint32_t i = 0; i < kItems; ++i) {
            SItem& it = m_Items[i];
            if (args.Slots[i] != it.Shown) {
                Toggle(i, time);
                it.Model = it.Shown ? ItemModel(i) : 0;
            } else if (it.Shown && it.Model != ItemModel(i)) {
                // The house changed level: the item of the new level.
                it.Model = ItemModel(i);
                it.Driver.reset();
                it.Hierarchy = nullptr;
                // RemoveItem leaves Shown set, so an item released for a destroyed roof or a model
                // swap can count as shown without a clump and needs a new one.
                if (it.Clump == nullptr) {
                    m_Building->CreateModelClump(it.Model, it.Clump, Kit::Vec3{0.0f, 0.0f, 0.0f});
                } else {
                    m_Building->ReplaceModelClump(it.Model, it.Clump, Kit::Vec3{0.0f, 0.0f, 0.0f});
                }
                StartAnimation(i);
            }
        }
    }
    // Runs after the toggles and level changes, so a driver made in this turn has its record
    // before UpdateWithinTurn advances it.
    for (uint32_t i = 0; i < kItems; ++i) {
        SItem& it = m_Items[i];
        if (it.Clump == nullptr || it.Driver == nullptr) continue;
        SAnimationRecord record;
        record.Animation = ItemAnimation(i);
        record.StartTurn = static_cast<int32_t>(turn);
        record.SpeedModifier = 1.0f;
        record.Loop = 1;
        it.Driver->SetArguments(time, record);
    }
    UpdateWithinTurn(turn, time);
}

void CWealthBehavior::UpdateWithinTurn(uint32_t /*turn*/, float time) {
    for (uint32_t i = 0; i < kItems; ++i) {
        SItem& it = m_Items[i];
        if (it.Clump == nullptr) continue;
        // The first frame of a fade is not held to 0 .. 1.
        if (it.Shown) {
            it.Fade = it.Fade < 1.0f ? (time - it.FadeStart) / kFadeSeconds : 1.0f;
        } else {
            it.Fade = it.Fade > 0.0f ? 1.0f - (time - it.FadeStart) / kFadeSeconds : 0.0f;
        }
        // At 3.1 s into a fade-out the value is about -0.03, so the test has to take values below
        // 0 as well.
        if (!it.Shown && it.Fade <= 0.0f) {
            RemoveItem(i);
            continue;
        }
        if (it.Driver != nullptr) {
            it.Driver->Advance(time);
        } else if (it.Hierarchy != nullptr) {
            it.Hierarchy->UpdateMatrices();
        }
    }
    // Cleared at the end of the step, so items toggled by the first update after Init also come
    // without the effect.
    m_Starting = false;
}

bool CWealthBehavior::FindItemFade(const Kit::Clump* clump, float& fade) const {
    // Items without a clump hold null, so a null argument could match one of them.
    if (clump == nullptr) return false;
    for (const SItem& it : m_Items) {
        if (it.Clump != clump) continue;
        fade = it.Fade;
        return true;
    }
    return false;
}

TW_REGISTER_CLASS(ED::CWealthBehavior, CWealthBehavior::kClassId);

}  // namespace ED
