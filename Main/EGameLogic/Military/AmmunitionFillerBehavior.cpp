/*
 * Hands out ammunition from a carrier's load to units around it, at most one unit to each target
 * in a pass. Refill drives the pass: it makes sure the carrier's kind is known, takes a list of
 * IDs from CollectTargets and gives to each in turn. CollectTargets puts the preferred TargetID
 * first and then what SearchAround finds; both go through AddUnit, which splits battalions into
 * soldiers and checks the need. A running count of what is left keeps the list within the load.
 * TargetSearchRange decides when a search is due and how far it reaches.
 */
#include "EGameLogic/Military/AmmunitionFillerBehavior.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Knights/HeroAbility.h"
#include "EGameLogic/Landscape/BuildingPlacementCheck.h"
#include "EGameLogic/Military/BaseFightBehavior.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Players/DiplomacyState.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/SerializationFlags.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CAmmunitionFillerBehaviorProps, EGL::CAmmunitionFillerBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CAmmunitionFillerBehavior, EGL::CAmmunitionFillerBehavior::kClassId);

namespace EGL {

namespace {

constexpr const char* kAmmunitionInitCaller = "void EGL::CAmmunitionFillerBehavior::InitFromProperties";
constexpr int32_t kMillisecondsPerTurn = 100;

// Every living military unit of the carrier's player or an ally around it,
// with its squared distance.
class CAmmunitionReceivers : public IEntitySearchPredicate {
public:
    // The carrier is held by reference, so this object must not outlive it; SearchAround keeps it
    // for a single search. The preferred ID is passed in to be skipped, because CollectTargets has
    // dealt with that unit before.
    CAmmunitionReceivers(const CEntity& carrier, uint32_t preferred) : m_Carrier(carrier), m_Preferred(preferred) {}

    bool Consider(CEntity* entity) override {
        if (entity == nullptr || entity == &m_Carrier || entity->GetID() == m_Preferred || entity->IsRemoved() ||
            !entity->IsInCategory(kEntityCategoryMilitary)) {
            return false;
        }
        if (entity->PlayerID != m_Carrier.PlayerID) {
            const IPlayersForEntities* players = GetEntityServices().Players;
            // Without the players service no alliance can be shown, so only units of the carrier's
            // own player pass.
            if (players == nullptr ||
                players->GetDiplomacyState(m_Carrier.PlayerID, entity->PlayerID) != DiplomacyStateFriendly) {
                return false;
            }
        }
        Found.emplace_back(entity->Position.GetSquaredDistance(m_Carrier.Position), entity->GetID());
        Count(entity);
        return true;
    }

    // The distance stands first in the pair because SearchAround sorts with the pair's built-in
    // order.
    std::vector<std::pair<float, uint32_t>> Found;

private:
    const CEntity& m_Carrier;
    uint32_t m_Preferred;
};

// Gives null for an entity without a fight behavior, so callers have to test the result.
CBaseFightBehavior* FightOf(CEntity& entity) { return entity.GetBehavior<CBaseFightBehavior>(); }

}  // namespace

// --- props ----------------------------------------------------------------------------------------

void CAmmunitionFillerBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    constexpr uint32_t kOptional = Tw::SerializationFlagOptional;
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CAmmunitionFillerBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, TargetCategory), kEntityCategoriesIDManagerKey,
                                   "TargetCategory", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, AmmunitionType), kGoodsIDManagerKey,
                                   "AmmunitionType", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, AmmunitionAmount), "AmmunitionAmount", kOptional);
    });
    table.Serialize(serializer, this);
    // Milliseconds in the file, turns here: converted once on the way in
    // and back on the way out, never again on the held value.
    const bool reading = serializer->IsReading();
    // The product is formed in 64 bits and then clamped, since 30000000 turns would be 3000000000
    // milliseconds, more than an int32_t holds.
    int32_t milliseconds =
        reading ? 0
                : static_cast<int32_t>(std::clamp<int64_t>(int64_t{CooldownTurns} * kMillisecondsPerTurn, INT32_MIN,
                                                           INT32_MAX));
    serializer->SerializeInt32(milliseconds, "CooldownTurns", kOptional);
    // The division drops parts of a turn: 1250 milliseconds become 12 turns and are written back
    // as 1200.
    if (reading) CooldownTurns = milliseconds / kMillisecondsPerTurn;
    serializer->SerializeFloat(RefillingRange, "RefillingRange", kOptional);
    // The range gets squared in the distance tests, where -500 would act like 500, so a negative
    // range is turned to 0 on reading, as are NaN and infinity.
    if (reading && !(std::isfinite(RefillingRange) && RefillingRange >= 0.0f)) RefillingRange = 0.0f;
}

