/*
 * Holds one state per technology ID for a player and raises a signal when a technology becomes
 * researched. Init sizes the table from the technology ID manager; Research checks the definition
 * and the state, has the caller's function take the costs and then goes through SetState, where
 * the signal is raised. Serialize wraps each state in a small struct, as member tables describe
 * fields by their offset.
 */
#include "EGameLogic/Players/TechnologyStates.h"

#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/Technologies.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

struct STechnologyStateElement {
    int32_t State = 0;
};

Tw::CMemberTable& TechnologyStateMgrTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTechnologyStateMgr, PlayerID), "PlayerID",
                                Tw::SerializationFlagOptional);
    });
    return table;
}

Tw::CMemberTable& TechnologyStateElementTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(STechnologyStateElement, State), "State",
                                Tw::SerializationFlagOptional);
    });
    return table;
}

}  // namespace

void CTechnologyStateMgr::Init(int32_t player) {
    PlayerID = player;
    const Tw::CIDManager* technologies = GetTechnologyIDManager();
    const uint32_t count = technologies != nullptr ? technologies->GetNumberOfIDs() : 0;
    // resize fills only the entries it adds: a second call keeps the states already set and makes
    // new IDs unlocked. Without an ID manager the table becomes empty.
    m_States.resize(count, TechnologyStateUnlocked);
}

uint32_t CTechnologyStateMgr::GetState(uint32_t technology) const {
    if (technology < m_States.size()) return m_States[technology];
    return m_States.empty() ? TechnologyStateUnlocked : m_States[0];
}

void CTechnologyStateMgr::SetState(uint32_t technology, uint32_t state) {
    if (technology == 0 || technology >= m_States.size()) return;
    // Taken before the write, so a change from 2 to 3 raises the signal while 3 to 3 does not. The
    // new state is in the table before the signal goes out, so a receiver that asks GetState sees
    // 3.
    const uint32_t old = m_States[technology];
    if (state < 4) m_States[technology] = state;
    if (old != TechnologyStateResearched && state == TechnologyStateResearched) {
        const CNetEventTechnology event(0, PlayerID, technology);
        Tw::EmitSignal1<const CNetEventTechnology&>(m_Researched, event);
    }
}

void CTechnologyStateMgr::Research(uint32_t technology, const STechnologyEntry* definition,
                                   const std::function<bool(const CGoodAmounts&)>& payCosts) {
    if (definition == nullptr || !definition->Defined) return;
    if (GetState(technology) != TechnologyStateUnlocked) return;
    // Payment comes after the other checks, so a locked or already researched technology costs
    // nothing. An empty payCosts counts as not paid.
    if (!payCosts || !payCosts(definition->ResearchCost)) return;
    SetState(technology, TechnologyStateResearched);
}

void CTechnologyStateMgr::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    TechnologyStateMgrTable().Serialize(serializer, this);
    const uint32_t count = serializer->BeginOfCollection("TechnologyState", static_cast<uint32_t>(m_States.size()),
                                                         Tw::SerializationFlagOptional);
    if (serializer->IsReading()) {
        // The table takes the stored count as its size, whatever the number of technologies;
        // GetState then answers entry 0 for IDs past its end.
        m_States.clear();
        for (uint32_t i = 0; i < count; ++i) {
            STechnologyStateElement element;
            serializer->BeginOfBlock("TechnologyStates", 1, 1, 0);
            TechnologyStateElementTable().Serialize(serializer, &element);
            serializer->EndOfBlock();
            m_States.push_back(static_cast<uint32_t>(element.State));
        }
    } else {
        for (uint32_t state : m_States) {
            STechnologyStateElement element{static_cast<int32_t>(state)};
            serializer->BeginOfBlock("TechnologyStates", 1, 1, 0);
            TechnologyStateElementTable().Serialize(serializer, &element);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();
}

}  // namespace EGL
