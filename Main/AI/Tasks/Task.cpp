#include "AI/Tasks/Task.h"

#include "AI/Goals/AIHost.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EAI::TS {

namespace {

Tw::CMemberTable& TaskBaseMembers() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTask, PlayerID), "PlayerID", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CTask, TaskFlags), "TaskFlags", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTask, LastDelayTurn), "LastDelayTurn", 0);
    });
    return table;
}

}  // namespace

void CTask::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    TaskBaseMembers().Serialize(serializer, this);
    // The player may belong to another AI player after loading.
    if (serializer->IsReading()) m_AIPlayer = nullptr;
}

bool CTask::IsTimeToRun(int32_t interval, bool commit) {
    // Turns and LastDelayTurn come from save files as well: the difference
    // is taken in 64 bits, so that no stored value can overflow it.
    const int64_t effective = interval / (1 << GetRateMode());
    const int64_t elapsed = static_cast<int64_t>(m_CurrentTurn) - static_cast<int64_t>(LastDelayTurn);
    if (elapsed <= effective) return false;
    if (commit) LastDelayTurn = m_CurrentTurn;
    return true;
}

CAIPlayer* CTask::GetAIPlayer() {
    if (m_AIPlayer == nullptr) {
        if (IAIHost* host = GetAIHost()) m_AIPlayer = host->FindAIPlayer(PlayerID);
    }
    return m_AIPlayer;
}

}  // namespace EAI::TS
