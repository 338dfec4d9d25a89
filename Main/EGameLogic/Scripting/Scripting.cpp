/*
 * Prepares the global and local Lua states for the game logic and drives the script triggers from
 * the turn. Construction registers everything at once: function bindings, ID tables, event
 * accessors and named constants, with some functions kept to the global state. Afterwards the map
 * scripts are stored and run in their own state, and the game callbacks are called in the global
 * one. Each ExecuteTurn posts an event for the turn and, when logic time has reached the next
 * mark, one for the second. Both state pointers may be null, and both may name the same state.
 */
#include "EGameLogic/Scripting/Scripting.h"

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Players/DiplomacyState.h"
#include "EGameLogic/Props/BuffProperties.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "EGameLogic/Props/DamageClassProps.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/Scripting/EventAccessors.h"
#include "Script/Bindings/ScriptBinding.h"
#include "Script/Lua/LuaState.h"
#include "Script/Triggers/EventsTable.h"
#include "Script/Triggers/ScriptTriggerSystem.h"
#include "TwLib/Events/Event.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL {
namespace {

// Keys for Tw::GetIDManagerByKey. The task lists and the clutter are found by key alone; the other
// four serve only as a fallback when the logic has published no manager.
constexpr uint32_t kScriptingTaskListsKey = 0x044356DDu;
constexpr uint32_t kScriptingClutterKey = 0x60EADF24u;
constexpr uint32_t kScriptingUpgradeCategoriesKey = 0x644B28E4u;
constexpr uint32_t kScriptingDamageClassesKey = 0xF198A5F4u;
constexpr uint32_t kScriptingEntityCategoriesKey = 0x6C908ECDu;
constexpr uint32_t kScriptingAbilitiesKey = 0xC8B72CBDu;

// One named number of a script table. Scripts see the value itself, so changing one also changes
// what a script that wrote the number directly means.
struct SScriptingConstant {
    const char* Name;
    int32_t Value;
};

const SScriptingConstant kDiplomacyConstants[] = {
    {"Friendly", DiplomacyStateFriendly}, {"Neutral", DiplomacyStateNeutral}, {"Hostile", DiplomacyStateHostile}};
const SScriptingConstant kTechnologyStateConstants[] = {
    {"Prohibited", 0}, {"Locked", 1}, {"Unlocked", 2}, {"Researched", 3}};
const SScriptingConstant kNeedConstants[] = {{"Nutrition", 1}, {"Hygiene", 2},  {"Entertainment", 3},
                                             {"Wealth", 4},    {"Security", 5}, {"Clothes", 6},
                                             {"Medicine", 7},  {"Prosperity", 8}};
// The values are 1, 2 and 4, so 3 names no sector type and a script can't count through them.
const SScriptingConstant kPlayerSectorTypeConstants[] = {{"Civil", 1}, {"Military", 2}, {"Thief", 4}};
const SScriptingConstant kTradePostConstants[] = {
    {"Error_None", 0},
    {"Error_NotActive", 1},
    {"Error_NoTradeSlotSelected", 2},
    {"Error_AlreadyTradedThisMonth", 3},
    {"Error_ConstructionIncomplete", 4},
    {"Error_InvalidTradePartner", 5},
    {"Error_NotInGame", 6},
    {"Error_NoStoreHouse", 7},
    {"Error_LackingTradeGood", 8},
    {"Error_NoSpaceInStoreHouse", 9},
};

// Taking the array by reference lets the compiler deduce its length, so a constant added to a
// table above is registered without further change. A plain pointer wouldn't match.
template <size_t N>
void RegisterScriptingConstants(EScr::CLuaState* state, const char* table, const SScriptingConstant (&constants)[N]) {
    for (const SScriptingConstant& constant : constants) {
        state->RegisterNumberConstant(table, constant.Name, constant.Value, nullptr);
    }
}

Tw::CIDManager* PublishedOrByKey(Tw::CIDManager* published, uint32_t key) {
    // A published manager takes precedence; the lookup by key runs only when there is none.
    return published != nullptr ? published : Tw::GetIDManagerByKey(key);
}

// The ID tables registered only while a game logic exists.
void RegisterLogicIDTables(EScr::CLuaState* state) {
    // Accepts a null state, unlike RegisterTypeIDTables, whose callers test the state first.
    // Without a game logic the whole group is left out, not registered empty.
    if (state == nullptr || GetGameLogic() == nullptr) return;
    const SLogicPointers& logic = GetLogicPointers();
    state->RegisterIDTable("Entities", logic.EntityTypes);
    state->RegisterIDTable("EGL_Effects", logic.EffectTypes);
    state->RegisterIDTable("Models", PublishedOrByKey(logic.Models, kModelsIDManagerKey));
    state->RegisterIDTable("AnimSets", logic.AnimSets);
    state->RegisterIDTable("TaskLists", Tw::GetIDManagerByKey(kScriptingTaskListsKey));
    state->RegisterIDTable("ClimateZones", Tw::GetIDManagerByKey(kClimateZonesIDManagerKey));
    state->RegisterIDTable("GoodCategories", Tw::GetIDManagerByKey(kGoodCategoriesIDManagerKey));
    state->RegisterIDTable("Clutter", Tw::GetIDManagerByKey(kScriptingClutterKey));
}

// The further ID tables.  The bless categories have no ID manager of their
// own yet; their table is left out.
void RegisterTypeIDTables(EScr::CLuaState* state) {
    const SLogicPointers& logic = GetLogicPointers();
    // Both managers hang on property objects that may be absent. A null here isn't final, as
    // PublishedOrByKey then tries the key.
    Tw::CIDManager* upgradeCategories =
        logic.EntitiesProps != nullptr ? logic.EntitiesProps->GetUpgradeCategoryIDManager() : nullptr;
    Tw::CIDManager* damageClasses =
        logic.DamageClassesProps != nullptr ? logic.DamageClassesProps->GetIDManager() : nullptr;
    state->RegisterIDTable("Goods", Tw::GetIDManagerByKey(kGoodsIDManagerKey));
    state->RegisterIDTable("UpgradeCategories", PublishedOrByKey(upgradeCategories, kScriptingUpgradeCategoriesKey));
    state->RegisterIDTable("DamageClasses", PublishedOrByKey(damageClasses, kScriptingDamageClassesKey));
    state->RegisterIDTable("Technologies", logic.Technologies);
    state->RegisterIDTable("TechnologyCategories", logic.TechnologyCategories);
    state->RegisterIDTable("EntityCategories", PublishedOrByKey(logic.EntityCategories, kScriptingEntityCategoriesKey));
    state->RegisterIDTable("Abilities", PublishedOrByKey(logic.HeroAbilities, kScriptingAbilitiesKey));
    state->RegisterIDTable("Buffs", Tw::GetIDManagerByKey(kBuffTypeIDManagerKey));
    state->RegisterIDTable("BuffCategories", Tw::GetIDManagerByKey(kBuffCategoryIDManagerKey));
    state->RegisterIDTable("PlacementStates", logic.PlacementStates);
    state->RegisterIDTable("HistoryTaskTypes", logic.HistoryTaskTypes);
    state->RegisterIDTable("HistoryIdleReasons", logic.HistoryIdleReasons);
}

void RegisterGameConstants(EScr::CLuaState* state) {
    RegisterTypeIDTables(state);
    RegisterScriptingConstants(state, "TechnologyStates", kTechnologyStateConstants);
    RegisterScriptingConstants(state, "Needs", kNeedConstants);
    RegisterScriptingConstants(state, "PlayerSectorTypes", kPlayerSectorTypeConstants);
    RegisterScriptingConstants(state, "TradePost", kTradePostConstants);
}

void PostScriptTriggerEvent(uint32_t eventId) {
    // Without a published trigger system the event is dropped, not kept for later. The event is a
    // local object and ends with this block.
    if (Tw::IPostEvent* triggers = GetLogicPointers().ScriptTriggerSystem) {
        Tw::CEvent event(eventId);
        triggers->PostEvent(event);
    }
}

int64_t ScriptingLogicTimeMs() {
    const CGameLogic* logic = GetGameLogic();
    // Without a logic the time is 0, which keeps the second event waiting as long as the next mark
    // lies above 0.
    return logic != nullptr ? logic->GetTimeMs() : 0;
}

}  // namespace

