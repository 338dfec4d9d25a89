// Hurting, capturing and giving entities to other players.

#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/AIInterface.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Events/SoundEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/CommandHelpers.h"
#include "EGameLogic/GameLogic/CommandNeighbours.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/ScriptState.h"
#include "EGameLogic/Players/DiplomacyState.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"

namespace EGL {

namespace {

// Applies damage to entities and moves entities between players. HurtEntity sends its warnings and
// hurt reports before the damage is taken, then settles kill, gold and statistics with the players
// and roles it read beforehand. A capture is carried out by the captured entity itself, in answer
// to an event, and is only reported here. Reassigning instead rebuilds the entity for the new
// player, a leader together with its soldiers. Either way the entity can come back under another
// id, so callers must go on with the returned one.
enum EHurtEventId : uint32_t {
    HURT_EVENT_ATTACKED = 0x14005,
    HURT_EVENT_ADD_SOLDIER = 0x14004,
    HURT_EVENT_TRIGGER = 0x19007,
    HURT_EVENT_KILLED = 0x20099,
    HURT_EVENT_REPLACED = 0x20024,
    HURT_QUERY_THIEF = 0x200EE,
    HURT_QUERY_CAPTURABLE = 0x200C9,
    HURT_EVENT_CAPTURE = 0x200C8,
    HURT_FEEDBACK_HURT = 0x23008,
    HURT_FEEDBACK_BATTLING = 0x2300D,
};

constexpr uint32_t kCategoryWorker = 13;

// An entity that does not handle the query leaves the event's initial Result as the answer.
bool AskBool(CEntity& entity, uint32_t query) {
    CEventGetValueBool event(query);
    entity.HandleEvent(event);
    return event.Result;
}

// Runs the global script function at once, while QueueScriptCall is used for the feedback
// callbacks. The array holds eight values, so no caller may pass more; slots not given stay 0, as
// six do for GameCallback_BuildingDestroyed. Without a global script nothing happens.
void CallNow(const CGameLogic& logic, const char* name, std::initializer_list<int32_t> values) {
    IScriptState* global = logic.GetGlobalScript();
    if (global == nullptr) return;
    int32_t arguments[8] = {};
    int32_t i = 0;
    for (int32_t value : values) arguments[i++] = value;
    global->CallGlobalFuncPassingInt8(name, arguments);
}

}  // namespace

void CGameLogic::HurtEntity(CEntity* attacker, CEntity& victim, int32_t damage) {
    // An entity already at zero health is left alone, so further hits on it cannot report or count
    // its death again.
    if (GlobalInvulnerability || victim.Health < 1) return;
    const int32_t victimId = static_cast<int32_t>(victim.GetID());
    const int32_t attackerId = attacker != nullptr ? static_cast<int32_t>(attacker->GetID()) : 0;
    // The listener hears of the attack before the next test, thus also of attacks on entities that
    // cannot be hurt or are inside a building. The attacker's id is 0 when there is none.
    if (m_Init.OutsideListener != nullptr) {
        m_Init.OutsideListener->OnEntityAttacked(static_cast<uint32_t>(victimId), static_cast<uint32_t>(attackerId));
    }
    if ((victim.EntityFlags & CEntity::kFlagAttackable) == 0 || IsInsideBuilding(victim)) return;
    // Asked while the victim is still alive; the answer is needed after the damage, when the gold
    // is settled.
    const bool thief = AskBool(victim, HURT_QUERY_THIEF);
    const bool worker = victim.GetTypeProps() != nullptr && victim.GetTypeProps()->HasCategory(kCategoryWorker);
    const int32_t victimPlayer = victim.PlayerID;
    const int32_t attackerPlayer = attacker != nullptr ? attacker->PlayerID : 0;

    if (attacker != nullptr) {
        // Stays false when either side is player 0. Between real players, the same player, a
        // friendly diplomacy state or a missing status on either side makes it true.
        bool friendly = false;
        if (victimPlayer != 0 && attackerPlayer != 0) {
            const CPlayerStatus* status = GetPlayerStatusOf(*this, attackerPlayer);
            friendly = attackerPlayer == victimPlayer || status == nullptr ||
                       GetPlayerStatusOf(*this, victimPlayer) == nullptr ||
                       status->GetDiplomacyData().GetDiplomacyState(victimPlayer) == DiplomacyStateFriendly;
        }
        // A worker on a blocked square (inside its workplace's footprint)
        // does not turn to fight.
        ICommandNeighbours* neighbours = GetCommandNeighbours();
        const bool trapped =
            worker && neighbours != nullptr && neighbours->IsBlocked(victim.Position, victim.GetBlockSize());
        // Being friendly or trapped only withholds this event; the trigger below and the damage
        // follow all the same.
        if (!friendly && !trapped) {
            CEvent1Entity attacked(HURT_EVENT_ATTACKED, attackerId);
            victim.HandleEvent(attacked);
        }
        if (Tw::IPostEvent* triggers = GetEntityServices().ScriptTriggers) {
            CEvent2Entities trigger(HURT_EVENT_TRIGGER, attackerId, victimId);
            triggers->PostEvent(trigger);
        }
        const C2DVector at = attacker->Position;
        // Three cases: a victim of another player, even when hit by player 0, gets the full
        // feedback, sound and immediate callback. A victim of player 0 hit by a player gets one
        // queued callback. When both sides have the same player nothing is reported here.
        if (victimPlayer != 0 && attackerPlayer != victimPlayer) {
            CFeedbackEventBattling battling(HURT_FEEDBACK_BATTLING, attackerPlayer, attackerId, victimPlayer, at.X, at.Y);
            PostToCommandQueue(battling);
            CNetEventEntityHurt hurt(HURT_FEEDBACK_HURT, victimPlayer, victimId, attackerPlayer, attackerId, damage);
            PostToCommandQueue(hurt);
            if (Tw::IPostEvent* sound = GetEntityServices().Sound) {
                CEventSoundCombat combat(at.X, at.Y, attackerPlayer, victimPlayer);
                sound->PostEvent(combat);
            }
            CallNow(*this, "GameCallback_EntityHurt", {victimId, victimPlayer, attackerId, attackerPlayer});
        } else if (victimPlayer == 0 && attackerPlayer != 0) {
            // Only a figure for the script: damage 40 with a shield factor of 50 is reported as
            // 20, next to the plain 40. Hurt below is given the plain damage.
            const int32_t shielded = static_cast<int32_t>(static_cast<int64_t>(damage) * victim.ShieldFactor / 100);
            QueueScriptCall("GameCallback_Feedback_EntityHurt", 0, victimId, attackerPlayer, attackerId, shielded,
                            damage);
        }
    }

    victim.Hurt(damage);
    // Death is read from the health that Hurt left, not worked out from the damage.
    const bool died = victim.Health < 1;
    // A death without an attacker is no kill: it brings no killed event and no kill callbacks, yet
    // it still counts as a loss for the victim's player below.
    const bool killed = died && attacker != nullptr;
    if (killed) {
        CEvent1Entity event(HURT_EVENT_KILLED, attackerId);
        victim.HandleEvent(event);
        // Killing a unit of one's own sends the killed event but calls no script.
        if (attackerPlayer != victimPlayer) {
            const int32_t victimType = static_cast<int32_t>(victim.EntityType);
            const int32_t attackerType = static_cast<int32_t>(attacker->EntityType);
            CallNow(*this, "GameCallback_EntityKilled",
                    {victimId, victimPlayer, attackerId, attackerPlayer, victimType, attackerType});
            const uint32_t leader = CEntityAttachments::GetAttachedEntityOfType(victim.ObserverEntities,
                                                                                ATTACHMENT_LEADER_SOLDIER);
            // The feedback is left out while the victim's leader lives, so a soldier falling in a
            // led group raises only the immediate callback above.
            if (LookupLiveEntity(leader) == nullptr) {
                QueueScriptCall("GameCallback_Feedback_EntityKilled", victimId, victimPlayer, attackerId,
                                attackerPlayer, victimType, attackerType, static_cast<int32_t>(victim.Position.X),
                                static_cast<int32_t>(victim.Position.Y));
            }
        }
    }
    // A killed thief's gold goes to the treasury of the attacker's
    // headquarters; nothing more is counted for a thief that lives on.
    if (thief) {
        // This also ends the work for a thief that died without an attacker. A killed one goes on
        // to the statistics.
        if (!killed) return;
        ICommandNeighbours* neighbours = GetCommandNeighbours();
        CEntity* headquarters =
            attackerPlayer != 0 ? LookupLiveEntity(GetPlayerServices().GetHeadquartersID(attackerPlayer)) : nullptr;
        const int32_t gold = neighbours != nullptr ? neighbours->GetThiefGold(victim) : 0;
        // Gold above 0 implies that the neighbours exist, since it is 0 without them.
        if (headquarters != nullptr && gold > 0) neighbours->AddToTreasury(*headquarters, gold);
    }

    if (!died || victimPlayer == 0) return;
    CPlayerStatus* victimStatus = GetPlayerStatusOf(*this, victimPlayer);
    CPlayerStatus* attackerStatus = attackerPlayer != 0 ? GetPlayerStatusOf(*this, attackerPlayer) : nullptr;
    ICommandNeighbours* neighbours = GetCommandNeighbours();
    // Tested first, so a worker's death goes into its player's monthly log alone and adds nothing
    // to the attacker's kills.
    if (worker) {
        if (victimStatus != nullptr) victimStatus->GetStatistics().MonthlyLog.AddDiedInBattle(1);
    } else if (neighbours != nullptr && neighbours->IsBuilding(victim)) {
        // A building lost without an attacker counts for its owner only, with no script call.
        if (attacker != nullptr) {
            if (attackerStatus != nullptr) attackerStatus->GetStatistics().NumberOfBuildingsDestroyed += 1;
            CallNow(*this, "GameCallback_BuildingDestroyed", {attackerPlayer, victimPlayer});
        }
        if (victimStatus != nullptr) victimStatus->GetStatistics().NumberOfBuildingsLost += 1;
    } else {
        if (attackerStatus != nullptr) attackerStatus->GetStatistics().NumberOfUnitsKilled += 1;
        if (victimStatus != nullptr) victimStatus->GetStatistics().NumberOfUnitsDied += 1;
    }
}

// Returns the id the captured entity put into the event, or 0 when it says it cannot be captured.
uint32_t CGameLogic::CaptureEntity(CEntity& captor, CEntity& captured) {
    if (!AskBool(captured, HURT_QUERY_CAPTURABLE)) return 0;
    // Ids and players are copied before the capture event, because its handler may replace the
    // entity and the reports need the old values.
    const int32_t captorId = static_cast<int32_t>(captor.GetID());
    const int32_t captorPlayer = captor.PlayerID;
    const int32_t capturedId = static_cast<int32_t>(captured.GetID());
    const int32_t capturedPlayer = captured.PlayerID;
    CEventCapture capture(HURT_EVENT_CAPTURE, captorPlayer);
    captured.HandleEvent(capture);
    const int32_t newId = capture.Result;
    if (m_Init.OutsideListener != nullptr) {
        m_Init.OutsideListener->OnEntityCaptured(static_cast<uint32_t>(capturedId), capturedPlayer,
                                                 static_cast<uint32_t>(newId), captorPlayer,
                                                 static_cast<uint32_t>(captorId));
    }
    CallNow(*this, "GameCallback_EntityCaptured", {capturedId, capturedPlayer, newId, captorPlayer});
    QueueScriptCall("GameCallback_Feedback_EntityCaptured", capturedId, capturedPlayer, newId, captorPlayer);
    return static_cast<uint32_t>(newId);
}

// Creator and snapshot must be taken before the replaced event and the deletion. The old entity is
// deleted before the new one is made, the reverse of the leader's case below.
uint32_t CGameLogic::RecreateEntity(CEntity& entity, int32_t player) {
    CEntityCreator creator;
    entity.FillEntityCreator(creator);
    SEntityStateSnapshot* snapshot = entity.SaveStateSnapshot();
    Tw::CEvent replaced(HURT_EVENT_REPLACED);
    entity.HandleEvent(replaced);
    entity.Delete(false);
    // Set after FillEntityCreator, which would otherwise have the last word on the player.
    creator.PlayerID = player;
    creator.FB = true;
    const uint32_t newId = CreateEntity(creator, true);
    CEntity* made = LookupLiveEntity(newId);
    // The snapshot restores what the creator does not carry; without one the new entity has just
    // the creator's values.
    if (made != nullptr && snapshot != nullptr) made->RestoreStateSnapshot(snapshot);
    if (snapshot != nullptr) (made != nullptr ? *made : entity).FreeStateSnapshot(snapshot);
    return made != nullptr ? newId : 0;
}

// Makes the new leader first, so that there is someone for the soldiers to join, and removes the
// old one only after they have moved.
uint32_t CGameLogic::RecreateLeaderForPlayer(CEntity& leader, int32_t player) {
    std::vector<uint32_t> soldiers;
    // The ids are copied because recreating a soldier deletes it, which can change the attachment
    // list while it is being walked.
    if (const SAttachmentEntry* entry = leader.ObservedEntities.FindEntry(ATTACHMENT_LEADER_SOLDIER)) {
        for (const SAttachmentPair& pair : entry->Pairs) soldiers.push_back(static_cast<uint32_t>(pair.ID));
    }
    CEntityCreator creator;
    leader.FillEntityCreator(creator);
    creator.PlayerID = player;
    const uint32_t newLeaderId = CreateEntity(creator, true);
    CEntity* newLeader = LookupLiveEntity(newLeaderId);
    if (newLeader != nullptr) newLeader->SetHealth(leader.Health);
    for (uint32_t soldierId : soldiers) {
        CEntity* soldier = LookupLiveEntity(soldierId);
        // Soldiers no longer alive are passed over: with three ids and one of them dead, two are
        // recreated and added.
        if (soldier == nullptr) continue;
        const uint32_t newSoldier = RecreateEntity(*soldier, player);
        // Looked up in each pass, since the events sent while recreating a soldier could have
        // removed the new leader.
        newLeader = LookupLiveEntity(newLeaderId);
        if (newSoldier != 0 && newLeader != nullptr) {
            CEventAddSoldier add(HURT_EVENT_ADD_SOLDIER, static_cast<int32_t>(newSoldier), 0);
            newLeader->HandleEvent(add);
        }
    }
    Tw::CEvent replaced(HURT_EVENT_REPLACED);
    leader.HandleEvent(replaced);
    leader.Delete(false);
    return newLeaderId;
}

// Returns 0 for an entity that is not alive, and the unchanged id when the player does not exist
// or owns it already.
uint32_t CGameLogic::ReassignEntityToPlayer(uint32_t entityId, int32_t player) {
    CEntity* entity = LookupLiveEntity(entityId);
    if (entity == nullptr) return 0;
    IPlayerManager* players = GetPlayerManager();
    if (players == nullptr || !players->PlayerExists(player) || entity->PlayerID == player) return entityId;
    // RecreateEntity on a leader would move the leader alone and leave its soldiers with the old
    // player.
    const uint32_t newId = entity->GetClassIdentifier() == CEntityAttachments::kMilitaryLeaderClassId
                               ? RecreateLeaderForPlayer(*entity, player)
                               : RecreateEntity(*entity, player);
    // Reached only when a change was due, so the listener is not called for an entity that kept
    // its player.
    if (newId != 0 && m_Init.OutsideListener != nullptr) m_Init.OutsideListener->OnEntityChangedPlayer(newId, player);
    return newId;
}

uint32_t CGameLogic::ChangeSettlerPlayerID(uint32_t entityId, int32_t player) {
    IPlayerManager* players = GetPlayerManager();
    // The player is tested before the entity, so an unknown player gets the id back even for a
    // dead entity, where ReassignEntityToPlayer would return 0.
    if (players == nullptr || !players->PlayerExists(player)) return entityId;
    CEntity* entity = entityId != 0 ? LookupLiveEntity(entityId) : nullptr;
    if (entity == nullptr) return 0;
    if (entity->PlayerID == player) return entityId;
    return ReassignEntityToPlayer(entityId, player);
}

}  // namespace EGL
