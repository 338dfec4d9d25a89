#pragma once
// EGL::CKnightGoodAbility: a knight's ability that hands out a good around
// the knight.  Used, it starts its task list and effect and puts a stock of
// its good into the knight's out-stock for settlers to fetch; the task list's
// end task takes the good and the effect back and sends the settlers that
// came for the good away.  The map script hears of the start and the end
// through deferred callbacks.
//
// The heal, food and bard abilities differ in their ability number, their
// activation event, their end task and their callbacks; the bard also lets
// go of its listeners.

#include <cstdint>

#include "EGameLogic/Knights/HeroAbility.h"

namespace EGL {

class CKnightGoodAbilityProps;
class CStockBehavior;
class CTaskArgs;

class CKnightGoodAbility : public CHeroAbility {
public:
    static constexpr uint32_t kClassId = 0x1BBDC165u;
    static constexpr uint32_t kEventAbilityUsed = 0x23012;
    static constexpr uint32_t kEventProviderReleased = 0x2002A;

    // The ability base, then EffectID.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    bool IsAbility(int32_t ability) const override { return ability == GetAbilityID(); }

    virtual int32_t GetAbilityID() const = 0;
    virtual void EndAbility();
    // The script functions told of the start and the end; null for none.
    virtual const char* GetBeginCallbackName() const { return nullptr; }
    virtual const char* GetEndCallbackName() const { return nullptr; }

    const CKnightGoodAbilityProps* GetGoodProps() const { return m_GoodProps; }

    int32_t EffectID = 0;

protected:
    void HandleEventCommandActivateAbility(Tw::CEvent& event);
    void HandleTaskEndAbility(CTaskArgs& task);
    // Registers the activation event and the end task of a concrete ability.
    void RegisterActivation(uint32_t activateEvent, uint32_t endTask);

private:
    void HandleTaskSetMotivateAnim(CTaskArgs& task);
    CStockBehavior* GetKnightOutStock();

    const CKnightGoodAbilityProps* m_GoodProps = nullptr;
    CStockBehavior* m_OutStock = nullptr;
    bool m_OutStockLookedUp = false;
};

// The concrete abilities keep the typed props a second time and delete their
// knight when the props are of another class.
class CKnightConcreteGoodAbility : public CKnightGoodAbility {
public:
    // Only the base block.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;

protected:
    const CKnightGoodAbilityProps* m_OwnProps = nullptr;

private:
    void TakeOwnProps(CBehaviorProps* props);
};

class CKnightHealAbility : public CKnightConcreteGoodAbility {
public:
    static constexpr uint32_t kClassId = 0x05274F85u;
    static constexpr uint32_t kEventActivate = 0x15018;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override;
    int32_t GetAbilityID() const override { return AbilityHeal; }
    const char* GetBeginCallbackName() const override { return "GameCallback_KnightHealBegin"; }
    const char* GetEndCallbackName() const override { return "GameCallback_KnightHealEnd"; }
};

class CKnightFoodAbility : public CKnightConcreteGoodAbility {
public:
    static constexpr uint32_t kClassId = 0xCA26D915u;
    static constexpr uint32_t kEventActivate = 0x1501B;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override;
    int32_t GetAbilityID() const override { return AbilityFood; }
    const char* GetBeginCallbackName() const override { return "GameCallback_KnightFoodBegin"; }
    const char* GetEndCallbackName() const override { return "GameCallback_KnightFoodEnd"; }
};

class CKnightBardAbility : public CKnightConcreteGoodAbility {
public:
    static constexpr uint32_t kClassId = 0xB69A4343u;
    static constexpr uint32_t kEventActivate = 0x15017;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override;
    int32_t GetAbilityID() const override { return AbilityBard; }
    const char* GetBeginCallbackName() const override { return "GameCallback_KnightBardBegin"; }
    const char* GetEndCallbackName() const override { return "GameCallback_KnightBardEnd"; }
    // Also lets go of every listener.
    void EndAbility() override;
};

}  // namespace EGL
