#include "EGameLogic/Buildings/Well.h"

#include <cmath>

#include "EGameLogic/Buildings/StoredList.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {

TW_REGISTER_CLASS(EGL::CWellProps, CWellProps::kClassId);
TW_REGISTER_CLASS(EGL::CWell, CWell::kClassId);

namespace {

constexpr float kWellTwoPi = 6.2831855f;
// World units between neighbouring positions on the ring.
constexpr float kRingSpacing = 150.0f;
// A stored ring or user list longer than this is refused.
constexpr uint32_t kMaxStoredRingEntries = 65536;

}  // namespace

void CWellProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CWellProps, CUpgradableBuildingProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CWellProps, ShallowWaterWell), "ShallowWaterWell",
                               Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
    BuildingSupport::SerializeStoredList(serializer, WellApproachDistances, "WellApproachDistances", 4096,
                                         Tw::SerializationFlagOptional, [&](float& value) {
                                             serializer->SerializeFloat(value, "WellApproachDistance", 0);
                                         });
}

void CWell::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    CWorkerLessUpgradableBuilding::Serialize(serializer, version);
    using BuildingSupport::SerializeStoredList;
    SerializeStoredList(serializer, PositionsAtWellAndUsageCounts, "PositionsAtWellAndUsageCounts",
                        kMaxStoredRingEntries, 0, [&](SPositionAndUseCount& entry) {
                            serializer->BeginOfBlock("PositionAndUseCount", 1, 1, 0);
                            serializer->SerializeFloat(entry.Orientation, "Orientation", 0);
                            serializer->SerializeUInt32(entry.UseCount, "UseCount", 0);
                            serializer->EndOfBlock();
                        });
    SerializeStoredList(serializer, OccupiedPositionsAtWell, "OccupiedPositionsAtWell", kMaxStoredRingEntries, 0,
                        [&](SEntityIDToSlotMapping& entry) {
                            serializer->BeginOfBlock("EntityIDToSlotMapping", 1, 1, 0);
                            serializer->SerializeInt32(entry.ID, "ID", 0);
                            serializer->SerializeUInt32(entry.Slot, "Slot", 0);
                            serializer->EndOfBlock();
                        });
    if (serializer->IsReading()) {
        // A user mapped to a position the ring does not have is dropped.
        std::erase_if(OccupiedPositionsAtWell, [&](const SEntityIDToSlotMapping& entry) {
            return entry.Slot >= PositionsAtWellAndUsageCounts.size();
        });
    }
}

void CWell::TakeWellProps() { m_WellProps = IsRemoved() ? nullptr : dynamic_cast<const CWellProps*>(GetTypeProps()); }

void CWell::InitEntityFromProperties() {
    CWorkerLessUpgradableBuilding::InitEntityFromProperties();
    TakeWellProps();
    if (!IsRemoved()) RebuildPositions();
}

void CWell::InitEntityAfterLoad() {
    CWorkerLessUpgradableBuilding::InitEntityAfterLoad();
    TakeWellProps();
}

void CWell::SetUpgradeLevel(int32_t level) {
    CWorkerLessUpgradableBuilding::SetUpgradeLevel(level);
    RebuildPositions();
}

void CWell::OnUpgradeFinished() {
    CWorkerLessUpgradableBuilding::OnUpgradeFinished();
    RebuildPositions();
}

void CWell::CollapseUpgradeLevel() {
    CWorkerLessUpgradableBuilding::CollapseUpgradeLevel();
    RebuildPositions();
}

float CWell::GetRadius() const {
    if (m_WellProps == nullptr) return 0.0f;
    const float* radius = LevelEntry(m_WellProps->WellApproachDistances, GetUpgradeLevel() < 0 ? 0 : GetUpgradeLevel());
    return radius != nullptr && *radius > 0.0f && std::isfinite(*radius) ? *radius : 0.0f;
}

uint32_t CWell::GetRingPositionCount() const {
    // A ring no larger than a stored ring list may hold.
    const float count = std::floor(kWellTwoPi * GetRadius() / kRingSpacing);
    return count < static_cast<float>(kMaxStoredRingEntries) ? static_cast<uint32_t>(count) : kMaxStoredRingEntries;
}

float CWell::GetAngleStep() const {
    const uint32_t count = GetRingPositionCount();
    return count != 0 ? kWellTwoPi / static_cast<float>(count) : kWellTwoPi;
}

void CWell::RebuildPositions() {
    if (m_WellProps == nullptr || m_WellProps->ShallowWaterWell) return;
    OccupiedPositionsAtWell.clear();
    PositionsAtWellAndUsageCounts.clear();
    const float step = GetAngleStep();
    const uint32_t count = GetRingPositionCount();
    for (uint32_t i = 0; i < count; ++i) {
        PositionsAtWellAndUsageCounts.push_back({static_cast<float>(i) * step, 0});
    }
}

}  // namespace EGL
