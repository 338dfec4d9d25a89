/*
 * Lets script function tests run against entities whose behavior state the test sets up beforehand
 * and reads back afterwards, largely through public fields. Attaching gives a behavior its entity
 * ID, and the ones that work by events add their handlers at that moment, so attachment has to
 * come before the events are sent. A handler then either fills the answer into the event it was
 * given or turns the event into a line of text. The interface fakes are called directly and just
 * read or write their fields. The geologists' check hangs on no entity: it is in force from its
 * construction to its destruction.
 */
#pragma once
// Behaviors of the script function tests for the parts of the logic that do
// not exist yet: a behavior that records the events it is sent and answers
// query events from a table, and small trade post, flee, tax collector,
// entertainer, farm animal, respawning resource and herd
// territory, worker-needs and wealth-need behaviors behind the interfaces
// and events the script functions reach them through, and the geologists'
// target check.

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "EGameLogic/Buildings/Castle.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Military/WeaponSlotBehavior.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"
#include "EGameLogic/ScriptFunctions/TradePostTurn.h"

namespace GGlue::SampleData {

// Records each event of the ids it listens to as "<id hex>:<values>" and
// answers the boolean and integer queries of its table.
class CEventRecorder : public EGL::CBehavior {
public:
    // The identifiers written out in this header are all different. A new behavior needs an unused
    // number, because the identifier is what keeps several behaviors on one entity apart.
    static constexpr uint32_t kClassId = 0x5C41F001u;
    explicit CEventRecorder(std::vector<uint32_t> ids) : m_Ids(std::move(ids)) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override {
        // The ID is stored before anything else because GetEntity takes no argument and depends on
        // the entity attached here. The entity must already exist, as its handlers are added
        // straight away.
        EntityID = static_cast<int32_t>(entityId);
        for (uint32_t id : m_Ids) {
            GetEntity()->AddEventHandler(id, EGL::NewHandler<Tw::CEvent>(this, &CEventRecorder::Record));
        }
    }
    // Handles all the listened ids. The casts are tried from top to bottom and the first that fits
    // decides both the answer and the text, so a class derived from another one in the chain has
    // to be tested before its base.
    void Record(Tw::CEvent& event) {
        // snprintf cuts longer text to 159 characters and the closing zero, which matters for the
        // animation names, whose length is not limited here.
        char text[160];
        const uint32_t id = event.GetEventId();
        const auto answer = Answers.find(id);
        // An id without a table entry counts as 0, so a boolean query gets false and an integer
        // query gets 0. The query is still recorded.
        const int32_t value = answer != Answers.end() ? answer->second : 0;
        if (auto* query = dynamic_cast<EGL::CEventGetValueBool*>(&event)) {
            query->Result = value != 0;
            // A query is written as its id and a question mark, without the answer: id 0x1A gives
            // "1a?" whatever the table holds.
            snprintf(text, sizeof text, "%x?", id);
        } else if (auto* query = dynamic_cast<EGL::CEventGetValueInt*>(&event)) {
            query->Result = value;
            snprintf(text, sizeof text, "%x?", id);
        } else if (auto* amount = dynamic_cast<EGL::CEventGoodAmount*>(&event)) {
            // The table gives only the amount; the good type is fixed at 7. With an answer of 5,
            // id 0x1A is recorded as "1a:7,5". Without an entry the event keeps the good it came
            // with, and that is what gets recorded.
            if (answer != Answers.end()) amount->GoodAmount = EGL::CGoodAmount(7, static_cast<uint32_t>(value));
            snprintf(text, sizeof text, "%x:%u,%u", id, amount->GoodAmount.GoodType, amount->GoodAmount.Amount);
        } else if (const auto* v = dynamic_cast<const EGL::CEventValueInt*>(&event)) {
            snprintf(text, sizeof text, "%x:%d", id, v->Value);
        } else if (const auto* f = dynamic_cast<const EGL::CEventValueFloat*>(&event)) {
            // Eight significant digits show small differences that the plain %g of the positions
            // rounds away: 12345.678 stays as it is here, but would read 12345.7 with %g.
            snprintf(text, sizeof text, "%x:%.8g", id, static_cast<double>(f->Value));
        } else if (const auto* q = dynamic_cast<const EGL::CQueuedEventPosition*>(&event)) {
            snprintf(text, sizeof text, "%x:%g,%g", id, q->Position.X, q->Position.Y);
        } else if (const auto* p = dynamic_cast<const EGL::CEventPosition*>(&event)) {
            snprintf(text, sizeof text, "%x:%g,%g", id, p->Position.X, p->Position.Y);
        } else if (const auto* e = dynamic_cast<const EGL::CEvent1Entity*>(&event)) {
            snprintf(text, sizeof text, "%x:%d", id, e->EntityID);
        } else if (const auto* a = dynamic_cast<const EGL::CEventAnimation*>(&event)) {
            snprintf(text, sizeof text, "%x:%u", id, a->AnimID);
        } else if (const auto* x = dynamic_cast<const EGL::CEventIndexAndEffectType*>(&event)) {
            snprintf(text, sizeof text, "%x:%u,%u,%u", id, x->Index, x->EffectType, x->DurationInTurns);
        } else if (const auto* fx = dynamic_cast<const EGL::CEventFaceFXAnimation*>(&event)) {
            snprintf(text, sizeof text, "%x:%s,%s", id, fx->AnimName.c_str(), fx->AnimGroup.c_str());
        } else if (const auto* fire = dynamic_cast<const EGL::CEventSetOnFire*>(&event)) {
            snprintf(text, sizeof text, "%x:%g,%g", id, fire->FireSize, fire->FireCap);
        } else {
            // An event of a class not listed above still leaves its bare id, so its arrival and
            // its place in the order can be checked.
            snprintf(text, sizeof text, "%x", id);
        }
        Events.emplace_back(text);
    }
    // Puts one space between the records in the order of arrival, for instance "1a? 1b:5". The
    // result is empty when nothing was received.
    std::string Joined() const {
        std::string text;
        for (const std::string& event : Events) text += (text.empty() ? "" : " ") + event;
        return text;
    }

