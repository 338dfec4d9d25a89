#pragma once
// EGL::CSiegeCartBehavior: the cart that carries a siege engine's parts.
// It answers which engines it can become and where, keeps its ammunition
// (carried over when the cart is captured) and runs the assembly delay,
// during which the cart shows its construction model, counts as busy
// (query 0x20100, so it refuses orders) and lacks entity flag 0x20000.
// The display reads the assembly's progress through the siege cart slot.

#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Fight/FightTimer.h"
#include "EGameLogic/Military/BaseFightBehavior.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CSiegeCartBehaviorProps;

class CSiegeCartBehavior : public CBehavior, public CSiegeCartSlot {
public:
    static constexpr uint32_t kClassId = 0x0BC17B95u;
    static constexpr uint32_t kQueryCanBecome = 0x2008B;
    static constexpr uint32_t kQueryCanBecomeHere = 0x2008C;
    static constexpr uint32_t kQueryAmmunition = 0x20039;
    static constexpr uint32_t kEventSetAmmunition = 0x2003A;
    static constexpr uint32_t kEventCapture = 0x200C8;
    static constexpr uint32_t kEventStartAssembly = 0x200FF;
    static constexpr uint32_t kQueryUnderConstruction = 0x20100;
    static constexpr uint32_t kQueryProgress = 0x20101;
    // Set while the cart is not being assembled.
    static constexpr uint32_t kFlagAssembled = 0x20000;

    CSiegeCartBehavior() = default;
    CSiegeCartBehavior(const CSiegeCartBehavior&) = delete;
    CSiegeCartBehavior& operator=(const CSiegeCartBehavior&) = delete;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    // Props of another class leave the behavior without props.
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    void ExecuteTurn(int32_t turn) override;
    // Keeps the model and flag in step with the assembly every turn; an
    // assembled cart whose flag and model are in place waits (an assembly
    // starts through an event or StartAssembly, which wake it).
    int32_t GetIdleUntil(int32_t turn) const override;
    void CopyArgs(SSlotArgsSiegeCart& args) const override;

    const CSiegeCartBehaviorProps* GetCartProps() const { return m_CartProps; }
    bool IsUnderConstruction() const;
    // 0 without a running assembly.
    float GetProgress() const;
    // Starts the assembly when the props give a delay of a turn or more.
    void StartAssembly(int32_t direction);
    bool CanBecomeAt(uint32_t engineType, const C2DVector& position) const;

    int32_t AmmunitionAmount = 0;
    CTimer ConstructionDelay;

private:
    uint32_t GetAmmunitionType() const;
    void HandleQueryCanBecome(Tw::CEvent& event);
    void HandleQueryCanBecomeHere(Tw::CEvent& event);
    void HandleQueryAmmunition(Tw::CEvent& event);
    void HandleEventSetAmmunition(Tw::CEvent& event);
    void HandleEventCapture(Tw::CEvent& event);
    void HandleEventStartAssembly(Tw::CEvent& event);
    void HandleQueryUnderConstruction(Tw::CEvent& event);
    void HandleQueryProgress(Tw::CEvent& event);

    // Not stored: refreshed from the props given.
    const CSiegeCartBehaviorProps* m_CartProps = nullptr;
};

}  // namespace EGL
