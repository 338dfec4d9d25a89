#pragma once
// EAI::CAIPlayer: the computer opponent of one player number, with its three
// sections and its two fact collections.  A created player only tracks its
// units and keeps its group-1 facts; an active one plays.
//
// EAI::CAIPlayerHandler: one slot per player number (0 to 8, 0 never used),
// the players' creation and removal, and which of them run in a turn.

#include <cstdint>
#include <map>
#include <vector>

#include "AI/Facts/Fact.h"
#include "AI/Players/Sections.h"
#include "EGameLogic/Core/2DVector.h"
#include "TwLib/Core/Object.h"

namespace EAI {

class CFactGood;

class CAIPlayer final : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x20CB4355;
    enum : uint32_t {
        FlagSuspended = 1,
        FlagActive = 2,
    };

    uint32_t Flags = FlagSuspended;
    uint32_t ControllerID = 0;
    int32_t ExecuteTurnCounter = 0;
    int32_t AIHomePositionEntityID = 0;
    CCEO CEO;
    CDirector Director;
    CGeneral General;
    FS::CFactCollection Facts;
    FS::CFactCollection DecisionFactors;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    bool IsActive() const { return (Flags & FlagActive) != 0; }
    bool IsSuspended() const { return (Flags & FlagSuspended) != 0; }

    // Set-up of a new AI player: the number, the home entity, the group-1
    // facts told their player; clears the suspended bit.
    void Setup(int32_t player);
    // Every live military unit of a known kind of the player gets a unit
    // record in the General's bookkeeping.
    void RegisterExistingUnits();
    // Looks the home entity up again (AIHomePositionEntityID).
    void FindHomeEntity();
    // The home entity's entrance (a building) or position; the zero vector
    // when it is gone.
    EGL::C2DVector GetHomePosition() const;

    // What a map script can take from the player's military behaviour.
    enum class EAbility { Attack, Defend, AllMilitaryActions };
    // The task of the name leaves the pools of the CEO, the General and the
    // Director (each copy hears of its removal first).
    void RemoveTask(const char* name);
    // Attack: the attack task goes; Defend: the defend task goes; both set
    // the military factor DFMI to 6.  All: both of these, then the troop
    // buying, and DFMI is forced to 0.
    void DisableAbility(EAbility ability);

    // Both collections' age checks.
    void UpdateFacts(int32_t turn);
    // One section's run by the counter (nothing while suspended).
    void ExecuteTurn(int32_t turn);
    // Forgets what the sections hold and suspends the player.
    void Shutdown();

    // The fact of a code in Facts, then in DecisionFactors; null when none.
    FS::CFact* GetFact(uint32_t code) const;
    template <class T>
    T* GetFactAs(uint32_t code) const {
        return dynamic_cast<T*>(GetFact(code));
    }

    // A building of the player: its goods' facts and the ammunition fillers
    // hear of it.
    void RegisterBuilding(uint32_t entityId);
    // Every building of the player, as after a load.
    void RegisterAllBuildings();

    // Makes the player play: its default facts, the map maker's buildings
    // turned into build orders, the defenders of its area definitions.
    // False (and nothing changes) when it is active already.
    bool Activate();
    // The group-2 and group-3 facts with their activation defaults; the
    // claimable territories are evaluated once; every building registered.
    void InitFacts();
    // Each pre-placed building that the AI should own through an order goes
    // to fact BLDP in phase order (ties in entity order) and leaves the map.
    void ConvertPlacedBuildingsToBuildOrders();
    // For every "S_AIAreaDefinition" of the player: a bow and a sword
    // battalion in a free army, and a plan that keeps that army protecting
    // the area.  Without a free army the battalions stay in army 0 and no
    // plan is made.
    void CreateAreaDefenders();

private:
    // Good to its fact; built on first use, not saved.
    std::map<uint32_t, CFactGood*> m_GoodFacts;
    bool m_GoodFactsBuilt = false;
};

class CAIPlayerHandler {
public:
    static constexpr int32_t kSlotCount = 9;

    CAIPlayerHandler();
    CAIPlayerHandler(const CAIPlayerHandler&) = delete;
    CAIPlayerHandler& operator=(const CAIPlayerHandler&) = delete;
    virtual ~CAIPlayerHandler();

    virtual void ExecuteTurn(int32_t turn);
    // Only for players 1 to 8; a filled slot is replaced.
    virtual void CreateAIPlayer(int32_t player);
    virtual void RemoveAIPlayer(int32_t player);
    // Null for a number outside 1 to 8, an empty slot, or (activeOnly) an
    // inactive player.
    virtual CAIPlayer* GetAIPlayer(int32_t player, bool activeOnly) const;
    virtual bool IsAIPlayerAlive(int32_t player) const;
    // Activates the slot's player and regroups; false for an empty slot or
    // a player that is active already.
    bool ActivateAIPlayer(int32_t player);

    // Every filled slot's facts.
    void UpdateFacts(int32_t turn);
    void RemoveAll();
    void Swap(CAIPlayerHandler& other);
    // After a load: every active player registers its buildings again.
    void RebuildBuildingBookkeeping();
    // Spreads the players over the odd and even turns.
    void Regroup();
    const std::vector<int32_t>& GetOddGroup() const { return m_OddGroup; }
    const std::vector<int32_t>& GetEvenGroup() const { return m_EvenGroup; }

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    static uint32_t GetSerializationVersion() { return 1; }

private:
    std::vector<CAIPlayer*> m_Players;
    std::vector<int32_t> m_EvenGroup;
    std::vector<int32_t> m_OddGroup;
};

}  // namespace EAI