    // Keyed by event id. An entry has an effect only if the same id was also given to the
    // constructor, since no handler is added for other ids.
    std::map<uint32_t, int32_t> Answers;
    std::vector<std::string> Events;

private:
    std::vector<uint32_t> m_Ids;
};

// Four slots; the given amount halved for player 2 (at least 1); the good
// 99 is the one the post never trades.
class CFakeTradePost : public EGL::CBehavior, public EGL::ITradePostBehavior, public EGL::ITradePostTurn {
public:
    static constexpr uint32_t kClassId = 0x5C41F002u;
    static constexpr uint32_t kReservedGood = 99;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override { EntityID = static_cast<int32_t>(entityId); }

    bool GetTradeDefinition(int32_t slot, EGL::STradeDefinition& definition) const override {
        // The slot indexes the arrays directly and must be 0 to 3. For a slot that was never set,
        // the caller's definition is left untouched.
        if (!Set[slot]) return false;
        definition = Slots[slot];
        return true;
    }
    bool GetPlayerSpecificTradeDefinition(int32_t slot, int32_t player,
                                          EGL::STradeDefinition& definition) const override {
        if (!GetTradeDefinition(slot, definition)) return false;
        // The halving is done in the caller's definition, so the stored slot keeps the full amount
        // for the other players. An amount of 10 becomes 5, and one of 0 comes out as 1.
        if (player == 2) definition.GivenAmount = definition.GivenAmount / 2 > 0 ? definition.GivenAmount / 2 : 1;
        return true;
    }
    bool SetTradeDefinition(int32_t slot, const EGL::STradeDefinition& definition) override {
        // The refusal comes before anything is written, so a slot that held a trade keeps it when
        // the new one names the reserved good on either side.
        if (definition.GivenGood == kReservedGood || definition.GotGood == kReservedGood) return false;
        Slots[slot] = definition;
        Set[slot] = true;
        return true;
    }
    int32_t GetActiveTradeSlot() const override { return Active; }
    void SetActiveTradeSlot(int32_t slot) override { Active = slot; }
    void SetTradePartnerGenerateGoodsFlag(bool generate) override { Generate = generate; }
    void SetTradePartnerPlayerID(int32_t player) override { Partner = player; }
    void SetActiveFlag(bool active) override { ActiveFlag = active; }
    bool GetActiveFlag() const override { return ActiveFlag; }

