#pragma once
// EGL::CMultipleSlotBehavior: the places at which a provider seats the
// settlers that visit it.  A settler asking for a place is put into the
// first free one (turned with the host) and linked to the host; when it
// leaves, or the link breaks, it goes back to where it stood unless it
// died there.

#include <cstdint>
#include <vector>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/AbilityAndSlotBehaviorProps.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CMultipleSlotBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0xF8605B3Du;
    static constexpr uint32_t kEventOccupy = 0x2004E;
    static constexpr uint32_t kEventLeave = 0x2004F;
    static constexpr uint32_t kQueryHasPlaces = 0x20052;
    static constexpr uint32_t kEventIgnored = 0x2004D;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The base block, "OldPositions" and "EntityIDs" (one entry a place).
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    // Both lists get one free entry per place of the props.
    void InitFromProperties(CBehaviorProps* props) override;
    // Lists shorter than the props' places grow; longer ones stay.
    void InitAfterLoad(CBehaviorProps* props) override;

    // Seats the settler in the first free place; false when none is free
    // or the settler does not exist.
    bool Occupy(uint32_t settlerId);
    void Leave(uint32_t settlerId);

    // Per place: where its settler stood before, and the settler (0: free).
    std::vector<SSlotRecord> OldPositions;
    std::vector<int32_t> EntityIDs;

private:
    const CMultipleSlotBehaviorProps* GetSlotProps() const;
    void GrowTo(size_t places);

    void HandleOccupy(Tw::CEvent& event);
    void HandleLeave(Tw::CEvent& event);
    void HandleHasPlaces(Tw::CEvent& event);
    void HandleIgnored(Tw::CEvent& event);
};

}  // namespace EGL