// --- the filler -----------------------------------------------------------------------------------

void CAmmunitionFillerBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using F = CAmmunitionFillerBehavior;
        Tw::InitMemberDescBaseClass<F, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(F, TargetID), "TargetID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(F, AmmunitionAmount), "AmmunitionAmount", 0);
        Tw::InitMemberDescMemberObject<CAdaptiveSearchRange>(b.Next(), TW_MEMBER_OFFSET(F, TargetSearchRange),
                                                             "TargetSearchRange", 0);
    });
    // What LearnCarrier finds out is not in this table; Refill calls it again whenever
    // m_CarrierKnown is false.
    table.Serialize(serializer, this);
    // Any negative load is the unlimited one.
    if (serializer->IsReading() && AmmunitionAmount < 0) AmmunitionAmount = CAmmunitionFillerBehaviorProps::kUnlimited;
}

void CAmmunitionFillerBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    if (CEntity* entity = GetEntityIfValid(entityId)) {
        entity->AddEventHandler(
            kEventInitializationComplete,
            NewHandler<Tw::CEvent>(this, &CAmmunitionFillerBehavior::HandleEventInitializationComplete));
    }
}

void CAmmunitionFillerBehavior::InitFromProperties(CBehaviorProps* props) {
    // Runs before GetFillerProps, which reads m_Props.
    CBehavior::InitFromProperties(props);
    const CAmmunitionFillerBehaviorProps* filler = GetFillerProps();
    if (filler == nullptr) return;
    // All negative loads are folded into one value because GiveAmmunition and CollectTargets
    // compare with kUnlimited by equality; another negative number would be counted down like a
    // real load.
    AmmunitionAmount = filler->AmmunitionAmount < 0 ? CAmmunitionFillerBehaviorProps::kUnlimited
                                                    : filler->AmmunitionAmount;
    TargetSearchRange.SetMinSearchFrequency(1);
    // The smallest search covers only a fraction of the refilling range; SearchAround caps larger
    // ones at the full range.
    TargetSearchRange.SetMinRange(filler->RefillingRange / static_cast<float>(kSearchSteps));
    TargetSearchRange.RangeIndex = TargetSearchRange.ClosestIndex = 0;
    // Fillers made in the same turn search in different turns.
    const int32_t spread = static_cast<int32_t>(GetLogicRandom16(kAmmunitionInitCaller).Random(10));
    TargetSearchRange.SetNextSearchTurn(GetLogicTurn() + spread);
}

const CAmmunitionFillerBehaviorProps* CAmmunitionFillerBehavior::GetFillerProps() const {
    // Gives null when there are no props or they are of another class. Cart props derive from the
    // filler's and pass the cast.
    return dynamic_cast<const CAmmunitionFillerBehaviorProps*>(m_Props);
}

int32_t CAmmunitionFillerBehavior::GetIdleUntil(int32_t turn) const {
    // A knight's ability may start at any turn.
    if (m_KnightCarrier || TargetSearchRange.ForceSearch) return turn;
    // A search turn already past must not be returned: in turn 50 with a search due at 47 the
    // answer is 50.
    return std::max(turn, TargetSearchRange.GetNextSearchTurn());
}

void CAmmunitionFillerBehavior::HandleEventInitializationComplete(Tw::CEvent& /*event*/) { LearnCarrier(); }

