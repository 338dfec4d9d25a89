#pragma once
// EGL::CGuardableBehavior: marks an entity that soldiers may guard (a
// merchant or entertainer cart, a war machine).  It answers the guard
// commands' two questions: may it be guarded now (0x200A0), and within
// which radius the guards stay (0x200A1).  Other behaviors of the same
// entity may veto through the same query; a veto (answer 0) is never
// turned back into a yes, so the verdict does not depend on the order in
// which the handlers run.
// EGL::CGuardableBehaviorProps: the guard radius and the formation the
// guarding battalion takes.

#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CGuardableBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xEFBDA845u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    float GuardRadius = 0.0f;
    uint32_t GuardFormationID = 0;
};

class CGuardableBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0x7BAA48C5u;
    // May the entity be guarded now (CEventGuardableQuery; the asker sets a
    // non-zero answer).
    static constexpr uint32_t kEventGuardableQuery = 0x200A0;
    // The guard radius (CEventGetValueFloat).
    static constexpr uint32_t kEventGuardRadius = 0x200A1;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Registers both queries; a derived behavior calls this first.
    void AttachToEntity(uint32_t entityId) override;

    // The radius of the props, 0 without props of this class.
    float GetGuardRadius() const;
    // The formation of the props, 0 without props of this class.
    uint32_t GetGuardFormation() const;

private:
    void HandleGuardableQuery(Tw::CEvent& event);
    void HandleGuardRadius(Tw::CEvent& event);
};

}  // namespace EGL
