/*
 * Loads and stores the property sets of wall pieces through one Serialize per class and answers
 * lookups on them by entity type. Each Serialize runs a table of member descriptors whose first
 * entry is the direct base class, so a segment, gate or turret passes through the wall base down
 * to the building props. Lists do not go through the tables: they follow by hand, with one branch
 * for reading and one for writing that must stay in step. The lookups narrow a type's building
 * props to a wall kind, and the turret offering builds on them to pick the type with the highest
 * replacement priority.
 */
#include "EGameLogic/Walls/WallProps.h"

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Props/PreloadResourceIDs.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

// Each class is registered under the same constant its GetClassIdentifier returns, so the two
// cannot drift apart.
TW_REGISTER_CLASS(EGL::CWallBaseProps, CWallBaseProps::kClassId);
TW_REGISTER_CLASS(EGL::CWallSegmentBaseProps, CWallSegmentBaseProps::kClassId);
TW_REGISTER_CLASS(EGL::CWallSegmentProps, CWallSegmentProps::kClassId);
TW_REGISTER_CLASS(EGL::CWallGateProps, CWallGateProps::kClassId);
TW_REGISTER_CLASS(EGL::CWallTurretProps, CWallTurretProps::kClassId);

namespace {

constexpr uint32_t kWallPropsOptional = Tw::SerializationFlagOptional;
constexpr uint32_t kWallPropsRequired = 0;
// Shared by the CollapseEffectID of segments and of turrets, so both resolve their ids through the
// same key.
constexpr uint32_t kEffectTypesKey = 0x94849E7Du;

// SerializeID takes a manager pointer, while the member descriptors take the key itself, so only
// the hand-written list needs this step.
Tw::CIDManager* WallIDManager(uint32_t key) { return Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(key)); }

}  // namespace

void CWallBaseProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table is a function-local static: it is built on the first call and then shared by all
    // instances. It therefore holds member offsets, and the object is passed in with each
    // Serialize call.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CWallBaseProps, CBuildingProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CWallBaseProps, WallHeight), "WallHeight", kWallPropsRequired);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CWallBaseProps, IsMountable), "IsMountable", kWallPropsRequired);
    });
    table.Serialize(serializer, this);
}

// Runs the member table first and the turret type list second, in both directions. Moving the list
// ahead of the table would change the order in which data is read and written.
void CWallSegmentBaseProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    using P = CWallSegmentBaseProps;
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<P, CWallBaseProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, MaxHeightDelta), "MaxHeightDelta", kWallPropsRequired);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, SoldierSlotCount), "SoldierSlotCount", kWallPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, DamagedModelID), kModelsIDManagerKey,
                                   "DamagedModelID", kWallPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, DestroyedTypeID), kEntityTypesIDManagerKey,
                                   "DestroyedTypeID", kWallPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, DestroyedModelID), kModelsIDManagerKey,
                                   "DestroyedModelID", kWallPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, CollapseEffectID), kEffectTypesKey,
                                   "CollapseEffectID", kWallPropsOptional);
    });
    table.Serialize(serializer, this);
    Tw::CIDManager* types = WallIDManager(kEntityTypesIDManagerKey);
    if (serializer->IsReading()) {
        // Reading into an object that already holds types replaces them; without the clear, the
        // new ids would be appended to the old ones.
        AcceptableTurretTypes.clear();
        // The size passed in is a placeholder here, since the count to read is the return value.
        // With a count of 0 the list stays empty, and only UsesTurretType can then accept a
        // turret.
        const uint32_t count = serializer->BeginOfCollection("AcceptableTurretTypes", 0, kWallPropsOptional);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t id = 0;
            serializer->SerializeID(id, types, "TurretType", 0);
            AcceptableTurretTypes.push_back(id);
        }
    } else {
        serializer->BeginOfCollection("AcceptableTurretTypes", static_cast<uint32_t>(AcceptableTurretTypes.size()),
                                      kWallPropsOptional);
        for (uint32_t& id : AcceptableTurretTypes) serializer->SerializeID(id, types, "TurretType", 0);
    }
    // Closes the collection opened in either branch, so neither branch may return early.
    serializer->EndOfCollection();
}

// UsesTurretType is virtual, so segments and gates answer for their own turret types before the
// list is searched. For a segment with TurretType 7 and the list {9}, 7 passes the first test, 9
// is found in the loop and 8 is refused.
bool CWallSegmentBaseProps::IsAcceptableTurretType(uint32_t type) const {
    if (UsesTurretType(type)) return true;
    for (uint32_t listed : AcceptableTurretTypes) {
        if (listed == type) return true;
    }
    return false;
}

void CWallSegmentProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    using P = CWallSegmentProps;
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<P, CWallSegmentBaseProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, TurretType), kEntityTypesIDManagerKey, "TurretType",
                                   kWallPropsRequired);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, MaxLength), "MaxLength", kWallPropsRequired);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, MinMountableLength), "MinMountableLength", kWallPropsOptional);
    });
    table.Serialize(serializer, this);
}

void CWallGateProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    using P = CWallGateProps;
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<P, CWallSegmentBaseProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, FirstTurretType), kEntityTypesIDManagerKey,
                                   "FirstTurretType", kWallPropsRequired);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, SecondTurretType), kEntityTypesIDManagerKey,
                                   "SecondTurretType", kWallPropsRequired);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, OpenGateAnimID), CLogicProperties::kAnimationsKey,
                                   "OpenGateAnimID", kWallPropsRequired);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, OpenGateSubAnimIdx), "OpenGateSubAnimIdx", kWallPropsRequired);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, CloseGateAnimID), CLogicProperties::kAnimationsKey,
                                   "CloseGateAnimID", kWallPropsRequired);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, CloseGateSubAnimIdx), "CloseGateSubAnimIdx", kWallPropsRequired);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, SearchRadiusForHostiles), "SearchRadiusForHostiles",
                                kWallPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, SearchIntervalForHostilesInSeconds),
                                "SearchIntervalForHostilesInSeconds", kWallPropsOptional);
    });
    table.Serialize(serializer, this);
    if (serializer->IsReading()) {
        GateAreas.clear();
        const uint32_t count = serializer->BeginOfCollection("GateAreas", 0, kWallPropsRequired);
        for (uint32_t i = 0; i < count; ++i) {
            CBlockingRect area;
            // Each area sits in its own block, and the version that block returns goes to the
            // area's Serialize; the gate's own version parameter is unused. The writing loop must
            // use the same block name and version numbers.
            const uint32_t version = serializer->BeginOfBlock("GateArea", 1, 1, 0);
            area.Serialize(serializer, version);
            serializer->EndOfBlock();
            GateAreas.push_back(area);
        }
    } else {
        serializer->BeginOfCollection("GateAreas", static_cast<uint32_t>(GateAreas.size()), kWallPropsRequired);
        for (CBlockingRect& area : GateAreas) {
            const uint32_t version = serializer->BeginOfBlock("GateArea", 1, 1, 0);
            area.Serialize(serializer, version);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();
}

// Extends the inherited collection instead of replacing it. An id of 0 counts as unset and is
// skipped: with OpenGateAnimID 12 and CloseGateAnimID 0, only 12 is added. Equal ids are added
// twice, as nothing here removes duplicates.
void CWallGateProps::CollectResourceIDs(SPreloadResourceIDs& lists) {
    CWallSegmentBaseProps::CollectResourceIDs(lists);
    for (const uint32_t animation : {OpenGateAnimID, CloseGateAnimID}) {
        if (animation != 0) lists.Animations.push_back(animation);
    }
    for (const uint32_t turret : {FirstTurretType, SecondTurretType}) {
        if (turret != 0) lists.EntityTypes.push_back(turret);
    }
}

void CWallTurretProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    using P = CWallTurretProps;
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<P, CWallBaseProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, ReplacementPriority), "ReplacementPriority", kWallPropsRequired);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, EndSegmentTerrainType), kEntityTypesIDManagerKey,
                                   "EndSegmentTerrainType", kWallPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, EndSegmentWaterType), kEntityTypesIDManagerKey,
                                   "EndSegmentWaterType", kWallPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, CollapseEffectID), kEffectTypesKey,
                                   "CollapseEffectID", kWallPropsOptional);
    });
    table.Serialize(serializer, this);
    // Must come after the table has run, so that nothing loaded for this inherited member can
    // override it. Writing leaves the value as it is.
    if (serializer->IsReading() && !CanLeaveImmediately) CanLeaveImmediately = true;
}

// A failed pointer cast yields null, and so does casting a null pointer, so callers must test the
// result before using it.
const CWallBaseProps* GetWallBaseProps(uint32_t entityType) {
    return dynamic_cast<const CWallBaseProps*>(CBuilding::GetBuildingPropsByType(entityType));
}

// Matches segments and gates alike, as both derive from the segment base; turrets give null.
const CWallSegmentBaseProps* GetWallSegmentBaseProps(uint32_t entityType) {
    return dynamic_cast<const CWallSegmentBaseProps*>(CBuilding::GetBuildingPropsByType(entityType));
}

const CWallTurretProps* GetWallTurretProps(uint32_t entityType) {
    return dynamic_cast<const CWallTurretProps*>(CBuilding::GetBuildingPropsByType(entityType));
}

// A turret whose own priority is 0 cannot be told apart from a type that is no turret.
int32_t GetTurretReplacementPriority(uint32_t entityType) {
    const CWallTurretProps* props = GetWallTurretProps(entityType);
    return props != nullptr ? props->ReplacementPriority : 0;
}

namespace {

// Both references change together, so bestPriority stays the priority of bestType once an offer
// has won. Starting from type 0 with priority 0, offering type 5 with priority 2 makes it the
// best; type 6, also 2, changes nothing, and type 8 with priority 3 replaces it. On a tie the
// earlier offer stays.
void OfferTurretType(uint32_t type, int32_t& bestPriority, uint32_t& bestType) {
    if (type == bestType) return;
    const int32_t priority = GetTurretReplacementPriority(type);
    if (priority > bestPriority) {
        bestPriority = priority;
        bestType = type;
    }
}

}  // namespace

// The result builds up across calls: a caller passes the same two variables for several pieces and
// sets their starting values itself. Segment and gate props are sibling classes, so at most one
// branch applies, and null props fail both casts.
void OfferTurretTypes(const CEntityProps* props, int32_t& bestPriority, uint32_t& bestType) {
    if (const auto* segment = dynamic_cast<const CWallSegmentProps*>(props)) {
        OfferTurretType(segment->TurretType, bestPriority, bestType);
    } else if (const auto* gate = dynamic_cast<const CWallGateProps*>(props)) {
        OfferTurretType(gate->FirstTurretType, bestPriority, bestType);
        // The second type competes with the best as the first offer left it. With priorities 1 and
        // 4 and a starting priority of 0, the first type wins briefly and the second then replaces
        // it.
        if (gate->SecondTurretType != gate->FirstTurretType) OfferTurretType(gate->SecondTurretType, bestPriority, bestType);
    }
}

}  // namespace EGL
