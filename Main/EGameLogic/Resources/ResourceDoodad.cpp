/*
 * Keeps the amount of a resource lying in the world and lets everything that depends on it follow:
 * models, ground blocking, script reports, availability and refills by geologists. Changes of the
 * amount during play go through SetAmount, which reports falling mines, switches to a sparser
 * model and ends or depletes an empty deposit. Set-up from the type's properties writes the fields
 * directly, while a creator's amount and a refill take the SetAmount path. Availability for
 * workers is worked out on demand from amount, frozen water and season, and the provider predicate
 * remembers the last answer. Doodads whose type has no resource properties delete themselves.
 */
#include "EGameLogic/Resources/ResourceDoodad.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Territory/TerritoryRecord.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Entities/ResourceDoodadCreator.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/IDManager/IDManager.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Resources/ResourceDoodadProps.h"
#include "EGameLogic/Resources/ResourceProviderPredicate.h"
#include "EGameLogic/Resources/RespawnResourceBehavior.h"
#include "EGameLogic/Resources/TreeBehavior.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Events/Event.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Xml/XmlSerializationReader.h"

namespace EGL {
namespace {

// The deposits whose amounts the scripts hear of, and the fish that is out
// of season in some months.
CStaticGoodTypeID s_DoodadStone("G_Stone");
CStaticGoodTypeID s_DoodadIron("G_Iron");
CStaticGoodTypeID s_DoodadRawFish("G_RawFish");

// World units of a square of the territory grid.
constexpr float kDoodadSquare = 100.0f;

Tw::CMemberTable& DiscoverableResourceTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CDiscoverableResource, CEntity>(b.Next(), nullptr, 0);
    });
    return table;
}

Tw::CMemberTable& ResourceDoodadTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using D = CResourceDoodad;
        Tw::InitMemberDescBaseClass<D, CDiscoverableResource>(b.Next(), nullptr, 0);
        // The good, capacity and amount are kept per doodad, because a creator can set them apart
        // from the type's properties.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(D, GoodType), kGoodsIDManagerKey, "GoodType",
                                   Tw::SerializationFlagOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(D, Capacity), "Capacity", Tw::SerializationFlagOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(D, Amount), "Amount", Tw::SerializationFlagOptional);
    });
    return table;
}

const CSeasonsHandler* Seasons() {
    CGameLogic* logic = CGameLogic::Get();
    return logic != nullptr ? logic->GetSeasonsHandler() : nullptr;
}

bool IsWaterFrozen() {
    const CSeasonsHandler* seasons = Seasons();
    // Without a seasons handler water counts as open.
    return seasons != nullptr && seasons->IsWaterFrozen();
}

bool IsOutOfSeasonFish(uint32_t good) {
    const Tw::CIDManager* goods = Tw::GetIDManagerByKey(kGoodsIDManagerKey);
    const uint32_t fish = goods != nullptr ? goods->GetIDByName("G_RawFish") : 0;
    const CSeasonsHandler* seasons = Seasons();
    // The test for 0 matters when the goods or the name are not found: otherwise a resource
    // without a good would pass as fish.
    return fish != 0 && good == fish && seasons != nullptr && !seasons->IsGoodTypeGrowing(fish);
}

// The rate engine on the doodad (a refill behaviour is one), null without.
const CRespawnResourceBehavior* RespawnBehaviorOf(const CEntity& entity) {
    for (uint32_t i = 0; i < entity.GetBehaviorCount(); ++i) {
        // The cast also finds classes derived from the respawn behavior, which a comparison of
        // class identifiers would miss. The first one found is used.
        if (const auto* found = dynamic_cast<const CRespawnResourceBehavior*>(entity.GetBehavior(i))) return found;
    }
    return nullptr;
}

}  // namespace

TW_REGISTER_CLASS(EGL::CDiscoverableResource, CDiscoverableResource::kClassId);
TW_REGISTER_CLASS(EGL::CResourceDoodad, CResourceDoodad::kClassId);

