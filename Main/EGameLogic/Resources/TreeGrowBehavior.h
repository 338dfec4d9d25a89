#pragma once
// EGL::CTreeGrowBehavior: a short-lived tree.  In the growing form it
// scales its entity up from nothing to full size over the props' time; in
// the collapsing form it keeps it at full size while the tree falls, for
// three seconds.  In both forms the entity deletes itself when the time is
// over.

#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"

namespace EGL {

class CTreeGrowBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x8F069A65u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    bool Collapse = true;
    float TimeSeconds = 2.0f;  // the growing form's time
    float Offset = -400.0f;    // kept in the type; the behavior does not read it
};

class CTreeGrowBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0x1ECB2705u;
    static constexpr float kCollapseSeconds = 3.0f;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override { EntityID = static_cast<int32_t>(entityId); }
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    void ExecuteTurn(int32_t turn) override;
    int32_t GetIdleUntil(int32_t turn) const override { return turn + 1; }

    int32_t StartTurn = 0;

private:
    // The props when they are tree-grow props; otherwise the entity is
    // deleted and the answer is null.
    const CTreeGrowBehaviorProps* CheckProps(CBehaviorProps* props);
};

}  // namespace EGL