std::unique_ptr<CScripting> CScripting::CreateScripting(EScr::CLuaState* local, EScr::CLuaState* global) {
    return std::make_unique<CScripting>(local, global);
}

CScripting::CScripting(EScr::CLuaState* local, EScr::CLuaState* global) : m_Global(global), m_Local(local) {
    // The tables are filled while the object is being built, so the states, and the game logic if
    // its ID tables are wanted, must exist beforehand.
    RegisterTables();
}

// The two states are plain pointers and are not deleted here; they belong to whoever passed them
// in.
CScripting::~CScripting() = default;

// Every registration only sets table fields, so the steps that repeat one
// are harmless; the order is the one scripts have always seen.
void CScripting::RegisterTables() {
    EScr::CLuaState* G = m_Global;
    EScr::CLuaState* L = m_Local;
    // False when there is no local state or when one state plays both parts. The binding steps for
    // L are skipped then, as G has already received the same lists and more.
    const bool separateLocal = L != nullptr && L != G;

    if (G != nullptr) {
        // Several lists fill the one table "Logic": these two now, the script table registries
        // further down.
        EScr::RegisterScriptBindings(EScr::GetLogicScriptBindingList(), G, "Logic");
        EScr::RegisterScriptBindings(EScr::GetLogicGlobalScriptBindingList(), G, "Logic");
    }
    if (separateLocal) EScr::RegisterScriptBindings(EScr::GetLogicScriptBindingList(), L, "Logic");

    RegisterLogicIDTables(G);
    RegisterLogicIDTables(L);

    RegisterEventAccessors(EScr::GetScriptTriggerSystem());
    EScr::RegisterEventsTable(G);
    if (separateLocal) EScr::RegisterEventsTable(L);

    if (G != nullptr) {
        EScr::RegisterScriptBindings(EScr::GetScriptTableRegistry(), G, "Logic");
        // Only G receives this registry, which is where functions such as SetWeatherOffset are
        // bound; a separate local state gets the shared registry alone.
        EScr::RegisterScriptBindings(EScr::GetGlobalStateScriptTableRegistry(), G, "Logic");
        RegisterScriptingConstants(G, "Diplomacy", kDiplomacyConstants);
    }
    if (separateLocal) {
        EScr::RegisterScriptBindings(EScr::GetScriptTableRegistry(), L, "Logic");
        RegisterScriptingConstants(L, "Diplomacy", kDiplomacyConstants);
    }

    if (G != nullptr) RegisterGameConstants(G);
    // Tested against null only, so a state that plays both parts goes through this twice with the
    // same values.
    if (L != nullptr) RegisterGameConstants(L);

    RegisterEventAccessors(EScr::GetScriptTriggerSystem());
    EScr::RegisterEventsTable(G);
}