CDiscoverableResource::CDiscoverableResource() {
    // Added in the constructor, so the handler is in place before the entity is initialised or
    // loaded.
    AddEventHandler(kEventDiscovered, NewHandler<Tw::CEvent>(this, &CDiscoverableResource::HandleEventDiscovered));
}

void CDiscoverableResource::HandleEventDiscovered(Tw::CEvent& event) {
    const auto* discovered = dynamic_cast<const CEventPlayerID*>(&event);
    CGameLogic* logic = CGameLogic::Get();
    // An event that carries no player is dropped, since both callbacks need the player.
    if (discovered == nullptr || logic == nullptr) return;
    const auto id = static_cast<int32_t>(GetID());
    const auto good = static_cast<int32_t>(GetResourceGoodType());
    logic->CallScriptCallback("GameCallback_ResourceDiscovered", 3, discovered->PlayerID, id, good, false);
    logic->CallScriptCallback("GameCallback_Feedback_ResourceDiscovered", 3, discovered->PlayerID, id, good, true);
}

void CDiscoverableResource::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    DiscoverableResourceTable().Serialize(serializer, this);
}

uint32_t CDiscoverableResource::GetResourceGoodType() const {
    const auto* props = dynamic_cast<const CDiscoverableResourceProperties*>(GetTypeProps());
    // Gives 0, no good, if the type's properties are of another kind.
    return props != nullptr ? props->GoodType : 0;
}

const CResourceDoodadProperties* CResourceDoodad::GetResourceProps() const {
    return dynamic_cast<const CResourceDoodadProperties*>(GetTypeProps());
}

void CResourceDoodad::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    ResourceDoodadTable().Serialize(serializer, this);
    // Binary data of versions 0 and 1 holds no refill count, so none is read and the member keeps
    // its value. The XML reader is asked whatever the version.
    if (version > 1 || dynamic_cast<Tw::CXmlSerializationReader*>(serializer) != nullptr) {
        serializer->SerializeUInt32(Geologist_Refills, "Geologist_Refills", Tw::SerializationFlagOptional);
    }
}

void CResourceDoodad::InitFromCreator(const CEntityCreator& creator) {
    CDiscoverableResource::InitFromCreator(creator);
    const auto* doodad = dynamic_cast<const CResourceDoodadCreator*>(&creator);
    // A plain creator leaves the good and amounts as they are.
    if (doodad == nullptr) return;
    // A negative amount becomes 0 instead of wrapping to a huge one.
    const uint32_t amount = doodad->Amount > 0 ? static_cast<uint32_t>(doodad->Amount) : 0;
    GoodType = doodad->GoodType;
    // Set before SetAmount, which measures its model steps against the capacity. An amount of 0
    // takes the empty branch there, so such a doodad is depleted or deleted at once.
    Capacity = amount;
    SetAmount(amount);
}

bool CResourceDoodad::CheckTypeProps() {
    if (GetResourceProps() != nullptr) return true;
    // The methods that need resource properties cannot work without them, so the entity goes.
    // Callers must stop when this returns false.
    Delete(false);
    return false;
}

void CResourceDoodad::InitEntityFromProperties() {
    CDiscoverableResource::InitEntityFromProperties();
    // The base call may already have removed the entity, hence the second test. Past this line the
    // properties are known to exist.
    if (!CheckTypeProps() || IsRemoved()) return;
    const CResourceDoodadProperties& props = *GetResourceProps();
    GoodType = props.GoodType;
    Capacity = props.Capacity;
    // Written directly and not through SetAmount: set-up must not report to scripts, change the
    // model or delete a doodad whose capacity is 0.
    Amount = props.Capacity;
}

void CResourceDoodad::InitEntityAfterLoad() {
    CDiscoverableResource::InitEntityAfterLoad();
    // A loaded entity may have a type whose properties no longer fit, so the check is repeated;
    // the loaded amounts stay untouched.
    CheckTypeProps();
}

