#include "AI/Players/AIPlayer.h"

#include <cmath>

#include "AI/Facts/FactDefinitions.h"
#include "AI/Facts/FactKinds.h"
#include "AI/Military/UnitKinds.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingOutStock.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Military/AmmunitionFillerBehavior.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EAI::CAIPlayer, EAI::CAIPlayer::kClassId);

namespace EAI {

using FS::MakeFactCode;

namespace {

uint32_t PlayerIDByName(uint32_t managerKey, const char* name) {
    Tw::CIDManager* ids = Tw::GetIDManagerByKey(managerKey);
    return ids != nullptr ? ids->GetIDByName(name) : 0;
}

}  // namespace

void CAIPlayer::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CAIPlayer;
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, ControllerID), "ControllerID", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, Flags), "Flags", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, ExecuteTurnCounter), "ExecuteTurnCounter", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, AIHomePositionEntityID), "AIHomePositionEntityID", 0);
        Tw::InitMemberDescVersionedMemberObject<CCEO>(b.Next(), TW_MEMBER_OFFSET(P, CEO), "CEO", 0);
        Tw::InitMemberDescVersionedMemberObject<CDirector>(b.Next(), TW_MEMBER_OFFSET(P, Director), "Director", 0);
        Tw::InitMemberDescVersionedMemberObject<CGeneral>(b.Next(), TW_MEMBER_OFFSET(P, General), "General", 0);
        Tw::InitMemberDescMemberObject<FS::CFactCollection>(b.Next(), TW_MEMBER_OFFSET(P, Facts), "Facts", 0);
        Tw::InitMemberDescMemberObject<FS::CFactCollection>(b.Next(), TW_MEMBER_OFFSET(P, DecisionFactors),
                                                            "DecisionFactors", 0);
    });
    table.Serialize(serializer, this);
    if (serializer->IsReading()) {
        m_GoodFacts.clear();
        m_GoodFactsBuilt = false;
        General.SetPlayerID(static_cast<int32_t>(ControllerID));
    }
}

void CAIPlayer::Setup(int32_t player) {
    ControllerID = static_cast<uint32_t>(player);
    FindHomeEntity();
    FS::AddDefinedFacts(Facts, 1);
    Facts.SetPlayer(player);
    General.SetPlayerID(player);
    RegisterExistingUnits();
    Flags &= ~FlagSuspended;
}

void CAIPlayer::RegisterExistingUnits() {
    const EGL::CEntityManager* entities = EGL::GetEntityManager();
    if (entities == nullptr) return;
    const auto player = static_cast<int32_t>(ControllerID);
    CMilitaryForces& forces = General.GetForces();
    for (int32_t slot = 0; slot <= entities->GetHighestUsedSlot(); ++slot) {
        const EGL::CEntity* entity = entities->GetSlot(slot).Item;
        if (entity == nullptr || entity->PlayerID != player || entity->IsRemoved()) continue;
        const uint32_t kind = ClassifyUnit(entity->GetID(), kAllMilitaryKinds);
        if (kind != 0) forces.RegisterUnit(static_cast<int32_t>(entity->GetID()), kind, false);
    }
}

void CAIPlayer::FindHomeEntity() {
    const auto player = static_cast<int32_t>(ControllerID);
    AIHomePositionEntityID = 0;
    const EGL::CEntityManager* entities = EGL::GetEntityManager();
    if (entities == nullptr) return;
    // The player's first home marker in slot order.
    const uint32_t homeType = PlayerIDByName(EGL::kEntityTypesIDManagerKey, "S_AIHomePosition");
    for (int32_t slot = 0; homeType != 0 && slot <= entities->GetHighestUsedSlot(); ++slot) {
        const EGL::CEntity* home = entities->GetSlot(slot).Item;
        if (home != nullptr && home->EntityType == homeType && home->PlayerID == player && !home->IsRemoved()) {
            AIHomePositionEntityID = static_cast<int32_t>(home->GetID());
            return;
        }
    }
    for (uint32_t id : {entities->GetMarketplaceID(player), entities->GetHeadquartersID(player),
                        entities->GetStoreHouseID(player)}) {
        if (id != 0) {
            AIHomePositionEntityID = static_cast<int32_t>(id);
            return;
        }
    }
}

