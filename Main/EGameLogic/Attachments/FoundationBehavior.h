#pragma once
// EGL::CFoundationBehavior: a building that carries a top entity.  When the
// building is complete the top entity is made at an offset from it; when
// the top entity goes the foundation destroys itself, and when the
// foundation goes it takes its top entity along.

#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CFoundationBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x449A39ADu;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t TopEntityType = 0;  // 0: none
    float XOffset = 0.0f;
    float YOffset = 0.0f;
};

class CFoundationBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0x0B68167Du;
    // The events of the two links: the foundation hears 0x15006 when its
    // top entity goes, the top entity 0x15005 when the foundation goes.
    static constexpr uint32_t kEventTopEntityGone = 0x15006;
    static constexpr uint32_t kEventTopEntityGoneToo = 0x15007;
    static constexpr uint32_t kEventFoundationGone = 0x15005;
    static constexpr uint32_t kEventCreateTop = 0x1600F;
    static constexpr uint32_t kEventCreateTopAgain = 0x16012;
    static constexpr uint32_t kEventRemoveTop = 0x16010;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void OnEntityRemoved(bool keepEffect) override;

    // The top entity's ID, 0 while none is attached.
    uint32_t GetTopEntity() const;
    // Makes the top entity unless one is attached already.
    void CreateTopEntity();
    void RemoveTopEntity();

private:
    const CFoundationBehaviorProps* GetFoundationProps() const;
    void HandleTopEntityGone(Tw::CEvent& event);
    void HandleCreateTop(Tw::CEvent& event);
    void HandleRemoveTop(Tw::CEvent& event);
};

}  // namespace EGL
