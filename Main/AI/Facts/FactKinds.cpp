/*
 * Implements saving, loading and recomputation for the simple fact kinds. Changes wait in pending
 * members until Recompute, reached through EnsureValid when an invalid fact is read, folds them
 * into the current ones. Goods and behaviour lists drop vanished entities in that same step, while
 * resource amounts are not stored but read from a building's stock on each call. OnDefined has to
 * run before a new resource fact is read, since it chooses the good and the building.
 */
#include "AI/Facts/FactKinds.h"

#include <algorithm>

#include "EGameLogic/Buildings/BuildingOutStock.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

// AddDefinedFacts makes facts through the class factory by these identifiers, so a new kind needs
// a registration as well as a row in the definitions.
TW_REGISTER_CLASS(EAI::CFactSimpleNumericInt, EAI::CFactSimpleNumericInt::kClassId);
TW_REGISTER_CLASS(EAI::CFactSimpleNumericFloat, EAI::CFactSimpleNumericFloat::kClassId);
TW_REGISTER_CLASS(EAI::CFactDecisionFactor, EAI::CFactDecisionFactor::kClassId);
TW_REGISTER_CLASS(EAI::CFactGood, EAI::CFactGood::kClassId);
TW_REGISTER_CLASS(EAI::CFactResource, EAI::CFactResource::kClassId);
TW_REGISTER_CLASS(EAI::CFactAiPlayer, EAI::CFactAiPlayer::kClassId);
TW_REGISTER_CLASS(EAI::CFactBehavior, EAI::CFactBehavior::kClassId);

namespace EAI {

using FS::MakeFactCode;

namespace {

uint32_t GoodByName(const char* name) {
    Tw::CIDManager* goods = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey);
    return goods != nullptr ? goods->GetIDByName(name) : 0;
}

template <class T>
void SerializeBaseOnly(Tw::ISerializer* serializer, T* fact) {
    Tw::SerializeBaseClassOnly<T, FS::CFact>(serializer, fact);
}

// The pending list of a number fact: a collection of "Pending" values.
template <class T, class Value>
void SerializePending(Tw::ISerializer* serializer, std::vector<Value>& pending, Value& current,
                      void (Tw::ISerializer::*value)(Value&, const char*, uint32_t)) {
    (serializer->*value)(current, "CurrentValue", 0);
    const uint32_t count = serializer->BeginOfCollection("PendingUpdates", static_cast<uint32_t>(pending.size()), 0);
    if (serializer->IsReading()) {
        pending.clear();
        for (uint32_t i = 0; i < count; ++i) {
            Value entry = Value();
            (serializer->*value)(entry, "Pending", 0);
            pending.push_back(entry);
        }
    } else {
        for (Value& entry : pending) (serializer->*value)(entry, "Pending", 0);
    }
    serializer->EndOfCollection();
}

}  // namespace

// The value and the list belong together: with CurrentValue 3, SetValue(5) leaves -3 and 5
// pending, and the recomputation gives 3 - 3 + 5 = 5. A save made between the two steps needs
// both.
void CFactSimpleNumericInt::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeBaseOnly(serializer, this);
    SerializePending<CFactSimpleNumericInt, int32_t>(serializer, PendingUpdates, CurrentValue,
                                                     &Tw::ISerializer::SerializeInt32);
}

void CFactSimpleNumericFloat::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeBaseOnly(serializer, this);
    SerializePending<CFactSimpleNumericFloat, float>(serializer, PendingUpdates, CurrentValue,
                                                     &Tw::ISerializer::SerializeFloat);
}

// --- decision factor --------------------------------------------------------------------------

void CFactDecisionFactor::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeBaseOnly(serializer, this);
    // The sign of NextValue carries the lock, so a forced factor stays forced after loading.
    serializer->SerializeInt32(NextValue, "NextValue", 0);
    serializer->SerializeInt32(CurrentValue, "CurrentValue", 0);
}

void CFactDecisionFactor::SetValue(int32_t value) {
    // ForceValue(30) stores -30, which Recompute turns into 30 and which makes this method return
    // early; ForceValue(0) stores 0 and so releases the lock. A negative value passed to SetValue
    // would itself count as forced.
    if (NextValue < 0) return;
    if (value != CurrentValue) MarkDirty();
    NextValue = value;
}

// --- goods ------------------------------------------------------------------------------------

void CFactGood::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) { SerializeBaseOnly(serializer, this); }

void CFactGood::OnDefined(uint32_t code) {
    for (uint32_t own : {MakeFactCode("GOSW"), MakeFactCode("GOBW"), MakeFactCode("GOSP"), MakeFactCode("GOST"),
                         MakeFactCode("GOIR")}) {
        if (code == own) MaxValueAge = 1;
    }
}