EGL::C2DVector CAIPlayer::GetHomePosition() const {
    const EGL::CEntity* home = EGL::CBehavior::GetEntityIfValid(static_cast<uint32_t>(AIHomePositionEntityID));
    if (home == nullptr || AIHomePositionEntityID <= 0) return EGL::C2DVector(0.0f, 0.0f);
    if (const auto* building = dynamic_cast<const EGL::CBuilding*>(home)) return building->GetEntrancePosition();
    return home->Position;
}

void CAIPlayer::UpdateFacts(int32_t turn) {
    Facts.CheckAges(turn);
    DecisionFactors.CheckAges(turn);
}

void CAIPlayer::ExecuteTurn(int32_t turn) {
    if (IsSuspended()) return;
    const bool active = IsActive();
    switch (ExecuteTurnCounter) {
    case 0:
        if (active) CEO.ExecuteTurn(*this, turn);
        break;
    case 1:
        if (active) Director.ExecuteTurn(*this, turn);
        break;
    default:
        General.ExecuteTurn(*this, turn);
        ExecuteTurnCounter = -1;
        break;
    }
    ++ExecuteTurnCounter;
}

void CAIPlayer::Shutdown() {
    Flags |= FlagSuspended;
    CEO.Reset();
    General.Reset();
    Director.Reset();
}

FS::CFact* CAIPlayer::GetFact(uint32_t code) const {
    if (FS::CFact* fact = Facts.GetFact(code)) return fact;
    return DecisionFactors.GetFact(code);
}

void CAIPlayer::RegisterBuilding(uint32_t entityId) {
    const EGL::CEntity* entity = EGL::CBehavior::GetEntityIfValid(entityId);
    if (entity == nullptr || dynamic_cast<const EGL::CBuilding*>(entity) == nullptr) return;
    if (!m_GoodFactsBuilt) {
        static const struct {
            const char* Good;
            uint32_t Code;
        } kGoodFacts[] = {{"G_Sword", MakeFactCode("GOSW")},
                          {"G_Bow", MakeFactCode("GOBW")},
                          {"G_SiegeEnginePart", MakeFactCode("GOSP")},
                          {"G_Stone", MakeFactCode("GOST")},
                          {"G_Iron", MakeFactCode("GOIR")}};
        for (const auto& entry : kGoodFacts) {
            auto* fact = GetFactAs<CFactGood>(entry.Code);
            const uint32_t good = PlayerIDByName(EGL::kGoodsIDManagerKey, entry.Good);
            if (fact == nullptr || good == 0) continue;
            fact->SetGoodType(good);
            m_GoodFacts[good] = fact;
        }
        m_GoodFactsBuilt = true;
    }
    // The goods the building can hold in its out-stock.
    if (const EGL::IBuildingOutStock* stock = EGL::GetBuildingOutStock(*entity)) {
        for (auto& [good, fact] : m_GoodFacts) {
            if (stock->GetCapacity(good) > 0) fact->AddBuilding(entityId);
        }
    }
    if (const_cast<EGL::CEntity*>(entity)->GetBehavior<EGL::CAmmunitionFillerBehavior>() != nullptr) {
        if (auto* fillers = GetFactAs<CFactBehavior>(MakeFactCode("BHTA"))) fillers->AddEntity(entityId);
    }
}

void CAIPlayer::RegisterAllBuildings() {
    const EGL::CEntityManager* entities = EGL::GetEntityManager();
    if (entities == nullptr) return;
    for (int32_t slot = 0; slot <= entities->GetHighestUsedSlot(); ++slot) {
        const EGL::CEntity* entity = entities->GetSlot(slot).Item;
        if (entity == nullptr || entity->PlayerID != static_cast<int32_t>(ControllerID)) continue;
        RegisterBuilding(entity->GetID());
    }
}

// --- the handler ------------------------------------------------------------------------------

CAIPlayerHandler::CAIPlayerHandler() : m_Players(kSlotCount, nullptr) {}

CAIPlayerHandler::~CAIPlayerHandler() { RemoveAll(); }

