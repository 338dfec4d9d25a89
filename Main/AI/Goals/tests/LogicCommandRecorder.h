#pragma once
// Records the commands that reach the logic's handlers: registered behind
// the logic's own handler of a command, it notes the command's ID, player,
// entity, weapon slot and type, and flag, whatever its event class carries
// of them.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Events/NetEvents.h"

namespace EAI::Testing {

// One command as the logic's handlers received it.
struct SLogicCommand {
    uint32_t Id = 0;
    int32_t Player = 0;
    int32_t Entity = 0;
    int32_t Slot = -1;
    uint32_t Type = 0;
    bool Value = false;
    bool operator==(const SLogicCommand&) const = default;
};

inline std::vector<SLogicCommand>& LogicCommands() {
    static std::vector<SLogicCommand> commands;
    return commands;
}

// Registered behind the logic's own handler of a command.
class CLogicCommandRecorder final : public EGL::IEventHandler {
public:
    void Handle(Tw::CEvent& event) override {
        SLogicCommand command;
        command.Id = event.GetEventId();
        if (const auto* net = dynamic_cast<const EGL::CNetEvent*>(&event)) command.Player = net->PlayerID;
        if (const auto* single = dynamic_cast<const EGL::CNetEventEntityID*>(&event)) command.Entity = single->EntityID;
        if (const auto* weapon = dynamic_cast<const EGL::CNetEventOrderDefenseWeapon*>(&event)) {
            command.Slot = weapon->SlotIdx;
            command.Type = weapon->WeaponType;
        }
        if (const auto* typed = dynamic_cast<const EGL::CNetEventEntityIDAndEntityType*>(&event)) {
            command.Type = typed->EntityType;
        }
        if (const auto* flag = dynamic_cast<const EGL::CNetEventEntityIDAndBool*>(&event)) {
            command.Value = flag->BoolValue;
        }
        LogicCommands().push_back(command);
    }
};

}  // namespace EAI::Testing
