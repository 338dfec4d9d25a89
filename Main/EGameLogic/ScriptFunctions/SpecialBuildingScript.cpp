// The "Logic" functions over a player's special buildings: festivals and
// entertainers at the marketplace, sermons in the cathedral, the castle's tax
// collection and the plays of theatres.  A player's special building is its
// first building of the category.

#include <vector>

#include "EGameLogic/Attachments/Attachable.h"
#include "EGameLogic/Buildings/Castle.h"
#include "EGameLogic/Buildings/Cathedral.h"
#include "EGameLogic/Buildings/Marketplace.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/Festivals.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"
#include "EGameLogic/Settlers/TheatreBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "Script/Bindings/ScriptBinding.h"

namespace EGL::SpecialBuildingScript {
namespace {

// The player's first building found by the entity manager's reader, cast
// to its kind; null for a bad player (reported) or none.
template <class T>
T* SpecialBuilding(CScriptCall& call, uint32_t (CEntityManager::*find)(int32_t) const, bool mustExist) {
    // The flag mustExist only picks which player check reads argument 1. A player without such a
    // building gives null under either check, so a caller has to test the pointer in both cases.
    int32_t player = 0;
    if (!(mustExist ? call.ExistingPlayer(1, player) : call.Player(1, player))) return nullptr;
    CEntityManager* entities = GetEntityManager();
    if (entities == nullptr) return nullptr;
    // The member pointer find turns the player into an entity ID, which is looked up afresh on
    // each call, so no building pointer is kept between script calls. The dynamic_cast gives null
    // both for a failed lookup and for an entity that is not a T.
    return dynamic_cast<T*>(entities->LookupEntityByID((entities->*find)(player)));
}

// These wrappers fix the pairing of class and reader. The pairing matters: a reader that yields
// another kind of building would compile as well, but the cast would then always give null.
CMarketplace* PlayersMarketplace(CScriptCall& call, bool mustExist) {
    return SpecialBuilding<CMarketplace>(call, &CEntityManager::GetMarketplaceID, mustExist);
}
CCathedral* PlayersCathedral(CScriptCall& call, bool mustExist) {
    return SpecialBuilding<CCathedral>(call, &CEntityManager::GetCathedralID, mustExist);
}
// The castle is reached through the headquarters ID, so a headquarters that is no CCastle counts
// as no castle. Both tax functions use the player check chosen by mustExist = false.
CCastle* PlayersCastle(CScriptCall& call) {
    return SpecialBuilding<CCastle>(call, &CEntityManager::GetHeadquartersID, false);
}

// Read from the properties on each call. Without festival properties the count is 0, and
// FestivalIndex then refuses every index.
uint32_t FestivalCount() {
    const CFestivalsProperties* festivals = GetLogicPointers().FestivalsProps;
    return festivals != nullptr ? festivals->GetFestivalCount() : 0;
}

// A festival index argument below the festival count.
bool FestivalIndex(CScriptCall& call, int index, uint32_t& festival) {
    const int32_t value = call.Int(index);
    // The output is set before the checks so that it is defined on failure too. Callers must go by
    // the return value, since 0 is also the index of the first festival.
    festival = 0;
    // The sign is tested before the cast to unsigned. With 3 festivals the indices 0, 1 and 2
    // pass, while 3, -1 and an argument that is no number are reported and refused.
    if (!call.IsNumber(index) || value < 0 || static_cast<uint32_t>(value) >= FestivalCount()) {
        return call.Fail("argument %d is no festival", index);
    }
    festival = static_cast<uint32_t>(value);
    return true;
}

// --- marketplace and entertainers ------------------------------------------------------------

int CanFitAnotherMerchantOnMarketplaceScript(lua_State* L) {
    // Argument 1 is the marketplace entity itself here, not a player as in the functions that go
    // through PlayersMarketplace. An entity that does not cast to a marketplace answers false.
    CScriptCall call(L, "CanFitAnotherMerchantOnMarketplace");
    CMarketplace* marketplace = CastEntityToMarketplace(call.Entity(1));
    return call.PushBool(marketplace != nullptr && marketplace->CanFitAnotherMerchant());
}

// The same question as CanHireEntertainer, put to a given marketplace entity instead of the
// player's first one.
int CanFitAnotherEntertainerOnMarketplaceScript(lua_State* L) {
    CScriptCall call(L, "CanFitAnotherEntertainerOnMarketplace");
    CMarketplace* marketplace = CastEntityToMarketplace(call.Entity(1));
    return call.PushBool(marketplace != nullptr && marketplace->CanFitAnotherEntertainer());
}

int IsAnyEntertainerOnTheMarketplaceScript(lua_State* L) {
    CScriptCall call(L, "IsAnyEntertainerOnTheMarketplace");
    // No marketplace cast is made: the answer rests only on the entity's observers attached as
    // marketplace entertainers, so an entity of another kind without such observers simply gives
    // false.
    CEntity* entity = call.Entity(1);
    return call.PushBool(entity != nullptr &&
                         entity->ObserverEntities.Count(ATTACHMENT_MARKETPLACE_ENTERTAINER) != 0);
}

// Only the room at the marketplace is asked for here; this function itself compares no gold and
// looks for no entertainer. A player without a marketplace gets false.
int CanHireEntertainerScript(lua_State* L) {
    CScriptCall call(L, "CanHireEntertainer");
    CMarketplace* marketplace = PlayersMarketplace(call, true);
    return call.PushBool(marketplace != nullptr && marketplace->CanFitAnotherEntertainer());
}

// EntertainerIsOnTheMap(player): whether some live entity of the player is
// an entertainer.
int EntertainerIsOnTheMapScript(lua_State* L) {
    CScriptCall call(L, "EntertainerIsOnTheMap");
    int32_t player = 0;
    CEntityManager* entities = GetEntityManager();
    // The player check stands first so that a bad player is still examined when there is no entity
    // manager. Either failure pushes false, so the script receives a boolean on each path.
    if (!call.Player(1, player) || entities == nullptr) return call.PushBool(false);
    // Slot numbers start at 1 and the highest used slot is included, hence the <=. The scan costs
    // time in proportion to the highest used slot, not to the player's own entities, and stops at
    // the first entertainer.
    for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
        CEntity* entity = entities->GetSlot(slot).Item;
        // An empty slot holds null and is passed over, and so is an entity already marked removed.
        // The behavior search comes last, so it runs only for live entities of the player. It asks
        // for the interface, so any behavior that implements it counts, whatever the entity's
        // type.
        if (entity != nullptr && entity->PlayerID == player && !entity->IsRemoved() &&
            FindBehaviorInterface<IEntertainerBehavior>(*entity) != nullptr) {
            return call.PushBool(true);
        }
    }
    return call.PushBool(false);
}

// --- festivals ---------------------------------------------------------------------------------

int GetNumberOfFestivalsScript(lua_State* L) {
    CScriptCall call(L, "GetNumberOfFestivals");
    return call.PushNumber(FestivalCount());
}

// CanStartFestival(player, festival, with the costs)
int CanStartFestivalScript(lua_State* L) {
    CScriptCall call(L, "CanStartFestival");
    CMarketplace* marketplace = PlayersMarketplace(call, false);
    uint32_t festival = 0;
    // The marketplace is tested first, so for a player without one the festival argument is not
    // examined and no message about it appears. Both failures answer false.
    if (marketplace == nullptr || !FestivalIndex(call, 2, festival)) return call.PushBool(false);
    return call.PushBool(marketplace->CanStartFestival(festival, call.Bool(3)));
}

int StartFestivalScript(lua_State* L) {
    CScriptCall call(L, "StartFestival");
    CMarketplace* marketplace = PlayersMarketplace(call, true);
    uint32_t festival = 0;
    // CanStartFestival is not asked here, and no result is pushed, so the call tells the script
    // nothing about its outcome. A script that wants the answer has to ask CanStartFestival
    // beforehand.
    if (marketplace != nullptr && FestivalIndex(call, 2, festival)) marketplace->StartFestival(festival);
    return 0;
}

int IsFestivalActiveScript(lua_State* L) {
    CScriptCall call(L, "IsFestivalActive");
    const CMarketplace* marketplace = PlayersMarketplace(call, false);
    return call.PushBool(marketplace != nullptr && marketplace->IsFestivalActive());
}

// GetFestivalCost(player, festival): the costs at the marketplace's level,
// with the gold for the city's workers where the festival asks for it.
int GetFestivalCostScript(lua_State* L) {
    CScriptCall call(L, "GetFestivalCost");
    CMarketplace* marketplace = PlayersMarketplace(call, true);
    uint32_t festival = 0;
    // Returning 0 means no Lua results, so the script sees nil for a missing marketplace or a bad
    // festival instead of an empty list of costs.
    if (marketplace == nullptr || !FestivalIndex(call, 2, festival)) return 0;
    CGoodAmounts costs;
    marketplace->GetFestivalCosts(festival, costs);
    return call.PushGoodAmounts(costs, true);
}

int SetForceGetSpouseAtFestivalFlagScript(lua_State* L) {
    CScriptCall call(L, "SetForceGetSpouseAtFestivalFlag");
    // Argument 2 is read only once a marketplace is found; without one the call changes nothing.
    if (CMarketplace* marketplace = PlayersMarketplace(call, true)) marketplace->SetForceGetSpouseAtFestival(call.Bool(2));
    return 0;
}

// --- sermons ----------------------------------------------------------------------------------

int IsSermonActiveScript(lua_State* L) {
    CScriptCall call(L, "IsSermonActive");
    const CCathedral* cathedral = PlayersCathedral(call, false);
    return call.PushBool(cathedral != nullptr && cathedral->SermonActive);
}

int CanSermonBeActivatedScript(lua_State* L) {
    CScriptCall call(L, "CanSermonBeActivated");
    const CCathedral* cathedral = PlayersCathedral(call, false);
    return call.PushBool(cathedral != nullptr && cathedral->CanSermonBeActivated());
}

// The cathedral starts the sermon only when its own start test passes.
int StartSermonScript(lua_State* L) {
    CScriptCall call(L, "StartSermon");
    if (CCathedral* cathedral = PlayersCathedral(call, true)) cathedral->StartSermon();
    return 0;
}

// Runs the same StartSermon as the function above, so the cathedral's start test applies here as
// well. The differences are the player check and the binding list the function is registered in.
int DebugActivateSermonScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_ActivateSermon");
    if (CCathedral* cathedral = PlayersCathedral(call, false)) cathedral->StartSermon();
    return 0;
}

