/*
 * Describes the serialized members of the two resource property classes and answers which resource
 * an entity or entity type stands for. The lookups build on each other: an entity ID becomes an
 * entity, the entity a resource doodad type, and that type its props, from which the good is read.
 * Where a type is no resource doodad itself, the doodad entity named by its props is tried in its
 * place. A step that finds nothing passes 0 or null on, so callers have one result to test.
 */
#include "EGameLogic/Resources/ResourceDoodadProps.h"

#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityPropertiesEx.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/ModelSet.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

using BuildingSupport::LookupEntity;

namespace {
constexpr uint32_t kResourcePropsOptional = Tw::SerializationFlagOptional;
}  // namespace

void CDiscoverableResourceProperties::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Static, so the table is built on the first call and then shared by every object of the
    // class; it holds member offsets, and the object itself is passed in with each call.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CDiscoverableResourceProperties;
        Tw::InitMemberDescBaseClass<P, CBuildBlockProperties>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, GoodType), kGoodsIDManagerKey, "GoodType", kResourcePropsOptional);
    });
    table.Serialize(serializer, this);
}

void CResourceDoodadProperties::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CResourceDoodadProperties;
        Tw::InitMemberDescBaseClass<P, CDiscoverableResourceProperties>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, Radius), "Radius", kResourcePropsOptional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(P, Center), "Center", kResourcePropsOptional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(P, LineStart), "LineStart", kResourcePropsOptional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(P, LineEnd), "LineEnd", kResourcePropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, Model1), kModelsIDManagerKey, "Model1", kResourcePropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, Model2), kModelsIDManagerKey, "Model2", kResourcePropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, DepletedModel), kModelsIDManagerKey, "DepletedModel",
                                   kResourcePropsOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, Capacity), "Capacity", kResourcePropsOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, CanFreezeOver), "CanFreezeOver", kResourcePropsOptional);
    });
    table.Serialize(serializer, this);
}

namespace {

// Type 0 means no type and is answered here without asking the props set, which lets callers pass
// on the 0 of a failed lookup.
const CEntityProps* TypeProps(uint32_t entityType) {
    const CEntitiesProps* all = GetEntityServices().EntitiesProps;
    return all != nullptr && entityType != 0 ? all->GetProps(entityType) : nullptr;
}

}  // namespace

const CResourceDoodadProperties* GetResourceDoodadTypeProps(uint32_t entityType) {
    // The cast of a null pointer is null, so an unknown type and a type with other props give the
    // same answer.
    return dynamic_cast<const CResourceDoodadProperties*>(TypeProps(entityType));
}

uint32_t GetResourceTypeOfEntity(const CEntity& entity) {
    const CEntityProps* props = TypeProps(entity.EntityType);
    // The entity's own type wins. With made-up numbers, a doodad of type 40 gives 40, and a tree
    // of type 12 whose props name 40 gives 40 too.
    if (dynamic_cast<const CResourceDoodadProperties*>(props) != nullptr) return entity.EntityType;
    return GetDoodadEntityOfType(props);
}

uint32_t GetResourceTypeOfEntity(uint32_t entityID) {
    const CEntity* entity = LookupEntity(entityID);
    return entity != nullptr ? GetResourceTypeOfEntity(*entity) : 0;
}

const CResourceDoodadProperties* GetResourceEntityProps(const CEntity& entity) {
    // Goes through the resource type rather than the entity's own props, so a standing tree yields
    // the props of the doodad it names. A type that is no resource doodad ends as null in the
    // cast.
    return GetResourceDoodadTypeProps(GetResourceTypeOfEntity(entity));
}

const CResourceDoodadProperties* GetResourceEntityProps(uint32_t entityID) {
    const CEntity* entity = LookupEntity(entityID);
    return entity != nullptr ? GetResourceEntityProps(*entity) : nullptr;
}

uint32_t GetResourceGoodTypeOfEntity(uint32_t entityID) {
    const CResourceDoodadProperties* props = GetResourceEntityProps(entityID);
    // A result of 0 can also come from props that were found but have no good set.
    return props != nullptr ? props->GoodType : 0;
}

bool GetResourceGoodAndCapacityOfType(uint32_t entityType, uint32_t& good, uint32_t& capacity) {
    const CResourceDoodadProperties* props = GetResourceDoodadTypeProps(entityType);
    // Only one step is followed: the doodad entity named by the type has to be a resource doodad
    // type itself.
    if (props == nullptr) props = GetResourceDoodadTypeProps(GetDoodadEntityOfType(TypeProps(entityType)));
    if (props == nullptr) return false;
    // Both outputs are written only after a lookup succeeded, so a caller's defaults survive a
    // false. The capacity is the type's figure, not what a placed doodad has left.
    good = props->GoodType;
    capacity = props->Capacity;
    return true;
}

TW_REGISTER_CLASS(EGL::CDiscoverableResourceProperties, CDiscoverableResourceProperties::kClassId);
TW_REGISTER_CLASS(EGL::CResourceDoodadProperties, CResourceDoodadProperties::kClassId);

}  // namespace EGL
