#pragma once
// EAI::CCore: where the game logic and the AI meet.  The logic ticks it once
// per turn and tells it of entity events, which it hands to the AI player
// of the entity's owner; it keeps the AI's global facts, the short-lived
// registry of area definitions that scripts fill, the pause flag and the
// script state, and it writes and reads the AI's save file "GlobalAI.bin".
// One core exists per process: GetAICore makes it, DestroyAICore ends it.

#include <array>
#include <cstdint>
#include <map>

#include "AI/Facts/Fact.h"
#include "AI/Goals/AIHost.h"
#include "AI/Military/AreaDefinition.h"
#include "AI/Players/AIPlayer.h"
#include "EGameLogic/Entities/Services/AIInterface.h"

namespace EGL {
class CEntity;
}

namespace Tw {
class IFileSystem;
class ISerializer;
}  // namespace Tw

namespace EAI {

// The AI's own view of the core: the same table of operations.
class IAICoreInterface : public EGL::IAIInterface {};

// Goods, entity types and categories the AI needs, looked up by name when a
// map starts and after a load; 0 until then.
struct SSharedIDs {
    static constexpr const char* kGoodNames[] = {"G_Sword", "G_Bow",  "G_SiegeEnginePart",
                                                 "G_Stone", "G_Iron", "G_TorchAmmunition"};
    static constexpr const char* kEntityTypeNames[] = {
        "U_MilitaryCatapult",        "U_CatapultCart",          "U_SiegeTowerCart",     "U_MilitarySiegeTower",
        "U_BatteringRamCart",        "U_MilitaryBatteringRam",  "U_MilitaryLeader",     "U_MilitarySword",
        "U_MilitaryBow",             "U_MilitarySword_RedPrince", "U_MilitaryBow_RedPrince", "U_MilitaryBallista",
        "U_MilitaryTrap",            "U_SiegeEngineCart",       "U_AmmunitionCart",     "B_Outpost_ME",
        "B_Outpost_NA",              "B_Outpost_NE",            "B_Outpost_SE",         "S_AIHomePosition",
        "S_AIAreaDefinition"};
    static constexpr const char* kCategoryNames[] = {"SpecialBuilding", "Wall",         "CityWallSegment",
                                                     "PalisadeSegment", "CityWallGate", "FarmBuilding"};

    std::array<uint32_t, std::size(kGoodNames)> Goods{};
    std::array<uint32_t, std::size(kEntityTypeNames)> EntityTypes{};
    std::array<uint32_t, std::size(kCategoryNames)> Categories{};

    // The ID of a name of the three lists; 0 for an unknown or unresolved one.
    uint32_t Get(const char* name) const;
    void Resolve();
};

class CCore final : public IAICoreInterface, public IAIHost {
public:
    enum : uint32_t {
        FlagFresh = 1,   // no AI turn has run yet
        FlagPaused = 2,  // AI turns are skipped
    };
    static constexpr uint32_t kFirstAreaDefinition = 30;
    static constexpr const char* kSaveFileName = "GlobalAI.bin";

    CCore();
    ~CCore() override;
    CCore(const CCore&) = delete;
    CCore& operator=(const CCore&) = delete;

    // --- the logic's operations ----------------------------------------------------------------
    void ExecuteTurn(uint32_t turn) override;
    void OnEntityCreated(uint32_t entityId) override;
    void OnEntityRemoved(uint32_t entityId) override;
    void OnEntityHurt(uint32_t entityId, int32_t damage) override;
    void OnEntityDestroyed(uint32_t entityId) override;
    void OnUpgradeLevelCollapsed(uint32_t buildingId) override;
    void OnLeaderDeleted(uint32_t entityId) override { OnEntityDestroyed(entityId); }
    bool OnEntityAttacked(uint32_t victimId, uint32_t attackerId) override;
    void OnBuildingBurning(uint32_t buildingId) override;
    void OnUnitAttachedToWarMachine(uint32_t unitId, int32_t player) override;
    void OnUnitReplaced(uint32_t oldUnitId, uint32_t newUnitId) override;
    void OnUnitLeftSiegeTower(uint32_t oldUnitId, uint32_t newUnitId) override;
    void OnUnitEnteredCity(uint32_t unitId) override;
    void OnTerritoryOwnershipChanged(int32_t territory, int32_t player) override;
    void CreateAIPlayer(int32_t player) override;
    void RemoveAIPlayer(int32_t player) override;
    void OnUnitMountingWall(uint32_t segmentId, uint32_t unitId) override;
    void OnUnitMountingBuilding(uint32_t buildingId, uint32_t unitId) override;
    void OnGuardStarted(int32_t unused, uint32_t guardedId, uint32_t guardId) override;
    // Keeps the state and registers the AI's script tables into it.
    void SetLuaState(EScr::CLuaState* state) override;
    void OnMapStarted() override;
    void RemoveAllAIPlayers() override { m_Players.RemoveAll(); }
    void SaveAI(EGL::IAISaveContainer& container, bool binary) override;
    void LoadAI() override;

