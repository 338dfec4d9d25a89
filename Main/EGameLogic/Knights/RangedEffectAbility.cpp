/*
 * Runs a timed area ability of a knight through event handlers on its entity. A use spends the
 * charge, attaches the suitable entities nearby to the knight, heals them if the props say so and
 * starts a countdown in SecondsLeft. Each second event lowers the countdown and either builds the
 * set of attached entities anew or, at zero, clears it. The attachments are the only record of who
 * is affected, so healing must follow the marking. The query handlers answer from the props and
 * the countdown.
 */
#include "EGameLogic/Knights/RangedEffectAbility.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Predicates/TypePredicates.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Search/RegionEntityIterator.h"
#include "EGameLogic/Attachments/Attachable.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CRangedEffectAbilityProps, EGL::CRangedEffectAbilityProps::kClassId);
TW_REGISTER_CLASS(EGL::CRangedEffectAbility, EGL::CRangedEffectAbility::kClassId);

namespace EGL {

namespace {

// Soldiers, attackable settlers and settlers.
constexpr uint32_t kAffectedKindMask = 14;

}  // namespace

void CRangedEffectAbilityProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table is built on the first call and then shared by all objects, so it may hold member
    // offsets but nothing of a single object.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CRangedEffectAbilityProps;
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<P, CHeroAbilityProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, AffectsOwn), "AffectsOwn", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, AffectsFriends), "AffectsFriends", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, AffectsNeutrals), "AffectsNeutrals", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, AffectsHostiles), "AffectsHostiles", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, AffectsMilitaryOnly), "AffectsMilitaryOnly", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, AffectsLongRangeOnly), "AffectsLongRangeOnly", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, Range), "Range", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, DurationInSeconds), "DurationInSeconds", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, DamageFactor), "DamageFactor", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, ArmorFactor), "ArmorFactor", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, HealthRecoveryFactor), "HealthRecoveryFactor", o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, Effect), kEffectTypesIDManagerKey, "Effect", o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, HealEffect), kEffectTypesIDManagerKey, "HealEffect",
                                   o);
    });
    table.Serialize(serializer, this);
}

// The props pointer is not part of the saved data; InitAfterLoad sets it again.
void CRangedEffectAbility::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CRangedEffectAbility, CHeroAbility>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CRangedEffectAbility, SecondsLeft), "SecondsLeft",
                                Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

