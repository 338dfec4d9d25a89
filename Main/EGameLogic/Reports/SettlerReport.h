#pragma once
// EGL::CEntityReportSettler: the report of a settler (access categories 1
// to 3): its spouse, knight and task-history state, its battalion's health
// when it leads soldiers, and what it carries.

#include <cstdint>
#include <vector>

#include "EGameLogic/Reports/EntityReport.h"

namespace EGL {

class CGoodAmount;

// What a settler report reads of a behavior that carries goods of its own
// (carts, tax collectors, thieves): the goods it has on board.
class ICarriedLoadSource {
public:
    virtual ~ICarriedLoadSource() = default;
    virtual void GetCarriedLoad(std::vector<CGoodAmount>& out) const = 0;
};

class CEntityReportSettler final : public CEntityReport {
public:
    // Value queries the report asks.
    static constexpr uint32_t kQueryIsKnight = 0x17002;
    static constexpr uint32_t kQueryProgress = 0x20101;
    static constexpr uint32_t kQueryTradesAtMarket = 0x20042;
    static constexpr uint32_t kQueryTrades = 0x20043;
    static constexpr uint32_t kQueryLoad = 0x20039;
    static constexpr uint32_t kQuerySoldierLimit = 0x18007;

    // Entities that are no settlers get only the items of every report.
    void Fill(CEntity* entity) override;
    bool IsSettlerFlag() const override { return true; }
    bool IsSettler() const override { return true; }
    bool TradesGoods() const override { return Trades; }
    // For a leader of soldiers the battalion's health over the leader's
    // maximum health times its soldier limit.
    float GetHealthFraction() const override;
    // What the settler carries, from the first that applies: the worker's
    // construction material; a trader's market slot (its out-stock rows),
    // else its load; a civil unit's hands; the goods of a carrying behavior;
    // a fighter's ammunition (amount, limit and good; a soldier shows its
    // leader's); else the load the entity answers to the load query.
    // Nothing for an empty carrier.
    void FillGoods() override;

    // Whether a task kind of the task history is one the panels flag: kinds
    // 6, 16, 29, 38 and 42, and the idle kind 32 for reasons 6 to 10.
    static bool IsFlaggedTask(uint32_t kind, uint32_t idleReason);

    bool HasSpouse = false;
    bool IsKnight = false;
    uint32_t CurrentTaskKind = 0;  // 0 without a task history or task
    bool CurrentTaskFlagged = false;
    std::vector<uint32_t> SoldierIDs;
    float Progress = 0.0f;
    bool Trades = false;

private:
    void AddAnsweredLoad();
};

}  // namespace EGL