bool CResourceDoodad::IsBlockingAnswered() {
    CEventGetValueBool question(kQueryTreeBlocking);
    // Starts as false, so a doodad on which nothing answers the query looks after its own areas.
    question.Result = false;
    HandleEvent(question);
    return question.Result;
}

void CResourceDoodad::ApplyBlocking() {
    if ((EntityFlags & kFlagBlockingRemoved) != 0) return;
    // A positive answer skips only the doodad's own areas; the base class's blocking is applied in
    // either case. RemoveBlocking asks again, so the answer has to be the same both times for the
    // areas to match.
    if (!IsBlockingAnswered()) ApplyResourceBlocking();
    CDiscoverableResource::ApplyBlocking();
}

void CResourceDoodad::RemoveBlocking() {
    // Ground already given up is not released a second time, which could free squares that
    // something else has blocked since.
    if ((EntityFlags & kFlagBlockingRemoved) != 0) return;
    if (!IsBlockingAnswered()) RemoveResourceBlocking();
    CDiscoverableResource::RemoveBlocking();
}

void CResourceDoodad::ApplyResourceBlocking() {
    ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    const CResourceDoodadProperties* props = GetResourceProps();
    if (landscape == nullptr || props == nullptr) return;
    // Both lists are marked as unbuildable here, which is why the removal clears that mark under
    // both. Each uses the position and orientation of the moment, so the doodad must not move or
    // turn in between.
    landscape->BuildBlockAreaList(Position, props->GetBlockingAreas(), Orientation);
    landscape->BuildBlockAreaList(Position, props->GetBuildBlockingAreas(), Orientation);
}

void CResourceDoodad::RemoveResourceBlocking() {
    ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    const CResourceDoodadProperties* props = GetResourceProps();
    if (landscape == nullptr || props == nullptr) return;
    landscape->UnblockAreaList(Position, props->GetBlockingAreas(), Orientation);
    // The build-blocked bit set under the blocking areas goes as well: a
    // mine without build-blocking areas would otherwise leave its ground
    // unbuildable for good once it is gone.
    landscape->BuildUnblockAreaList(Position, props->GetBlockingAreas(), Orientation);
    landscape->BuildUnblockAreaList(Position, props->GetBuildBlockingAreas(), Orientation);
}

void CResourceDoodad::SetAmount(uint32_t amount) {
    const uint32_t old = Amount;
    Amount = amount;
    const CResourceDoodadProperties* props = GetResourceProps();
    // Only a fall is reported. The new amount is already stored, as the report reads it from the
    // member.
    if (Amount < old) ReportMineAmount();
    // With a respawn behavior an amount of 0 is a passing state, so the doodad stays and only the
    // model steps below apply.
    if (Amount == 0 && RespawnBehaviorOf(*this) == nullptr) {
        Tw::CEvent empty(kEventResourceEmpty);
        // Sent before the model change or deletion, so handlers still find the doodad as it was. A
        // further call with 0 sends it again.
        HandleEvent(empty);
        // A depleted model keeps the empty doodad in the world, which a later refill by a
        // geologist depends on.
        if (props != nullptr && props->DepletedModel != 0) {
            SetModel(props->DepletedModel);
        } else {
            Delete(false);
        }
        return;
    }
    if (props == nullptr) return;
    // Whole-number division: a capacity of 100 gives 33, with steps at 66 and 33. Below a capacity
    // of 3 the third is 0 and no step is ever crossed.
    const uint32_t third = Capacity / 3;
    uint32_t model = 0;
    // Tested first so that a fall across both steps takes the lower model: with capacity 100, 70
    // to 20 gives Model2, 70 to 60 gives Model1. A rising amount changes no model.
    if (old >= third && amount < third) {
        model = props->Model2;
    } else if (old >= third * 2 && amount < third * 2) {
        model = props->Model1;
    }
    if (model != 0) SetModel(model);
}