// The base attaches first, because GetEntity is asked right after it. Without an entity no handler
// is registered, and the ability then reacts to nothing.
void CRangedEffectAbility::AttachToEntity(uint32_t entityId) {
    CHeroAbility::AttachToEntity(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using C = CRangedEffectAbility;
    entity->AddEventHandler(kEventUse, NewHandler<Tw::CEvent>(this, &C::HandleEventUse));
    entity->AddEventHandler(EVENT_ENTITY_EVERY_SECOND, NewHandler<Tw::CEvent>(this, &C::HandleEverySecond));
    entity->AddEventHandler(EVENT_ENTITY_KILLED, NewHandler<Tw::CEvent>(this, &C::HandleKnockOut));
    entity->AddEventHandler(kQueryDamageFactor, NewHandler<Tw::CEvent>(this, &C::HandleQueryDamageFactor));
    entity->AddEventHandler(kQueryArmorFactor, NewHandler<Tw::CEvent>(this, &C::HandleQueryArmorFactor));
    entity->AddEventHandler(kQueryDuration, NewHandler<Tw::CEvent>(this, &C::HandleQueryDuration));
    entity->AddEventHandler(kQuerySecondsLeft, NewHandler<Tw::CEvent>(this, &C::HandleQuerySecondsLeft));
}

void CRangedEffectAbility::InitFromProperties(CBehaviorProps* props) {
    CHeroAbility::InitFromProperties(props);
    // Props of another class give null here. The methods that read the pointer test it first, so
    // the ability then does nothing and leaves the factor and duration queries unanswered.
    m_RangedProps = dynamic_cast<const CRangedEffectAbilityProps*>(props);
}

void CRangedEffectAbility::InitAfterLoad(CBehaviorProps* props) {
    CHeroAbility::InitAfterLoad(props);
    m_RangedProps = dynamic_cast<const CRangedEffectAbilityProps*>(props);
}

// The relation is looked up from the knight's player towards the other one. Player 0 and players
// that do not exist are not affected, whatever the flags say.
bool CRangedEffectAbility::AffectsPlayer(int32_t knightPlayer, int32_t player) const {
    const IPlayersForEntities* players = GetEntityServices().Players;
    if (m_RangedProps == nullptr || players == nullptr || knightPlayer == 0 || player == 0) return false;
    if (!players->PlayerExists(knightPlayer) || !players->PlayerExists(player)) return false;
    // Settled before the diplomacy lookup, so AffectsOwn alone decides for the knight's own
    // entities.
    if (knightPlayer == player) return m_RangedProps->AffectsOwn;
    switch (players->GetDiplomacyState(knightPlayer, player)) {
        case 1:
            return m_RangedProps->AffectsFriends;
        case 2:
            return m_RangedProps->AffectsNeutrals;
        case 3:
            return m_RangedProps->AffectsHostiles;
        // A diplomacy state other than 1, 2 or 3 leaves the entity unmarked.
        default:
            return false;
    }
}

// When the charge cannot be spent, a use still running goes on unchanged, since nothing has been
// touched yet.
void CRangedEffectAbility::Use() {
    if (m_RangedProps == nullptr || !ConsumeCharge()) return;
    // Must come before HealAffected, which walks the marks set here.
    RefreshAffected();
    // Sets the countdown instead of adding to it: a use with a duration of 30 while 12 seconds are
    // left gives 30, not 42.
    SecondsLeft = m_RangedProps->DurationInSeconds;
    if (m_RangedProps->HealthRecoveryFactor > 0.0f) HealAffected();
    // With a duration of 0 the marks served the healing only and are taken off at once, as no
    // second event would do it later.
    if (SecondsLeft < 1) EndEffect();
    if (const CEntity* knight = GetEntity(); knight != nullptr && m_RangedProps->Effect != 0) {
        CreateEffectAt(m_RangedProps->Effect, *knight);
    }
}

void CRangedEffectAbility::EndEffect() {
    CEntity* knight = GetEntity();
    if (knight == nullptr) return;
    // The ids are copied out first, because detaching changes the very attachments that would
    // otherwise be walked.
    std::vector<int32_t> affected;
    CAttachablePart::CollectAttachedIDs(knight->ObservedEntities, ATTACHMENT_HERO_AFFECTED, affected);
    for (int32_t id : affected) knight->DetachEntity(ATTACHMENT_HERO_AFFECTED, static_cast<uint32_t>(id), false);
}

// Drops the old marks and searches again around the knight's present position. Entities that have
// died, left the range or changed to an unsuitable player thus lose the mark, and newcomers gain
// it.
void CRangedEffectAbility::RefreshAffected() {
    EndEffect();
    CEntity* knight = GetEntity();
    if (knight == nullptr || m_RangedProps == nullptr) return;
    // The iterator gets a pointer to this predicate, so it has to be declared first and outlive
    // the search.
    const CEntityCategoryPredicate military(kMilitaryCategory);
    CNearbyEntityIteratorWithoutPredicate nearby(knight->Position, m_RangedProps->Range, kAffectedKindMask,
                                                 m_RangedProps->AffectsMilitaryOnly ? &military : nullptr);
    // Attaching waits until the search is over, so that no attachment changes while the iterator
    // is still running.
    std::vector<uint32_t> marked;
    while (nearby.Next()) {
        const CEntity* entity = nearby.GetCurrent();
        if (entity != nullptr && entity->Health > 0 && AffectsPlayer(knight->PlayerID, entity->PlayerID)) {
            marked.push_back(entity->GetID());
        }
    }
    for (uint32_t id : marked) knight->AttachEntity(ATTACHMENT_HERO_AFFECTED, id, 0, 0);
}

// Raises health by a share of the maximum, cut to a whole number and held between 1 and the
// maximum. With a factor of 0.25 and a maximum of 150, health 50 becomes 87 (from 87.5) and health
// 140 becomes 150.
void CRangedEffectAbility::HealAffected() {
    CEntity* knight = GetEntity();
    if (knight == nullptr || m_RangedProps == nullptr) return;
    std::vector<int32_t> affected;
    CAttachablePart::CollectAttachedIDs(knight->ObservedEntities, ATTACHMENT_HERO_AFFECTED, affected);
    for (int32_t id : affected) {
        CEntity* entity = GetEntityIfValid(static_cast<uint32_t>(id));
        if (entity == nullptr) continue;
        const int32_t maximum = entity->GetMaxHealth();
        const double raised = std::trunc(static_cast<double>(entity->Health) +
                                         static_cast<double>(m_RangedProps->HealthRecoveryFactor) * maximum);
        // The inner max keeps the upper bound at 1 or more, since std::clamp needs a lower bound
        // that does not exceed the upper one.
        const auto health = static_cast<int32_t>(std::clamp(raised, 1.0, static_cast<double>(std::max(maximum, 1))));
        if (health != entity->Health) entity->SetHealth(health);
        // Shown for each valid marked entity, also when its health was already full.
        if (m_RangedProps->HealEffect != 0) CreateEffectAt(m_RangedProps->HealEffect, *entity);
    }
}

void CRangedEffectAbility::CreateEffectAt(uint32_t effect, const CEntity& entity) const {
    if (ILogicForEntities* logic = GetEntityServices().Logic) logic->CreateEffect(effect, entity.Position, 0);
}

void CRangedEffectAbility::HandleEventUse(Tw::CEvent& /*event*/) { Use(); }

// With a duration of 3 the first two events leave 2 and 1 and renew the marks; the third reaches 0
// and removes them. Later events return at once until the next use.
void CRangedEffectAbility::HandleEverySecond(Tw::CEvent& /*event*/) {
    if (SecondsLeft < 1) return;
    --SecondsLeft;
    if (SecondsLeft == 0) {
        EndEffect();
    } else {
        RefreshAffected();
    }
}

void CRangedEffectAbility::HandleKnockOut(Tw::CEvent& /*event*/) {
    // Without this the next second event would mark entities again around the fallen knight.
    SecondsLeft = 0;
    EndEffect();
}

// The factor is given whether or not a use is running; the attachment, not this answer, tells
// which entities are affected. An event of another type is left as it is.
void CRangedEffectAbility::HandleQueryDamageFactor(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventGetValueFloat*>(&event);
    if (query != nullptr && m_RangedProps != nullptr) query->Result = m_RangedProps->DamageFactor;
}

void CRangedEffectAbility::HandleQueryArmorFactor(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventGetValueFloat*>(&event);
    if (query != nullptr && m_RangedProps != nullptr) query->Result = m_RangedProps->ArmorFactor;
}

// This is the full length of a use from the props, while HandleQuerySecondsLeft gives what remains
// of the current one, 0 when none is running.
void CRangedEffectAbility::HandleQueryDuration(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventGetValueInt*>(&event);
    if (query != nullptr && m_RangedProps != nullptr) query->Result = m_RangedProps->DurationInSeconds;
}

void CRangedEffectAbility::HandleQuerySecondsLeft(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueInt*>(&event)) query->Result = SecondsLeft;
}

}  // namespace EGL
