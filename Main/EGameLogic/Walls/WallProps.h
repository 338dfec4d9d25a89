#pragma once
// The props of the wall entity types: EGL::CWallBaseProps (every wall
// piece), EGL::CWallSegmentBaseProps (segments and gates), EGL::CWallSegmentProps,
// EGL::CWallGateProps and EGL::CWallTurretProps.

#include <cfloat>
#include <cstdint>
#include <vector>

#include "EGameLogic/Buildings/BuildingProps.h"

namespace EGL {

class CWallBaseProps : public CBuildingProps {
public:
    static constexpr uint32_t kClassId = 0xA1736174u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    float WallHeight = 0.0f;  // walkway height above the terrain
    bool IsMountable = false;
};

class CWallSegmentBaseProps : public CWallBaseProps {
public:
    static constexpr uint32_t kClassId = 0x4AB97125u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // Whether the type builds turrets of this type at its own ends.
    virtual bool UsesTurretType(uint32_t /*type*/) const { return false; }
    // Its own turret types, else the listed ones.
    bool IsAcceptableTurretType(uint32_t type) const;

    uint32_t MaxHeightDelta = 0;
    uint32_t SoldierSlotCount = 0;
    uint32_t DamagedModelID = 0;
    uint32_t DestroyedTypeID = 0;
    uint32_t DestroyedModelID = 0;
    uint32_t CollapseEffectID = 0;
    std::vector<uint32_t> AcceptableTurretTypes;
};

class CWallSegmentProps : public CWallSegmentBaseProps {
public:
    static constexpr uint32_t kClassId = 0x30B87374u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    bool UsesTurretType(uint32_t type) const override { return type == TurretType; }

    uint32_t TurretType = 0;
    float MaxLength = 0.0f;
    float MinMountableLength = FLT_MAX;  // never mountable unless the type says
};

class CWallGateProps : public CWallSegmentBaseProps {
public:
    static constexpr uint32_t kClassId = 0x3A79F2E4u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    bool UsesTurretType(uint32_t type) const override { return type == FirstTurretType || type == SecondTurretType; }
    // The building's resources, the two gate animations and the two turret
    // types.
    void CollectResourceIDs(SPreloadResourceIDs& lists) override;

    uint32_t FirstTurretType = 0;
    uint32_t SecondTurretType = 0;
    uint32_t OpenGateAnimID = 0;
    int32_t OpenGateSubAnimIdx = 0;
    uint32_t CloseGateAnimID = 0;
    int32_t CloseGateSubAnimIdx = 0;
    float SearchRadiusForHostiles = 1000.0f;
    float SearchIntervalForHostilesInSeconds = 1.0f;
    std::vector<CBlockingRect> GateAreas;
};

class CWallTurretProps : public CWallBaseProps {
public:
    static constexpr uint32_t kClassId = 0x53402DC5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Turrets are always left at once: CanLeaveImmediately reads back true.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    int32_t ReplacementPriority = 0;
    uint32_t EndSegmentTerrainType = 0;
    uint32_t EndSegmentWaterType = 0;
    uint32_t CollapseEffectID = 0;
};

// The props of an entity type as wall props of the kind; null for other
// types.
const CWallBaseProps* GetWallBaseProps(uint32_t entityType);
const CWallSegmentBaseProps* GetWallSegmentBaseProps(uint32_t entityType);
const CWallTurretProps* GetWallTurretProps(uint32_t entityType);

// ReplacementPriority of a turret type, 0 for other types.
int32_t GetTurretReplacementPriority(uint32_t entityType);

// Offers the turret types of segment or gate props (a gate's second type
// only when it differs from the first): a type other than the best one so
// far wins when its priority is strictly greater.  Other props offer
// nothing.
void OfferTurretTypes(const CEntityProps* props, int32_t& bestPriority, uint32_t& bestType);

}  // namespace EGL