int GetSermonSettlerLimitScript(lua_State* L) {
    CScriptCall call(L, "GetSermonSettlerLimit");
    const CCathedral* cathedral = PlayersCathedral(call, false);
    // A player without a cathedral gets a limit of 0, so a script can compare numbers without
    // testing for nil.
    return call.PushNumber(cathedral != nullptr ? cathedral->GetSermonSettlerLimit() : 0);
}

int GetNumberOfSettlersInSermonScript(lua_State* L) {
    CScriptCall call(L, "GetNumberOfSettlersInSermon");
    const CCathedral* cathedral = PlayersCathedral(call, true);
    // The && binds tighter than the ?:, so the stored number is given only when there is a
    // cathedral and its sermon is active. Whatever SettlersInSermon holds outside a sermon is
    // reported as 0.
    return call.PushNumber(cathedral != nullptr && cathedral->SermonActive ? cathedral->SettlersInSermon : 0);
}

// --- tax collection -----------------------------------------------------------------------

int CanStartTaxCollectionScript(lua_State* L) {
    CScriptCall call(L, "CanStartTaxCollection");
    const CCastle* castle = PlayersCastle(call);
    // Without a castle there is no result at all, unlike IsTaxCollectionActive, which pushes
    // false. In a Lua condition nil acts like false, but a comparison with == false would not
    // match it.
    return castle != nullptr ? call.PushBool(castle->CanStartTaxCollection()) : 0;
}

