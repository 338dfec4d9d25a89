#pragma once
// EGL::CBaseFightBehaviorProps: the props every fight behavior reads -- its
// ammunition, and the construction delay (milliseconds in the file, whole
// turns once read) with the entity type shown meanwhile.

#include <cstdint>

#include "EGameLogic/Props/BehaviorProps.h"

namespace EGL {

class CBaseFightBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x81D738D5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t AmmunitionType = 0;  // 0: the unit uses none
    int32_t AmmunitionLimit = 0;
    int32_t ConstructionDelay = 0;  // turns
    uint32_t ConstructionSiteType = 0;
};

}  // namespace EGL
