#pragma once
// EGL::CAttachableWarMachineBehavior: marks a war machine that a battalion
// can take along and crew (a catapult, a cannon).  It answers only the
// question whether the entity is such a machine (0x200BC); the guard
// settings of its props (radius, formation) are read by the commands of
// the crewing battalion, which never ask the machine whether it may be
// guarded.

#include <cstdint>

#include "EGameLogic/Civil/GuardableBehavior.h"

namespace EGL {

class CAttachableWarMachineBehaviorProps : public CGuardableBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xACC5B605u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
};

class CAttachableWarMachineBehavior : public CGuardableBehavior {
public:
    static constexpr uint32_t kClassId = 0xE54C2B85u;
    static constexpr uint32_t kQueryIsAttachableWarMachine = 0x200BC;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // Registers the war-machine query only (not the guardable queries).
    void AttachToEntity(uint32_t entityId) override;

private:
    void HandleQueryIsAttachableWarMachine(Tw::CEvent& event);
};

}  // namespace EGL
