#pragma once
// Behavior props classes that entity type files name and that behaviors
// take their typed props from:
//   EGL::CMultipleSlotBehaviorProps: the places (slots) an entity offers
//     visiting settlers, each a position in the host's frame and an
//     orientation;
//   EGL::CHeroAbilityProps: the recharge time of a knight's ability;
//   EGL::CKnightGoodAbilityProps: an ability that hands out a good around
//     the knight (task list, animation, effect and the good);
//   EGL::CKnightMiscAbilityProps: the plunder, convert, tribute and torch
//     abilities (task list, search radius, ability number, effect and the
//     bounds of a tribute).
// Their data checks accept everything.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Props/BehaviorProps.h"

namespace EGL {

// One place: position (host frame) and orientation in radians.
struct SSlotRecord {
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    C2DVector Position;
    float Orientation = 0.0f;
};

class CMultipleSlotBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x9C9848BDu;
    // Longer stored lists are refused.
    static constexpr uint32_t kMaxSlots = 4096;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The base block, then the collection "Slots" of blocks "Slot".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    std::vector<SSlotRecord> Slots;
};

class CHeroAbilityProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xA7450C5Du;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    int32_t RechargeTimeSeconds = 0;
};

class CKnightGoodAbilityProps : public CHeroAbilityProps {
public:
    static constexpr uint32_t kClassId = 0x3F01F055u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t TaskList = 0;
    uint32_t Animation = 0;
    uint32_t Effect = 0;
    uint32_t AnimationGood = 0;
    uint32_t AnimationGoodAmount = 0;
};

class CKnightMiscAbilityProps : public CHeroAbilityProps {
public:
    static constexpr uint32_t kClassId = 0xD50FF395u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    uint32_t GetSerializationVersion() const override { return 2; }
    // The member table, then the four tribute bounds as plain values when
    // the data is newer than version 1 or read from XML (older binary data
    // keeps the defaults).  A minimum above its maximum is lowered to it.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t TaskList = 0;
    float SearchRadius = 0.0f;
    uint32_t Ability = 0;
    int32_t Amount = 0;
    uint32_t Effect = 0;
    uint32_t TributeGoodAmountMin = 3;
    uint32_t TributeGoodAmountMax = 9;
    uint32_t TributeGoldAmountMin = 50;
    uint32_t TributeGoldAmountMax = 100;
};

}  // namespace EGL