    // Reads the save file from the file system; nothing when it is missing
    // (or a folder).  A bad file throws the serializer's exception and leaves
    // the AI as it was.
    void LoadAIFrom(Tw::IFileSystem& fileSystem);
    // The block "Core" alone, in either direction.
    void SerializeCore(Tw::ISerializer* serializer);

    // --- what goals and tasks ask of the core ---------------------------------------------------
    CAIPlayer* FindAIPlayer(int32_t player) override { return m_Players.GetAIPlayer(player, false); }
    EScr::CLuaState* GetScriptState() override { return m_LuaState; }
    CMilitaryUnitManager* FindUnitManager(int32_t player) override;

    // --- the area-definition registry ----------------------------------------------------------
    // A new empty area definition under the next number (30, 31, ...).
    uint32_t CreateAreaDefinition();
    // Nothing for a number that is not registered.
    void AddTerritoryToAreaDefinition(uint32_t number, int32_t territory);
    void AddEntityToAreaDefinition(uint32_t number, int32_t entity, float radiusInSquares);
    // A copy of the definition, taken out of the registry (an empty one for
    // a number that is not registered).
    CAreaDefinition TakeAreaDefinition(uint32_t number);
    bool HasAreaDefinition(uint32_t number) const { return m_AreaDefinitions.count(number) != 0; }
    size_t GetAreaDefinitionCount() const { return m_AreaDefinitions.size(); }

    // --- state ---------------------------------------------------------------------------------
    uint32_t GetFlags() const { return m_Flags; }
    bool IsPaused() const { return (m_Flags & FlagPaused) != 0; }
    void TogglePause() { m_Flags ^= FlagPaused; }
    CAIPlayerHandler& GetPlayerHandler() { return m_Players; }
    FS::CFactCollection& GetFacts() { return m_Facts; }
    EScr::CLuaState* GetLuaState() const { return m_LuaState; }
    const SSharedIDs& GetSharedIDs() const { return m_SharedIDs; }

private:
    // The owner's AI player of a live entity (active ones only when asked);
    // null when the entity is gone or its owner has none.
    CAIPlayer* OwnerAI(uint32_t entityId, bool activeOnly, EGL::CEntity** entity = nullptr) const;
    // A building that was destroyed or lost a level: its player's facts of
    // damaged and burning buildings are out of date.
    void ForgetBuilding(CAIPlayer& ai, EGL::CEntity& building);
    // A building of an active player is lost: its facts and rebuild orders.
    void LoseBuilding(CAIPlayer& ai, EGL::CEntity& building);
    // The new unit joins the old unit's army; its record, or null when
    // either unit has none.
    CMilitaryUnitInfo* JoinReplacedUnit(uint32_t oldUnitId, uint32_t newUnitId);

    EScr::CLuaState* m_LuaState = nullptr;
    CAIPlayerHandler m_Players;
    FS::CFactCollection m_Facts;
    std::map<uint32_t, CAreaDefinition> m_AreaDefinitions;
    uint32_t m_NextAreaDefinition = kFirstAreaDefinition;
    uint32_t m_Flags = FlagFresh;
    SSharedIDs m_SharedIDs;
};

// The core, made on first use.
CCore* GetAICore();
// The same core as the logic sees it.
EGL::IAIInterface* GetAIInterface();
// Frees the fact definitions and the core; nothing when there is none.
void DestroyAICore();

}  // namespace EAI