int IsTaxCollectionActiveScript(lua_State* L) {
    CScriptCall call(L, "IsTaxCollectionActive");
    const CCastle* castle = PlayersCastle(call);
    return call.PushBool(castle != nullptr && castle->TaxCollectionActive);
}

// --- theatres ------------------------------------------------------------------------------

CTheatreBehavior* TheatreAt(CScriptCall& call) {
    CEntity* entity = call.EntityByID(1);
    return entity != nullptr ? entity->GetBehavior<CTheatreBehavior>() : nullptr;
}

int CanStartTheatrePlayScript(lua_State* L) {
    CScriptCall call(L, "CanStartTheatrePlay");
    const CTheatreBehavior* theatre = TheatreAt(call);
    return call.PushBool(theatre != nullptr && theatre->CanStartPlay());
}

int StartTheatrePlayScript(lua_State* L) {
    CScriptCall call(L, "StartTheatrePlay");
    // Nothing is pushed, so the script does not learn from this call whether a play began.
    // CanStartTheatrePlay and GetTheatrePlayProgress are the ways to find out.
    if (CTheatreBehavior* theatre = TheatreAt(call)) theatre->StartPlayIfPossible();
    return 0;
}

// 1 at the start of a play, 0 at its end and while none runs; 1 for an
// entity that is no theatre.
int GetTheatrePlayProgressScript(lua_State* L) {
    CScriptCall call(L, "GetTheatrePlayProgress");
    const CTheatreBehavior* theatre = TheatreAt(call);
    // The fallback equals the value at the start of a play, so the number alone does not tell a
    // script whether the entity is a theatre.
    return call.PushNumber(theatre != nullptr ? theatre->GetPlayProgress() : 1.0f);
}

