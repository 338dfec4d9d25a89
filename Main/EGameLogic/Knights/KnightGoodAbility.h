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
#include "EGameLogic/Tasks/TaskTypes.h"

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

// What tells the heal, food and bard abilities apart.
struct SKnightGoodAbilityKind {
    uint32_t ClassId;
    uint32_t ActivateEvent;
    uint32_t EndTask;
    int32_t Ability;
    const char* BeginCallback;
    const char* EndCallback;
};

template <const SKnightGoodAbilityKind& Kind>
class TKnightGoodAbility : public CKnightConcreteGoodAbility {
public:
    static constexpr uint32_t kClassId = Kind.ClassId;
    static constexpr uint32_t kEventActivate = Kind.ActivateEvent;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override {
        CKnightGoodAbility::AttachToEntity(entityId);
        RegisterActivation(Kind.ActivateEvent, Kind.EndTask);
    }
    int32_t GetAbilityID() const override { return Kind.Ability; }
    const char* GetBeginCallbackName() const override { return Kind.BeginCallback; }
    const char* GetEndCallbackName() const override { return Kind.EndCallback; }
};

inline constexpr SKnightGoodAbilityKind kKnightHealKind{0x05274F85u,
                                                        0x15018,
                                                        TASK_END_HEAL_ABILITY,
                                                        CHeroAbility::AbilityHeal,
                                                        "GameCallback_KnightHealBegin",
                                                        "GameCallback_KnightHealEnd"};
inline constexpr SKnightGoodAbilityKind kKnightFoodKind{0xCA26D915u,
                                                        0x1501B,
                                                        TASK_END_FOOD_ABILITY,
                                                        CHeroAbility::AbilityFood,
                                                        "GameCallback_KnightFoodBegin",
                                                        "GameCallback_KnightFoodEnd"};
inline constexpr SKnightGoodAbilityKind kKnightBardKind{0xB69A4343u,
                                                        0x15017,
                                                        TASK_END_BARD_ABILITY,
                                                        CHeroAbility::AbilityBard,
                                                        "GameCallback_KnightBardBegin",
                                                        "GameCallback_KnightBardEnd"};

class CKnightHealAbility final : public TKnightGoodAbility<kKnightHealKind> {};
class CKnightFoodAbility final : public TKnightGoodAbility<kKnightFoodKind> {};

class CKnightBardAbility final : public TKnightGoodAbility<kKnightBardKind> {
public:
    // Also lets go of every listener.
    void EndAbility() override;
};

}  // namespace EGL
