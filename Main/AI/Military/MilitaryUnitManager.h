#pragma once
// EAI::CMilitaryUnitManager: a computer player's records of its military
// units by unit ID, and an index from army number to that army's records.
//
// Adding or removing a record rebuilds the whole index, every army's list
// in ascending unit ID order; moving a record to another army (SetArmy)
// appends it at the end of the new army's list instead.  The order of an
// army's list is the order in which the AI goes through the army's units.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "AI/Military/ArmyData.h"
#include "AI/Military/MilitaryUnitInfo.h"
#include "TwLib/Core/Object.h"

namespace EAI {

class CMilitaryUnitManager : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x67ED7C85;
    using CUnitList = std::vector<CMilitaryUnitInfo*>;

    // Army numbers run from 0 to armyLimit - 1; the General keeps its 32
    // armies, a record of other players' armies numbers them without end.
    explicit CMilitaryUnitManager(int32_t armyLimit = kArmyCount) : m_ArmyLimit(armyLimit) {}
    CMilitaryUnitManager(const CMilitaryUnitManager&) = delete;
    CMilitaryUnitManager& operator=(const CMilitaryUnitManager&) = delete;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The collection "UnitIDToUnitInfoMap", the records in the order of
    // the index; reading restores the index in that order.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    CMilitaryUnitInfo* GetUnit(int32_t id) const;
    // A new record in army 0 (nothing when the ID has one); the index is
    // rebuilt.
    void AddUnit(int32_t id);
    // Destroys the record (its goal is ended first) and rebuilds the index.
    void RemoveUnit(int32_t id);
    // Moves the record to the end of the army's list; false without a
    // record or for an army outside 0 to the limit.
    bool SetArmy(int32_t id, int32_t army);
    // Every record ends its goal, leaves its army and is destroyed.
    void Clear();
    // Every record's goal slot is updated.
    void Update(int32_t turn);

    // The records, in ascending unit ID order, whose kind shares a bit with
    // the mask and that are visible (any when includeHidden).
    void GetUnits(CUnitList& out, uint32_t kindMask, bool includeHidden);
    // The same over an army's list in its order, appended to out when
    // append is set; the mask 0xFFFFFFFF takes every kind and always
    // empties out first.
    void GetUnitsOfArmy(CUnitList& out, int32_t army, uint32_t kindMask, bool includeHidden, bool append);
    // The army's list in its order (empty for an army without units).
    const CUnitList& GetArmyList(int32_t army) const;

    size_t GetUnitCount() const { return m_Units.size(); }
    const std::map<int32_t, std::unique_ptr<CMilitaryUnitInfo>>& GetRecords() const { return m_Units; }

private:
    void RebuildIndex();
    void AppendToIndex(CMilitaryUnitInfo& unit);
    // Every record, army by army in each army's order.
    std::vector<CMilitaryUnitInfo*> RecordsInIndexOrder() const;
    static bool Takes(CMilitaryUnitInfo& unit, uint32_t kindMask, bool includeHidden);

    bool IsArmy(int32_t army) const { return army >= 0 && army < m_ArmyLimit; }

    std::map<int32_t, std::unique_ptr<CMilitaryUnitInfo>> m_Units;
    std::map<int32_t, CUnitList> m_Armies;
    int32_t m_ArmyLimit;
};

}  // namespace EAI
