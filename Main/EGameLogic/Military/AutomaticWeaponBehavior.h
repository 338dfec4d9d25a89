#pragma once
// The weapon side of a weapon slot: EGL::CAutomaticWeaponBuildingSiteBehavior
// on a slot construction (it goes when its building lets it go) and
// EGL::CAutomaticWeaponBehavior on an installed weapon, which also answers
// its building and its height above the building's ground.  The fighting
// itself is the weapon's stationary fight behavior.

#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CEntity;

class CAutomaticWeaponBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x10B203E5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    bool IsInvulnerable = false;
};

class CAutomaticWeaponBuildingSiteBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0x9BD35365u;
    static constexpr uint32_t kEventReleasedByBuilding = 0x20089;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override;

protected:
    // The building lets the entity go: it comes down and is deleted.
    void HandleEventReleased(Tw::CEvent& event);
};

class CAutomaticWeaponBehavior : public CAutomaticWeaponBuildingSiteBehavior {
public:
    static constexpr uint32_t kClassId = 0xD946E035u;
    static constexpr uint32_t kQuerySlotBuilding = 0x20088;
    static constexpr uint32_t kQueryHeightOffset = 0x200B1;
    static constexpr uint32_t kEventSetHeightOffset = 0x200B2;
    static constexpr uint32_t kEventWorkerLeft = 0x16004;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;

    // The building the weapon stands in (as a weapon, else as a slot
    // construction); null without one.
    CEntity* GetSlotBuilding() const;
    const CAutomaticWeaponBehaviorProps* GetWeaponProps() const;

private:
    void HandleQuerySlotBuilding(Tw::CEvent& event);
    void HandleQueryHeightOffset(Tw::CEvent& event);
    void HandleEventSetHeightOffset(Tw::CEvent& event);
    void HandleEventWorkerLeft(Tw::CEvent& event);
};

}  // namespace EGL
