// Creation and destruction of the game logic: the singleton, the fixed
// orders, the process-wide pointers and the command registrations.

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "EGameLogic/Areas/RectangleAreaDefinitionCache.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/GameLogic/tests/GameLogicTestSupport.h"
#include "EGameLogic/Military/MilMetaFormationManager.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/System/MessageTracer.h"
#include "TwLib/System/Registry.h"

namespace GameLogicTest {

namespace {

using CGameLogicLifetime = CGameLogicTest;

// An entity that makes another one as it leaves the world, as a building
// that loses its worker sends for a new one.
class CLifetimeReplacingEntity final : public CLoggedEntity {
public:
    // The same number serves as the registration key below and as the class set in the fixture's
    // other entity properties, which is how an ordinary CreateEntity call comes to make this
    // class.
    static constexpr uint32_t kClassId = 0x7E57101Au;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The base class takes the entity out of the world first, so the request for a new entity
    // comes from one that has already left. The log line carries the ID that CreateEntity
    // returned, and "made entity 0" therefore means that nothing was made.
    void RemoveFromWorld(bool keepEffect) override {
        CLoggedEntity::RemoveFromWorld(keepEffect);
        EGL::CEntityCreator creator;
        creator.EntityType = 1;  // (the logged type)
        const uint32_t made = EGL::GetGameLogic()->CreateEntity(creator, false);
        // The log is reached through a pointer that may be null, in which case the attempt is
        // still made but not recorded.
        if (LoggedEntityLog() != nullptr) LoggedEntityLog()->push_back("made entity " + std::to_string(made));
    }
};

TW_REGISTER_CLASS(CLifetimeReplacingEntity, CLifetimeReplacingEntity::kClassId);

TEST_F(CGameLogicLifetime, CreationIsASingletonAndDestroyClearsEveryAccessor) {
    EGL::CGameLogic* logic = Create();
    ASSERT_NE(logic, nullptr);
    // The second call passes a new init record and still gets the first object. The single "make
    // roads" line shows that no second set of parts was made and dropped along the way.
    EXPECT_EQ(EGL::CreateGameLogic(MakeInit()), logic);
    EXPECT_EQ(std::count(m_Log.begin(), m_Log.end(), "make roads"), 1);
    EXPECT_EQ(EGL::GetGameLogic(), logic);

    const EGL::SLogicPointers& published = EGL::GetLogicPointers();
    EXPECT_EQ(published.GameLogic, logic);
    EXPECT_EQ(published.EntityManager, EGL::GetEntityManager());
    EXPECT_NE(published.LogicProperties, nullptr);
    EXPECT_EQ(published.EntitiesProps, &m_EntitiesProps);
    EXPECT_EQ(published.OutsideListener, &m_AI);
    // These tables are named one by one here, so a table added to the published pointers has to be
    // added to this list to be covered.
    for (Tw::CIDManager* manager :
         {published.Needs, published.AttachmentTypes, published.PlacementStates, published.HistoryTaskTypes,
          published.HistoryTaskFailures, published.HistoryFleeReasons, published.HistoryIdleReasons,
          published.LoggerTasks, published.Technologies, published.TechnologyCategories, published.EntityTypes}) {
        EXPECT_NE(manager, nullptr);
    }
    EXPECT_EQ(EGL::GetEntityServices().Logic, logic);
    EXPECT_NE(EGL::GetRectangleAreaDefinitionCache(), nullptr);
    // The write index tells a running tracer from a stopped one: zero or more while a logic lives,
    // -1 after it has gone.
    EXPECT_GE(Tw::GetMessageTracer()->GetWriteIndex(), 0);
    EXPECT_EQ(logic->GetCurrentTurn(), 0u);
    EXPECT_TRUE(logic->IsBetweenTurns());
    EXPECT_TRUE(logic->IsFoWActive);
    EXPECT_FALSE(logic->GlobalInvulnerability);
    // Players and landscape are still null because Create alone makes no map.
    EXPECT_EQ(logic->GetPlayerManager(), nullptr);
    EXPECT_EQ(logic->GetLandscape(), nullptr);

    Destroy();
    EXPECT_EQ(EGL::GetGameLogic(), nullptr);
    // Comparing with a default-made record covers the pointers as a whole, so they need not be
    // listed again here.
    EXPECT_EQ(EGL::GetLogicPointers(), EGL::SLogicPointers());
    EXPECT_EQ(EGL::GetEntityManager(), nullptr);
    EXPECT_EQ(EGL::GetEntityServices().Logic, nullptr);
    EXPECT_EQ(EGL::GetEntityServices().ScriptTriggers, nullptr);
    EXPECT_EQ(EGL::GetRectangleAreaDefinitionCache(), nullptr);
    EXPECT_EQ(EGL::GetLogicConstantsEx1(), nullptr);
    EXPECT_EQ(EGL::CStaticEntityTypeID::GetIDManager(), nullptr);
    EXPECT_EQ(Tw::GetMessageTracer()->GetWriteIndex(), -1);  // frozen
    // The lookup by key has to fail as well. A key still registered after the logic has gone would
    // lead callers to a destroyed manager.
    EXPECT_EQ(Tw::GetIDManagerByKey(EGL::CStaticNeedID::kIDManagerKey), nullptr);
    EXPECT_EQ(Tw::GetIDManagerByKey(EGL::CStaticAttachmentTypeID::kIDManagerKey), nullptr);

    // A new one can be made once the old is gone.
    EXPECT_NE(Create(), nullptr);
}

// Every logic enters the attachment types into a manager of its own, with
// the same numbers each time.
TEST_F(CGameLogicLifetime, EachLogicKnowsTheAttachmentTypesByTheirNumbers) {
    // The second round is the real test: numbers that carried on from the first logic, or names
    // that were entered twice, would show in the lookups and in the name count.
    for (int round = 0; round < 2; ++round) {
        Create();
        const Tw::CIDManager* attachments = EGL::GetLogicPointers().AttachmentTypes;
        ASSERT_NE(attachments, nullptr);
        EXPECT_EQ(Tw::GetIDManagerByKey(EGL::CStaticAttachmentTypeID::kIDManagerKey), attachments);
        // One entry is looked up from name to number and another from number to name, so both
        // directions of the table are covered.
        EXPECT_EQ(attachments->GetIDByName("ATTACHMENT_LEADER_SOLDIER"), 12u);
        EXPECT_STREQ(attachments->GetName(0x20001).c_str(), "ATTACHMENT_FIRE_BURNING_ENTITY");
        EXPECT_EQ(attachments->GetNameCount(), EGL::kAttachmentTypeCount);
        Destroy();
    }
}

// Meta-formations are made by the logic's own manager: an ID is the slot
// with its reuse count; a full manager makes none; the manager goes with
// the logic.
TEST_F(CGameLogicLifetime, MetaFormationsComeFromTheirManager) {
    // A default set of parts replaces the fixture's own for this test, so the logic works with the
    // real meta-formation manager and not with the logged one.
    EGL::CGameLogicParts own;
    EGL::CGameLogicParts* previous = EGL::SetGameLogicParts(&own);
    Create();
    EGL::CMilMetaFormationManager* manager = EGL::CMilMetaFormationManager::Get();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(EGL::GetLogicPointers().MetaFormationManager, manager);
    // The low half of the ID is the slot and the high half the reuse count, so 0x10001 is slot 1
    // on its first use.
    EXPECT_EQ(m_Logic->CreateMetaFormation(), 0x10001u);
    EXPECT_EQ(m_Logic->CreateMetaFormation(), 0x10002u);
    // Slot 2 becomes free here and the next creation takes it again with its count raised, giving
    // 0x20002. The old ID 0x10002 stays unknown, so a kept ID cannot reach the newcomer.
    manager->DestroyMetaFormation(0x10002u);
    EXPECT_FALSE(manager->HasMetaFormation(0x10002u));
    EXPECT_EQ(m_Logic->CreateMetaFormation(), 0x20002u);
    // Slots 1 and 2 are taken at this point, so the loop makes 1022 more and fills all 1024. The
    // creation after it gets 0, and the number of items stays at 1024.
    for (uint32_t made = 3; made <= 1024; ++made) ASSERT_NE(m_Logic->CreateMetaFormation(), 0u) << made;
    EXPECT_EQ(m_Logic->CreateMetaFormation(), 0u);
    EXPECT_EQ(manager->GetNumberOfItems(), 1024);
    Destroy();
    EXPECT_EQ(EGL::CMilMetaFormationManager::Get(), nullptr);
    // The earlier parts are put back only after Destroy, so the logic is made and torn down with
    // the same set, and before the local one goes out of scope.
    EGL::SetGameLogicParts(previous);
}

TEST_F(CGameLogicLifetime, PartsAreMadeAndDeletedInTheirOrder) {
    // The script state has to exist before Create, as a logic made without one has no trigger
    // system and the "make triggers" line would be absent.
    MakeLuaState();
    Create();
    // The checkpoints are part of the comparison, so a part that moves across one fails the test
    // even if the parts keep their order among themselves.
    EXPECT_EQ(m_Log, (TLog{"make seasons", "checkpoint 1", "checkpoint 2", "checkpoint 3", "checkpoint 4",
                           "make roads", "make effects", "make meta-formations", "make walls", "checkpoint 5",
                           "make territories", "checkpoint 6", "make animation sets", "make task lists",
                           "make triggers", "checkpoint 7", "checkpoint 8", "checkpoint 9", "checkpoint 10",
                           "checkpoint 11", "make weather", "checkpoint 12", "checkpoint 13", "make scripting",
                           "checkpoint 14", "checkpoint 15"}));
    m_Log.clear();
    Destroy();
    // Teardown is not creation in reverse. Seasons are made first and deleted last, but roads are
    // made before walls and deleted after them, so a new part needs a deliberate place in both
    // lists.
    EXPECT_EQ(m_Log, (TLog{"delete effects", "delete territories", "delete walls", "delete weather",
                           "delete scripting", "delete roads", "delete meta-formations", "delete task lists",
                           "delete animation sets", "delete triggers", "delete seasons"}));
}

TEST_F(CGameLogicLifetime, WithoutScriptStatesThereIsNoTriggerSystem) {
    Create();
    // No script state was made before Create, in contrast to the order test above.
    EXPECT_EQ(std::count(m_Log.begin(), m_Log.end(), "make triggers"), 0);
    EXPECT_EQ(m_Logic->GetGlobalScript(), nullptr);
    EXPECT_EQ(EGL::GetLogicPointers().ScriptTriggerSystem, nullptr);
}

TEST_F(CGameLogicLifetime, LiveEntitiesAreDeletedBeforeTheEntityManagerGoes) {
    Create();
    EGL::CEntityCreator creator;
    creator.EntityType = kLoggedType;
    const uint32_t first = m_Logic->CreateEntity(creator, false);
    const uint32_t second = m_Logic->CreateEntity(creator, false);
    ASSERT_NE(first, 0u);
    m_Log.clear();
    Destroy();
    // Entities go right after the effects and before the territories, in the order they were made.
    // No "delete triggers" line appears, since this logic has no script state.
    EXPECT_EQ(m_Log, (TLog{"delete effects", "delete entity " + std::to_string(first),
                           "delete entity " + std::to_string(second), "delete territories", "delete walls",
                           "delete weather", "delete scripting", "delete roads", "delete meta-formations",
                           "delete task lists", "delete animation sets", "delete seasons"}));
}

TEST_F(CGameLogicLifetime, NoEntityIsMadeWhileTheLogicTearsDown) {
    // The first entity's slot is free when the second one leaves: an entity
    // made then would take it behind the sweep and outlive the logic.
    m_OtherProps.Class = CLifetimeReplacingEntity::kClassId;
    Create();
    EGL::CEntityCreator creator;
    // The plain entity is made first so that it has the earlier slot, which is what puts a free
    // slot behind the sweep when the second one leaves.
    creator.EntityType = kLoggedType;
    const uint32_t logged = m_Logic->CreateEntity(creator, false);
    creator.EntityType = kOtherType;
    const uint32_t replacing = m_Logic->CreateEntity(creator, false);
    ASSERT_NE(logged, 0u);
    ASSERT_NE(replacing, 0u);
    m_Log.clear();
    Destroy();
    // The next line takes four entries by iterator, so a shorter log must stop the test here.
    ASSERT_GE(m_Log.size(), 4u);
    const TLog entities(m_Log.begin(), m_Log.begin() + 4);
    // The "made entity 0" line stands before both delete lines: the second entity leaves the world
    // before either object is deleted, and its request is already refused by then.
    EXPECT_EQ(entities, (TLog{"delete effects", "made entity 0", "delete entity " + std::to_string(logged),
                              "delete entity " + std::to_string(replacing)}));
}

TEST_F(CGameLogicLifetime, AddOnConstantsExistOnlyWithExtraNumberOne) {
    for (uint32_t extra : {0u, 2u, 1u}) {
        EGL::SGameLogicInit init = MakeInit();
        init.ExtraNumber = extra;
        Create(init);
        EXPECT_EQ(m_Logic->GetExtraNumber(), extra);
        // Both sides are truth values, so the constants must exist for 1 and must be absent for 0
        // and 2.
        EXPECT_EQ(EGL::GetLogicConstantsEx1() != nullptr, extra == 1) << extra;
        Destroy();
        EXPECT_EQ(EGL::GetLogicConstantsEx1(), nullptr);
    }
}

TEST_F(CGameLogicLifetime, InitRecordFlagsAndLogicProperties) {
    EGL::SGameLogicInit init = MakeInit();
    init.TerritoryClaimsOff = 1;
    init.Reserved = 77;
    Create(init);
    EXPECT_TRUE(m_Logic->GetTerritoryClaimsOff());
    EXPECT_EQ(EGL::GetLogicPointers().Reserved, 77u);
    // The expected value is read from the logic properties and not written out, so the test holds
    // whichever way the data sets it.
    EXPECT_EQ(m_Logic->GetReservationPrioritiesOff(),
              m_Logic->GetLogicProperties()->GetDisableReservationPriorities());
    EXPECT_EQ(m_Logic->AreScriptCommandsAllowed(), Tw::IsDevelopmentMachine());
}

// 101 command ids from 0x21002 to 0x2106D, 0x21042 and 0x2103B twice; the
// ids without a command are left out.
TEST_F(CGameLogicLifetime, CommandHandlersAre103RegistrationsFor101Ids) {
    Create();
    const auto& entries = m_Logic->GetHandlers().GetEntries();
    EXPECT_EQ(entries.size(), 103u);
    // The set drops repeated ids while the map counts them, so 103 entries with two ids entered
    // twice leave 101.
    std::set<int32_t> ids;
    std::map<int32_t, int> counts;
    for (const auto& entry : entries) {
        ids.insert(entry.first);
        ++counts[entry.first];
        EXPECT_GE(entry.first, 0x21002);
        EXPECT_LE(entry.first, 0x2106D);
    }
    EXPECT_EQ(ids.size(), 101u);
    EXPECT_EQ(counts[0x21042], 2);
    EXPECT_EQ(counts[0x2103B], 2);
    // The range 0x21002 to 0x2106D spans 108 numbers. Seven of those listed here lie inside it,
    // which leaves the 101 ids counted above; 0x21001 lies just below the range.
    for (int32_t missing : {0x21001, 0x2100C, 0x21018, 0x21019, 0x2101A, 0x2101E, 0x21033, 0x21043}) {
        EXPECT_EQ(ids.count(missing), 0u) << std::hex << missing;
    }
}

// A constructor that fails (no Logic.xml) leaves nothing behind: the next
// logic can be made.
TEST_F(CGameLogicLifetime, AFailedConstructionLeavesNothingSet) {
    Tw::GetFileSystemMgr()->UnmountAll();
    EXPECT_THROW(Create(), Tw::CException);
    // Create ended in an exception and no Destroy follows, so the fixture's pointer is cleared by
    // hand.
    m_Logic = nullptr;
    EXPECT_EQ(EGL::GetGameLogic(), nullptr);
    EXPECT_EQ(EGL::GetLogicPointers(), EGL::SLogicPointers());
    EXPECT_EQ(EGL::GetEntityManager(), nullptr);
    // Equal counts are asked for, not a fixed number, so this holds whether construction failed
    // before or after the seasons were made.
    EXPECT_EQ(std::count(m_Log.begin(), m_Log.end(), "make seasons"),
              std::count(m_Log.begin(), m_Log.end(), "delete seasons"));
    // The data has to be mounted again first, or the next Create would fail for the same reason.
    MountSampleData();
    EXPECT_NE(Create(), nullptr);
}

}  // namespace

}  // namespace GameLogicTest