// The two macros differ only in the binding list they add to. This one serves the functions that
// start something or set a flag: StartFestival, SetForceGetSpouseAtFestivalFlag, StartSermon and
// StartTheatrePlay.
#define SPECIAL_GLOBAL(name, function) \
    ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", name, function)
#define SPECIAL_BOTH(name, function) ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", name, function)

// Each name string is written twice, here and in the function's CScriptCall. The compiler does not
// compare the two, so a rename has to change both.
SPECIAL_BOTH("CanFitAnotherMerchantOnMarketplace", CanFitAnotherMerchantOnMarketplaceScript);
SPECIAL_BOTH("CanFitAnotherEntertainerOnMarketplace", CanFitAnotherEntertainerOnMarketplaceScript);
SPECIAL_BOTH("IsAnyEntertainerOnTheMarketplace", IsAnyEntertainerOnTheMarketplaceScript);
SPECIAL_BOTH("CanHireEntertainer", CanHireEntertainerScript);
SPECIAL_BOTH("EntertainerIsOnTheMap", EntertainerIsOnTheMapScript);
SPECIAL_BOTH("GetNumberOfFestivals", GetNumberOfFestivalsScript);
SPECIAL_BOTH("CanStartFestival", CanStartFestivalScript);
SPECIAL_GLOBAL("StartFestival", StartFestivalScript);
SPECIAL_BOTH("IsFestivalActive", IsFestivalActiveScript);
SPECIAL_BOTH("GetFestivalCost", GetFestivalCostScript);
SPECIAL_GLOBAL("SetForceGetSpouseAtFestivalFlag", SetForceGetSpouseAtFestivalFlagScript);
SPECIAL_BOTH("IsSermonActive", IsSermonActiveScript);
SPECIAL_BOTH("CanSermonBeActivated", CanSermonBeActivatedScript);
SPECIAL_GLOBAL("StartSermon", StartSermonScript);
// The one function that starts something and yet is registered with SPECIAL_BOTH instead of
// SPECIAL_GLOBAL.
SPECIAL_BOTH("DEBUG_ActivateSermon", DebugActivateSermonScript);
SPECIAL_BOTH("GetSermonSettlerLimit", GetSermonSettlerLimitScript);
SPECIAL_BOTH("GetNumberOfSettlersInSermon", GetNumberOfSettlersInSermonScript);
SPECIAL_BOTH("CanStartTaxCollection", CanStartTaxCollectionScript);
SPECIAL_BOTH("IsTaxCollectionActive", IsTaxCollectionActiveScript);
SPECIAL_BOTH("CanStartTheatrePlay", CanStartTheatrePlayScript);
SPECIAL_GLOBAL("StartTheatrePlay", StartTheatrePlayScript);
SPECIAL_BOTH("GetTheatrePlayProgress", GetTheatrePlayProgressScript);

}  // namespace
}  // namespace EGL::SpecialBuildingScript