void CResourceDoodad::ReportMineAmount() const {
    const uint32_t good = GetResourceGoodType();
    const Tw::CIDManager* goods = Tw::GetIDManagerByKey(kGoodsIDManagerKey);
    CGameLogic* logic = CGameLogic::Get();
    // A good of 0 stops here, so it cannot match a name that the goods do not know.
    if (good == 0 || goods == nullptr || logic == nullptr) return;
    if (good != goods->GetIDByName("G_Iron") && good != goods->GetIDByName("G_Stone")) return;
    uint32_t territory = kNoTerritory;
    int32_t player = 0;
    const CTerritoryManager* territories = logic->GetTerritories();
    // Converting an infinite or NaN coordinate to an integer is undefined, so such a position is
    // reported with no territory and player 0.
    if (territories != nullptr && std::isfinite(Position.X) && std::isfinite(Position.Y)) {
        // Rounded down, not towards zero: 250 falls in square 2 and -50 in square -1, where a
        // plain cast would give 0.
        territory = territories->GetTerritoryIDAt(static_cast<int32_t>(std::floor(Position.X / kDoodadSquare)),
                                                  static_cast<int32_t>(std::floor(Position.Y / kDoodadSquare)));
        player = territories->GetTerritoryPlayerID(territory);
    }
    logic->QueueScriptCall("GameCallback_Feedback_MineAmountChanged", static_cast<int32_t>(GetID()),
                           static_cast<int32_t>(good), static_cast<int32_t>(territory), player,
                           static_cast<int32_t>(std::min<uint32_t>(Amount, INT32_MAX)));
}

EResourceAvailability GetResourceAvailability(CEntity* entity) {
    if (entity == nullptr) return ResourceNothing;
    if (auto* doodad = dynamic_cast<CResourceDoodad*>(entity)) {
        const CResourceDoodadProperties* props = doodad->GetResourceProps();
        // Emptiness goes before ice and season: an empty doodad offers nothing even when its water
        // is frozen.
        if (doodad->Amount == 0) return ResourceNothing;
        // Types that cannot freeze over skip the season test as well. For the others ice hides the
        // season, so frozen fish out of season count as frozen.
        if (props == nullptr || !props->CanFreezeOver) return ResourceAvailable;
        if (IsWaterFrozen()) return ResourceFrozenOver;
        return IsOutOfSeasonFish(doodad->GetResourceGoodType()) ? ResourceOutOfSeason : ResourceAvailable;
    }
    // Other entities with resource properties have no amount to run out here, so only ice can hold
    // them back.
    const CResourceDoodadProperties* props = GetResourceEntityProps(*entity);
    if (props == nullptr) return ResourceNothing;
    return props->CanFreezeOver && IsWaterFrozen() ? ResourceFrozenOver : ResourceAvailable;
}

bool CResourceProviderPredicate::Test(CEntity* entity) const {
    // Cleared first, so an entity with the wrong good does not leave the previous entity's answer
    // behind. After a refusal the value tells why, but only for the entity tested last.
    m_LastAvailability = ResourceNothing;
    if (m_Good == 0 || GetEntityResourceGoodType(entity) != m_Good) return false;
    m_LastAvailability = GetResourceAvailability(entity);
    switch (m_LastAvailability) {
        case ResourceAvailable: return true;
        case ResourceFrozenOver: return m_AcceptFrozen;
        case ResourceOutOfSeason: return m_AcceptOutOfSeason;
        default: return false;
    }
}

bool IsGeologistRefillType(const CEntity& entity) {
    const CLogicConstantsEx1* constants = GetLogicConstantsEx1();
    // Type 0 is turned away so that it cannot match a mine type left at 0 in the constants.
    if (constants == nullptr || entity.EntityType == 0) return false;
    return entity.EntityType == constants->StoneMineEntityType || entity.EntityType == constants->IronMineEntityType;
}

