/*
 * Runs a real game logic over the sample data, so that tests can place entities, play turns, save,
 * restore and compare the outcome. SetUp mounts the folders, loads the type data and builds the
 * logic from an init record; Restore builds another logic from that same record and fills it from
 * a snapshot. Most helpers reach the entities through the process-wide managers of the current
 * logic, so they belong between SetUp and TearDown. Entities are passed around as IDs, with 0 for
 * failure, because a pointer does not outlive the logic it came from.
 */
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/Effects/Effect.h"
#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicSnapshot.h"
#include "EGameLogic/Military/MilMetaFormationManager.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/MovingEntities/OccupationGrid.h"
#include "EGameLogic/Players/DiplomacyState.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Settlers/CivilUnitBehavior.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Testing/TestSupport.h"

namespace GGlue::SampleData {
namespace {

namespace fs = std::filesystem;

}  // namespace

// Keeps the loaded type data and the init record made from it together, since the record is used
// again for each logic that Restore creates. Both must outlive the logic.
struct CSampleLogicWorld::STypeData {
    GGlue::CGluePropsMgr Props;
    EGL::SGameLogicInit Init{};
};

// Constructor and destructor are defined here because the smart pointer to STypeData needs the
// complete type to delete it.
CSampleLogicWorld::CSampleLogicWorld() = default;
CSampleLogicWorld::~CSampleLogicWorld() = default;

// Answers 0 when no entity type manager is registered, so it can be called without loaded type
// data.
uint32_t CSampleLogicWorld::TypeOf(const char* name) {
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
    return types != nullptr ? types->GetIDByName(name) : 0;
}

void CSampleLogicWorld::SetUp() {
    Tw::RegisterArchiveCodecs();
    // A test's own files, mounted first, take the place of the sample data's.
    Tw::GetFileSystemMgr()->UnmountAll();
    const std::string overlay = Overlay();
    if (!overlay.empty()) ASSERT_TRUE(Tw::GetFileSystemMgr()->MountDirectory(overlay.c_str(), false, {}));
    ASSERT_TRUE(
        Tw::GetFileSystemMgr()->MountDirectory(GGlue::Testing::SampleSharedDataFolder().c_str(), false, {}));
    // The process ID keeps test processes that run side by side in one temporary folder apart:
    // process 4711 writes samplelogic-4711.log.
    m_LogPath = (fs::path(::testing::TempDir()) / ("samplelogic-" + std::to_string(::getpid()) + ".log")).string();
    ASSERT_TRUE(Tw::OpenLogFile(m_LogPath.c_str(), 0));
    m_TypeData = std::make_unique<STypeData>();
    // The props must be loaded before the record is filled from them. The changes to the record
    // below come after the filling and stay in it, so a logic made later by Restore starts with
    // the same settings.
    m_TypeData->Props.LoadAll(false);
    m_TypeData->Props.FillLogicInitRecord(m_TypeData->Init);
    if (WithAddOn()) m_TypeData->Init.ExtraNumber = 1;
    if (WithScriptState()) {
        // One Lua state serves as both the global and the local script state. The fixture owns it
        // and closes it in TearDown.
        m_Lua = EScr::CreateLuaState(nullptr, 0);
        m_TypeData->Init.GlobalScriptState = m_Lua;
        m_TypeData->Init.LocalScriptState = m_Lua;
    }
    m_Logic = EGL::CreateGameLogic(m_TypeData->Init);
    ASSERT_NE(m_Logic, nullptr);
    m_Logic->CreateNewMap(EGL::SNewMapSize{MapSide(), MapSide()});
}

// Takes things down in the reverse order of their use: the logic first, as it was built on the
// script state and the type data, then these two, and the log after them so that their last
// messages still have a place to go. The null checks matter because TearDown also runs when SetUp
// stopped halfway. Removing the log with an error code keeps a missing file from throwing.
void CSampleLogicWorld::TearDown() {
    if (m_Logic != nullptr) m_Logic->Destroy();
    m_Logic = nullptr;
    if (m_Lua != nullptr) EScr::CloseLuaState(m_Lua);
    m_Lua = nullptr;
    m_TypeData.reset();
    Tw::CloseLog();
    std::error_code error;
    fs::remove(m_LogPath, error);
    Tw::GetFileSystemMgr()->UnmountAll();
}

// Creates an entity and looks it up again, so the caller gets an ID only for an entity that is
// really there, and 0 otherwise. An unknown type name is reported as a test failure with that
// name.
uint32_t CSampleLogicWorld::Make(const char* type, float x, float y, int32_t player) {
    EGL::CEntityCreator creator;
    creator.EntityType = TypeOf(type);
    EXPECT_NE(creator.EntityType, 0u) << type;
    creator.Position = EGL::C2DVector(x, y);
    creator.PlayerID = player;
    creator.Scale = 1.0f;
    const uint32_t id = m_Logic->CreateEntity(creator, true);
    return Entity(id) != nullptr ? id : 0;
}

// The worker gets the player of its building. It is added to the workplace before its behavior
// returns to the framework, so the building already knows the worker at that point. Answers 0 if
// the building, the entity or its civil behavior is missing.
uint32_t CSampleLogicWorld::MakeWorkerOf(uint32_t building, const char* type, float x, float y) {
    auto* workplace = EntityAs<EGL::CBuilding>(building);
    const uint32_t worker = workplace != nullptr ? Make(type, x, y, workplace->PlayerID) : 0;
    EGL::CCivilUnitBehavior* civil = worker != 0 ? Entity(worker)->GetBehavior<EGL::CCivilUnitBehavior>() : nullptr;
    if (civil == nullptr) return 0;
    workplace->AddWorker(*Entity(worker));
    civil->ReturnToFramework();
    return worker;
}

// Answers 0 as soon as one good is refused. If the second of two goods is refused, the storehouse
// and the first good stay in the world although the caller gets no ID.
uint32_t CSampleLogicWorld::MakeStoreHouseWith(float x, float y, std::initializer_list<EGL::CGoodAmount> goods) {
    const uint32_t keep = Make("B_StoreHouse", x, y);
    EGL::CStockBehavior* stock = keep != 0 ? EGL::GetOutStockBehavior(*Entity(keep)) : nullptr;
    if (stock == nullptr) return 0;
    for (const EGL::CGoodAmount& good : goods) {
        if (!stock->AddGood(good, true, false, false)) return 0;
    }
    return keep;
}

// The lookup the other helpers rely on. An entity can still be in the manager while it is marked
// as removed; both cases count as gone here. Null is also the answer for ID 0 and while no entity
// manager exists.
EGL::CEntity* CSampleLogicWorld::Entity(uint32_t id) {
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    EGL::CEntity* entity = entities != nullptr && id != 0 ? entities->LookupEntityByID(id) : nullptr;
    return entity != nullptr && !entity->IsRemoved() ? entity : nullptr;
}

std::vector<uint32_t> CSampleLogicWorld::AllOf(const char* type) {
    std::vector<uint32_t> found;
    const uint32_t wanted = TypeOf(type);
    EGL::CEntityManager* manager = EGL::GetEntityManager();
    // Slots are counted from 1 and the highest used slot is included. Slots in between may be
    // empty, hence the null check. The result is in slot order.
    for (int32_t slot = 1; manager != nullptr && slot <= manager->GetHighestUsedSlot(); ++slot) {
        const EGL::CEntity* entity = manager->GetSlot(slot).Item;
        if (entity != nullptr && !entity->IsRemoved() && entity->EntityType == wanted) found.push_back(entity->GetID());
    }
    return found;
}

// Needs loaded type data, because the effect type manager is used without a null check. Without an
// effect manager the count is 0.
int CSampleLogicWorld::LiveEffects(const char* type) {
    const uint32_t wanted = Tw::GetIDManagerByKey(EGL::kEffectTypesIDManagerKey)->GetIDByName(type);
    const EGL::CEffectManager* effects = EGL::GetEffectManager();
    int count = 0;
    for (int32_t slot = 1; effects != nullptr && slot <= effects->GetHighestUsedSlot(); ++slot) {
        const EGL::CEffect* effect = effects->GetSlot(slot).Item;
        count += effect != nullptr && !effect->IsRemovedFromLogic() && effect->EffectType == wanted ? 1 : 0;
    }
    return count;
}

// The state is set once for each direction, so that both players regard each other as hostile.
void CSampleLogicWorld::MakeHostile(int32_t first, int32_t second) {
    auto* players = dynamic_cast<EGL::CPlayerManager*>(Logic().GetPlayerManager());
    ASSERT_NE(players, nullptr);
    players->SetDiplomacyState(first, second, EGL::DiplomacyStateHostile);
    players->SetDiplomacyState(second, first, EGL::DiplomacyStateHostile);
}

void CSampleLogicWorld::Turns(int32_t count) {
    for (int32_t i = 0; i < count; ++i) m_Logic->ExecuteTurn();
}

// A failed write ends this before Restore, so the running logic stays untouched. Entity pointers
// taken before the call are invalid afterwards and must be looked up again by ID.
void CSampleLogicWorld::Reload() {
    const std::string snapshot = WriteSnapshot("reload");
    ASSERT_FALSE(snapshot.empty());
    Restore(snapshot);
    std::error_code error;
    fs::remove(snapshot, error);
}

// The name is part of the file name, so a test can keep several snapshots at once, while a
// repeated name refers to the same file. The log is taken only when writing fails, as the message
// of a passed check is not evaluated.
std::string CSampleLogicWorld::WriteSnapshot(const char* name) {
    const std::string snapshot =
        (fs::path(::testing::TempDir()) / ("samplelogic-" + std::to_string(::getpid()) + "-" + name + ".s5x")).string();
    const bool written = EGL::WriteLogicSnapshot(*m_Logic, snapshot.c_str());
    EXPECT_TRUE(written) << TakeLog();
    return written ? snapshot : std::string();
}

// The old logic has to go before the new one is made, since the managers are reached through
// process-wide getters. betweenLogics runs while there is no logic and must not use m_Logic. No
// new map is created here; the snapshot supplies the state. A failed assertion returns only from
// this method, so the calling test goes on unless it checks for it.
void CSampleLogicWorld::Restore(const std::string& snapshot, const std::function<void()>& betweenLogics) {
    m_Logic->Destroy();
    if (betweenLogics) betweenLogics();
    m_Logic = EGL::CreateGameLogic(m_TypeData->Init);
    ASSERT_NE(m_Logic, nullptr);
    ASSERT_TRUE(EGL::ReadLogicSnapshot(*m_Logic, snapshot.c_str()));
}

std::map<uint32_t, CSampleLogicWorld::SUnitState> CSampleLogicWorld::Outcome(const std::vector<uint32_t>& units) {
    std::map<uint32_t, SUnitState> states;
    for (uint32_t id : units) {
        // The entry is created before the lookup, so a unit that is gone still appears, with the
        // default state, and a comparison of two outcomes notices it. Positions are cut to whole
        // numbers: 1234.9 becomes 1234, which hides differences in the fraction.
        SUnitState& state = states[id];
        if (const EGL::CEntity* unit = Entity(id)) {
            state.Health = unit->Health;
            state.X = static_cast<int32_t>(unit->Position.X);
            state.Y = static_cast<int32_t>(unit->Position.Y);
        }
    }
    return states;
}

// Checks that nothing still refers to the dead units of the list: neither the occupation grid, nor
// the attachments of living entities, nor the formations. A unit is dead if it is gone or its
// health is below 1. At least one must be dead, or the searches would pass without having tested
// anything.
void CSampleLogicWorld::ExpectNoDeadUnitLeft(const std::vector<uint32_t>& units) {
    std::vector<uint32_t> dead;
    for (uint32_t id : units) {
        const EGL::CEntity* unit = Entity(id);
        if (unit == nullptr || unit->Health < 1) dead.push_back(id);
    }
    EXPECT_FALSE(dead.empty());
    const auto isDead = [&dead](int32_t id) {
        return std::find(dead.begin(), dead.end(), static_cast<uint32_t>(id)) != dead.end();
    };
    EGL::COccupationGrid* grid = EGL::GetEntityServices().OccupationGrid;
    ASSERT_NE(grid, nullptr);
    for (int32_t y = 0; y < grid->GetSide(); ++y) {
        for (int32_t x = 0; x < grid->GetSide(); ++x) {
            // The units of a cell are chained through the units themselves. Looking each one up by
            // its ID must give the same object, which also exposes a removed unit that is not in
            // the list given by the caller.
            for (EGL::CMovingEntity* unit = grid->GetFirstEntity(x, y); unit != nullptr;
                 unit = unit->GetNextInOccupationCell()) {
                EXPECT_EQ(Entity(unit->GetID()), unit) << x << " " << y;
                EXPECT_FALSE(isDead(unit->GetID())) << unit->GetID() << " left at " << x << " " << y;
            }
        }
    }
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    ASSERT_NE(entities, nullptr);
    for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
        const EGL::CEntity* entity = entities->GetSlot(slot).Item;
        // Only living entities have to let go of the dead; what a dead one still holds does not
        // count.
        if (entity == nullptr || entity->Health < 1) continue;
        // An attachment is seen from two sides, so both the observed entities and the observers
        // are searched.
        for (const auto* list : {&entity->ObservedEntities, &entity->ObserverEntities}) {
            for (const EGL::SAttachmentEntry& entry : list->GetEntries()) {
                for (const EGL::SAttachmentPair& pair : entry.Pairs) {
                    EXPECT_FALSE(isDead(pair.ID)) << entity->GetID() << " keeps " << pair.ID;
                }
            }
        }
    }
    // Nor in a meta-formation's members.
    if (const EGL::CMilMetaFormationManager* formations = EGL::CMilMetaFormationManager::Get()) {
        for (int32_t slot = 1; slot <= formations->GetHighestUsedSlot(); ++slot) {
            const EGL::CMilMetaFormation* formation = formations->GetSlot(slot).Item;
            if (formation == nullptr) continue;
            for (const EGL::CMilMetaFormation::SMember& member : formation->GetMembers()) {
                EXPECT_FALSE(isDead(member.EntityID)) << "formation " << formation->GetID() << " keeps "
                                                      << member.EntityID;
            }
        }
    }
}

// The log is closed first so that all written text is in the file when it is read, then opened
// again at the same path for what follows.
std::string CSampleLogicWorld::TakeLog() {
    Tw::CloseLog();
    const std::string text = Tw::Testing::ReadFileBytes(m_LogPath);
    EXPECT_TRUE(Tw::OpenLogFile(m_LogPath.c_str(), 0));
    return text;
}

void CSampleLogicWorld::ExpectSameSnapshots(const std::string& first, const std::string& second) {
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    const std::string a = Tw::Testing::ReadFileBytes(first);
    const std::string b = Tw::Testing::ReadFileBytes(second);
    ASSERT_FALSE(a.empty());
    // Compares with == inside EXPECT_TRUE, so a difference prints one short message instead of two
    // whole binary files. The check above keeps two empty reads from passing as equal.
    EXPECT_TRUE(a == b) << "the saved states differ";
}

void CSampleLogicWorld::RemoveSnapshots(std::initializer_list<std::string> paths) {
    std::error_code error;
    // With an error code, a path that is empty after a failed write, or already removed, is simply
    // passed over.
    for (const std::string& path : paths) fs::remove(path, error);
}

}  // namespace GGlue::SampleData