void CAmmunitionFillerBehavior::LearnCarrier() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // Set only once the entity was found, so that after a failed lookup Refill tries again.
    m_CarrierKnown = true;
    CEventHeroAbilityGetInteger ability(CHeroAbility::kQueryHasAbility, kRefillAbility);
    entity->HandleEvent(ability);
    m_KnightCarrier = ability.Result != 0;
    m_BuildingCarrier = CEntity::CastEntityToBuilding(entity) != nullptr;
}

bool CAmmunitionFillerBehavior::NeedsAmmunition(CEntity& entity) const {
    const CAmmunitionFillerBehaviorProps* props = GetFillerProps();
    // An ammunition type of 0 serves nobody, even a unit whose own type is 0.
    if (props == nullptr || props->AmmunitionType == 0 || !entity.IsInCategory(props->TargetCategory)) return false;
    const CBaseFightBehavior* fight = FightOf(entity);
    return fight != nullptr && fight->UsesAmmunition() && fight->GetAmmunitionType() == props->AmmunitionType &&
           fight->GetAmmunitionAmount() < fight->GetAmmunitionLimit();
}

bool CAmmunitionFillerBehavior::GiveAmmunition(CEntity& entity) {
    // False means only that the load is empty, which ends the loop in Refill. A load of 1 drops to
    // 0 and still returns true; the next call returns false.
    if (AmmunitionAmount == 0) return false;
    if (AmmunitionAmount != CAmmunitionFillerBehaviorProps::kUnlimited) --AmmunitionAmount;
    CBaseFightBehavior* fight = FightOf(entity);
    // The limit is tested again at the moment of giving, so the amount is not raised past it even
    // if the unit changed since CollectTargets looked.
    if (fight != nullptr && fight->AmmunitionAmount < fight->GetAmmunitionLimit()) ++fight->AmmunitionAmount;
    return true;
}

void CAmmunitionFillerBehavior::Refill(int32_t turn) {
    CEntity* carrier = GetEntity();
    if (carrier == nullptr) return;
    if (!m_CarrierKnown) LearnCarrier();
    const CBuilding* building = CEntity::CastEntityToBuilding(carrier);
    if (building != nullptr && !building->IsConstructionComplete()) {
        // Keeps the search due while the building is under construction, so the first Refill after
        // completion can search without further waiting.
        TargetSearchRange.SetNextSearchTurn(turn);
        return;
    }
    for (const uint32_t id : CollectTargets(turn)) {
        // The list holds IDs, not pointers, so each target is looked up again and one that is gone
        // is skipped without using up the load.
        CEntity* target = GetEntityIfValid(id);
        if (target != nullptr && !GiveAmmunition(*target)) break;
    }
}

std::vector<uint32_t> CAmmunitionFillerBehavior::CollectTargets(int32_t turn) {
    std::vector<uint32_t> targets;
    CEntity* carrier = GetEntity();
    const CAmmunitionFillerBehaviorProps* props = GetFillerProps();
    if (carrier == nullptr || props == nullptr) return targets;
    if (m_KnightCarrier) {
        CEventGetValueInt active(kQueryAbilityActive);
        carrier->HandleEvent(active);
        m_AbilityActive = active.Result != 0;
        // Has to come before BeginSearch, so that an active ability starts the search from the
        // smallest range.
        if (m_AbilityActive) TargetSearchRange.ResetToSmallest();
    }
    if (!TargetSearchRange.BeginSearch(turn)) return targets;
    // An empty load serves nobody (and does not turn unlimited by a unit
    // given to the preferred target).
    if ((m_KnightCarrier && !m_AbilityActive && CEntity::CastEntityToBuilding(carrier) == nullptr) ||
        AmmunitionAmount == 0) {
        // Every way out after a successful BeginSearch goes through Adapt, also this one that
        // finds nothing.
        TargetSearchRange.Adapt();
        return targets;
    }
    // Counts down as targets are listed, so the list cannot exceed the load. With a load of 3 and
    // a preferred battalion of 5 soldiers in need, the first 3 are listed and the search around is
    // left out.
    int64_t left = AmmunitionAmount == CAmmunitionFillerBehaviorProps::kUnlimited ? int64_t{INT32_MAX}
                                                                                   : int64_t{AmmunitionAmount};
    const float range = props->RefillingRange;
    // The preferred target is measured against the full refilling range, not the current search
    // range. Out of range it is passed over but keeps its TargetID, so a later pass can serve it.
    if (TargetID != 0) {
        CEntity* preferred = GetEntityIfValid(static_cast<uint32_t>(TargetID));
        if (preferred == nullptr || preferred->IsRemoved()) {
            TargetID = 0;
        } else if (preferred->Position.GetSquaredDistance(carrier->Position) <= range * range) {
            AddUnit(*preferred, targets, left);
        }
    }
    if (left > 0) SearchAround(*carrier, targets, left);
    TargetSearchRange.Adapt();
    return targets;
}

