#pragma once
// What the unit goal tests read of a command that reached the logic's
// handlers: its ID, sending player, receiver, target, queued flag,
// explicit-attack flag and position, whatever its event class carries of
// them.

#include <cstdint>
#include <vector>

#include "AI/Goals/tests/TestAIHost.h"
#include "AI/Military/MilitaryForces.h"
#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Events/NetEvents.h"

namespace EAI::Testing {

struct SRecordedCommand {
    uint32_t Id = 0;
    int32_t Player = 0;
    int32_t Receiver = 0;
    int32_t Target = 0;
    bool Queued = true;
    bool Explicit = false;
    bool Expected = false;  // of the class the logic's handler takes (set by the recorder)
    EGL::C2DVector Position;
};

// The command's fields; a command naming one entity counts it as the
// receiver and is never queued.
inline SRecordedCommand ReadCommand(Tw::CEvent& event) {
    SRecordedCommand command;
    command.Id = event.GetEventId();
    if (const auto* net = dynamic_cast<const EGL::CNetEvent*>(&event)) command.Player = net->PlayerID;
    if (const auto* queuible = dynamic_cast<const EGL::CNetEventQueuible*>(&event)) {
        command.Receiver = queuible->ReceiverID;
        command.Queued = queuible->IsQueued;
    }
    if (const auto* position = dynamic_cast<const EGL::CNetEventQueuiblePosition*>(&event)) {
        command.Position = position->Position;
    }
    if (const auto* target = dynamic_cast<const EGL::CNetEventQueuibleTargetID*>(&event)) {
        command.Target = target->TargetID;
    }
    if (const auto* attack = dynamic_cast<const EGL::CNetEventQueuibleAttack*>(&event)) {
        command.Explicit = attack->ExplicitAttack;
    }
    if (const auto* single = dynamic_cast<const EGL::CNetEventEntityID*>(&event)) {
        command.Receiver = single->EntityID;
        command.Queued = false;
    }
    return command;
}

// The commands recorded so far, first to last.
inline std::vector<SRecordedCommand>& RecordedCommands() {
    static std::vector<SRecordedCommand> commands;
    return commands;
}

// The IDs of the recorded commands; the record is emptied.
inline std::vector<uint32_t> TakeRecordedIds() {
    std::vector<uint32_t> ids;
    for (const SRecordedCommand& command : RecordedCommands()) ids.push_back(command.Id);
    RecordedCommands().clear();
    return ids;
}

// The test host whose one player keeps its unit records in the forces.
class CForcesHost : public CTestHost {
public:
    explicit CForcesHost(CMilitaryForces& forces) : m_Forces(forces) {}
    CMilitaryUnitManager* FindUnitManager(int32_t player) override {
        return player == m_Forces.GetPlayerID() ? &m_Forces.GetUnitManager() : nullptr;
    }

private:
    CMilitaryForces& m_Forces;
};

}  // namespace EAI::Testing
