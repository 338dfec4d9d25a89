#pragma once
// ED::CWallProps: the display props of a wall segment type: seven length
// classes, each with a model, the full length that model spans and a
// construction site, plus the door model shown at both ends of long
// segments.  Class 0 takes the entity props' Model and ConstructionSite,
// classes 1 to 3 Model2 to Model4, classes 4 to 6 the members here.
// ED::CWallConstructionSiteProps: the same members, but every class shows
// Model and spans one unit.

#include <cstdint>

#include "EDisplay/Props/BuildingProps.h"

namespace ED {

class CWallProps : public CBuildingProps {
public:
    static constexpr uint32_t kClassId = 0x77C8C925u;
    static constexpr uint32_t kClassCount = 7;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The building props as a base-class block, then "DoorModel",
    // "Model5" .. "Model7", the widths, "TurretRadius",
    // "ShowDoorsForLengthGreaterThan" and "ConstructionSite2" .. "7", each
    // optional.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The building props' models, plus every door, class model and site
    // model that is not 0.
    void CollectModelIDs(std::set<uint32_t>& models) const override;

    // The model of a length class, falling back to the next lower class
    // while it is 0 (0 outside 0 .. 6).
    virtual uint32_t GetClassModel(uint32_t lengthClass) const;
    // The full length a class's model spans (0 outside 0 .. 6).
    virtual float GetClassWidth(uint32_t lengthClass) const;
    // The construction site of a class, falling back like the model.
    uint32_t GetClassConstructionSite(uint32_t lengthClass) const;
    // The class whose width lies nearest to the full length (the first of
    // equal distances).
    uint32_t ChooseClass(float fullLength) const;

    uint32_t DoorModel = 0;
    uint32_t Model5 = 0, Model6 = 0, Model7 = 0;
    float Widths[kClassCount] = {400.0f, 800.0f, 1200.0f, 1600.0f, 2000.0f, 2400.0f, 2800.0f};
    float TurretRadius = 220.0f;
    int32_t ShowDoorsForLengthGreaterThan = 1000;
    // ConstructionSite2 .. ConstructionSite7 (class 1 .. 6).
    uint32_t ConstructionSites[kClassCount - 1] = {};
};

class CWallConstructionSiteProps : public CWallProps {
public:
    static constexpr uint32_t kClassId = 0x8CACCD05u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    uint32_t GetClassModel(uint32_t lengthClass) const override;
    float GetClassWidth(uint32_t lengthClass) const override;
};

}  // namespace ED
