#pragma once
// EGL::CLimitedAttachmentBehavior: caps how many entities may attach
// themselves to its entity under each attachment type (workers of a
// building, animals of a pasture, soldiers of a leader).  An attachment
// here is always the other entity observing this one under the type.
// Other entities ask whether a place is free and attach through it;
// scripts and behaviors change a limit or close a type, upon which the
// newest surplus attachments are sent away.

#include <cstdint>
#include <map>

#include "EGameLogic/Core/Slot.h"
#include "EGameLogic/Entities/Behavior.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CEventAttachmentType;
class CEventAttachmentTypeGetBool;
class CEventAttachmentTypeGetInteger;
class CEventAttachmentTypeInteger;
class CEventEntityAttachment;
class CEventEntityDetachment;

// What the display reads: for the smallest configured attachment type the
// current number of attachments and the limit; (0, 0) with no types.
struct SSlotArgsLimitedAttachment {
    int32_t Current = 0;
    int32_t Limit = 0;
};
using CLimitedAttachmentSlot = TSlot<SSlotArgsLimitedAttachment, 331624813>;

// Offers its counts to the display (a banner showing how full it is).
class CLimitedAttachmentBehavior : public CBehavior, public CLimitedAttachmentSlot {
public:
    static constexpr uint32_t kClassId = 0x02776847u;
    static constexpr uint32_t kSlotId = 0x13C4316Du;
    // Stored maps with more types are refused.
    static constexpr uint32_t kMaxStoredTypes = 1024;

    static constexpr uint32_t kEventAttach = 0x18002;
    static constexpr uint32_t kEventDetach = 0x18003;
    static constexpr uint32_t kQueryHasRoom = 0x18004;
    static constexpr uint32_t kQueryIsActive = 0x18005;
    static constexpr uint32_t kEventSetLimit = 0x18006;
    static constexpr uint32_t kQueryLimit = 0x18007;
    static constexpr uint32_t kQueryFreePlaces = 0x18008;
    static constexpr uint32_t kEventActivate = 0x18009;
    static constexpr uint32_t kEventDeactivate = 0x1800A;

    struct SAttachmentInfo {
        int32_t Limit = 0;
        bool IsActive = false;
    };

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The base's members, then the collection "AttachmentMap" of
    // "AttachmentElement" blocks ("AttachmentType" by name and the block
    // "AttachmentInfo" with "Limit" and "IsActive").
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;

    // Limit when active, else 0.
    int32_t GetAllowed(int32_t type) const;
    // The entities that observe this one under the type.
    int32_t GetCurrent(int32_t type) const;
    bool HasRoom(int32_t type) const;
    void FillSlotArgs(SSlotArgsLimitedAttachment& args) const;
    void CopyArgs(SSlotArgsLimitedAttachment& args) const override { FillSlotArgs(args); }

    const std::map<int32_t, SAttachmentInfo>& GetAttachmentMap() const { return m_AttachmentMap; }

private:
    void HandleAttach(CEventEntityAttachment& event);
    void HandleDetach(CEventEntityDetachment& event);
    void HandleHasRoom(CEventAttachmentTypeGetBool& event);
    void HandleIsActive(CEventAttachmentTypeGetBool& event);
    void HandleSetLimit(CEventAttachmentTypeInteger& event);
    void HandleGetLimit(CEventAttachmentTypeGetInteger& event);
    void HandleFreePlaces(CEventAttachmentTypeGetInteger& event);
    void HandleActivate(CEventAttachmentType& event);
    void HandleDeactivate(CEventAttachmentType& event);
    // Detaches the newest observers of the type beyond the allowed number,
    // with notification.
    void ReleaseSurplus(int32_t type);

    std::map<int32_t, SAttachmentInfo> m_AttachmentMap;
};

}  // namespace EGL
