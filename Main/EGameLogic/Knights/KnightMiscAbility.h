#pragma once
// EGL::CKnightMiscAbility: one behavior for four knight abilities, chosen by
// the ability number of its props:
//   plunder: the nearest building (whoever owns it) within the search
//     radius gives its earned gold to the knight's headquarters;
//   convert: the largest hostile battalion near the knight (the nearer of
//     equal ones) passes to the knight's player;
//   tribute: the owner of the territory the knight stands in sends the
//     knight's player a cart of a good (or of gold) drawn from what it can
//     spare and the knight's player can store;
//   torch: starts the effect and task list and marks the ability enabled
//     until its end task.
// Each use spends the full charge, also when nothing is found; the outcome
// reaches the map script through deferred callbacks.

#include <cstdint>
#include <vector>

#include "EGameLogic/Knights/HeroAbility.h"

namespace EGL {

class CBuilding;
class CKnightMiscAbilityProps;
class CTaskArgs;

class CKnightMiscAbility : public CHeroAbility {
public:
    static constexpr uint32_t kClassId = 0x87F41955u;
    static constexpr uint32_t kEventActivatePlunder = 0x15019;
    static constexpr uint32_t kEventActivateTorch = 0x1501A;
    static constexpr uint32_t kEventActivateConvert = 0x1501C;
    static constexpr uint32_t kEventActivateTribute = 0x1900B;
    static constexpr uint32_t kQueryEnabled = 0x1501F;
    static constexpr uint32_t kQueryIsPossible = 0x15020;
    static constexpr uint32_t kQueryTributeIsPossible = 0x1900C;
    // Access category masks of the searches: buildings; soldiers,
    // attackable settlers and settlers.
    static constexpr uint32_t kBuildingMask = 0x80;
    static constexpr uint32_t kUnitMask = 0x0E;
    static constexpr uint32_t kLeaderCategory = 17;
    static constexpr int32_t kHostile = 3;
    static constexpr uint32_t kHealingSuspendedFlag = 0x2000;

    struct STributeOption {
        uint32_t GoodType = 0;
        uint32_t Minimum = 0;
        uint32_t Maximum = 0;
    };
    struct STributeDemand {
        int32_t Payer = 0;
        uint32_t Minimum = 0;
        uint32_t Maximum = 0;
        std::vector<STributeOption> Options;
    };

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The ability base, then Enabled and EffectID.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    bool IsAbility(int32_t ability) const override { return ability == GetAbilityID(); }

    int32_t GetAbilityID() const;
    void EndAbility();
    const CKnightMiscAbilityProps* GetMiscProps() const { return m_MiscProps; }

    // The earned gold of the plunder target (0 when there is none); the
    // building found, whoever owns it, in `building`.
    uint32_t FindPlunderTarget(CBuilding*& building) const;
    // The leader to convert, 0 when none.
    uint32_t FindConvertTarget() const;
    // Whether the territory's owner can pay a tribute; its options in demand.
    bool FindTributePayer(STributeDemand& demand) const;
    void CollectTributeOptions(STributeDemand& demand) const;
    // The option and amount the random source draws.
    static void DrawTribute(const STributeDemand& demand, uint32_t& good, uint32_t& amount);

    int32_t EffectID = 0;
    bool Enabled = false;

private:
    void StartEffectAndTaskList();
    void QueueCallback(const char* name, int32_t a, int32_t b = 0, int32_t c = 0, int32_t d = 0, int32_t e = 0) const;

    void HandleEventCommandActivateAbility(Tw::CEvent& event);
    void HandleEventCommandActivatePlunderAbility(Tw::CEvent& event);
    void HandleEventCommandActivateConvertAbility(Tw::CEvent& event);
    void HandleEventCommandActivateTributeAbility(Tw::CEvent& event);
    void HandleEventGetEnabled(Tw::CEvent& event);
    void HandleEventGetIsPossible(Tw::CEvent& event);
    void HandleEventGetTributeIsPossible(Tw::CEvent& event);
    void HandleTaskEndAbility(CTaskArgs& task);

    const CKnightMiscAbilityProps* m_MiscProps = nullptr;
};

}  // namespace EGL
