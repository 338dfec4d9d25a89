#include "AI/Players/Sections.h"

#include "AI/Facts/FactKinds.h"
#include "AI/Players/AIPlayer.h"
#include "TwLib/Serialization/Serializer.h"

namespace EAI {

namespace {

constexpr const char* kThreatAnalysisTask = "CTaskThreatAnalysis";
constexpr int32_t kThreatLevelWithoutAnalysis = 6;

}  // namespace

void CSection::ExecuteTurn(CAIPlayer& player, int32_t turn) {
    if (player.IsActive()) m_Tasks.RunTasks(turn);
}

void CSection::Reset() {
    m_Tasks.Clear();
    OnReset();
}

void CSection::SerializeTasks(Tw::ISerializer* serializer) {
    const uint32_t version = serializer->BeginOfBlock("Tasks", 1, 1, 0);
    m_Tasks.Serialize(serializer, version);
    serializer->EndOfBlock();
}

void CCEO::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) { SerializeTasks(serializer); }

void CDirector::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) { SerializeTasks(serializer); }

void CGeneral::ExecuteTurn(CAIPlayer& player, int32_t turn) {
    m_Forces.RegisterSpawnedUnits();
    if (player.IsActive()) {
        if (!m_Tasks.HasTask(kThreatAnalysisTask)) {
            if (auto* threat = player.GetFactAs<CFactDecisionFactor>(FS::MakeFactCode("DFTL"))) {
                threat->SetValue(kThreatLevelWithoutAnalysis);
                threat->Invalidate();
            }
        }
        for (int32_t army = kFirstFreeArmy; army < kArmyCount; ++army) {
            CArmyData* data = m_Forces.GetArmyData(army);
            const bool inUse = (data->Flags & CArmyData::kFlagInUse) != 0;
            if (!inUse && (data->Flags & (CArmyData::kFlagReserved | CArmyData::kFlagTouched)) != 0) {
                m_Forces.DisbandArmy(army);
            }
            data->Flags &= ~CArmyData::kFlagTouched;
        }
        m_Tasks.RunTasks(turn);
    }
    m_Forces.GetUnitManager().Update(turn);
}

void CGeneral::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    SerializeTasks(serializer);
    m_Forces.Serialize(serializer, version);
}

}  // namespace EAI
