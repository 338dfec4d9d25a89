#pragma once
// The parts of the game logic that other subsystems build, as the logic
// object sees them: what it creates, ticks once per turn and destroys.
//
// The logic creates its parts through EGL::CGameLogicParts.  The default
// parts object makes what exists; a part it does not make is absent, and
// the steps that need it are skipped.  Tests install a parts object of
// their own (recording fakes) before the logic is created.

#include <cstdint>
#include <memory>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Effects/EffectCreator.h"

namespace Tw {
class IFileSystem;
class IPostEvent;
class ISerializer;
class CStr;
}  // namespace Tw
namespace EScr {
class CLuaState;
}

namespace EGL {

class CClutterRegionArray;
class CLandscape;
class CLandscapeBase;
class IGameSetupPlayers;
class IPlayersForEntities;
class ITaskListSource;

// A part whose state a saved game keeps: it reads or writes its state
// inside the block the logic opens for it.  Parts without this interface
// leave their block empty (and find nothing in it when a game is loaded).
class ISavedState {
public:
    virtual void SerializeState(Tw::ISerializer* serializer) = 0;
    // A part whose stored form has grown writes its block with a later
    // version and reads a block of the version found.
    virtual uint32_t GetSavedStateVersion() const { return 1; }
    virtual void SerializeStateOfVersion(Tw::ISerializer* serializer, uint32_t /*version*/) {
        SerializeState(serializer);
    }

protected:
    ~ISavedState() = default;
};

// An owned part whose working the logic does not use (road and wall
// managers, territory manager, animation sets): it is only created and
// destroyed in its place of the order.
class ILogicPart {
public:
    virtual ~ILogicPart() = default;
};

// A meta formation as the group orders read it.
struct SMetaFormationInfo {
    std::vector<uint32_t> Members;
    C2DVector Target;
    float Orientation = 0.0f;
    bool Ready = false;  // the formation's own readiness check
};

// Where a member of a new meta formation is to go (HasPlace false: the
// formation gave it no place).
struct SMetaFormationPlace {
    bool HasPlace = false;
    C2DVector Place;
};

// The military meta-formations; ticked first in every turn.
class IMetaFormationManager {
public:
    virtual ~IMetaFormationManager() = default;
    virtual void ExecuteTurn() = 0;
    // Removes every formation (the logic empties the manager before it goes).
    virtual void RemoveAll() = 0;
    // Makes a new, empty meta-formation entered into the manager; its ID, 0
    // when the manager is full.
    virtual uint32_t CreateMetaFormation() = 0;
    // Whether a formation of the ID exists.
    virtual bool HasMetaFormation(uint32_t /*id*/) const { return false; }
    // The member whose pace the others keep; 0 for none or an unknown ID.
    virtual uint32_t GetMetaFormationPaceMaker(uint32_t /*id*/) const { return 0; }
    virtual void SetMetaFormationSpeedFactor(uint32_t /*id*/, float /*factor*/) {}
    // Takes the entity out of the formation; the members left (0 for an
    // unknown ID).
    virtual int32_t RemoveMetaFormationMember(uint32_t /*id*/, uint32_t /*entityId*/) { return 0; }
    virtual void DestroyMetaFormation(uint32_t /*id*/) {}
    // The formation's player-sector kind; false for an unknown ID.
    virtual bool GetMetaFormationPlayerSectorType(uint32_t /*id*/, int32_t& /*type*/) const { return false; }
    // Members, target, orientation and readiness; false for an unknown ID.
    virtual bool GetMetaFormationInfo(uint32_t /*id*/, SMetaFormationInfo& /*info*/) const { return false; }
    // Gives the formation its target and orientation, adds the members and
    // computes their places (one entry per member given; a member that
    // could not join has none).  A formation no member could join goes.
    virtual void SetUpMetaFormation(uint32_t /*id*/, const C2DVector& /*target*/, float /*orientation*/,
                                    const std::vector<uint32_t>& members, std::vector<SMetaFormationPlace>& places) {
        places.assign(members.size(), SMetaFormationPlace());
    }

