#pragma once
// The fog of war of the logic.  Every player has one exploration handler
// that keeps three one-bit maps of the landscape (Work: drawn in the
// running cycle; Current: the squares in view now; Seen: every square ever
// in view) and, per territory, a visibility state that fades in and out.
// The player manager owns one exploration update that advances all
// handlers a little every turn, with the table of the nine handlers (index
// = player number, null for a missing player).
//
// A handler's view includes what the players of its share mask explore
// (always itself).  The display reads the maps, the territory factors and
// the update counter; scripts and the GUI interface ask for the state of a
// square.

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "EGameLogic/Core/2DBitArray.h"
#include "TwLib/Core/Object.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

class CTerritoryManager;

// How visible one territory is for one player.
class CTerritoryVisibilityState {
public:
    static constexpr int32_t StateUnseen = 0;
    static constexpr int32_t StateSeenBefore = 1;
    static constexpr int32_t StateInView = 2;

    // State and its target factor at turn 0; fade duration, threshold and
    // the factor of state 1 from the logic properties.
    void Init(int32_t state);
    // The fade from the factor at the last change towards the target of
    // State, linear over the fade duration.
    float GetVisibilityFactor(uint32_t turn) const;
    // 1: FoWWasSeenFactor, 2: 1.0, else 0.0.
    float GetTargetFactor(int32_t state) const;
    static bool IsSeenState(int32_t state) { return state == StateSeenBefore || state == StateInView; }
    // A new state starts its fade at the current turn from the factor
    // reached so far; the same state changes nothing.
    void SetState(int32_t state);
    // The factor at the current turn above the threshold.
    bool IsVisible() const;
    // The member table: VisibilityFactorWhenStateLastChanged,
    // TurnWhenStateLastChanged, HasBeenSeen, State.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    int32_t State = StateUnseen;
    int32_t TurnWhenStateLastChanged = 0;
    float VisibilityFactorWhenStateLastChanged = 0.0f;
    bool HasBeenSeen = false;
    float FadeDuration = 0.0f;         // turns; not saved
    float VisibilityThreshold = 0.0f;  // not saved
    float WasSeenFactor = 0.0f;        // FoWWasSeenFactor; not saved
};

struct STerritoryVisibilityInfo {
    CTerritoryVisibilityState EffectiveState;  // with the players shared with
    CTerritoryVisibilityState OwnState;        // the player's own units

    void Init(int32_t state) {
        EffectiveState.Init(state);
        OwnState.Init(state);
    }
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

struct SExplorationCircle {
    int32_t CenterV = 0;  // column
    int32_t CenterW = 0;  // row
    int32_t Radius = 0;   // squares
    bool Duplicated = false;
};

class CPlayerExplorationHandler : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0xEE20FA93u;
    static constexpr uint32_t kTerritoryIDCount = 256;
    // The largest side of a map (that of the territory grid).
    static constexpr int32_t kMaxMapSide = 2048;

    // The class factory's: player 0, sharing with nobody, update counter 1.
    CPlayerExplorationHandler();
    // Shares with itself only; maps of the landscape's size; update counter
    // player << 26 | 1.
    explicit CPlayerExplorationHandler(int32_t player);

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Member table, the three maps, VisibleTerrainIDs, VisibleTerrainIDsOld
    // and TerritoryVisibilityInfos.  Reading takes the sizes of the
    // landscape (or of the member table when there is none) and replaces a
    // missing map or one of another size by an empty one; more than 256
    // territory entries throw Tw::CException.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // Sets or clears the other player's bit; other players outside 1 to 8
    // and the handler's own player are ignored.
    void SetShareExplorationWithPlayerFlag(int32_t other, bool share);
    bool SharesExplorationWithPlayer(int32_t other) const;

    // --- the cycle's steps ---------------------------------------------------------------
    void ClearVisibleTerritories();
    // The territories in view from the player's presence (all while the
    // exploration status is off), then each territory's states.
    void UpdateTerritoryVisibility();
    // Takes over other's own territory states where they are brighter than
    // this handler's effective ones.
    void MergeTerritoryVisibility(const CPlayerExplorationHandler& other);
    // The circle lists swap roles; the new current list is emptied.
    void ResetCircleList();
    void EmptyCurrentCircleList() { m_Circles[m_CurrentList].clear(); }
    // The current list anew from the player's exploring entities.
    void CollectCircles();
    void AddCircle(int32_t column, int32_t row, int32_t radius);
    // Draws up to budget circles of the list from first into Work; answers
    // how many.
    uint32_t DrawCircleRange(const std::vector<SExplorationCircle>& circles, uint32_t first, uint32_t budget);
    // Work becomes Current, Seen takes it in, a cleared Work, the counter
    // advances.
    void PublishWorkMap();

    // --- queries of square (column, row); outside the maps false or 0 ------------------------
    bool IsPositionVisible(int32_t column, int32_t row) const;
    // 2 in view, 1 explored before, 0 unexplored.
    int32_t GetFoWState(int32_t column, int32_t row) const;
    // As GetFoWState, for the display: without the exploration status and
    // without the tests of territory 0.
    int32_t GetFoWStateIgnoringStatus(int32_t column, int32_t row) const;
    // The effective factor at the current turn; 0 for a territory without
    // entry.
    float GetTerritoryVisibilityFactor(uint32_t territory) const;
    bool IsTerritoryInView(uint32_t territory) const {
        return territory < kTerritoryIDCount && m_TerritoriesInView.test(territory);
    }

