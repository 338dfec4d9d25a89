// Event dispatch of the game logic.

#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicCommandNeighbours.h"
#include "EGameLogic/GameLogic/GameLogicCommands.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/System/Fpu.h"

namespace EGL {

void CGameLogic::AddHandler(uint32_t eventId, IEventHandler* handler) {
    m_Handlers.Add(static_cast<int32_t>(eventId), handler);
}

void CGameLogic::PostEvent(Tw::CEvent& event) {
    Tw::SetFpuSinglePrecision();
    // Collected first: a handler added while these run is not called for
    // this event.
    THandlerList<IEventHandler> handlers;
    m_Handlers.Collect(static_cast<int32_t>(event.GetEventId()), handlers);
    if (handlers.Size() == 0) return;
    // A command must be of the class its handlers take: one of another class
    // (a recorded or transmitted command, a script's) is dropped.
    if (Tw::GetEventGroup(event.GetEventId()) == Tw::kEventGroupNet) {
        const SCommandClass* expected = FindCommandClass(event.GetEventId());
        if (expected != nullptr && !expected->Accepts(event)) {
            const char* name = Tw::GetClassFactory()->GetClassName(event.GetClassIdentifier());
            Tw::LogPrintf(1, "Command 0x%05x carries a %s instead of a %s; it is dropped\n", event.GetEventId(),
                          name != nullptr && name[0] != '\0' ? name : "class unknown to the class factory",
                          expected->ClassName);
            return;
        }
    }
    if (const auto* command = dynamic_cast<const CNetEvent*>(&event); command != nullptr && command->SenderSlot != 0) {
        if (command->SenderSlot < 0) return;
        const int32_t slot = m_PlayerManager != nullptr ? m_PlayerManager->GetPlayerSetupSlot(command->PlayerID) : -1;
        if (slot != command->SenderSlot) return;
    }
    for (uint32_t i = 0; i < handlers.Size(); ++i) handlers[i]->Handle(event);
}

void CGameLogic::RegisterHandlers() {
    m_Commands = std::make_unique<CGameLogicCommands>(*this);
    m_Commands->RegisterAll();
    // The logic's own neighbour serves unless another is installed already.
    m_CommandNeighbours = std::make_unique<CLogicCommandNeighbours>(*this);
    if (GetCommandNeighbours() == nullptr) SetCommandNeighbours(m_CommandNeighbours.get());
}

}  // namespace EGL
