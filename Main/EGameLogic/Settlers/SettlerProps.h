#pragma once
// EGL::CSettlerProps: the type properties of the people of the map (workers,
// spouses, soldiers and other settlers), read from the `Logic` block of their
// type files.  EGL::CThiefProps adds the two models of a thief.

#include <cstdint>
#include <vector>

#include "EGameLogic/Props/EntityProps.h"

namespace EGL {

class CSettlerProps : public CEntityProps {
public:
    static constexpr uint32_t kClassId = 0xA2A53F58u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table, then the collections "Familiar" (elements "With")
    // and "DoesntAlert" (elements "EntityType"), each entity type by name.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    bool IsFamiliarWith(uint32_t entityType) const;
    bool IsNotAlertedBy(uint32_t entityType) const;

    uint32_t ArmorClass = 1;
    int32_t ArmorAmount = 0;
    uint32_t IdleTaskList = 0;
    int32_t HealingSeconds = -1;  // -1: the logic's default
    int32_t HealingPoints = -1;   // -1: the logic's default
    bool CanBePlacedOnBlockedGround = false;
    uint32_t BuffGoodType = 0;
    std::vector<uint32_t> Familiar;
    std::vector<uint32_t> DoesntAlert;
};

class CThiefProps : public CSettlerProps {
public:
    static constexpr uint32_t kClassId = 0xF19D0D85u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t HiddenModel = 0;    // seen by players that have not detected the thief
    uint32_t DetectedModel = 0;  // seen by its own player and those that detected it
};

}  // namespace EGL
