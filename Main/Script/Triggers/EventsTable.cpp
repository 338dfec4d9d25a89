/*
 * Publishes the logic event types to scripts as number constants in the "Events" table, each with
 * a help text. A constant array pairs the script name, the enum value and the help, and
 * RegisterEventsTable walks it once and hands every row to the given state. The numbers are taken
 * from the enum and not repeated here, so scripts and host code agree on them. Nothing is kept
 * between calls, so each state that runs scripts using these names needs its own call.
 */
#include "Script/Triggers/EventsTable.h"

namespace EScr {
namespace {

// One row of the table. The pointers refer to string literals, which live as long as the program,
// so a row owns nothing and needs no cleanup.
struct SScriptEventConstant {
    // The field name scripts use, as in Events.LOGIC_EVENT_EVERY_TURN. It is written out
    // separately from the enumerator, so renaming the enumerator does not change what scripts see.
    const char* Name;
    EScriptEventType Type;
    // Adjacent literals are joined into one string, and each line of the text carries its own \n.
    // Where a literal ends without one, as after "information " in the tribute entry, the text
    // continues on the same line.
    const char* Help;
};

// In this order, with their texts as scripts have always read them.
const SScriptEventConstant kScriptEventConstants[] = {
    {"LOGIC_EVENT_EVERY_TURN", LOGIC_EVENT_EVERY_TURN,
     "\nScript Trigger Event that is send after a turn is gone *10 Truns = one second*\n"
     "             Event has no additional data\n"},
    {"LOGIC_EVENT_EVERY_SECOND", LOGIC_EVENT_EVERY_SECOND,
     "\nScript Trigger Event that is send after a second is gone\n"
     "             Event has no additional data\n"},
    {"LOGIC_EVENT_ENTITY_CREATED", LOGIC_EVENT_ENTITY_CREATED,
     "\nScript Trigger Event that is send after new entity is created\n"
     "You can use: GetEntityID()        ID of created Entity\n"
     "                                  It is possible to access entity type and some other data by using this ID\n"},
    {"LOGIC_EVENT_ENTITY_DESTROYED", LOGIC_EVENT_ENTITY_DESTROYED,
     "\nScript Trigger Event that is send after an entity is destroyed\n"
     "You can use: GetEntityID()        ID of destroyed Entity\n"
     "                                  It is possible to access entity type and some other data by using this ID\n"},
    {"LOGIC_EVENT_PLAYER_DIED", LOGIC_EVENT_PLAYER_DIED,
     "\nScript Trigger Event that is send after a player is completely destroyed\n"
     "   This Event is not implemented yet!\n"},
    {"LOGIC_EVENT_ENTITY_IN_RANGE_OF_ENTITY", LOGIC_EVENT_ENTITY_IN_RANGE_OF_ENTITY,
     "\nScript Trigger Event that is send after a registered entity comes into specific range to other entity\n"
     "You can use: GetEntityID1()       The distance of this entity to\n"
     "             GetEntityID2()       this entity is\n"
     "             GetDistance()        bellow or same this.\n"},
    {"LOGIC_EVENT_DIPLOMACY_CHANGED", LOGIC_EVENT_DIPLOMACY_CHANGED,
     "\nScript Trigger Event that is send after diplomacy between two players has changed.\n"
     "You can use: GetSourcePlayerID()  Player A diplomacy to\n"
     "             GetTargetPlayerID()  Player B has changed to\n"
     "             GetDiplomacyState()  this diplomacy state\n"},
    {"LOGIC_EVENT_TRIBUTE_PAID", LOGIC_EVENT_TRIBUTE_PAID,
     "\nScript Trigger Event that is send after player has paid a tribute.\n"
     "You can use: GetSourcePlayerID()  Player A paid a tribute to\n"
     "             GetTargetPlayerID()  Player B, if Player B is zero, tribute is paid to virtual Player\n"
     "             GetTributeUniqueID() This Id is the tribute Unique ID and can be used to get more information "
     "about tribute\n"},
    {"LOGIC_EVENT_RESEARCH_DONE", LOGIC_EVENT_RESEARCH_DONE,
     "\nScript Trigger Event that is send after a research is completely done.\n"
     "You can use: GetPlayerID()        This Player has researched\n"
     "             GetTechnologyType()  this technology type\n"},
    {"LOGIC_EVENT_GOODS_TRADED", LOGIC_EVENT_GOODS_TRADED,
     "\nScript Trigger Event that is send after goods are traded with a markplace\n"
     "You can use: GetEntityID()        This markplace\n"
     "             GetSellAmount()      Sells amount of\n"
     "             GetSellResource()    Resources with type Y\n"
     "             GetBuyAmount()       to get amount of\n"
     "             GetBuyResource()     Resources with type Z\n"},
    {"LOGIC_EVENT_WEATHER_STATE_CHANGED", LOGIC_EVENT_WEATHER_STATE_CHANGED,
     "\nScript Trigger Event that is send after weather state has changed\n"
     "You can use: GetOldWeatherState() Weather changed from StateY\n"
     "             GetNewWeatherState() to StateX, both states can be same than nothing happend!\n"},
    {"LOGIC_EVENT_ENTITY_HURT_ENTITY", LOGIC_EVENT_ENTITY_HURT_ENTITY,
     "\nScript Trigger Event that is send after an entity has hurt another one\n"
     "You can use: GetEntity1()         This entity hurts  *attacker*\n"
     "             GetEntity2()         this entity        *target*\n"},
};

}  // namespace

// Registers the rows in array order. A null state is accepted and leaves everything as it was.
void RegisterEventsTable(CLuaState* state) {
    if (state == nullptr) return;
    // The loop takes its length from the array, so a new row is registered without further
    // changes. Every row is registered, including the one whose help says that its event is not
    // implemented.
    for (const SScriptEventConstant& constant : kScriptEventConstants) {
        // The enum value is converted explicitly to the 32-bit integer passed on as the constant's
        // number. Changing an enumerator's value therefore changes the number scripts see under
        // the same name.
        state->RegisterNumberConstant("Events", constant.Name, static_cast<int32_t>(constant.Type), constant.Help);
    }
}

}  // namespace EScr
