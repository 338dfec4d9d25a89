#pragma once
// EGL::IThiefBehavior: what others ask of a thief's behavior -- its state
// for each player, 2 meaning that player has detected the thief.  The thief
// entity asks the same state through the query 0x200F7, which every thief
// behavior answers from GetPlayerState.

#include <cstdint>

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/EntityEvents.h"

namespace EGL {

class IThiefBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0xE0582805u;
    static constexpr int32_t kStateDetected = 2;
    static constexpr uint32_t kQueryDetectedBy = 0x200F7;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The thief's state for a player (2 detected).
    virtual int32_t GetPlayerState(int32_t player) const = 0;
    bool IsDetectedBy(int32_t player) const { return GetPlayerState(player) == kStateDetected; }

    void AttachToEntity(uint32_t entityId) override {
        EntityID = static_cast<int32_t>(entityId);
        if (CEntity* entity = GetEntity()) {
            entity->AddEventHandler(kQueryDetectedBy,
                                    NewHandler<Tw::CEvent>(this, &IThiefBehavior::HandleQueryDetectedBy));
        }
    }

private:
    void HandleQueryDetectedBy(Tw::CEvent& event) {
        if (auto* query = dynamic_cast<CEventPlayerGetBool*>(&event)) {
            query->Result = query->Result || IsDetectedBy(query->PlayerID);
        }
    }
};

}  // namespace EGL