    const C2DArray1Bit& GetExplorationMapWork() const { return *m_MapWork; }
    const C2DArray1Bit& GetExplorationMapCurrent() const { return *m_MapCurrent; }
    const C2DArray1Bit& GetExplorationMapSeen() const { return *m_MapSeen; }
    const std::vector<SExplorationCircle>& GetCurrentCircles() const { return m_Circles[m_CurrentList]; }
    const std::vector<SExplorationCircle>& GetPreviousCircles() const { return m_Circles[1 - m_CurrentList]; }
    const std::vector<uint32_t>& GetVisibleTerrainIDs() const { return m_VisibleTerrainIDs; }
    const std::vector<STerritoryVisibilityInfo>& GetTerritoryVisibilityInfos() const {
        return m_TerritoryVisibilityInfos;
    }
    uint32_t GetUpdateCounter() const { return UpdateCounter; }
    // Changes whenever what GetFoWState answers may have changed: a new
    // current map, a territory's state or its seen mark, a load, the
    // exploration status switched.
    uint32_t GetChangeStamp() const;

    int32_t PlayerID = 0;
    int32_t ShareExplorationWithPlayersMask = 0;  // bit n: player n
    int32_t ExplorationMapSizeX = 0;
    int32_t ExplorationMapSizeY = 0;
    uint32_t UpdateCounter = 1;

private:
    void CreateMaps();
    bool IsInsideMaps(int32_t column, int32_t row) const {
        return column >= 0 && row >= 0 && column < ExplorationMapSizeX && row < ExplorationMapSizeY;
    }
    // The territory at the square (0 without territories); the entry of a
    // territory, null beyond the list.
    uint32_t TerritoryAt(int32_t column, int32_t row) const;
    const STerritoryVisibilityInfo* FindInfo(uint32_t territory) const;
    void UpdateTerritory(uint32_t territory, bool inView);
    void RebuildTerritoriesInView();
    // Orders the previous list's circles by centre, radius and place, so
    // that a repeated circle finds the earlier one it marks without a walk
    // of the whole list.
    void IndexPreviousCircles();

    std::unique_ptr<C2DArray1Bit> m_MapWork;
    std::unique_ptr<C2DArray1Bit> m_MapCurrent;
    std::unique_ptr<C2DArray1Bit> m_MapSeen;
    std::vector<SExplorationCircle> m_Circles[2];
    uint32_t m_CurrentList = 0;  // index of the current circle list
    // The previous list's places in that order, and for the first place of
    // each run of equal circles the place of the run's next unmarked
    // candidate; built at the first circle added after the lists swap.
    std::vector<uint32_t> m_PreviousOrder;
    std::vector<uint32_t> m_PreviousNext;
    bool m_PreviousIndexed = false;
    std::vector<uint32_t> m_VisibleTerrainIDs;
    std::vector<uint32_t> m_VisibleTerrainIDsOld;
    std::vector<STerritoryVisibilityInfo> m_TerritoryVisibilityInfos;
    std::bitset<kTerritoryIDCount> m_TerritoriesInView;
    uint32_t m_TerritoryChanges = 0;  // not saved
};

using TExplorationHandlerTable = std::array<CPlayerExplorationHandler*, 9>;

class CPlayerExplorationUpdate : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x081E57CDu;
    // The drawing pass and its wait take this many turns of a cycle.
    static constexpr int32_t kDrawingTurns = 6;

    CPlayerExplorationUpdate() { ResetCircleDrawing(); }

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table: State, the player range and the drawing position.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // Once per logic turn: the territory states of the players, the sharing
    // between them, then the step of State.  Step 0 is a full update in one
    // turn; steps 1 to 6 make a cycle of nine turns.
    virtual void ExecuteTurn(const TExplorationHandlerTable& handlers);
    // The next turn makes a full update.
    void ForceFullUpdate() { State = 0; }
    // The players whose maps are updated; the next turn makes a full update.
    void SetPlayersToUpdate(int32_t first, int32_t last);
    int32_t GetFirstPlayer() const { return FirstPlayerToUpdate; }
    int32_t GetLastPlayer() const { return LastPlayerToUpdate; }

    int32_t State = 0;
    int32_t FirstPlayerToUpdate = 1;
    int32_t LastPlayerToUpdate = 1;
    int32_t DrawCirclesCurrentPlayerToUpdate = 1;
    int32_t DrawCirclesCurrentPlayerDrawCircles = 1;
    int32_t DrawCirclesCurrentIndex = 0;
    int32_t DrawCirclesTurnCounter = 0;
    uint32_t DrawCirclesNumCirclesToDrawPerTurn = 0xFFFFFFFFu;

private:
    // The handlers of the range that exist, in player order.
    template <class TVisit>
    void ForEachInRange(const TExplorationHandlerTable& handlers, TVisit visit) const;
    // OR of the masks of the range's handlers.
    int32_t UpdateTerritoryStates(const TExplorationHandlerTable& handlers);
    void MergeTerritoryStates(const TExplorationHandlerTable& handlers);
    void CollectAllCircles(const TExplorationHandlerTable& handlers, int32_t bits);
    void ResetCircleDrawing();
    void CountDrawingTurn();
    // True when every circle of the range is drawn.
    bool DrawCircles(const TExplorationHandlerTable& handlers);
};

}  // namespace EGL
