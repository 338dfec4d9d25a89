#pragma once
// EGL::CEntityReport: a snapshot of one entity's state for the selection
// panels.  The GUI interface makes the report of the entity's kind, fills it
// at once and hands it over; the caller deletes it.  Reports are plain
// objects: they keep identifiers and values, never pointers into the logic
// beyond the entity they were filled from, and are not saved.
//
// The order of the virtual operations is the order of the interface.

#include <cstdint>
#include <string>
#include <vector>

namespace EGL {

class CEntity;
class CStockBehavior;

// One row of the goods list: capacity 0 means the row has none.
struct SReportGoodsRow {
    int32_t Amount = 0;
    int32_t Capacity = 0;
    uint32_t GoodType = 0;

    bool operator==(const SReportGoodsRow& other) const = default;
};

// What a report reads of an entity's grow-food behavior: how full its
// field or pasture is and which good grows there.
class IGrowFoodState {
public:
    virtual ~IGrowFoodState() = default;
    virtual float GetFillLevel() const = 0;
    virtual uint32_t GetGrowGoodType() const = 0;
};

class CEntityReport {
public:
    // The access category of entities the report flags (slot 7).
    static constexpr uint32_t kFlaggedAccessCategory = 6;
    // The entity category whose membership the report keeps.
    static constexpr uint32_t kReportedEntityCategory = 18;

    virtual ~CEntityReport() = default;
    // Records the entity's state, then its goods; nothing for null.
    virtual void Fill(CEntity* entity);
    virtual bool IsSettlerFlag() const { return false; }
    virtual bool IsBuilding() const { return false; }
    virtual bool IsSettler() const { return false; }
    virtual bool TradesGoods() const { return false; }
    virtual bool IsInteractiveObject() const { return false; }
    virtual bool IsOfFlaggedAccessCategory() const { return AccessCategoryFlagged; }
    // Health over maximum health, within 0 .. 1 (0 without an entity, and
    // once the entity is gone).
    virtual float GetHealthFraction() const;
    // A resource doodad's amount, else the out-stock entries in order.
    virtual void FillGoods();

    uint32_t EntityID = 0;
    CEntity* Entity = nullptr;
    std::string ScriptName;
    float HealthFraction = 0.0f;
    int32_t MaxHealth = 0;
    uint32_t EntityType = 0;
    bool InReportedCategory = false;
    uint32_t OnScreenIcon = 0;
    bool HasGrowFood = false;
    float GrowFoodFillLevel = 0.0f;
    uint32_t GrowFoodGoodType = 0;
    bool AccessCategoryFlagged = false;
    // The entity whose goods are listed: the entity itself unless a kind
    // chose another.
    CEntity* GoodsEntity = nullptr;
    std::vector<SReportGoodsRow> Goods;

protected:
    // The entity the report was filled from while it still lives under the
    // reported identifier; null once it is gone (the report may outlive it).
    CEntity* LiveEntity() const;
    // The entity's health over its maximum, clamped into 0 .. 1.
    static float HealthOver(const CEntity& entity);
    // One row per out-stock entry of the entity, in stock order; gold left
    // out when asked.  Nothing without an out-stock.
    void AddOutStockRows(CEntity* entity, bool withoutGold);
};

}  // namespace EGL
