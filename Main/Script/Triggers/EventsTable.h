#pragma once
// The script table "Events": the event types scripts name in their triggers,
// with their help texts.

#include <cstdint>

#include "Script/Lua/LuaState.h"

namespace EScr {

enum EScriptEventType : uint32_t {
    LOGIC_EVENT_EVERY_TURN = 0x20009,
    LOGIC_EVENT_EVERY_SECOND = 0x20008,
    LOGIC_EVENT_ENTITY_CREATED = 0x2001A,
    LOGIC_EVENT_ENTITY_DESTROYED = 0x2001B,
    LOGIC_EVENT_PLAYER_DIED = 0x2001C,
    LOGIC_EVENT_ENTITY_IN_RANGE_OF_ENTITY = 0x2001D,
    LOGIC_EVENT_DIPLOMACY_CHANGED = 0x19002,
    LOGIC_EVENT_TRIBUTE_PAID = 0x19003,
    LOGIC_EVENT_RESEARCH_DONE = 0x19004,
    LOGIC_EVENT_GOODS_TRADED = 0x19005,
    LOGIC_EVENT_WEATHER_STATE_CHANGED = 0x19006,
    LOGIC_EVENT_ENTITY_HURT_ENTITY = 0x19007,
};

// Registers the twelve constants with their help texts; nothing for null.
void RegisterEventsTable(CLuaState* state);

}  // namespace EScr
