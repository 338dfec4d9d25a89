#pragma once
// EGL::CSettlerGoodCarrying: what a civil settler carries in its two hands.
// Each hand holds its current load and a stack of loads kept below it (the
// oldest first): a load pushed stays current too, a pop brings the last one
// back.

#include <cstdint>
#include <vector>

#include "EGameLogic/Props/GoodAmounts.h"
#include "TwLib/Core/Object.h"

namespace EGL {

// One carrying hand: the current load and the loads kept below it (0 is the
// oldest).
struct SCarryingHand {
    CGoodAmount Current;
    std::vector<CGoodAmount> Stack;

    void Push() { Stack.push_back(Current); }
    // Without a kept load the current one stays.
    void Pop() {
        if (Stack.empty()) return;
        Current = Stack.back();
        Stack.pop_back();
    }
    // Reading refuses more than kMaxStackedLoads kept loads.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    static constexpr uint32_t kMaxStackedLoads = 4096;
};

class CSettlerGoodCarrying : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x1BECAB9Au;
    static constexpr uint32_t kLeftHand = 0;
    static constexpr uint32_t kRightHand = 1;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The blocks "LeftHand" and "RightHand".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // The left (0) or right (1) hand; any other index a shared hand that
    // holds nothing.
    SCarryingHand& GetHand(uint32_t hand);
    CGoodAmount GetCarried(uint32_t hand);
    void PushCarried(uint32_t hand);
    void PopCarried(uint32_t hand);
    uint32_t GetStackSize(uint32_t hand);
    // A zero good amount out of range.
    CGoodAmount GetStackEntry(uint32_t hand, uint32_t index);

    SCarryingHand Hands[2];
};

}  // namespace EGL