void CFactGood::Recompute() {
    for (uint32_t pending : PendingBuildings) {
        // Erasing first keeps a building from being counted twice; a repeated one moves to the
        // end, so 7, 9 with 7 pending becomes 9, 7.
        Members.erase(std::remove(Members.begin(), Members.end(), pending), Members.end());
        Members.push_back(pending);
    }
    PendingBuildings.clear();
    MemberAmounts.clear();
    TotalAmount = 0;
    std::vector<uint32_t> kept;
    for (uint32_t member : Members) {
        const EGL::CEntity* entity = EGL::CBehavior::GetEntityIfValid(member);
        const EGL::IBuildingOutStock* stock = entity != nullptr ? EGL::GetBuildingOutStock(*entity) : nullptr;
        // A member that is gone or has no out-stock is forgotten until it is added again; one with
        // an amount of 0 stays. The two pushes below keep Members and MemberAmounts parallel,
        // which CollectBuildings relies on.
        if (stock == nullptr) continue;
        const int32_t amount = static_cast<int32_t>(stock->GetAvailable(GoodType));
        kept.push_back(member);
        MemberAmounts.push_back(amount);
        TotalAmount += amount;
    }
    Members.swap(kept);
}

bool CFactGood::CollectBuildings(std::vector<uint32_t>& out, int32_t minimum) {
    EnsureValid();
    out.clear();
    for (size_t i = 0; i < Members.size() && i < MemberAmounts.size(); ++i) {
        if (MemberAmounts[i] >= minimum) out.push_back(Members[i]);
    }
    return !out.empty();
}

// --- resources --------------------------------------------------------------------------------

void CFactResource::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeBaseOnly(serializer, this);
    serializer->SerializeInt32(SourceBuilding, "SourceBuilding", 0);
    serializer->SerializeUInt32(ResourceType, "ResourceType", 0);
}

// A code outside the table leaves ResourceType at 0, and the fact then reads as 0. The goods
// manager has to exist by now, as names are looked up only here.
void CFactResource::OnDefined(uint32_t code) {
    static const struct {
        uint32_t Code;
        const char* Good;
    } kResources[] = {
        {MakeFactCode("RSWD"), "G_Wood"},      {MakeFactCode("RSST"), "G_Stone"},   {MakeFactCode("RSIR"), "G_Iron"},
        {MakeFactCode("RSGR"), "G_Grain"},     {MakeFactCode("RSMI"), "G_Milk"},    {MakeFactCode("RSRF"), "G_RawFish"},
        {MakeFactCode("RSCA"), "G_Carcass"},   {MakeFactCode("RSHB"), "G_Herb"},    {MakeFactCode("RSHC"), "G_Honeycomb"},
        {MakeFactCode("RSWL"), "G_Wool"},      {MakeFactCode("RSGD"), "G_Gold"},
    };
    for (const auto& entry : kResources) {
        if (entry.Code != code) continue;
        ResourceType = GoodByName(entry.Good);
        if (code == MakeFactCode("RSGD")) SourceBuilding = 1;
    }
}

// Looks the building up again when the remembered one is gone or belongs to another player.
// Without a building, a stock or a good the result is 0, and for a PlayerID of 0 or below no
// lookup is made.
int32_t CFactResource::GetValue() {
    // The volatile flag keeps the valid bit off, so this evaluates again; as Recompute is the
    // empty one of the base, the effect is a new turn stamp, which enters the checksum.
    EnsureValid();
    const EGL::CEntity* source = EGL::CBehavior::GetEntityIfValid(m_SourceEntity);
    if (source == nullptr || source->PlayerID != PlayerID) {
        m_SourceEntity = 0;
        source = nullptr;
        if (const EGL::CEntityManager* entities = EGL::GetEntityManager(); entities != nullptr && PlayerID > 0) {
            m_SourceEntity = SourceBuilding == 1 ? entities->GetHeadquartersID(PlayerID)
                                                 : entities->GetStoreHouseID(PlayerID);
            source = EGL::CBehavior::GetEntityIfValid(m_SourceEntity);
        }
    }
    const EGL::IBuildingOutStock* stock = source != nullptr ? EGL::GetBuildingOutStock(*source) : nullptr;
    return stock != nullptr && ResourceType != 0 ? static_cast<int32_t>(stock->GetAvailable(ResourceType)) : 0;
}

// --- markers and behaviour lists --------------------------------------------------------------

void CFactAiPlayer::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) { SerializeBaseOnly(serializer, this); }

void CFactBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeBaseOnly(serializer, this);
}

void CFactBehavior::Recompute() {
    if (!PendingEntities.empty()) {
        Entities.insert(Entities.end(), PendingEntities.begin(), PendingEntities.end());
        // std::unique removes only neighbouring duplicates, and the removal loop below may have
        // left the list unsorted earlier, so the whole list is sorted again.
        std::sort(Entities.begin(), Entities.end());
        Entities.erase(std::unique(Entities.begin(), Entities.end()), Entities.end());
        PendingEntities.clear();
    }
    for (size_t i = 0; i < Entities.size();) {
        if (EGL::CBehavior::GetEntityIfValid(Entities[i]) == nullptr) {
            // The last entry fills the gap and i stays put, so that the moved entry is tested too:
            // 3, 5, 8, 9 without 5 becomes 3, 9, 8.
            Entities[i] = Entities.back();
            Entities.pop_back();
        } else {
            ++i;
        }
    }
}

}  // namespace EAI
