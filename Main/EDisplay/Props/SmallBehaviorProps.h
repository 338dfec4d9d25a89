#pragma once
// The props of the small display behaviours: the banner that shows how
// full a building is, the camouflage model and its see-through alpha, and
// where carried goods hang on a settler with slave models.

#include <cstdint>

#include "EDisplay/Props/BehaviorProps.h"

namespace ED {

// The building banner groups' names ("Config\BuildingBanners.xml").
constexpr uint32_t kBuildingBannerGroupsIDManagerKey = 0x5EECC394u;

class CLimitedAttachmentBannerBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x156D5E5Du;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The behaviour props' members, then "Banner" (a banner group by name)
    // and "Node".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t Banner = 0;
    int32_t Node = 0;
};

class CCamouflageBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x15CB25ADu;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The behaviour props' members, then "CamouflageModelID" (a model by
    // name) and "CamouflageAlpha".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t CamouflageModelID = 0;
    uint32_t CamouflageAlpha = 0;
};

class CCarryBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xA27B2BD5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The behaviour props' members, then "WithOneSlaveUse" and
    // "WithTwoSlavesUse".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t WithOneSlaveUse = 0;   // not 0: goods hang on the only slave
    uint32_t WithTwoSlavesUse = 2;  // 2 or more: goods hang on the second slave
};

}  // namespace ED