    // The entity leaves the formation; a formation left with fewer than 2
    // members goes.  Nothing for a formation that does not exist.
    void LeaveMetaFormation(uint32_t id, uint32_t entityId) {
        if (HasMetaFormation(id) && RemoveMetaFormationMember(id, entityId) < 2) DestroyMetaFormation(id);
    }
};

// The effects: ticked after the entities; every effect is removed when the
// logic goes.
class IEffectManager {
public:
    virtual ~IEffectManager() = default;
    virtual void ExecuteTurn() = 0;
    virtual void RemoveAll() = 0;
    // An effect of a type at a position: its identifier, 0 when none was made.
    virtual uint32_t CreateEffect(uint32_t effectType, const C2DVector& position, int32_t playerId) = 0;
    // An effect made from the whole record (its class reads what it needs).
    virtual uint32_t CreateEffectFromCreator(const CEffectCreator& creator) {
        return CreateEffect(creator.Type, creator.Position, static_cast<int32_t>(creator.PlayerID));
    }
    virtual void SetEffectPlacement(uint32_t effectId, const C2DVector& position, float height) = 0;
    // Nothing for an identifier that names no live effect.
    virtual void RemoveEffect(uint32_t effectId) = 0;
};

// The scripting object over the two script states (Scripting/Scripting.h):
// runs the map's scripts, calls the start-of-game callbacks and raises the
// every-turn and every-second trigger events.
class IScripting {
public:
    virtual ~IScripting() = default;
    // Keeps a copy of the text and runs it in the global (local) state.
    virtual void SetGlobalMapScript(const char* text) = 0;
    // The last text given; null when none was.
    virtual const char* GetGlobalMapScript() const = 0;
    virtual void SetLocalMapScript(const char* text) = 0;
    virtual void CallSetDefaultValues() = 0;
    virtual void CallNewGame() = 0;
    virtual void ExecuteTurn() = 0;
    // After a loaded game: the next every-second event falls on the next
    // full second of logic time.
    virtual void ResetSecondTimer() = 0;
};

class ISeasonsHandler {
public:
    virtual ~ISeasonsHandler() = default;
    virtual void ExecuteTurn() = 0;
};

class IWeatherHandler {
public:
    virtual ~IWeatherHandler() = default;
    virtual void ExecuteTurn() = 0;
};

// The players: made with a map (null until then); ticked after the
// seasons.
class IPlayerManager {
public:
    virtual ~IPlayerManager() = default;
    virtual void ExecuteTurn() = 0;
    virtual bool PlayerExists(int32_t playerId) const = 0;
    // The game-setup slot given to the player; -1 for a missing player.
    virtual int32_t GetPlayerSetupSlot(int32_t playerId) const = 0;
    // The players as a game setup changes them; null when they cannot be.
    virtual IGameSetupPlayers* GetGameSetupPlayers() { return nullptr; }
    // The players' side of the entities; null when there is none.
    virtual IPlayersForEntities* GetPlayersForEntities() { return nullptr; }
};

// The landscape as the logic's own operations use it: made with a map (null
// until then).
class ILogicLandscape {
public:
    virtual ~ILogicLandscape() = default;
    virtual void RefreshPathfindingLayers() = 0;
    // The blocking grid and its player sectors; null when there is none.
    virtual CLandscapeBase* GetLandscapeBase() { return nullptr; }
    // The terrain grids with the blocking grid; null when there are none.
    virtual CLandscape* GetTerrainLandscape() { return nullptr; }
};

// The clutter regions of the map (grass and small plants the display
// scatters): read with a map from its data folder, emptied for a new map
// and kept in a saved game (ISavedState).
class IClutterRegionArray {
public:
    virtual ~IClutterRegionArray() = default;
    // Reads the clutter grid of the map's data folder and sets the regions
    // up; throws Tw::CException for a bad file.
    virtual void LoadFromDataFolder(Tw::IFileSystem& fileSystem, const Tw::CStr& dataFolder) = 0;
    virtual void Reset() = 0;
    // The regions themselves (their map file is written from them); null
    // for a part that keeps none.
    virtual CClutterRegionArray* GetRegions() { return nullptr; }
};

// Makes the logic's parts, each in its place of the construction order.
// Every operation may answer null: the part is then absent.
class CGameLogicParts {
public:
    virtual ~CGameLogicParts() = default;

    virtual std::unique_ptr<ILogicPart> CreateRoadManager();
    virtual std::unique_ptr<IEffectManager> CreateEffectManager();
    virtual std::unique_ptr<IMetaFormationManager> CreateMetaFormationManager();
    virtual std::unique_ptr<ILogicPart> CreateWallManager();
    // The default one makes an EGL::CTerritoryManager.
    virtual std::unique_ptr<ILogicPart> CreateTerritoryManager();
    virtual std::unique_ptr<ISeasonsHandler> CreateSeasonsHandler();
    virtual std::unique_ptr<ILogicPart> CreateAnimationSets();
    virtual std::unique_ptr<ITaskListSource> CreateTaskListManager();
    // Made when either state exists.
    virtual std::unique_ptr<Tw::IPostEvent> CreateScriptTriggerSystem(EScr::CLuaState* local,
                                                                     EScr::CLuaState* global);
    virtual std::unique_ptr<IWeatherHandler> CreateWeatherHandler();
    virtual std::unique_ptr<IScripting> CreateScripting(EScr::CLuaState* local, EScr::CLuaState* global);
    // The default one keeps an EGL::CClutterRegionArray sized to the
    // landscape.
    virtual std::unique_ptr<IClutterRegionArray> CreateClutterRegionArray();
};

// The parts object the next logic is made with (null: the default one);
// answers the previous one.  Not owned.
CGameLogicParts* SetGameLogicParts(CGameLogicParts* parts);
CGameLogicParts& GetGameLogicParts();

}  // namespace EGL
