#include "AI/Military/MilitaryUnitManager.h"

#include "AI/Military/ArmyData.h"
#include "AI/Military/UnitKinds.h"
#include "EGameLogic/Core/TypedObjectReader.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EAI::CMilitaryUnitManager, EAI::CMilitaryUnitManager::kClassId);
TW_REGISTER_CLASS(EAI::CMilitaryUnitInfo, EAI::CMilitaryUnitInfo::kClassId);
TW_REGISTER_CLASS(EAI::CArmyData, EAI::CArmyData::kClassId);

namespace EAI {

CMilitaryUnitInfo* CMilitaryUnitManager::GetUnit(int32_t id) const {
    auto found = m_Units.find(id);
    return found != m_Units.end() ? found->second.get() : nullptr;
}

void CMilitaryUnitManager::RebuildIndex() {
    m_Armies.clear();
    for (auto& [id, unit] : m_Units) AppendToIndex(*unit);
}

void CMilitaryUnitManager::AppendToIndex(CMilitaryUnitInfo& unit) {
    unit.GetUnitType();  // classifies records still of unknown kind
    m_Armies[unit.ArmyID].push_back(&unit);
}

std::vector<CMilitaryUnitInfo*> CMilitaryUnitManager::RecordsInIndexOrder() const {
    std::vector<CMilitaryUnitInfo*> records;
    records.reserve(m_Units.size());
    for (const auto& [army, list] : m_Armies) records.insert(records.end(), list.begin(), list.end());
    if (records.size() == m_Units.size()) return records;
    // An index that lost track of a record: the records by ID.
    records.clear();
    for (const auto& [id, unit] : m_Units) records.push_back(unit.get());
    return records;
}

void CMilitaryUnitManager::AddUnit(int32_t id) {
    if (m_Units.count(id) != 0) return;
    m_Units.emplace(id, std::make_unique<CMilitaryUnitInfo>(id));
    RebuildIndex();
}

void CMilitaryUnitManager::RemoveUnit(int32_t id) {
    CMilitaryUnitInfo* unit = GetUnit(id);
    if (unit == nullptr) return;
    unit->DropGoal();
    m_Units.erase(id);  // looked up again: ending the goal may have removed it already
    RebuildIndex();
}

bool CMilitaryUnitManager::SetArmy(int32_t id, int32_t army) {
    CMilitaryUnitInfo* unit = GetUnit(id);
    if (unit == nullptr || !IsArmy(army)) return false;
    auto old = m_Armies.find(unit->ArmyID);
    if (old != m_Armies.end()) std::erase(old->second, unit);
    unit->ArmyID = army;
    m_Armies[army].push_back(unit);
    return true;
}

void CMilitaryUnitManager::Clear() {
    std::map<int32_t, std::unique_ptr<CMilitaryUnitInfo>> units = std::move(m_Units);
    m_Units.clear();
    m_Armies.clear();
    for (auto& [id, unit] : units) {
        unit->DropGoal();
        unit->ArmyID = kArmyUnassigned;
    }
}

void CMilitaryUnitManager::Update(int32_t turn) {
    // A goal may add or remove records while it runs: walk over the IDs.
    std::vector<int32_t> ids;
    ids.reserve(m_Units.size());
    for (const auto& entry : m_Units) ids.push_back(entry.first);
    for (int32_t id : ids) {
        if (CMilitaryUnitInfo* unit = GetUnit(id)) unit->UpdateGoal(turn);
    }
}

bool CMilitaryUnitManager::Takes(CMilitaryUnitInfo& unit, uint32_t kindMask, bool includeHidden) {
    return (includeHidden || unit.IsVisible()) && (unit.GetUnitType() & kindMask) != 0;
}

void CMilitaryUnitManager::GetUnits(CUnitList& out, uint32_t kindMask, bool includeHidden) {
    out.clear();
    for (auto& [id, unit] : m_Units) {
        if (Takes(*unit, kindMask, includeHidden)) out.push_back(unit.get());
    }
}

const CMilitaryUnitManager::CUnitList& CMilitaryUnitManager::GetArmyList(int32_t army) const {
    static const CUnitList kEmpty;
    auto found = m_Armies.find(army);
    return found != m_Armies.end() ? found->second : kEmpty;
}

void CMilitaryUnitManager::GetUnitsOfArmy(CUnitList& out, int32_t army, uint32_t kindMask, bool includeHidden,
                                          bool append) {
    const bool everyKind = kindMask == 0xFFFFFFFFu;
    if (!append || everyKind) out.clear();
    for (CMilitaryUnitInfo* unit : GetArmyList(army)) {
        if (everyKind ? (includeHidden || unit->IsVisible()) : Takes(*unit, kindMask, includeHidden)) {
            out.push_back(unit);
        }
    }
}

// The records are written army by army, each army's in the order of its
// list, and the lists are read back in the order of the records: the order
// in which SetArmy left an army's units survives a save and load.  Records
// written by ascending ID read back as a rebuilt index.
void CMilitaryUnitManager::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    const uint32_t count = serializer->BeginOfCollection("UnitIDToUnitInfoMap", static_cast<uint32_t>(m_Units.size()), 0);
    if (serializer->IsReading()) {
        m_Units.clear();
        m_Armies.clear();
        std::vector<int32_t> order;
        for (uint32_t i = 0; i < count; ++i) {
            serializer->BeginOfBlock("Element", 1, 1, 0);
            int32_t id = 0;
            serializer->SerializeInt32(id, "UnitID", 0);
            std::unique_ptr<CMilitaryUnitInfo> unit = EGL::ReadObjectOfClass<CMilitaryUnitInfo>(serializer, "UnitInfo", 0);
            serializer->EndOfBlock();
            if (!unit) continue;
            // The map's key names the unit; an army number no record can
            // have puts the unit back among the unassigned ones.
            unit->UnitID = id;
            if (!IsArmy(unit->ArmyID)) unit->ArmyID = kArmyUnassigned;
            // A repeated ID keeps the last record at the place of the first.
            if (m_Units.count(id) == 0) order.push_back(id);
            m_Units[id] = std::move(unit);
        }
        for (int32_t id : order) AppendToIndex(*m_Units[id]);
    } else {
        for (CMilitaryUnitInfo* unit : RecordsInIndexOrder()) {
            serializer->BeginOfBlock("Element", 1, 1, 0);
            int32_t key = unit->UnitID;
            serializer->SerializeInt32(key, "UnitID", 0);
            serializer->WriteObject(unit, "UnitInfo", 0);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();
}

}  // namespace EAI
