// Event dispatch of the game logic: the sender-slot rules, collecting
// before calling, the checked handler class, and the command handlers that
// hand a command on to an entity or a script state.

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/NetEventSignal.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogicCommands.h"
#include "EGameLogic/GameLogic/tests/GameLogicTestSupport.h"
#include "TwLib/Log/LogWriter.h"

namespace GameLogicTest {

namespace {

// Each test posts commands or events into a CGameLogic and compares what small probe objects
// recorded. A probe is bound by address through NewHandler, AddEventHandler or a signal
// connection, so it has to outlive the posts that can reach it. The records are counted or
// compared as ordered lists, which makes the expectations check the sequence of calls as well as
// their number. Create sets up the logic of the fixture before handlers are added or events
// posted, and a test whose own local objects are still in use by the logic calls Destroy before
// they go.
class CDispatchProbe {
public:
    void Record(Tw::CEvent& event) { Calls.push_back(event.GetEventId()); }
    // Adds a handler for the same id while its event is dispatched.
    void AddAnother(Tw::CEvent& event) {
        Record(event);
        // The new handler goes under the id being dispatched at this moment, so a dispatcher that
        // walked its live handler list would call it within the same post.
        Logic->AddHandler(event.GetEventId(), EGL::NewHandler<Tw::CEvent>(this, &CDispatchProbe::Record));
    }
    std::vector<uint32_t> Calls;
    // AddAnother dereferences this, so a test that binds AddAnother must set it before posting.
    // Record works without it.
    EGL::CGameLogic* Logic = nullptr;
};

using CGameLogicDispatch = CGameLogicTest;

// The tests use the following id, kDispatchProbeId + 1, as well: once as an id without handlers
// and once for a nested command.
constexpr uint32_t kDispatchProbeId = 0x2F001;

TEST_F(CGameLogicDispatch, SenderSlotsDecideWhetherACommandIsDispatched) {
    Create();
    CDispatchProbe probe;
    m_Logic->AddHandler(kDispatchProbeId, EGL::NewHandler<Tw::CEvent>(&probe, &CDispatchProbe::Record));
    struct SCase {
        int32_t player;
        int32_t slot;
        bool withPlayers;
        bool dispatched;
    };
    const SCase cases[] = {
        {5, 0, false, true},   // 0: always, with or without players
        {5, -1, true, false},  // negative: never
        {3, 3, true, true},    // the player's setup slot
        {2, 3, true, false},   // another slot
        {9, 3, true, false},   // no such player
        {3, 3, false, false},  // no players at all
    };
    for (const SCase& c : cases) {
        auto players = std::make_unique<CLoggedPlayers>(m_Log, "players");
        // Players 2 and 3 have the setup slots of the same number. Player 9 is absent, which makes
        // the fifth row a sender the manager does not know.
        players->SetupSlots = {{2, 2}, {3, 3}};
        // Each row installs a fresh manager because the logic takes ownership by the move. With
        // withPlayers false the logic gets null, and the unused manager dies at the end of the
        // iteration.
        m_Logic->SetPlayerManager(c.withPlayers ? std::move(players) : nullptr);
        probe.Calls.clear();
        EGL::CNetEvent command(kDispatchProbeId, c.player);
        command.SenderSlot = c.slot;
        m_Logic->PostEvent(command);
        EXPECT_EQ(probe.Calls.size(), c.dispatched ? 1u : 0u) << c.player << " " << c.slot;
    }
    // Plain events have no slot; posting twice dispatches twice; an id
    // without handlers does nothing.
    probe.Calls.clear();
    // The last row left the logic without a player manager, so the two calls counted below also
    // show that a plain event needs none.
    Tw::CEvent plain(kDispatchProbeId);
    m_Logic->PostEvent(plain);
    m_Logic->PostEvent(plain);
    Tw::CEvent unknown(kDispatchProbeId + 1);
    m_Logic->PostEvent(unknown);
    EXPECT_EQ(probe.Calls.size(), 2u);
}

TEST_F(CGameLogicDispatch, HandlersAreCollectedBeforeTheFirstIsCalled) {
    Create();
    CDispatchProbe probe;
    probe.Logic = m_Logic;
    m_Logic->AddHandler(kDispatchProbeId, EGL::NewHandler<Tw::CEvent>(&probe, &CDispatchProbe::AddAnother));
    Tw::CEvent event(kDispatchProbeId);
    m_Logic->PostEvent(event);
    // AddAnother records one call and registers Record, but the handlers for this post were
    // already collected, so the count stays 1 rather than 2.
    EXPECT_EQ(probe.Calls.size(), 1u);
    probe.Calls.clear();
    m_Logic->PostEvent(event);  // the handler added before, and the first adds one more
    // The two calls are AddAnother and the Record it registered during the first post. The further
    // Record registered during this post would have its first call in a third one.
    EXPECT_EQ(probe.Calls.size(), 2u);
}

// A command of another class under a command id never reaches a handler
// that expects its own class; a class derived from it does.
TEST_F(CGameLogicDispatch, ACommandOfTheWrongClassIsDropped) {
    MakeLuaState();
    Create();
    CDispatchProbe probe;
    // This handler accepts the base class CEvent, so its own type could not reject the command. If
    // it stays silent, the whole dispatch was stopped by the class check.
    m_Logic->AddHandler(EGL::COMMAND_SCRIPT_COMMAND, EGL::NewHandler<Tw::CEvent>(&probe, &CDispatchProbe::Record));
    char path[] = "/tmp/twlogicdrop-XXXXXX";
    // mkstemp replaces the X characters in place, which is why path is a writable array, and it
    // returns an open descriptor. The test needs just the name, so the descriptor is closed at
    // once.
    close(mkstemp(path));
    Tw::OpenLogFile(path, 0);
    EGL::CNetEventEntityID wrong(EGL::COMMAND_SCRIPT_COMMAND, 1, 12345);
    m_Logic->PostEvent(wrong);
    // The log is closed before the file is read, so that text still held in a buffer has reached
    // it.
    Tw::CloseLog();
    std::ifstream in(path, std::ios::binary);
    std::stringstream logged;
    logged << in.rdbuf();
    unlink(path);
    // None of the id's handlers runs, not even one that takes any event.
    EXPECT_TRUE(probe.Calls.empty());
    // The message has to name the id, the class that came and the class that was expected.
    // Searching with find leaves room for anything the log writer puts around it.
    EXPECT_NE(logged.str().find("Command 0x2100a carries a EGL::CNetEventEntityID instead of a "
                                "EGL::CNetEventScriptCommand; it is dropped"),
              std::string::npos)
        << logged.str();
    EGL::CNetEventScriptCommand right(EGL::COMMAND_SCRIPT_COMMAND, 1, "ran = 'yes'", true);
    m_Logic->PostEvent(right);
    EXPECT_EQ(Global("ran"), "yes");
    EXPECT_EQ(probe.Calls.size(), 1u);
    // Through the handler object itself: no crash, nothing run.
    Run("ran = nil");
    EGL::CNetEventInteger other(EGL::COMMAND_SCRIPT_COMMAND, 1, 7);
    // Calling Handle directly bypasses PostEvent, so the handler object has to check the class
    // itself. The reset of ran to nil keeps the 'yes' of the earlier command from hiding the
    // result.
    m_Logic->GetHandlers().Find(static_cast<int32_t>(EGL::COMMAND_SCRIPT_COMMAND))->Handle(other);
    EXPECT_EQ(Global("ran"), "nil");
}

TEST_F(CGameLogicDispatch, ScriptCommandsRunInTheirStateUnlessANetworkGameForbidsThem) {
    MakeLuaState();
    // The test owns this second state: it creates it before the logic and closes it itself at the
    // end.
    EScr::CLuaState* local = EScr::CreateLuaState(nullptr, 0);
    EGL::SGameLogicInit init = MakeInit();
    init.LocalScriptState = local;
    Create(init);
    // The last argument selects the state: true runs the text in the global state, false in the
    // local one. Both texts set the same variable, so a mix-up of the states would show in its
    // value.
    EGL::CNetEventScriptCommand global(EGL::COMMAND_SCRIPT_COMMAND, 1, "where = 'global'", true);
    EGL::CNetEventScriptCommand toLocal(EGL::COMMAND_SCRIPT_COMMAND, 1, "where = 'local'", false);
    m_Logic->PostEvent(global);
    m_Logic->PostEvent(toLocal);
    EXPECT_EQ(Global("where"), "global");
    // Global reads the global state, so the local one is queried through the Lua API.
    // lua_getglobal pushes one value, and the pop after the check restores the stack.
    lua_getglobal(local->GetLua(), "where");
    EXPECT_STREQ(lua_tostring(local->GetLua(), -1), "local");
    lua_pop(local->GetLua(), 1);

    m_Logic->SetNetworkGame(true);
    m_Logic->SetScriptCommandsAllowed(false);
    EGL::CNetEventScriptCommand refused(EGL::COMMAND_SCRIPT_COMMAND, 1, "where = 'refused'", true);
    m_Logic->PostEvent(refused);
    EXPECT_EQ(Global("where"), "global");
    m_Logic->SetScriptCommandsAllowed(true);
    // The same event object is posted again with nothing but the permission changed, still in a
    // network game. The permission alone therefore decides between 'global' and 'refused'.
    m_Logic->PostEvent(refused);
    EXPECT_EQ(Global("where"), "refused");
    // The logic was given a pointer to the local state, so it is destroyed before that state is
    // closed.
    Destroy();
    EScr::CloseLuaState(local);
}

// Records what an entity receives.
class CDeliveryProbe {
public:
    // Turns an event into one line: the id in lower-case hex without a prefix, then the fields of
    // its class. An event 0x2006A carrying true becomes "2006a bool 1", and a class not listed
    // here leaves just its id.
    void Record(Tw::CEvent& event) {
        char text[160];
        // The first cast that succeeds decides the text, and dynamic_cast also accepts derived
        // classes. A class must therefore be tested before its base; CQueuedEvent comes last so
        // that orders with a position or a target keep those details.
        if (auto* value = dynamic_cast<EGL::CEventValueBool*>(&event)) {
            snprintf(text, sizeof text, "%x bool %d", event.GetEventId(), value->Value);
        } else if (auto* type = dynamic_cast<EGL::CEventValueUnsigned*>(&event)) {
            snprintf(text, sizeof text, "%x unsigned %u", event.GetEventId(), type->Value);
        } else if (auto* position = dynamic_cast<EGL::CEventPosition*>(&event)) {
            snprintf(text, sizeof text, "%x position %g %g", event.GetEventId(), position->Position.X,
                     position->Position.Y);
        } else if (auto* weapon = dynamic_cast<EGL::CEventWeaponTypeAndSlot*>(&event)) {
            snprintf(text, sizeof text, "%x weapon %d slot %d", event.GetEventId(), weapon->WeaponType,
                     weapon->SlotIdx);
        } else if (auto* one = dynamic_cast<EGL::CEvent1Entity*>(&event)) {
            snprintf(text, sizeof text, "%x entity %d", event.GetEventId(), one->EntityID);
        } else if (auto* player = dynamic_cast<EGL::CEventPlayerID*>(&event)) {
            snprintf(text, sizeof text, "%x player %d", event.GetEventId(), player->PlayerID);
        } else if (auto* move = dynamic_cast<EGL::CQueuedEventPosition*>(&event)) {
            snprintf(text, sizeof text, "%x order %d to %g %g", event.GetEventId(), move->ProcessingFlag,
                     move->Position.X, move->Position.Y);
        } else if (auto* target = dynamic_cast<EGL::CQueuedEventEntityID*>(&event)) {
            snprintf(text, sizeof text, "%x order %d on %d", event.GetEventId(), target->ProcessingFlag,
                     target->EntityID);
        } else if (auto* order = dynamic_cast<EGL::CQueuedEvent*>(&event)) {
            snprintf(text, sizeof text, "%x order %d", event.GetEventId(), order->ProcessingFlag);
        } else {
            snprintf(text, sizeof text, "%x", event.GetEventId());
        }
        Seen.emplace_back(text);
    }
    std::vector<std::string> Seen;
};

// Takes the place of the entities' command queue and keeps what is posted there without passing it
// on. The id is written in decimal, unlike in CDeliveryProbe, and -1 stands for an event of
// another class.
class CFeedbackRecorder final : public Tw::IPostEvent {
public:
    void PostEvent(Tw::CEvent& event) override {
        auto* feedback = dynamic_cast<EGL::CNetEventEntityIDAndInteger*>(&event);
        Seen.push_back(std::to_string(event.GetEventId()) + ":" + std::to_string(feedback ? feedback->Value : -1));
    }
    std::vector<std::string> Seen;
};

// Commands that hand an event or an order to an entity of the player: each
// reaches the entity of its player, and only that.
TEST_F(CGameLogicDispatch, CommandsReachTheEntitiesOfTheirPlayer) {
    Create();
    auto players = std::make_unique<CLoggedPlayers>(m_Log, "players");
    players->SetupSlots = {{1, 1}, {2, 2}};
    m_Logic->SetPlayerManager(std::move(players));
    CFeedbackRecorder feedback;
    // The current services are copied and just the queue is exchanged, so the entities keep the
    // rest of what they need.
    EGL::SEntityServices services = EGL::GetEntityServices();
    services.CommandQueue = &feedback;
    EGL::SetEntityServices(services);

    EGL::CEntityCreator creator;
    creator.EntityType = kOtherType;
    creator.PlayerID = 1;
    const int32_t own = static_cast<int32_t>(m_Logic->CreateEntity(creator, true));
    creator.PlayerID = 2;
    const int32_t foreign = static_cast<int32_t>(m_Logic->CreateEntity(creator, true));
    CDeliveryProbe probe;
    for (int32_t id : {own, foreign}) {
        EGL::CEntity* entity = EGL::GetEntityManager()->LookupEntityByID(static_cast<uint32_t>(id));
        // Both entities report to the same probe under the same ids. An event delivered to both
        // would appear twice and break the exact comparison below.
        for (uint32_t event : {0x20038u, 0x20068u, 0x20069u, 0x16013u, 0x16014u, 0x200D7u, 0x200E1u, 0x200E4u,
                               0x200E3u, 0x200F1u, 0x1500Cu, 0x15012u, 0x2006Au, 0x20084u, 0x200CDu, 0x200D2u,
                               0x200D5u, 0x1501Eu, 0x3000Au, 0x3000Bu, 0x3000Cu, 0x30010u, 0x30004u, 0x30006u}) {
            entity->AddEventHandler(event, EGL::NewHandler<Tw::CEvent>(&probe, &CDeliveryProbe::Record));
        }
    }
    const EGL::C2DVector at(300.0f, 400.0f);
    // The commands are kept alive in a list because the same objects are posted a second time with
    // another player.
    std::vector<std::unique_ptr<EGL::CNetEvent>> commands;
    // Takes ownership of the raw pointer, so each command created below is freed with the list.
    auto add = [&](EGL::CNetEvent* command) { commands.emplace_back(command); };
    for (uint32_t id : {0x21008u, 0x21026u, 0x21027u, 0x2101Fu, 0x21020u, 0x21048u, 0x2104Eu, 0x2104Fu, 0x21050u,
                        0x2105Au, 0x2101Cu, 0x2101Du}) {
        add(new EGL::CNetEventEntityID(id, 1, own));
    }
    add(new EGL::CNetEventEntityIDAndBool(0x21032, 1, own, true));
    // The 2 reaches the entity as the slot, and kLoggedType arrives as weapon type 1, giving
    // "20084 weapon 1 slot 2".
    add(new EGL::CNetEventOrderDefenseWeapon(0x2103A, 1, own, 2, kLoggedType));
    add(new EGL::CNetEventEntityIDAndPos(0x21044, 1, own, at.X, at.Y));
    add(new EGL::CNetEventEntityIDAndEntityType(0x21045, 1, own, kOtherType));
    add(new EGL::CNetEvent2Entities(0x21046, 1, own, foreign));
    add(new EGL::CNetEventEntityID(0x21056, 1, foreign));  // any owner
    // The bool becomes the ProcessingFlag of the order: true here gives "order 1", while the false
    // of the next command gives "order 0".
    add(new EGL::CNetEventQueuiblePosition(0x2102D, 1, true, own, at));
    add(new EGL::CNetEventQueuibleTargetID(0x21053, 1, false, own, foreign));
    add(new EGL::CNetEventQueuiblePosition(0x21054, 1, false, own, at));
    add(new EGL::CNetEventQueuiblePosition(0x21055, 1, false, own, at));
    add(new EGL::CNetEventQueuible(0x2104A, 1, true, own));
    add(new EGL::CNetEventQueuible(0x2104B, 1, false, own));
    for (auto& command : commands) m_Logic->PostEvent(*command);
    EXPECT_EQ(probe.Seen,
              (std::vector<std::string>{"20038", "20068", "20069", "16013", "16014", "200d7", "200e1", "200e4",
                                        "200e3", "200f1", "1500c", "15012", "2006a bool 1", "20084 weapon 1 slot 2",
                                        "200cd position 300 400", "200d2 unsigned 2",
                                        "200d5 entity " + std::to_string(foreign), "1501e player 1",
                                        "3000a order 1 to 300 400", "3000b order 0 on " + std::to_string(foreign),
                                        "3000c order 0 to 300 400", "30010 order 0 to 300 400", "30004 order 1",
                                        "30006 order 0"}));
    EXPECT_EQ(feedback.Seen, (std::vector<std::string>{std::to_string(0x23012) + ":7", std::to_string(0x23012) + ":8"}));

    // The same commands from the other player, or naming entities that do
    // not exist, reach nobody.
    probe.Seen.clear();
    for (auto& command : commands) {
        // Player 3 owns neither entity and has no entry in SetupSlots. Even 0x21056, which let
        // player 1 reach an entity of player 2, must deliver nothing now.
        command->PlayerID = 3;
        m_Logic->PostEvent(*command);
    }
    EGL::CNetEventEntityID gone(0x21056, 1, 0x7FFF0001);
    m_Logic->PostEvent(gone);
    EXPECT_TRUE(probe.Seen.empty());
    // The commanded entity exists and belongs to the sender, but the second one does not exist.
    // The command is dropped as a whole, so own receives no event with a dangling id.
    EGL::CNetEvent2Entities toNobody(0x21046, 1, own, 0x7FFF0001);
    m_Logic->PostEvent(toNobody);
    EXPECT_TRUE(probe.Seen.empty());
    Destroy();  // while the feedback recorder lives
}

// Needs no base class, since Connect binds the object and its method directly. An event without an
// entity is recorded with -1.
class CNetEventRecorder {
public:
    void OnEvent(Tw::CEvent& event) {
        auto* entity = dynamic_cast<EGL::CNetEventEntityID*>(&event);
        Seen.push_back(std::to_string(event.GetEventId()) + ":" + std::to_string(entity ? entity->EntityID : -1));
    }
    std::vector<std::string> Seen;
};

// The logic's feedback leaves through the net-event signal, which goes
// with the logic: the next logic's signal has none of the old slots.
TEST_F(CGameLogicDispatch, FeedbackLeavesThroughTheNetEventSignalOfTheLogic) {
    Create();
    CNetEventRecorder recorder;
    // The connection is made after Create because the signal's slots go with the logic.
    Tw::Connect(EGL::GetNetEventSignal(), &recorder, &CNetEventRecorder::OnEvent);
    EGL::CEntityCreator creator;
    creator.EntityType = kOtherType;
    creator.PlayerID = 1;
    const int32_t id = static_cast<int32_t>(m_Logic->CreateEntity(creator, true));
    EGL::CNetEventEntityID ability(0x2101C, 1, id);
    m_Logic->PostEvent(ability);
    EGL::CEntity* leaving = EGL::GetEntityManager()->LookupEntityByID(static_cast<uint32_t>(id));
    // The ability command accounts for the 0x23012 entry. Taking the entity out and deleting it
    // may add one 0x23010 between them, not one for each call.
    leaving->RemoveFromWorld(false);
    leaving->Delete(false);
    const std::string entity = std::to_string(id);
    EXPECT_EQ(recorder.Seen, (std::vector<std::string>{std::to_string(0x23012) + ":" + entity,
                                                       std::to_string(0x23010) + ":" + entity}));
    Destroy();
    EXPECT_TRUE(EGL::GetNetEventSignal().IsEmpty());
    Create();
    recorder.Seen.clear();
    // The recorder was not connected again after the second Create. A slot left over from the
    // first logic would put an entry into Seen.
    EGL::CFeedbackEventSimple simple(0x23004, 1, 5, 3, 0);
    EGL::PostNetEvent(simple);
    EXPECT_TRUE(recorder.Seen.empty());
}

// A handler that posts a further command runs it before it goes on.
class CNestingProbe {
public:
    void Outer(Tw::CEvent& event) {
        Calls.push_back("outer begins");
        // The inner command can live on the stack because PostEvent returns after its handlers
        // have run.
        EGL::CNetEvent inner(event.GetEventId() + 1, 1);
        Logic->PostEvent(inner);
        Calls.push_back("outer ends");
    }
    void Inner(Tw::CEvent&) { Calls.push_back("inner"); }
    void Second(Tw::CEvent&) { Calls.push_back("second"); }
    std::vector<std::string> Calls;
    EGL::CGameLogic* Logic = nullptr;
};

TEST_F(CGameLogicDispatch, NestedCommandsRunInsideTheirPoster) {
    Create();
    CNestingProbe probe;
    probe.Logic = m_Logic;
    m_Logic->AddHandler(kDispatchProbeId, EGL::NewHandler<Tw::CEvent>(&probe, &CNestingProbe::Outer));
    m_Logic->AddHandler(kDispatchProbeId, EGL::NewHandler<Tw::CEvent>(&probe, &CNestingProbe::Second));
    m_Logic->AddHandler(kDispatchProbeId + 1, EGL::NewHandler<Tw::CEvent>(&probe, &CNestingProbe::Inner));
    EGL::CNetEvent command(kDispatchProbeId, 1);
    m_Logic->PostEvent(command);
    // Second shares the id with Outer and was registered after it, so it waits until Outer has
    // returned, including the nested post. Queued commands would instead put "inner" after "outer
    // ends".
    EXPECT_EQ(probe.Calls, (std::vector<std::string>{"outer begins", "inner", "outer ends", "second"}));
}

TEST_F(CGameLogicDispatch, ReplacingAnEntityTakesItOutOfTheWorldOnce) {
    Create();
    EGL::CEntityCreator creator;
    creator.EntityType = kOtherType;
    creator.PlayerID = 4;
    const uint32_t id = m_Logic->CreateEntity(creator, true);
    // The pointer is fetched before the command is posted, since the id can no longer be used for
    // a lookup afterwards.
    EGL::CEntity* entity = EGL::GetEntityManager()->LookupEntityByID(id);
    CDeliveryProbe probe;
    entity->AddEventHandler(0x20024, EGL::NewHandler<Tw::CEvent>(&probe, &CDeliveryProbe::Record));
    EGL::CNetEventEntityID command(EGL::COMMAND_REPLACE_ENTITY, 4, static_cast<int32_t>(id));
    m_Logic->PostEvent(command);
    EXPECT_EQ(probe.Seen, (std::vector<std::string>{"20024"}));  // the second handler finds it gone
    EXPECT_FALSE(EGL::IsValidEntityId(id));
    // The command ended the validity of the id but left the object itself in existence, so the
    // test deletes it through the pointer it kept.
    entity->Delete(false);
}

// 0x21042 refreshes the landscape's pathfinding layers and drops the table
// of local-to-global references, each once per turn and only between turns.
TEST_F(CGameLogicDispatch, TheRefreshCommandActsOncePerTurn) {
    MakeLuaState();
    Create();
    m_Logic->SetLandscape(std::make_unique<CLoggedLandscape>(m_Log, "landscape"));
    EGL::CNetEvent refresh(EGL::COMMAND_REFRESH, 1);
    // Restores both observed things before each post: a fresh table that the command may drop, and
    // an empty log. Clearing also removes whatever a preceding ExecuteTurn logged, so each check
    // sees the effect of one post.
    auto post = [&] {
        Run("__L2GRefs = {}");
        m_Log.clear();
        m_Logic->PostEvent(refresh);
    };
    post();  // turn 0 is the turn both remember at first
    EXPECT_TRUE(m_Log.empty());
    EXPECT_EQ(Global("__L2GRefs"), "table");
    m_Logic->ExecuteTurn();
    post();
    EXPECT_EQ(m_Log, TLog{"turn landscape"});
    EXPECT_EQ(Global("__L2GRefs"), "nil");
    // The turn has not advanced since the last refresh, so this post does nothing and the new
    // table survives.
    post();
    EXPECT_TRUE(m_Log.empty());
    EXPECT_EQ(Global("__L2GRefs"), "table");
    m_Logic->ExecuteTurn();
    m_Logic->SetMapLoading(true);
    post();
    EXPECT_TRUE(m_Log.empty());
    m_Logic->SetMapLoading(false);
    // The post refused during map loading did not use up the turn: without another ExecuteTurn,
    // the same command now refreshes.
    post();
    EXPECT_EQ(m_Log, TLog{"turn landscape"});
}

TEST_F(CGameLogicDispatch, TraitorTypeAndQuestCallbacksGoToTheGlobalState) {
    MakeLuaState();
    Create();
    auto players = std::make_unique<CLoggedPlayers>(m_Log, "players");
    players->SetupSlots = {{1, 1}};
    m_Logic->SetPlayerManager(std::move(players));
    // Each callback appends its argument and a semicolon, so the final string shows the number and
    // order of calls. The "or ''" covers the first call, when the variable is still nil.
    Run("function GameCallback_SetTraitorType(t) Traitor = (Traitor or '') .. t .. ';' end "
        "function GameCallback_GoodsSendDuringQuest(v) Goods = (Goods or '') .. v .. ';' end");
    // The text is an entity type name here, not a script, and the callback runs in the global
    // state although the last argument is false.
    EGL::CNetEventScriptCommand known(EGL::COMMAND_SET_TRAITOR_TYPE, 1, "PU_Other", false);
    EGL::CNetEventScriptCommand unknown(EGL::COMMAND_SET_TRAITOR_TYPE, 1, "PU_Nobody", false);
    m_Logic->PostEvent(known);
    m_Logic->PostEvent(unknown);
    // A name that matches no type still reaches the callback, as 0, so the string holds the known
    // type followed by "0;".
    EXPECT_EQ(Global("Traitor"), std::to_string(kOtherType) + ";0;");
    EGL::CNetEventInteger goods(0x21066, 1, 40);
    // Player 6 has no entry in SetupSlots, so the 50 is not passed on and Goods ends as "40;".
    EGL::CNetEventInteger noPlayer(0x21066, 6, 50);
    m_Logic->PostEvent(goods);
    m_Logic->PostEvent(noPlayer);
    EXPECT_EQ(Global("Goods"), "40;");
}

}  // namespace

}  // namespace GameLogicTest