// Holds only for a mine that is empty and still in the world; Geologist_Refill itself checks the
// type but not the amount.
bool CResourceDoodad::IsGeologistRefillable() const { return IsGeologistRefillType(*this) && Amount == 0; }

void CResourceDoodad::GetGeologistRefillCost(CGoodAmounts& cost) const {
    const CLogicConstantsEx1* constants = GetLogicConstantsEx1();
    if (constants == nullptr || !IsGeologistRefillType(*this)) return;
    const Tw::CIDManager* goods = Tw::GetIDManagerByKey(kGoodsIDManagerKey);
    const uint32_t gold = goods != nullptr ? goods->GetIDByName("G_Gold") : 0;
    // Refills counted from a save are not trusted to keep the product small.
    const uint64_t amount = (uint64_t{Geologist_Refills} + 1) * constants->GeologistRefillMineBaseCost;
    // Replaces whatever the caller had in the list. For other types the early return leaves it as
    // it was.
    cost.Amounts.assign(1, CGoodAmount(gold, static_cast<uint32_t>(std::min<uint64_t>(amount, UINT32_MAX))));
}

float CResourceDoodad::GetBlockingReach() const {
    const auto* tree = dynamic_cast<const CTreeBehavior*>(GetBehaviorByClass(CTreeBehavior::kClassId));
    // A tree reaches as far as the type it began as, not as far as its present stage; a negative
    // radius counts as 0. Anything without a known original uses the base reach.
    const CEntityProps* original = tree != nullptr ? LookupEntityTypeProps(tree->OriginalEntityType) : nullptr;
    return original != nullptr ? std::max(original->BlockingRadius, 0.0f) : CDiscoverableResource::GetBlockingReach();
}

uint32_t IResourceDoodadDisplay::GetAmount() const { return m_Doodad->Amount; }

uint32_t IResourceDoodadDisplay::GetCapacity() const { return m_Doodad->GetRefillCapacity(); }

uint32_t CResourceDoodad::GetRefillCapacity() const {
    const CRespawnResourceBehavior* respawn = RespawnBehaviorOf(*this);
    // A respawn behavior's limit goes before the doodad's own capacity; the display and the refill
    // both use this figure.
    return respawn != nullptr ? respawn->MaxCapacity : Capacity;
}

void CResourceDoodad::Geologist_Refill() {
    const CLogicConstantsEx1* constants = GetLogicConstantsEx1();
    if (constants == nullptr || !IsGeologistRefillType(*this)) return;
    const float low = constants->GeologistRefillMineMin;
    const float high = constants->GeologistRefillMineMax;
    float factor = low;
    // A random number is drawn only if the range is not empty; with equal or reversed limits the
    // factor is the lower one.
    if (high > low) factor = low + GetLogicRandom16(kRefillTrace).RandomFloat(0.0f, high - low);
    // The factors come from the constants file: a bad one refills nothing
    // rather than an amount beyond the capacity.
    if (!std::isfinite(factor)) return;
    // Keeps the refill between nothing and the full refill capacity, and the cast below within
    // range.
    factor = std::clamp(factor, 0.0f, 1.0f);
    const uint32_t amount = static_cast<uint32_t>(factor * static_cast<float>(GetRefillCapacity()));
    // The product is cut to a whole number, so a small factor can give 0. Leaving here keeps such
    // a refill from being counted and raising the next price.
    if (amount == 0) return;
    ++Geologist_Refills;
    // The depleted model is taken off first, because SetAmount sets a model only when a step is
    // crossed and would otherwise leave it on.
    SetModel(DefaultModelID);
    // Makes SetAmount see a fall from full, so the model fits the new amount and the change is
    // reported. With capacity 250 and a factor of 0.5, 250 to 125 crosses the step at 166 and
    // gives Model1. Starting from 0 it would cross none.
    Amount = Capacity;
    SetAmount(amount);
}

}  // namespace EGL