    // ITradePostTurn
    int32_t CheckTrade(int32_t& player, uint32_t& good) override {
        // Reports the partner and the good of slot 0, whichever slot is active, and returns the
        // code the test has put into CheckCode. The code does not change what the two outputs get.
        player = Partner;
        good = Slots[0].GotGood;
        return CheckCode;
    }
    // Moves no goods and only counts the calls, so a test can tell whether and how often a trade
    // was carried out.
    void ExecuteTrade() override { ++Executed; }
    int32_t GetOwningPlayer() const override { return GetEntity() != nullptr ? GetEntity()->PlayerID : 0; }
    int32_t GetTradePartnerPlayer() const override { return Partner; }
    uint32_t GetTradePostID() const override { return static_cast<uint32_t>(EntityID); }

    EGL::STradeDefinition Slots[4];
    bool Set[4] = {false, false, false, false};
    // Stays at -1, which is no valid slot index, until SetActiveTradeSlot is called. The setter
    // takes any value without checking that the slot holds a trade.
    int32_t Active = -1;
    int32_t Partner = 0;
    bool Generate = false;
    bool ActiveFlag = false;
    int32_t CheckCode = 0;
    int32_t Executed = 0;
};

// Keeps the position and player it is told and whether it was started. Start does not depend on
// the position having been set, so a test that cares about both checks both.
class CFakeEntertainer : public EGL::CBehavior, public EGL::IEntertainerBehavior {
public:
    static constexpr uint32_t kClassId = 0x5C41F004u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override { EntityID = static_cast<int32_t>(entityId); }
    void SetPositionAndPlayer(const EGL::C2DVector& position, int32_t player) override {
        Position = position;
        Player = player;
    }
    void Start() override { Started = true; }
    EGL::C2DVector Position;
    int32_t Player = 0;
    bool Started = false;
};

// Holds nothing but the migrate flag, which starts as true, so a script call that switches it off
// leaves a visible change.
class CFakeHerbivoreTerritory : public EGL::CBehavior, public EGL::IHerbivoreTerritoryBehavior {
public:
    static constexpr uint32_t kClassId = 0x5C41F008u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override { EntityID = static_cast<int32_t>(entityId); }
    bool GetMigrateFlag() const override { return Migrate; }
    void SetMigrateFlag(bool migrate) override { Migrate = migrate; }
    bool Migrate = true;
};

// Gives fixed hunger thresholds and stores the hunger it is told. The interface methods here do
// not return the hunger, so a test reads the field itself.
class CFakeCarnivoreTerritory : public EGL::CBehavior, public EGL::ICarnivoreTerritoryBehavior {
public:
    static constexpr uint32_t kClassId = 0x5C41F009u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override { EntityID = static_cast<int32_t>(entityId); }
    float GetHungerThresholdForHunt() const override { return 40.0f; }
    float GetHungerThresholdForAggressiveHunt() const override { return 75.0f; }
    void SetHunger(float hunger) override { Hunger = hunger; }
    // Starts below both thresholds (40 and 75), so a value set by a script can be told from the
    // initial one.
    float Hunger = 10.0f;
};

// Serves two interfaces from the same three flags, so conditions and queries cannot disagree about
// a worker.
class CFakeWorkerNeeds : public EGL::CBehavior, public EGL::IWorkerNeedsConditions, public EGL::IWorkerNeedsQueries {
public:
    static constexpr uint32_t kClassId = 0x5C41F00Au;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override { EntityID = static_cast<int32_t>(entityId); }
    // Worked out from the other two flags on each call and never stored. Boredom does not count:
    // with only Bored set, the worker is still fit.
    bool IsUnfit() const override { return Starving || Ill; }
    bool IsWorkerIll() const override { return Ill; }
    bool IsStarving() const override { return Starving; }
    bool IsBored() const override { return Bored; }
    bool Starving = false;
    bool Ill = false;
    bool Bored = false;
};

// A settler's wealth need: keeps the state of each luxury good it is told
// and answers an end turn of 1000 + 10 x index for a good in use.
class CFakeWealthNeed : public EGL::CBehavior {
public:
    static constexpr uint32_t kClassId = 0x5C41F00Bu;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override {
        EntityID = static_cast<int32_t>(entityId);
        // Each id is tied to one event class, because the handlers cast with static_cast and do
        // not check. An event sent under 0x20041 must be a CEventLuxuryGoodState, and one under
        // 0x20046 a CEventGetLuxuryGoodEndTurn.
        GetEntity()->AddEventHandler(0x20041, EGL::NewHandler<Tw::CEvent>(this, &CFakeWealthNeed::SetState));
        GetEntity()->AddEventHandler(0x20046, EGL::NewHandler<Tw::CEvent>(this, &CFakeWealthNeed::EndTurn));
    }
    void SetState(Tw::CEvent& event) {
        const auto& state = static_cast<EGL::CEventLuxuryGoodState&>(event);
        // A later state for the same good replaces the earlier one. A state of 0 stays in the map
        // as an entry, which is why EndTurn tests the value as well as the key.
        States[state.LuxuryGoodIndex] = state.State;
    }
    void EndTurn(Tw::CEvent& event) {
        auto& query = static_cast<EGL::CEventGetLuxuryGoodEndTurn&>(event);
        const auto state = States.find(query.LuxuryGoodIndex);
        // Good 3 with state 1 gives 1000 + 10 x 3 = 1030. For a good never mentioned or set to 0,
        // the event keeps the end turn it arrived with.
        if (state != States.end() && state->second != 0) query.EndTurn = 1000 + 10 * query.LuxuryGoodIndex;
    }
    std::map<int32_t, int32_t> States;
};

// The geologists' target check while it is alive: answers CanGo with
// Costs and records each target it is asked about as
// "<geologist>,<object>,<player>".
class CFakeGeologistTargets : public EGL::IGeologistTargets {
public:
    // Installs itself and keeps the check that was in force, which the destructor puts back. When
    // several are alive, they must go in the reverse order of their making, or an older check is
    // restored too early.
    CFakeGeologistTargets() : m_Previous(EGL::SetGeologistTargets(this)) {}
    ~CFakeGeologistTargets() override { EGL::SetGeologistTargets(m_Previous); }
    // A copy would hold the same previous check and restore it when destroyed, while the first
    // object is still meant to be in force.
    CFakeGeologistTargets(const CFakeGeologistTargets&) = delete;
    CFakeGeologistTargets& operator=(const CFakeGeologistTargets&) = delete;
    bool CheckTarget(EGL::SGeologistTarget& target) override {
        Asked.push_back(std::to_string(target.Geologist) + "," + std::to_string(target.Object) + "," +
                        std::to_string(target.Player));
        // The costs are filled in even when CanGo is false, so the refusal shows only in the
        // return value.
        target.Costs = Costs;
        return CanGo;
    }
    bool CanGo = false;
    EGL::CGoodAmounts Costs;
    std::vector<std::string> Asked;

private:
    // Being declared last, it is initialised last, so the other fields are ready by the time the
    // constructor installs the object.
    EGL::IGeologistTargets* m_Previous;
};

// A gatherer building's two optional huntables.
class CFakeOptionalHuntables : public EGL::CBehavior, public EGL::IOptionalHuntables {
public:
    static constexpr uint32_t kClassId = 0x5C41F00Cu;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override { EntityID = static_cast<int32_t>(entityId); }
    // Kind 2 is held at index 1 and any other kind at index 0. SetActive uses the same mapping, so
    // the two always agree.
    bool IsActive(int32_t kind) const override { return Active[kind == 2 ? 1 : 0]; }
    void SetActive(int32_t kind, bool active) override { Active[kind == 2 ? 1 : 0] = active; }
    // The two start out different, so a test can tell which one an untouched query has read.
    bool Active[2] = {false, true};
};

// Weapon slots holding the given entities (0 for an empty slot), each
// accepting the given types; they answer the slot queries as the real
// behavior does.  A trap-slot variant takes the trap-slot class identifier.
class CFakeWeaponSlots : public EGL::IWeaponSlotBehavior {
public:
    // The length of the weapons list sets the number of slots, with 0 entries counting as slots
    // too: {0, 25} makes two slots, the first one empty.
    CFakeWeaponSlots(std::vector<uint32_t> weapons, std::vector<uint32_t> types, uint32_t classId = kClassId)
        : Weapons(std::move(weapons)), Types(std::move(types)), m_ClassId(classId) {}
    uint32_t GetClassIdentifier() const override { return m_ClassId; }
    void AttachToEntity(uint32_t entityId) override {
        EntityID = static_cast<int32_t>(entityId);
        EGL::CEntity* entity = GetEntity();
        entity->AddEventHandler(0x2007E, EGL::NewHandler<Tw::CEvent>(this, &CFakeWeaponSlots::HasSlots));
        entity->AddEventHandler(0x2007F, EGL::NewHandler<Tw::CEvent>(this, &CFakeWeaponSlots::IsValid));
        entity->AddEventHandler(0x20081, EGL::NewHandler<Tw::CEvent>(this, &CFakeWeaponSlots::Weapon));
        entity->AddEventHandler(0x20085, EGL::NewHandler<Tw::CEvent>(this, &CFakeWeaponSlots::Delivered));
    }
    int32_t GetSlotCount() const override { return static_cast<int32_t>(Weapons.size()); }
    uint32_t GetWeapon(int32_t slot) const override {
        // An index outside the slots gives 0, the same answer as an empty slot. Only the validity
        // query tells the two apart.
        return slot >= 0 && slot < GetSlotCount() ? Weapons[static_cast<size_t>(slot)] : 0u;
    }
    void GetWeaponTypes(int32_t slot, std::vector<uint32_t>& types) const override {
        // Every valid slot gets the same list, which replaces what the caller's vector held. For
        // an index out of range the vector is left as it was.
        if (slot >= 0 && slot < GetSlotCount()) types = Types;
    }
    // Takes the slots themselves away, not just their weapons: afterwards the count is 0 and no
    // index is valid.
    void ResetSlots() override { Weapons.clear(); }
    std::vector<uint32_t> Weapons;
    std::vector<uint32_t> Types;
    // Set by the test. At -1, no slot numbered from 0 up is reported as delivered.
    int32_t DeliveredSlot = -1;

private:
    // Answers true by the mere presence of this behavior, even when the weapons list is empty.
    void HasSlots(Tw::CEvent& event) { static_cast<EGL::CEventGetValueBool&>(event).Result = true; }
    void IsValid(Tw::CEvent& event) {
        auto& query = static_cast<EGL::CEventWeaponSlotGetBool&>(event);
        // With two slots, the indices 0 and 1 are valid, while -1 and 2 are not.
        query.Value = query.SlotIdx >= 0 && query.SlotIdx < GetSlotCount();
    }
    void Weapon(Tw::CEvent& event) {
        auto& query = static_cast<EGL::CEventWeaponSlotGetInt&>(event);
        query.Value = static_cast<int32_t>(GetWeapon(query.SlotIdx));
    }
    void Delivered(Tw::CEvent& event) {
        auto& query = static_cast<EGL::CEventWeaponSlotGetBool&>(event);
        query.Value = query.SlotIdx == DeliveredSlot;
    }
    uint32_t m_ClassId;
};

// Answers one boolean query with a fixed answer (a trap's "is a trap", a
// cart's "under construction"); one class identifier per query, so that an
// entity can carry several.
class CFakeBoolAnswer : public EGL::CBehavior {
public:
    static constexpr uint32_t kClassId = 0x5C400000u;
    CFakeBoolAnswer(uint32_t eventId, bool answer) : m_EventId(eventId), m_Answer(answer) {}
    // Mixes the event id into the base number: for 0x2007E the result is 0x5C42007E. Two of these
    // behaviors for the same query would share an identifier, so an entity should carry only one
    // per event id.
    uint32_t GetClassIdentifier() const override { return kClassId ^ m_EventId; }
    void AttachToEntity(uint32_t entityId) override {
        EntityID = static_cast<int32_t>(entityId);
        GetEntity()->AddEventHandler(m_EventId, EGL::NewHandler<Tw::CEvent>(this, &CFakeBoolAnswer::Answer));
    }

private:
    // The cast is unchecked, so the event id given to the constructor must belong to an event of
    // the class CEventGetValueBool.
    void Answer(Tw::CEvent& event) { static_cast<EGL::CEventGetValueBool&>(event).Result = m_Answer; }
    uint32_t m_EventId;
    bool m_Answer;
};

// Writes down the orders and events of the given ids its entity receives,
// one line each: the id in hex and the event's fields.
class CFakeOrderRecorder : public EGL::CBehavior {
public:
    static constexpr uint32_t kClassId = 0x5C41F00Fu;
    explicit CFakeOrderRecorder(std::vector<uint32_t> ids) : m_Ids(std::move(ids)) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override {
        EntityID = static_cast<int32_t>(entityId);
        for (const uint32_t id : m_Ids) {
            GetEntity()->AddEventHandler(id, EGL::NewHandler<Tw::CEvent>(this, &CFakeOrderRecorder::Record));
        }
    }
    std::vector<std::string> Orders;

private:
    void Record(Tw::CEvent& event) {
        // Holds one line of at most 159 characters. Positions are written with %g, which keeps six
        // significant digits, so 12345.678 reads 12345.7.
        char line[160];
        const unsigned id = event.GetEventId();
        // The orders with the most fields are tried first, because the first matching cast decides
        // the text. Tested earlier, a more general class would drop the orientation or the target
        // from the line.
        if (auto* move = dynamic_cast<EGL::CQueuedEventMove*>(&event)) {
            snprintf(line, sizeof line, "%x flag %d at %g,%g turned %d %g", id, move->ProcessingFlag,
                     static_cast<double>(move->Position.X), static_cast<double>(move->Position.Y),
                     move->IsOrientationUsed ? 1 : 0, static_cast<double>(move->Orientation));
        } else if (auto* position = dynamic_cast<EGL::CQueuedEventPosition*>(&event)) {
            snprintf(line, sizeof line, "%x flag %d at %g,%g", id, position->ProcessingFlag,
                     static_cast<double>(position->Position.X), static_cast<double>(position->Position.Y));
        } else if (auto* attack = dynamic_cast<EGL::CQueuedEventAttack*>(&event)) {
            // An attack with id 0x1A, flag 0 and target 7 is written as "1a flag 0 target 7".
            snprintf(line, sizeof line, "%x flag %d target %d", id, attack->ProcessingFlag, attack->TargetID);
        } else if (auto* order = dynamic_cast<EGL::CQueuedEventEntityID*>(&event)) {
            snprintf(line, sizeof line, "%x flag %d entity %d", id, order->ProcessingFlag, order->EntityID);
        } else if (auto* queued = dynamic_cast<EGL::CQueuedEvent*>(&event)) {
            // Catches the queued orders that none of the casts above took. It has to stay behind
            // them, as it writes the flag alone.
            snprintf(line, sizeof line, "%x flag %d", id, queued->ProcessingFlag);
        } else if (auto* kidnap = dynamic_cast<EGL::CEventPositionAndEntity*>(&event)) {
            snprintf(line, sizeof line, "%x at %g,%g entity %d", id, static_cast<double>(kidnap->Position.X),
                     static_cast<double>(kidnap->Position.Y), kidnap->EntityID);
        } else if (auto* one = dynamic_cast<EGL::CEvent1Entity*>(&event)) {
            snprintf(line, sizeof line, "%x entity %d", id, one->EntityID);
        } else if (auto* point = dynamic_cast<EGL::CEventPosition*>(&event)) {
            snprintf(line, sizeof line, "%x at %g,%g", id, static_cast<double>(point->Position.X),
                     static_cast<double>(point->Position.Y));
        } else if (auto* value = dynamic_cast<EGL::CEventValueFloat*>(&event)) {
            snprintf(line, sizeof line, "%x value %g", id, static_cast<double>(value->Value));
        } else {
            snprintf(line, sizeof line, "%x", id);
        }
        // One line is added per event received, whatever its class, so the size of Orders is the
        // number of events and its order that of their arrival.
        Orders.emplace_back(line);
    }
    std::vector<uint32_t> m_Ids;
};

}  // namespace GGlue::SampleData
