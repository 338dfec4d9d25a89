#pragma once
// EGL::CAmmunitionFillerBehavior: hands out ammunition.  A building, knight
// or cart with it gives, at the turns of its adaptive search, one unit of
// its ammunition to each unit of its player (or an allied one) in range
// whose fight behavior uses that ammunition and lacks some, a battalion
// soldier by soldier, as long as its own load lasts.  A knight gives only
// while his refilling ability is active; a building only once built.

#include <cstdint>
#include <vector>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Search/AdaptiveSearchRange.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CEntity;

class CAmmunitionFillerBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x5D256EA5u;
    static constexpr int32_t kUnlimited = -1;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // "CooldownTurns" is written in milliseconds and held in turns: read
    // values are converted once, written ones converted back, so a props
    // object read, written and read again keeps its cooldown.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t TargetCategory = 0;
    uint32_t AmmunitionType = 0;
    int32_t AmmunitionAmount = kUnlimited;
    int32_t CooldownTurns = 0;
    float RefillingRange = 0.0f;
};

class CAmmunitionFillerBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0x64AED3A5u;
    static constexpr uint32_t kEventInitializationComplete = 0x20115;
    static constexpr uint32_t kQueryAbilityActive = 0x1501F;
    static constexpr int32_t kRefillAbility = 21;
    static constexpr int32_t kSearchSteps = 20;
    // Soldiers (where every military type of the data is kept) and
    // attackable settlers.
    static constexpr uint32_t kSearchAccessMask = 6;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void ExecuteTurn(int32_t turn) override { Refill(turn); }
    int32_t GetIdleUntil(int32_t turn) const override;

    virtual void Refill(int32_t turn);

    const CAmmunitionFillerBehaviorProps* GetFillerProps() const;
    // The entity is in the target category and its fight behavior uses the
    // filler's ammunition and holds less than its limit.
    bool NeedsAmmunition(CEntity& entity) const;
    // One unit from the load (unless unlimited) to the entity; false when
    // the load is empty.
    bool GiveAmmunition(CEntity& entity);
    // The units to serve at the turn, in order; empty when the search range
    // refuses a search at this turn.
    std::vector<uint32_t> CollectTargets(int32_t turn);

    bool IsKnightCarrier() const { return m_KnightCarrier; }
    bool IsBuildingCarrier() const { return m_BuildingCarrier; }

    int32_t TargetID = 0;
    int32_t AmmunitionAmount = CAmmunitionFillerBehaviorProps::kUnlimited;
    CAdaptiveSearchRange TargetSearchRange;

protected:
    // Adds the unit (a leader: those of its soldiers) when it needs
    // ammunition, up to left units; true when anything was added.
    bool AddUnit(CEntity& unit, std::vector<uint32_t>& targets, int64_t& left) const;
    // The search around the carrier, after the preferred target; adds up to
    // left units to the list.
    void SearchAround(CEntity& carrier, std::vector<uint32_t>& targets, int64_t left);

private:
    void HandleEventInitializationComplete(Tw::CEvent& event);
    // Asks the carrier whether it is a knight with the refilling ability
    // and whether it is a building.
    void LearnCarrier();

    // Not stored: learnt again when the entity is complete or, after a
    // load, at its first turn.
    bool m_CarrierKnown = false;
    bool m_KnightCarrier = false;
    bool m_AbilityActive = false;
    bool m_BuildingCarrier = false;
};

}  // namespace EGL
