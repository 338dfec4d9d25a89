/*
 * Polls whether players have explored the square an entity stands on and reports a player's first
 * sight of it through two script callbacks and an event. GetIdleUntil names the next turn with
 * work and ExecuteTurn tests the turn again; both derive it from the entity ID modulo
 * kTurnsPerCheck, so they must change together. The flags are saved with the entity, which keeps a
 * loaded game from reporting old discoveries again.
 */
#include "EGameLogic/Civil/DiscoveredInFogOfWarBehavior.h"

#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CDiscoveredInFogOfWarBehaviorProperties, EGL::CDiscoveredInFogOfWarBehaviorProperties::kClassId);
TW_REGISTER_CLASS(EGL::CDiscoveredInFogOfWarBehavior, EGL::CDiscoveredInFogOfWarBehavior::kClassId);

namespace EGL {

namespace {
// Since the entity ID picks the turn within the ten, the checks of many entities are spread over
// different turns.
constexpr uint32_t kTurnsPerCheck = 10;
}

void CDiscoveredInFogOfWarBehaviorProperties::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CDiscoveredInFogOfWarBehaviorProperties;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, DiscoverRadius), "DiscoverRadius",
                                Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
    // The negated comparison also catches NaN, which a plain test for less than zero would let
    // through.
    if (!(DiscoverRadius >= 0.0f)) DiscoverRadius = 0.0f;
}

void CDiscoveredInFogOfWarBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CDiscoveredInFogOfWarBehavior;
        Tw::InitMemberDescBaseClass<B, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, DiscoveredByAllPlayers), "DiscoveredByAllPlayers",
                               Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
    serializer->SerializeBytes(DiscoveredMap.data(), static_cast<uint32_t>(DiscoveredMap.size()), "DiscoveredMap",
                               Tw::SerializationFlagOptional);
    if (!serializer->IsReading()) return;
    // Flags only; nobody is player 0.
    for (uint8_t& flag : DiscoveredMap) flag = flag != 0 ? 1 : 0;
    DiscoveredMap[0] = 0;
}

void CDiscoveredInFogOfWarBehavior::AttachToEntity(uint32_t entityId) { EntityID = static_cast<int32_t>(entityId); }

// Looks at the props through GetProps, so both callers run the base class first.
void CDiscoveredInFogOfWarBehavior::CheckProps() {
    if (IsEntityInvalid() || dynamic_cast<CDiscoveredInFogOfWarBehaviorProperties*>(GetProps()) != nullptr) return;
    if (CEntity* entity = GetEntity()) entity->Delete(false);
}

void CDiscoveredInFogOfWarBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    CheckProps();
}

void CDiscoveredInFogOfWarBehavior::InitAfterLoad(CBehaviorProps* props) {
    CBehavior::InitAfterLoad(props);
    CheckProps();
}

int32_t CDiscoveredInFogOfWarBehavior::GetIdleUntil(int32_t turn) const {
    // Once everybody has discovered the entity, the largest turn number stands for no further
    // work.
    if (DiscoveredByAllPlayers || turn >= INT32_MAX - static_cast<int32_t>(kTurnsPerCheck)) {
        return DiscoveredByAllPlayers ? INT32_MAX : turn + 1;
    }
    const auto next = static_cast<uint32_t>(turn) + 1;
    // Adding kTurnsPerCheck before subtracting keeps the unsigned value from wrapping below zero.
    // For entity 37 after turn 42, next is 43 and ahead is (7 + 10 - 3) % 10 = 4, giving turn 47;
    // after turn 46, next is 47 and ahead is 0.
    const uint32_t ahead =
        (static_cast<uint32_t>(EntityID) % kTurnsPerCheck + kTurnsPerCheck - next % kTurnsPerCheck) % kTurnsPerCheck;
    return static_cast<int32_t>(next + ahead);
}

void CDiscoveredInFogOfWarBehavior::ExecuteTurn(int32_t turn) {
    if (DiscoveredByAllPlayers || turn < 0) return;
    if (static_cast<uint32_t>(EntityID) % kTurnsPerCheck != static_cast<uint32_t>(turn) % kTurnsPerCheck) return;
    CEntity* entity = GetEntity();
    const IPlayersForEntities* players = GetEntityServices().Players;
    if (entity == nullptr || players == nullptr) return;
    const int32_t column = EntityWorldToSquare(entity->Position.X);
    const int32_t row = EntityWorldToSquare(entity->Position.Y);
    int32_t existing = 0;
    int32_t discovering = 0;
    for (int32_t player = 1; player < kPlayerSlots; ++player) {
        if (!players->PlayerExists(player)) continue;
        ++existing;
        if (!IsDiscoveredBy(player)) {
            if (!players->HasExploredSquare(player, column, row)) continue;
            // Set before the report, so scripts and handlers running inside it already find the
            // player marked.
            DiscoveredMap[static_cast<size_t>(player)] = 1;
            ReportDiscovery(player);
            // A script may have taken the entity away.
            if (GetEntity() == nullptr) return;
        }
        ++discovering;
    }
    // Players that do not exist count on neither side, so empty player slots do not keep the check
    // alive.
    DiscoveredByAllPlayers = discovering == existing;
}

// The scripts run before the event, and the entity is looked up again after them because they may
// have deleted it.
void CDiscoveredInFogOfWarBehavior::ReportDiscovery(int32_t player) {
    BuildingSupport::CallScript("GameCallback_Feedback_EntityDiscovered", 2, player, EntityID, 0, true);
    BuildingSupport::CallScript("GameCallback_EntityDiscovered", 2, player, EntityID, 0, false);
    if (CEntity* entity = GetEntity()) {
        CEventPlayerID discovered(kEventDiscovered, player);
        entity->HandleEvent(discovered);
    }
}

}  // namespace EGL