bool CAmmunitionFillerBehavior::AddUnit(CEntity& unit, std::vector<uint32_t>& targets, int64_t& left) const {
    const size_t before = targets.size();
    // The same soldier can come up twice, for example as the preferred target and again through
    // its leader's slots; this test keeps it from being listed and counted a second time.
    const auto listed = [&](const CEntity& entity) {
        return std::find(targets.begin(), targets.end(), entity.GetID()) != targets.end();
    };
    if (auto* leader = dynamic_cast<CMilitaryLeader*>(&unit)) {
        // A battalion soldier by soldier, each counted against the load.
        for (const SSoldierSlot& slot : leader->GetSlots()) {
            if (left <= 0) break;
            // A slot with ID 0 holds no soldier and is passed over.
            CEntity* soldier = slot.EntityID != 0 ? GetEntityIfValid(static_cast<uint32_t>(slot.EntityID)) : nullptr;
            if (soldier != nullptr && !soldier->IsRemoved() && !listed(*soldier) && NeedsAmmunition(*soldier)) {
                targets.push_back(soldier->GetID());
                --left;
            }
        }
    } else if (left > 0 && !listed(unit) && NeedsAmmunition(unit)) {
        targets.push_back(unit.GetID());
        --left;
    }
    // Tells whether this call listed anything, which SearchAround needs to find the nearest unit
    // that was really in need.
    return targets.size() > before;
}

void CAmmunitionFillerBehavior::SearchAround(CEntity& carrier, std::vector<uint32_t>& targets, int64_t left) {
    // CollectTargets has checked the props before it calls this method.
    const float range = GetFillerProps()->RefillingRange;
    CAmmunitionReceivers receivers(carrier, static_cast<uint32_t>(TargetID));
    FindNearestEntity(receivers, carrier.Position, std::min(TargetSearchRange.GetRange(), range), kSearchAccessMask);
    // Nearest first; at equal distance by ID, whatever order the search walked.
    std::sort(receivers.Found.begin(), receivers.Found.end());
    // Negative stands for nothing found yet, since 0 is a valid squared distance.
    float nearest = -1.0f;
    for (const auto& [squaredDistance, id] : receivers.Found) {
        // Leaving the loop is enough because the list is sorted: all units after this one are at
        // least as far away. With a range of 1000 the limit is 1000000.
        if (left <= 0 || squaredDistance > range * range) break;
        CEntity* unit = GetEntityIfValid(id);
        // Soldiers are served through their leaders.
        if (unit == nullptr || dynamic_cast<CMilitarySoldier*>(unit) != nullptr) continue;
        // Only the first unit that adds a target sets the distance, and by the sort order that is
        // the nearest one; full units do not count.
        if (AddUnit(*unit, targets, left) && nearest < 0.0f) nearest = squaredDistance;
    }
    // Has to reach TargetSearchRange before CollectTargets calls Adapt. When nobody in need was
    // found, no distance is noted.
    if (nearest >= 0.0f) TargetSearchRange.NoteFoundSquaredDistance(nearest);
}

}  // namespace EGL