void CAIPlayerHandler::ExecuteTurn(int32_t turn) {
    if (m_OddGroup.empty() && m_EvenGroup.empty()) Regroup();
    const std::vector<int32_t> group = (turn & 1) != 0 ? m_OddGroup : m_EvenGroup;
    for (int32_t player : group) {
        CAIPlayer* ai = GetAIPlayer(player, false);
        if (ai == nullptr) continue;
        if (IsAIPlayerAlive(player)) {
            ai->ExecuteTurn(turn);
        } else {
            RemoveAIPlayer(player);
        }
    }
}

void CAIPlayerHandler::CreateAIPlayer(int32_t player) {
    if (player < 1 || player >= kSlotCount) return;
    auto* ai = new CAIPlayer();
    delete m_Players[size_t(player)];
    m_Players[size_t(player)] = ai;
    ai->Setup(player);
    Regroup();
}

void CAIPlayerHandler::RemoveAIPlayer(int32_t player) {
    CAIPlayer* ai = GetAIPlayer(player, false);
    if (ai == nullptr) return;
    ai->Shutdown();
    m_Players[size_t(player)] = nullptr;
    delete ai;
}

CAIPlayer* CAIPlayerHandler::GetAIPlayer(int32_t player, bool activeOnly) const {
    if (player < 1 || player >= kSlotCount) return nullptr;
    CAIPlayer* ai = m_Players[size_t(player)];
    if (ai == nullptr || (activeOnly && !ai->IsActive())) return nullptr;
    return ai;
}

bool CAIPlayerHandler::IsAIPlayerAlive(int32_t player) const {
    const CAIPlayer* ai = GetAIPlayer(player, false);
    if (ai == nullptr) return false;
    const EGL::C2DVector home = ai->GetHomePosition();
    return std::fabs(home.X) > 1e-10 || std::fabs(home.Y) > 1e-10;
}

void CAIPlayerHandler::UpdateFacts(int32_t turn) {
    for (CAIPlayer* ai : m_Players) {
        if (ai != nullptr) ai->UpdateFacts(turn);
    }
}

void CAIPlayerHandler::RemoveAll() {
    for (int32_t player = 0; player < kSlotCount; ++player) {
        if (CAIPlayer* ai = m_Players[size_t(player)]) {
            ai->Shutdown();
            delete ai;
            m_Players[size_t(player)] = nullptr;
        }
    }
    m_OddGroup.clear();
    m_EvenGroup.clear();
}

void CAIPlayerHandler::Swap(CAIPlayerHandler& other) {
    m_Players.swap(other.m_Players);
    m_OddGroup.swap(other.m_OddGroup);
    m_EvenGroup.swap(other.m_EvenGroup);
}

void CAIPlayerHandler::RebuildBuildingBookkeeping() {
    for (CAIPlayer* ai : m_Players) {
        if (ai != nullptr && ai->IsActive()) ai->RegisterAllBuildings();
    }
}

void CAIPlayerHandler::Regroup() {
    m_OddGroup.clear();
    m_EvenGroup.clear();
    bool odd = true;
    for (bool active : {true, false}) {
        for (int32_t player = 1; player < kSlotCount; ++player) {
            const CAIPlayer* ai = m_Players[size_t(player)];
            if (ai == nullptr || ai->IsActive() != active) continue;
            (odd ? m_OddGroup : m_EvenGroup).push_back(player);
            odd = !odd;
        }
    }
}

void CAIPlayerHandler::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    if (serializer->IsReading()) {
        RemoveAll();
        const uint32_t count = serializer->BeginOfCollection("AIPlayers", 0, 0);
        for (uint32_t i = 0; i < count; ++i) {
            Tw::IObject* object = serializer->ReadNewObject("AIPlayer", 0);
            auto* ai = dynamic_cast<CAIPlayer*>(object);
            // Slot 0, slots past the handler's capacity and objects of another
            // class, are read and dropped.
            if (ai == nullptr || i == 0 || i >= static_cast<uint32_t>(kSlotCount)) {
                delete object;
                continue;
            }
            m_Players[i] = ai;
        }
    } else {
        serializer->BeginOfCollection("AIPlayers", static_cast<uint32_t>(m_Players.size()), 0);
        for (CAIPlayer* ai : m_Players) serializer->WriteObject(ai, "AIPlayer", 0);
    }
    serializer->EndOfCollection();
}

}  // namespace EAI
