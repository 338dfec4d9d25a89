#pragma once
// EGL::CMountableBehavior: a building a battalion can man (an outpost, a
// tower).  The type lists the places on the building where soldiers stand,
// each with a priority, a position and a facing relative to the building;
// the door through which they climb up, the place where the leader waits
// meanwhile, the height they stand at and the health at which the door is
// broken.  The behavior keeps who holds each place: the mount commands take
// and free places, and a soldier's link to the building frees its place
// when the soldier goes.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CMountableBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x02BD2355u;

    struct SSlot {
        int32_t Priority = 0;
        C2DVector RelativePos;
        float Orientation = 0.0f;  // radians; degrees in the type file

        void Serialize(Tw::ISerializer* serializer, uint32_t version);
    };

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Reading clamps the door's health to 0 .. 100 and sorts the places by
    // priority, lowest first (equal priorities keep the file's order).
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    int32_t DoorBreaksAtPercentHealth = 0;
    float HeightOffset = 0.0f;
    C2DVector RelativeMountDoorPos;
    C2DVector RelativeMountLeavePos;
    std::vector<SSlot> Slots;
};

class CMountableBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0xE1ED5B45u;
    static constexpr uint32_t kQueryFreeToMount = 0x2006E;
    static constexpr uint32_t kQueryDoorBroken = 0x2006F;
    static constexpr uint32_t kQueryFreeSlotCount = 0x20070;
    // A mounted soldier's link to the building broke.
    static constexpr uint32_t kEventMountedUnitLeft = 0x14003;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    // A saved place table that does not fit the type's places is cut or
    // filled to fit, and the count of taken places is counted again.
    void InitAfterLoad(CBehaviorProps* props) override;

    // The first free place (lowest priority first) for the entity; -1 when
    // every place is taken.
    int32_t TakeFreeSlot(uint32_t entityId);
    int32_t FindSlotOfEntity(uint32_t entityId) const;
    // Any other index (-1 among them) or a free place changes nothing.
    void FreeSlot(int32_t index);
    // World positions: the place, the door, the leader's waiting place
    // (turned with the building).
    C2DVector GetSlotPosition(int32_t index) const;
    C2DVector GetMountDoorPosition() const;
    C2DVector GetMountLeavePosition() const;
    // The building's health (in whole percent of its maximum) is at or below
    // the door's limit.
    bool IsDoorBroken() const;
    // No battalion holds the building and it is no construction site.
    bool IsFreeToMount() const;
    int32_t GetFreeSlotCount() const;
    int32_t GetSlotCount() const;
    float GetSlotOrientation(int32_t index) const;
    int32_t GetSlotPriority(int32_t index) const;

    const CMountableBehaviorProps* GetMountableProps() const { return m_MountableProps; }

    int32_t UsedSlotCount = 0;
    std::vector<int32_t> SlotUsers;

private:
    C2DVector ToWorld(const C2DVector& relative) const;
    void HandleQueryFreeToMount(Tw::CEvent& event);
    void HandleQueryDoorBroken(Tw::CEvent& event);
    void HandleQueryFreeSlotCount(Tw::CEvent& event);
    void HandleEventMountedUnitLeft(Tw::CEvent& event);

    const CMountableBehaviorProps* m_MountableProps = nullptr;
};

}  // namespace EGL
