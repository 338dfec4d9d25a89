// The functions of "Event": each reads its field through the event's
// interfaces (fake events answer all seven) or by class; other events and
// no event give 0; through a trigger a script reads the dispatched event.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/EventFieldInterfaces.h"
#include "EGameLogic/Events/PlayerEvents.h"
#include "EGameLogic/Events/ScriptTriggerEvents.h"
#include "EGameLogic/Scripting/EventAccessors.h"
#include "Script/Lua/LuaState.h"
#include "Script/Triggers/ScriptTriggerSystem.h"

namespace {

// Answers every field interface with distinct values.
class CAllFieldsEvent final : public Tw::CEvent,
                              public EGL::IEventEntityID,
                              public EGL::IEventPlayerID,
                              public EGL::IEvent2Entities,
                              public EGL::IEventSourcePlayerID,
                              public EGL::IEventTargetPlayerID,
                              public EGL::IEventDiplomacyState,
                              public EGL::IEventTributeUniqueID {
public:
    // The id is handed on to the base class and nothing here reads it, so the interfaces and
    // values are the same for any id a test chooses.
    explicit CAllFieldsEvent(uint32_t eventId) : Tw::CEvent(eventId) {}
    // Each case casts to its interface before the pointer becomes void*. With several bases, each
    // one sits at its own offset in the object, so returning a plain this would make the caller
    // use the wrong base. An identifier outside the seven gives null.
    void* CastToIdentifier(uint32_t id) override {
        switch (id) {
            case EGL::IEventEntityID::kInterfaceId: return static_cast<EGL::IEventEntityID*>(this);
            case EGL::IEventPlayerID::kInterfaceId: return static_cast<EGL::IEventPlayerID*>(this);
            case EGL::IEvent2Entities::kInterfaceId: return static_cast<EGL::IEvent2Entities*>(this);
            case EGL::IEventSourcePlayerID::kInterfaceId: return static_cast<EGL::IEventSourcePlayerID*>(this);
            case EGL::IEventTargetPlayerID::kInterfaceId: return static_cast<EGL::IEventTargetPlayerID*>(this);
            case EGL::IEventDiplomacyState::kInterfaceId: return static_cast<EGL::IEventDiplomacyState*>(this);
            case EGL::IEventTributeUniqueID::kInterfaceId: return static_cast<EGL::IEventTributeUniqueID*>(this);
            default: return nullptr;
        }
    }
    int32_t GetEntityID() const override { return 101; }
    int32_t GetPlayerID() const override { return 2; }
    int32_t GetEntityID1() const override { return 201; }
    int32_t GetEntityID2() const override { return 202; }
    int32_t GetSourcePlayerID() const override { return 3; }
    int32_t GetTargetPlayerID() const override { return 4; }
    int32_t GetDiplomacyState() const override { return 3; }
    int32_t GetTributeUniqueID() const override { return 77; }
};

// One row of the interface table: the function under test, the value it must read from
// CAllFieldsEvent, and a name for failure messages.
struct SAccessorCase {
    const char* name;
    EScr::TEventAccessor accessor;
    // Must agree with the constant the matching getter of CAllFieldsEvent returns, so a change to
    // one needs a change to the other.
    int32_t fromAllFields;
};

// IEvent2Entities carries two fields, so seven interfaces make eight rows.
const SAccessorCase kInterfaceAccessors[] = {
    {"GetEntityID", EGL::EventGetEntityID, 101},
    {"GetPlayerID", EGL::EventGetPlayerID, 2},
    {"GetEntityID1", EGL::EventGetEntityID1, 201},
    {"GetEntityID2", EGL::EventGetEntityID2, 202},
    {"GetSourcePlayerID", EGL::EventGetSourcePlayerID, 3},
    {"GetTargetPlayerID", EGL::EventGetTargetPlayerID, 4},
    {"GetDiplomacyState", EGL::EventGetDiplomacyState, 3},
    {"GetTributeUniqueID", EGL::EventGetTributeUniqueID, 77},
};

// The fields here belong to particular event classes and have no interface in CAllFieldsEvent, so
// even the event that answers every interface is expected to give 0.
const EScr::TEventAccessor kClassAccessors[] = {
    EGL::EventGetDistance,     EGL::EventGetSellResource, EGL::EventGetSellAmount,      EGL::EventGetBuyResource,
    EGL::EventGetBuyAmount,    EGL::EventGetOldWeatherState, EGL::EventGetNewWeatherState,
};

TEST(EventAccessors, InterfaceFieldsAreReadAndMissingOnesGiveZero) {
    // Both events carry the same id, so the different results can come only from the interfaces
    // they answer and not from the id.
    CAllFieldsEvent all(0x19002);
    Tw::CEvent plain(0x19002);
    // Each accessor meets an event with the field, one without it, and no event at all. The checks
    // share the same lines for all rows, so the name in the message tells which accessor failed.
    for (const SAccessorCase& c : kInterfaceAccessors) {
        EXPECT_EQ(c.accessor(&all), c.fromAllFields) << c.name;
        EXPECT_EQ(c.accessor(&plain), 0) << c.name;
        EXPECT_EQ(c.accessor(nullptr), 0) << c.name;
    }
    for (EScr::TEventAccessor accessor : kClassAccessors) {
        EXPECT_EQ(accessor(&all), 0);
        EXPECT_EQ(accessor(nullptr), 0);
    }
}

// The logic's own event classes answer their interfaces.
TEST(EventAccessors, TheLogicsEventsAnswerTheirInterfaces) {
    // 65539 is 65536 + 3, so an id cut to 16 bits on the way would show up as 3.
    EGL::CEvent1Entity created(0x2001A, 65539);
    EXPECT_EQ(EGL::EventGetEntityID(&created), 65539);
    // An event about one entity has no player, and the accessor answers 0 instead of reading the
    // entity's id as a player. The player event below checks the opposite case.
    EXPECT_EQ(EGL::EventGetPlayerID(&created), 0);
    EGL::CEventPlayerID player(0x20110, 5);
    EXPECT_EQ(EGL::EventGetPlayerID(&player), 5);
    EXPECT_EQ(EGL::EventGetEntityID(&player), 0);
    EGL::CEvent2Entities hurt(EGL::EVENT_SCRIPT_ENTITY_HURT_ENTITY, 11, 12);
    EXPECT_EQ(EGL::EventGetEntityID1(&hurt), 11);
    EXPECT_EQ(EGL::EventGetEntityID2(&hurt), 12);
    // This event reports the class identifier of the base event, so it can't be told apart by
    // class. Its two entities are reached through the interface alone.
    EXPECT_EQ(hurt.GetClassIdentifier(), Tw::CEvent::kClassId);
    // Both players of a diplomacy change or a tribute, and their own field.
    EGL::CEventDiplomacyChanged diplomacy(1, 2, 3);
    EXPECT_EQ(EGL::EventGetSourcePlayerID(&diplomacy), 1);
    EXPECT_EQ(EGL::EventGetTargetPlayerID(&diplomacy), 2);
    EXPECT_EQ(EGL::EventGetDiplomacyState(&diplomacy), 3);
    EXPECT_EQ(EGL::EventGetTributeUniqueID(&diplomacy), 0);
    // The target player is 0 here, the same number a missing field gives. The source player 4 and
    // the unique ID 9 show that the event does answer.
    EGL::CEventTributePaid tribute(4, 0, 9);
    EXPECT_EQ(EGL::EventGetSourcePlayerID(&tribute), 4);
    EXPECT_EQ(EGL::EventGetTargetPlayerID(&tribute), 0);
    EXPECT_EQ(EGL::EventGetTributeUniqueID(&tribute), 9);
    EXPECT_EQ(EGL::EventGetDiplomacyState(&tribute), 0);
}

TEST(EventAccessors, ClassFieldsAreReadFromTheirClassesOnly) {
    // The fraction is dropped, not rounded: 2999.9 reads as 2999.
    EGL::CEventEntityInRange inRange(7, 8, 2999.9f);
    EXPECT_EQ(EGL::EventGetDistance(&inRange), 2999);
    EXPECT_EQ(EGL::EventGetEntityID1(&inRange), 7);
    EXPECT_EQ(EGL::EventGetEntityID2(&inRange), 8);
    // The buy amount comes before the sell amount in the constructor, although the sell resource
    // comes before the buy resource. Amounts are cut toward zero, so 12.9 reads as 12 and -3.5 as
    // -3, where rounding down would give -4.
    EGL::CEventGoodsTraded traded(40, 5, 6, 12.9f, -3.5f);
    EXPECT_EQ(EGL::EventGetEntityID(&traded), 40);
    EXPECT_EQ(EGL::EventGetSellResource(&traded), 5);
    EXPECT_EQ(EGL::EventGetBuyResource(&traded), 6);
    EXPECT_EQ(EGL::EventGetBuyAmount(&traded), 12);
    EXPECT_EQ(EGL::EventGetSellAmount(&traded), -3);
    EXPECT_EQ(EGL::EventGetDistance(&traded), 0);
    EGL::CEventWeatherStateChanged weather(1, 3);
    EXPECT_EQ(EGL::EventGetOldWeatherState(&weather), 1);
    EXPECT_EQ(EGL::EventGetNewWeatherState(&weather), 3);
    EXPECT_EQ(EGL::EventGetSellResource(&weather), 0);
    // Amounts no integer holds saturate; NaN reads 0.
    EGL::CEventGoodsTraded huge(1, 0, 0, 1e20f, std::numeric_limits<float>::quiet_NaN());
    // 1e20 is far above the 32-bit range, and converting such a float, or NaN, directly to an
    // integer is undefined in C++. The accessors therefore have to settle both cases before they
    // convert.
    EXPECT_EQ(EGL::EventGetBuyAmount(&huge), 2147483647);
    EXPECT_EQ(EGL::EventGetSellAmount(&huge), 0);
}

TEST(EventAccessors, ScriptsReadTheDispatchedEventThroughTheTable) {
    // The order matters: the trigger system is made over the state, and the Event functions are
    // then registered through the trigger system. Only after that can a script use them.
    EScr::CLuaState* state = EScr::CreateLuaState(nullptr, 0);
    EScr::CScriptTriggerSystem* triggers = EScr::CreateScriptTriggerSystem(state, nullptr);
    EGL::RegisterEventAccessors(triggers);
    // Running this text defines Act and requests the trigger, but Act waits for an event. The sum
    // for "outside" is worked out at once, while no event is being dispatched, and a nil from
    // either accessor would make the addition a script error.
    ASSERT_TRUE(state->RunString(
        "function Act() seen = table.concat({Event.GetEntityID(), Event.GetPlayerID(), Event.GetSourcePlayerID(), "
        "  Event.GetTargetPlayerID(), Event.GetEntityID1(), Event.GetEntityID2(), Event.GetDiplomacyState(), "
        "  Event.GetTributeUniqueID(), Event.GetTechnologyType(), Event.GetDistance()}, ',') end "
        "Trigger.RequestTrigger(6, nil, 'Act', 1) outside = Event.GetEntityID() + Event.GetNewWeatherState()"));
    // The id must be the 6 that the script gave to RequestTrigger, or Act would not run and "seen"
    // would stay nil.
    CAllFieldsEvent all(6);
    triggers->PostEvent(all);
    lua_State* L = state->GetLua();
    lua_getglobal(L, "seen");
    // The values follow the order of the calls in Act: entity 101, player 2, source 3, target 4,
    // entities 201 and 202, diplomacy state 3. GetTechnologyType reads the same 77 as
    // GetTributeUniqueID, and GetDistance gives 0 because this event is not of the class that
    // holds a distance.
    EXPECT_STREQ(lua_tostring(L, -1), "101,2,3,4,201,202,3,77,77,0");
    lua_getglobal(L, "outside");
    EXPECT_EQ(lua_tointeger(L, -1), 0);
    // Each lua_getglobal above left one value on the stack, so two are popped.
    lua_pop(L, 2);
    // The trigger system works on the state and is released while the state still exists.
    triggers->Release();
    EScr::CloseLuaState(state);
}

}  // namespace