void CScripting::SetGlobalMapScript(const char* text) {
    // The copy is stored before the text runs, so GetGlobalMapScript already gives the new text
    // while the script executes. Null clears the stored text and runs nothing; an empty text is
    // stored and run, and so reads back as an empty string, not null.
    m_GlobalMapScript = text != nullptr ? std::make_unique<std::string>(text) : nullptr;
    if (m_Global != nullptr && text != nullptr) m_Global->DoString(text, "Global Map Script", 0);
}

const char* CScripting::GetGlobalMapScript() const {
    // The pointer goes into the stored string and is good only until the next SetGlobalMapScript
    // or the end of this object.
    return m_GlobalMapScript != nullptr ? m_GlobalMapScript->c_str() : nullptr;
}

void CScripting::SetLocalMapScript(const char* text) {
    m_LocalMapScript = text != nullptr ? std::make_unique<std::string>(text) : nullptr;
    // Works as for the global script, but in the local state. Without that state the text is still
    // kept and can be read back.
    if (m_Local != nullptr && text != nullptr) m_Local->DoString(text, "Local Map Script", 0);
}

const char* CScripting::GetLocalMapScript() const {
    return m_LocalMapScript != nullptr ? m_LocalMapScript->c_str() : nullptr;
}

void CScripting::CallSetDefaultValues() {
    if (m_Global != nullptr) m_Global->CallGlobalFunc("GameCallback_SetDefaultValues");
}

void CScripting::CallNewGame() {
    if (m_Global != nullptr) m_Global->CallGlobalFunc("GameCallback_NewGame");
}

void CScripting::ExecuteTurn() {
    // The turn is driven by the global state: without it no event is posted, even if a local state
    // exists.
    if (m_Global == nullptr) return;
    PostScriptTriggerEvent(EScr::LOGIC_EVENT_EVERY_TURN);
    // At most one second event is posted per turn, and the mark moves by a fixed 1000 ms, not to
    // the current time, so a late turn causes no drift. With the mark at 3000 and the time at
    // 5200, this turn posts one and sets 4000, and the next two turns post the remaining ones.
    if (ScriptingLogicTimeMs() >= m_NextSecondTime) {
        PostScriptTriggerEvent(EScr::LOGIC_EVENT_EVERY_SECOND);
        m_NextSecondTime += 1000;
    }
}

// Puts the mark on the next full second after the current time: 3250 ms gives 4000, and exactly
// 3000 also gives 4000. After a jump in logic time this drops the backlog that ExecuteTurn would
// otherwise work off turn by turn.
void CScripting::ResetSecondTimer() { m_NextSecondTime = ScriptingLogicTimeMs() / 1000 * 1000 + 1000; }

}  // namespace EGL
